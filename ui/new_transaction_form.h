// TNewTransactionForm: one buy, dividend, sale or instalment of a stock, dated, optionally belonging
// to a user portfolio. OK hides the entries, shows its progress, enters the transaction (or shows
// why not) and closes the dialog either way.
#pragma once

#include <string>
#include <vector>

#include "ui/dialog_parts.h"
#include "ui/dialog_templates.h"
#include "ui/help_topics.h"
#include "view/portfolio_lists.h"
#include "view/stock_pick.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace qb::ui {

class DatePicker;

class TNewTransactionForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TNewTransactionForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::NewTransaction);

    // The stock to preselect, by key (an unknown key: the first stock).
    void SetStock(const std::string &abbrevPfo);
    // The user portfolio to preselect: its ordinal among the user portfolios, -1 for none.
    void SetPortfolio(int ordinal) { portfolioPosition_ = ordinal < 0 ? 0 : ordinal + 1; }
    void ComboBox1Change();
    // The type's labels and entries (run when the user picks a type).
    void RadioGroup1Click();
    void HelpBtnClick();

    int stockPosition() const { return stockPosition_; }
    int portfolioPosition() const { return portfolioPosition_; }

    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QGroupBox *RadioGroup1;
    QButtonGroup *RadioGroup1Buttons; // "Buy", "Dividend", "Sell", "Installment" as 0 to 3
    DatePicker *DateTimePicker1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Edit2, *Edit3, *Edit4;
    QListWidget *ListBox1;
    QPushButton *HelpBtn;

protected:
    void FormActivate() override;
    // OK is refused while the date names no day: nothing is written and the dialog stays.
    bool EntriesPass() override;
    void OKBtnClick() override;

private:
    int typePosition() const;
    void setEntriesShown(bool shown);

    DialogEnvironment env_;
    StockPickList stocks_;
    std::vector<PortfolioEntry> portfolios_;
    int stockPosition_ = 0;
    int portfolioPosition_ = 0;
};

} // namespace qb::ui
