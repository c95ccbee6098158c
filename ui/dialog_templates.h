// The dialog templates: a modal dialog with a framed working area and the buttons OK and Cancel, side
// by side at the bottom (TOKBottomDlg) or stacked at the right (TOKRightDlg). OK (also Enter while no
// other button has the focus) asks the subclass whether its entries pass (a refusal keeps the dialog
// open and runs nothing), runs the subclass's OK handler and then ends the dialog with Accepted,
// Cancel (also Escape and the close box) with Rejected; every one of these passes the dialog's close
// query first, which a subclass overrides to keep the dialog open until its entries pass. A subclass
// fills its controls each time the dialog is shown (its activation).
#pragma once

#include <QDialog>

class QFrame;
class QPushButton;
class QScreen;

namespace qb::ui {

// Moves the window to the centre of the screen's free area (the primary screen when none is given).
void centreOnScreen(QWidget &window, const QScreen *screen = nullptr);

class OkCancelDialog : public QDialog
{
    Q_OBJECT

public:
    // Ends the dialog with the result only when FormCloseQuery allows it.
    void done(int result) override;

    QFrame *Bevel1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    OkCancelDialog(QWidget *owner, QSize clientSize, QRect bevel, QRect okButton, QRect cancelButton);
    // Asked before the dialog closes with `result`; clearing canClose keeps it open. The templates
    // allow every close.
    virtual void FormCloseQuery(int result, bool &canClose);
    // Asked when OK is pressed, before its handler: false keeps the dialog open, nothing done (the
    // subclass has shown why). The templates pass every entry.
    virtual bool EntriesPass() { return true; }
    // Runs when OK is pressed, before the close query; the templates do nothing.
    virtual void OKBtnClick() {}
    // Runs each time the dialog is shown; the templates do nothing.
    virtual void FormActivate() {}
    // Centres the dialog on its owner's screen when it is shown, then activates it.
    void showEvent(QShowEvent *event) override;
};

class TOKBottomDlg : public OkCancelDialog
{
    Q_OBJECT

public:
    explicit TOKBottomDlg(QWidget *owner = nullptr);
};

class TOKRightDlg : public OkCancelDialog
{
    Q_OBJECT

public:
    explicit TOKRightDlg(QWidget *owner = nullptr);
};

} // namespace qb::ui
