// The two dialog templates.
#include "ui/dialog_templates.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace qb::ui {

OkCancelDialog::OkCancelDialog(
    QWidget *owner, QSize clientSize, QRect bevel, QRect okButton, QRect cancelButton)
    : QDialog(owner)
    , Bevel1(new QFrame(this))
    , OKBtn(new QPushButton("OK", this))
    , CancelBtn(new QPushButton("Cancel", this))
{
    setWindowTitle("Dialog");
    setFixedSize(clientSize);
    // Drops the "?" button that QDialog can put in the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(bevel);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(okButton);
    OKBtn->setDefault(true);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(cancelButton);
    setTabOrder(OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // accept() goes through done(), so the close query still runs after OKBtnClick and can
        // keep the dialog open with the handler's work already done.
        if (!EntriesPass())
            return;
        OKBtnClick();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void OkCancelDialog::done(int result)
{
    // canClose starts true, so a subclass that leaves it alone lets the dialog close; Escape and
    // the close box reach here through reject().
    bool canClose = true;
    FormCloseQuery(result, canClose);
    if (canClose)
        QDialog::done(result);
}

void OkCancelDialog::FormCloseQuery(int, bool &) {}

void centreOnScreen(QWidget &window, const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen given and no primary screen, the window stays where it is.
    if (!screen)
        return;
    // The frame geometry includes the title bar, so the whole window is centred and not only its
    // client area.
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void OkCancelDialog::showEvent(QShowEvent *event)
{
    const QWidget *owner = parentWidget();
    centreOnScreen(*this, owner ? owner->screen() : nullptr);
    QDialog::showEvent(event);
    // Only a show that the program asked for runs FormActivate; a spontaneous show from the window
    // system does not refill the controls.
    if (!event->spontaneous())
        FormActivate();
}

TOKBottomDlg::TOKBottomDlg(QWidget *owner)
    : OkCancelDialog(owner, {313, 214}, {8, 8, 297, 161}, {79, 180, 75, 25}, {159, 180, 75, 25})
{}

TOKRightDlg::TOKRightDlg(QWidget *owner)
    : OkCancelDialog(owner, {384, 179}, {8, 8, 281, 161}, {300, 8, 75, 25}, {300, 38, 75, 25})
{}

} // namespace qb::ui
