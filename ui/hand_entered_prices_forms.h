// The two dialogs of the investments whose prices the user enters by hand. TNewOtherInvestmentForm
// makes a new other investment in the stock list; TNewStockPriceForm enters one day's prices of a
// stock. Both check their entries when OK closes them and stay open, showing why, until the entries
// pass or the user cancels.
#pragma once

#include <string>

#include "ui/dialog_parts.h"
#include "ui/dialog_templates.h"
#include "ui/help_topics.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qb::ui {

class TNewOtherInvestmentForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TNewOtherInvestmentForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::SmallDialogs);
    void HelpBtnClick();

    // The key of the investment made, read by the caller after OK.
    std::string sAbbrevPfo;

    QPlainTextEdit *Memo1;
    QLabel *Label1, *Label2;
    QLineEdit *Edit1, *Edit2;
    QPushButton *HelpBtn;

protected:
    void FormCloseQuery(int result, bool &canClose) override;

private:
    DialogEnvironment env_;
};

class TNewStockPriceForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TNewStockPriceForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::SmallDialogs);
    // The stock whose prices are entered; its description becomes the caption. An unknown stock is
    // reported, and OK then finds no stock.
    void SetStock(const std::string &abbrevPfo);
    void HelpBtnClick();

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    QPushButton *HelpBtn;

protected:
    void FormCloseQuery(int result, bool &canClose) override;

private:
    DialogEnvironment env_;
    std::string abbrevPfo_; // the stock's key; empty when SetStock found no stock
};

} // namespace qb::ui
