// TPasswordForm: asks for the maintenance menu's password; what is typed shows as "*".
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

    QLabel *Label1;
    QLineEdit *Password;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};

} // namespace qb::ui
