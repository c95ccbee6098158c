// The password dialog of the maintenance menu.
#include "ui/maintenance/password_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::ui {

TPasswordForm::TPasswordForm(QWidget *owner)
    : QDialog(owner)
    , Label1(new QLabel("Enter password:", this))
    , Password(new QLineEdit(this))
    , OKBtn(new QPushButton("OK", this))
    , CancelBtn(new QPushButton("Cancel", this))
{
    setObjectName("PasswordForm");
    setWindowTitle("Password Dialog");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(233, 110);
    Label1->setObjectName("Label1");
    Label1->move(8, 9);
    Password->setObjectName("Password");
    Password->setGeometry(8, 27, 217, 21);
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet("lineedit-password-character: 42");
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(62, 67, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(150, 67, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace qb::ui
