// What the stock dialogs share: the services they work with, and the making of their common controls
// (labels, entries, pick lists of stocks or portfolios, the "&Help" button).
#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

#include "platform/day_number.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qb {
class PortfolioLists;
struct StockPickList;
class TQuillbarrowDataModule;
} // namespace qb

namespace qb::ui {

class HelpService;

// The data module (with its notifier, clock, locale and settings), the help pages, and the
// portfolio operations whose changes the stock view follows.
struct DialogEnvironment
{
    TQuillbarrowDataModule &dm;
    HelpService &help;
    PortfolioLists &lists;
};

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint at);
QLineEdit *makeEntry(QWidget *parent, const char *name, const QRect &geometry);
// A list to pick from: the user types to jump to a line but enters no text of his own.
QComboBox *makePickList(QWidget *parent, const char *name, const QRect &geometry);
QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &at);
// "&Help" beside OK and Cancel; it is never the default button.
QPushButton *makeHelpButton(QWidget *parent, const QRect &geometry);

// A day number's calendar date, and a date's day number (midnight).
QDate qtDate(DayNumber day);
DayNumber dayNumberOf(const QDate &date);

// Replaces the box's lines with the stocks' lines (nothing selected).
void fillStockLines(QComboBox &box, const StockPickList &stocks);
// Replaces the box's lines with texts from the core.
void fillLines(QComboBox &box, const std::vector<std::string> &lines);

} // namespace qb::ui
