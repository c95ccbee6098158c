// The stock dialogs' common controls.
#include "ui/dialog_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/text_codec.h"
#include "view/stock_pick.h"

namespace qb::ui {

// The label is sized to its text when made; a later setText needs another adjustSize for the label
// to fit, as the find dialog's setMode does.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

QLineEdit *makeEntry(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *entry = new QLineEdit(parent);
    entry->setObjectName(name);
    entry->setGeometry(geometry);
    return entry;
}

QComboBox *makePickList(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // At most 16 lines show when the list drops down; longer lists scroll.
    box->setMaxVisibleItems(16);
    return box;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &at)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(at);
    return button;
}

QPushButton *makeHelpButton(QWidget *parent, const QRect &geometry)
{
    QPushButton *button = makeButton(parent, "HelpBtn", "&Help", geometry);
    // As it is not auto-default, Help does not become the default when it takes the focus, so
    // Enter still presses the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

QDate qtDate(DayNumber day)
{
    const CalendarDate d = dateFromDayNumber(day);
    return QDate(d.year, d.month, d.day);
}

DayNumber dayNumberOf(const QDate &date)
{
    return dayNumberFromDate(date.year(), date.month(), date.day());
}

void fillStockLines(QComboBox &box, const StockPickList &stocks)
{
    fillLines(box, stocks.lines);
}

void fillLines(QComboBox &box, const std::vector<std::string> &lines)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    // Each core string is decoded from its single-byte form before it reaches the box.
    for (const std::string &line : lines)
        texts.append(fromSingleByte(line));
    box.clear();
    box.addItems(texts);
    // Index -1 leaves no line current, so the box shows no choice until the user or the caller
    // sets one.
    box.setCurrentIndex(-1);
}

} // namespace qb::ui
