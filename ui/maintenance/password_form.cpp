// The password dialog of the maintenance menu.
#include "ui/maintenance/password_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace qb::ui {

namespace {

// The command the hint tells the user to run. The leading spaces indent it on its own line, and
// ShowHowToSetAPassword measures this same string, so the hint text and the dialog width always
// agree.
constexpr const char *kSetCommand = "    qbtool maintenance-password set";

} // namespace

// Lays the dialog out at a fixed 233 by 110 with absolute positions. HowToSet is built here but
// hidden, so by default the dialog only asks for the password.
TPasswordForm::TPasswordForm(QWidget *owner)
    : QDialog(owner)
    , Label1(new QLabel("Enter password:", this))
    , Password(new QLineEdit(this))
    , OKBtn(new QPushButton("OK", this))
    , CancelBtn(new QPushButton("Cancel", this))
    , HowToSet(new QLabel(this))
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
    // As the default button, OK also takes Enter, so typing the password and pressing Enter
    // accepts the dialog.
    OKBtn->setDefault(true);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(150, 67, 75, 25);
    HowToSet->setObjectName("HowToSet");
    HowToSet->setWordWrap(true);
    HowToSet->setTextInteractionFlags(Qt::TextSelectableByMouse);
    HowToSet->setText(QString("No maintenance password is set, so no entry can open this menu. "
                              "To set one, run\n%1\nand type the password on its input.")
                          .arg(kSetCommand));
    HowToSet->hide();
    // Neither button checks the entry; whoever runs the dialog reads Password after it is
    // accepted.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordForm::ShowHowToSetAPassword()
{
    // Wide enough for the command on a line of its own; the entry and the buttons follow the width.
    const int wide = std::max(width(), HowToSet->fontMetrics().horizontalAdvance(kSetCommand) + 40);
    const int inner = wide - 16;
    Password->setGeometry(8, 27, inner, 21);
    OKBtn->move(wide - 171, 67);
    CancelBtn->move(wide - 83, 67);
    // The hint starts below the buttons, with its height taken from word wrap at the inner width.
    // The dialog then ends 9 pixels under it.
    HowToSet->setGeometry(8, 100, inner, HowToSet->heightForWidth(inner));
    HowToSet->show();
    setFixedSize(wide, HowToSet->geometry().bottom() + 9);
}

} // namespace qb::ui
