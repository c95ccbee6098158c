// TPortfolioContentsForm: the stocks of one user portfolio, with Add (a second list of every stock to
// pick from) and Delete. Every change is written at once; OK and Cancel only close the dialog, and
// any attempt to close it in add mode returns to the portfolio's contents instead.
#pragma once

#include <string>
#include <vector>

#include "ui/dialog_parts.h"
#include "ui/dialog_templates.h"
#include "ui/help_topics.h"
#include "view/portfolio_lists.h"
#include "view/stock_pick.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;

namespace qb::ui {

class TPortfolioContentsForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TPortfolioContentsForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::PortfolioContents);

    // The user portfolio to show: its position among the user portfolios; -1 for none.
    void SetPortfolio(int ordinal) { portfolioPosition_ = ordinal; }
    // Contents mode, both lists filled again.
    void ShowContents();
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void HelpBtnClick();

    bool addMode() const { return addMode_; }
    int portfolioPosition() const { return portfolioPosition_; }

    QLabel *Label1;
    QComboBox *ComboBox1;
    QGroupBox *GroupBox1;
    QListWidget *ListBox2;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *HelpBtn;

protected:
    void FormActivate() override { ShowContents(); }
    void FormCloseQuery(int result, bool &canClose) override;

private:
    // The code of the portfolio at the position; empty when none is there.
    std::string portfolioCode(int position) const;
    void showLines(const std::vector<std::string> &lines);

    DialogEnvironment env_;
    std::vector<PortfolioEntry> portfolios_;
    std::vector<std::string> keys_; // the stock of each line of ListBox2
    int portfolioPosition_ = 0;
    bool addMode_ = false;
};

} // namespace qb::ui
