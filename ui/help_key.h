// F1 anywhere in the program: the help page of the window that has the focus, the page its Help
// button opens; the contents (as Help, Contents opens them) for a window without a page of its own,
// the main window among them. Each window with a page names its help context on itself.
#pragma once

#include <QObject>
#include <optional>

class QWidget;

namespace qb::ui {

class HelpService;

// Names the window's help context, the one its Help button opens.
void setHelpContext(QWidget &window, int context);
// The help context named by the widget or by a widget that holds it within its window; none when no
// widget up to the window names one.
std::optional<int> helpContextAt(const QWidget &widget);

// Watches every key pressed in the application for as long as it lives.
class HelpKey final : public QObject
{
    Q_OBJECT

public:
    explicit HelpKey(HelpService &help);
    ~HelpKey() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HelpService &help_;
};

} // namespace qb::ui
