// The previous-download window.
#include "ui/link/unzip_previous_download.h"

#include <QFileDialog>
#include <QFrame>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "database/data_module.h"
#include "database/data_module_hooks.h"

namespace qb::ui {

namespace {

// Limits the picker to received files with the .rvb suffix, with all files as the other filter;
// the empty string it returns on cancel makes LoadPreviousDownload stop before the loader runs.
QString chooseReceivedFile(QWidget *owner)
{
    return QFileDialog::getOpenFileName(owner,
                                        QString(),
                                        QString(),
                                        "Received Files (*.rvb);;All files (*)");
}

} // namespace

TUnzipPreviousDownload::TUnzipPreviousDownload(TQuillbarrowDataModule &dm, QWidget *owner)
    : QDialog(owner)
    , CancelBtn(new QPushButton("Cancel", this))
    , Bevel1(new QFrame(this))
    , Panel2(new QFrame(this))
    , ListBox1(new QListWidget(Panel2))
    , ProgressBar1(new QProgressBar(this))
    , dm_(dm)
    , chooseFile_(chooseReceivedFile)
{
    setObjectName("UnzipPreviousDownload");
    setWindowTitle("Unzip Previous Download");
    setFixedSize(504, 393);
    showLoaderIn(this, ListBox1, ProgressBar1, CancelBtn);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 488, 337);
    // Lowering the bevel keeps the sunken box drawn behind the panel, bar and button rather than
    // over them.
    Bevel1->lower();
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(16, 16, 472, 281);
    ListBox1->setObjectName("ListBox1");
    // The list is a child of Panel2, so Panel2->rect() (origin 0,0, 472 by 281) fills the panel
    // exactly in the list's own parent coordinates.
    ListBox1->setGeometry(Panel2->rect());
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(16, 309, 472, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(413, 355, 75, 25);
    // With auto-default off, focusing Cancel does not make it the default button, so Enter does
    // not close the window.
    CancelBtn->setAutoDefault(false);
    // Escape reaches QDialog::reject, which is the Cancel button's result.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TUnzipPreviousDownload::CancelBtnClick()
{
    reject();
}

void TUnzipPreviousDownload::LoadPreviousDownload(bool clearLog)
{
    CancelBtn->setText("Cancel");
    if (clearLog)
        ListBox1->clear();
    const QString file = chooseFile_(this);
    if (file.isEmpty())
        return;
    // When the data module has no hooks, the chosen file is dropped without a message; otherwise
    // the dialog itself is handed to the loader as the view it reports into.
    if (DataModuleHooks *hooks = dm_.hooks())
        hooks->StartLoadStockTable(dm_, file.toStdString(), *this, true);
}

} // namespace qb::ui
