// A page control whose tabs wrap onto as many rows as its width needs, so that every tab is in view
// at once (Qt's own tab bar keeps one row and scrolls it). Each row's tabs are stretched to the full
// width, and the row of the current tab lies next to the pages, as multi-line tabs do elsewhere. A
// click on a tab, Left and Right on the focused tabs, and Ctrl+Tab or Ctrl+PgDown (with Shift, or
// Ctrl+PgUp, backwards) anywhere in the control choose the page.
#pragma once

#include <QWidget>
#include <vector>

class QStackedWidget;

namespace qb::ui {

class TabRows;

class MultiRowTabWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit MultiRowTabWidget(QWidget *parent = nullptr);

    // Adds the page with its tab's caption; the index of the new page.
    int addTab(QWidget *page, const QString &text);
    int count() const;
    QString tabText(int index) const;
    QWidget *widget(int index) const;
    int currentIndex() const;
    QWidget *currentWidget() const;
    void setCurrentIndex(int index);

    // Where the tab is drawn, in this widget's coordinates; empty for no such tab.
    QRect tabRect(int index) const;
    // How many rows the tabs take at the present width.
    int rowCount() const;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TabRows *rows_;
    QStackedWidget *pages_;
};

} // namespace qb::ui
