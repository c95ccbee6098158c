// What the main window's find, change-name and splits commands read from their dialogs. The dialogs
// themselves (the find dialog in find mode, the change-stock-name and the splits dialog) derive from
// these and are made by the factories in MainFormTargets.
#pragma once

#include <QString>

#include "ui/dialog_templates.h"

namespace qb::ui {

// The find dialog in find mode: its combo box's text, a line "ABBREVPFO DESCRIP" or what was typed.
class FindStockDialog : public TOKBottomDlg
{
    Q_OBJECT

public:
    using TOKBottomDlg::TOKBottomDlg;
    virtual QString stockText() const = 0;
};

// The change-stock-name dialog: the lines of the stock to change from and of the stock to change to.
class ChangeStockNameDialog : public TOKRightDlg
{
    Q_OBJECT

public:
    using TOKRightDlg::TOKRightDlg;
    virtual QString fromText() const = 0;
    virtual QString toText() const = 0;
};

// The splits dialog: the stock's line and the texts of "Number", "for", "First Day" and "Last Day".
class SplitsDialog : public TOKBottomDlg
{
    Q_OBJECT

public:
    using TOKBottomDlg::TOKBottomDlg;
    virtual QString stockText() const = 0;
    virtual QString numberText() const = 0;
    virtual QString forText() const = 0;
    virtual QString firstDayText() const = 0;
    virtual QString lastDayText() const = 0;
};

} // namespace qb::ui
