// TNewStopLossForm: sets the stop-loss level of a stock picked from the stock list, dated 60 days
// back. OK stores it (or shows why not) and closes the dialog either way.
#pragma once

#include "ui/dialog_parts.h"
#include "ui/dialog_templates.h"
#include "ui/help_topics.h"
#include "view/stock_pick.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qb::ui {

class TNewStopLossForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TNewStopLossForm(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::SmallDialogs);

    void ComboBox1Change();
    void HelpBtnClick();

    QComboBox *ComboBox1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *HelpBtn;

protected:
    void FormActivate() override;
    void OKBtnClick() override;

private:
    DialogEnvironment env_;
    StockPickList stocks_;
};

} // namespace qb::ui
