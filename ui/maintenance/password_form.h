// TPasswordForm: asks for the maintenance menu's password; what is typed shows as "*". When neither a
// password nor a day-code key is stored it also says how to set a password, since nothing typed can
// open the menu then.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::ui {

class TPasswordForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordForm(QWidget *owner);

    // Shows how to set a password, below the entry (the dialog grows to hold it).
    void ShowHowToSetAPassword();

    QLabel *Label1;
    QLineEdit *Password;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QLabel *HowToSet; // hidden unless nothing can open the menu
};

} // namespace qb::ui
