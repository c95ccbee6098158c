// The version-upgrade window.
#include "ui/received/version_upgrade_form.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "received/load_stock_table.h"

namespace qb::ui {

// Only builds the fixed layout; the loader starts on the first showing, not here.
TVersionUpgradeForm::TVersionUpgradeForm(TQuillbarrowDataModule &dm,
                                         LoaderController &loaders,
                                         QWidget *owner)
    : QDialog(owner)
    , Panel1(new QFrame(this))
    , Label1(new QLabel(Panel1))
    , ProgressBar1(new QProgressBar(Panel1))
    , ListBox1(new QListWidget(this))
    , CancelBtn(new QPushButton("Cancel", this))
    , dm_(dm)
    , loaders_(loaders)
{
    setObjectName("VersionUpgradeForm");
    setWindowTitle("Version 4.2 Upgrade");
    setModal(true);
    setFixedSize(468, 373);
    // Hands the list, progress bar and button to the loader view, so the loader's reports land in
    // them.
    showLoaderIn(this, ListBox1, ProgressBar1, CancelBtn);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(24, 16, 417, 89);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 392, 26);
    Label1->setWordWrap(true);
    Label1->setText(
        "Welcome to the Version 4.2 Upgrade. Over 3000 files are being updated which will "
        "take some time. Please wait until the upgrading is complete.");
    // The text takes the lines it needs in the font shown, down to the progress bar.
    Label1->resize(392, std::clamp(Label1->heightForWidth(392), 26, 54));
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(16, 64, 385, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(24, 120, 417, 169);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(196, 320, 75, 25);
    CancelBtn->setDefault(true);
    // The click does nothing until closable_ is set, so the button cannot stop a running upgrade.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TVersionUpgradeForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events pass through without starting a second loader over the same data.
    if (!started_) {
        started_ = true;
        FormActivate();
    }
}

void TVersionUpgradeForm::FormActivate()
{
    // Handed over by shared pointer, so the controller holds the loader after this method returns.
    auto loader = std::make_shared<LoadStockTable>(dm_, this, "", false, false);
    // Refused while another loader runs (which said so): nothing will caption the button.
    if (!loaders_.start(std::move(loader)))
        SetCloseButton();
}

void TVersionUpgradeForm::CancelBtnClick()
{
    if (closable_)
        done(QDialog::Rejected);
}

// The title bar's close button is ignored until the button reads "Close".
void TVersionUpgradeForm::closeEvent(QCloseEvent *event)
{
    if (closable_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Escape calls reject, so it too is ignored until the upgrade ends.
void TVersionUpgradeForm::reject()
{
    if (closable_)
        QDialog::reject();
}

// The base captions the button first; setting closable_ then opens all three ways out: the button,
// Escape and the window's close.
void TVersionUpgradeForm::SetCloseButton()
{
    WidgetLoaderView::SetCloseButton();
    closable_ = true;
}

} // namespace qb::ui
