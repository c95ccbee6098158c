// TDisclaimerForm: the conditions of use, shown at every start; the program runs only when they are
// accepted.
#pragma once

#include "ui/dialog_templates.h"
#include "ui/help_topics.h"

class QPlainTextEdit;

namespace qb::ui {

class HelpService;

class TDisclaimerForm : public TOKBottomDlg
{
    Q_OBJECT

public:
    TDisclaimerForm(HelpService &help, QWidget *owner = nullptr);

    static constexpr int kHelpContext = helpContextOf(HelpTopic::ConditionsOfUse);

    QPushButton *HelpBtn;
    QFrame *Panel1;
    QPlainTextEdit *Memo1;

private:
    void HelpBtnClick();

    HelpService &help_;
};

} // namespace qb::ui
