// TChangeStockName: names the stock whose prices and transactions move ("From") and the stock that
// receives them ("To"); the main window's command reads both lines after OK.
#pragma once

#include "ui/dialog_parts.h"
#include "ui/help_topics.h"
#include "ui/main_form_dialogs.h"

class QComboBox;
class QLabel;

namespace qb::ui {

class TChangeStockName : public ChangeStockNameDialog
{
    Q_OBJECT

public:
    explicit TChangeStockName(const DialogEnvironment &env, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::ChangeStockName);
    void HelpBtnClick();

    QString fromText() const override;
    QString toText() const override;

    QLabel *Label1, *Label2;
    QComboBox *ComboBox1, *ComboBox2;
    QPushButton *HelpBtn;

protected:
    void FormActivate() override;

private:
    DialogEnvironment env_;
};

} // namespace qb::ui
