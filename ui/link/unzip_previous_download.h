// TUnzipPreviousDownload ("Unzip Previous Download"): the log list, progress bar and Cancel button that
// the download windows share, and on its own the reload of a saved received file by the loader, which
// reports into the window.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "ui/widget_loader_view.h"

class QFrame;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qb {
class TQuillbarrowDataModule;
}

namespace qb::ui {

class TUnzipPreviousDownload : public QDialog, public WidgetLoaderView
{
    Q_OBJECT

public:
    // Picks a received file to load; an empty name when the user cancels.
    using FileChooser = std::function<QString(QWidget *owner)>;

    explicit TUnzipPreviousDownload(TQuillbarrowDataModule &dm, QWidget *owner = nullptr);

    // The file dialog (received files, or all files; the file must exist), then the loader on the chosen
    // file without a CSV file and with the views brought up to date; nothing when the dialog is
    // cancelled. With clearLog the log list is emptied first.
    void LoadPreviousDownload(bool clearLog);
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    QPushButton *CancelBtn;
    QFrame *Bevel1;
    QFrame *Panel2;
    QListWidget *ListBox1;
    QProgressBar *ProgressBar1;

protected:
    // Cancel: the window closes with the result Cancel.
    virtual void CancelBtnClick();

    TQuillbarrowDataModule &dm_;

private:
    FileChooser chooseFile_;
};

} // namespace qb::ui
