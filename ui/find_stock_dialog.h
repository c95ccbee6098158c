// TFindStockDialog: picks a stock of the stock list from its list or by typing the start of its key,
// to find it in the investment tree or to overlay it on the price graph. OK settles the choice: a
// picked line stands, a typed text chooses the first key from it on; the chosen line is then the
// combo box's text.
#pragma once

#include "ui/dialog_parts.h"
#include "ui/help_topics.h"
#include "ui/main_form_dialogs.h"
#include "view/stock_pick.h"

class QComboBox;
class QLabel;

namespace qb::ui {

class TFindStockDialog : public FindStockDialog
{
    Q_OBJECT

public:
    explicit TFindStockDialog(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kFindHelpContext = helpContextOf(HelpTopic::FindStock);
    static constexpr int kOverlayHelpContext = helpContextOf(HelpTopic::OverlayStock);

    void SetAsFindStock();
    void SetAsOverLayStock();
    void HelpBtnClick();

    QString stockText() const override;
    int chosenPosition() const { return chosenPosition_; }
    int helpContext() const { return helpContext_; }

    QLabel *Label1;
    QComboBox *ComboBox1;
    QPushButton *HelpBtn;

protected:
    void FormActivate() override;
    void OKBtnClick() override;

private:
    void setMode(const char *caption, const char *prompt, const char *ok, int helpContext);

    DialogEnvironment env_;
    StockPickList stocks_;
    int chosenPosition_ = 0;
    int helpContext_ = kFindHelpContext;
};

} // namespace qb::ui
