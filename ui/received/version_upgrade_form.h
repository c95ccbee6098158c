// TVersionUpgradeForm: the modal window "Version 4.2 Upgrade" that recalculates every technique of every
// stock once after an upgrade from an older data version. Its first showing starts the loader, which
// reports into the window's list, progress bar and button; the window cannot be closed until the
// button reads "Close".
#pragma once

#include <QDialog>

#include "ui/widget_loader_view.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QFrame;

namespace qb {
class LoaderController;
class TQuillbarrowDataModule;
} // namespace qb

namespace qb::ui {

class TVersionUpgradeForm final : public QDialog, public WidgetLoaderView
{
public:
    TVersionUpgradeForm(TQuillbarrowDataModule &dm,
                        LoaderController &loaders,
                        QWidget *owner = nullptr);

    // The loader's view: "Close" also lets the window close.
    void SetCloseButton() override;

    QFrame *Panel1;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QListWidget *ListBox1;
    QPushButton *CancelBtn;

protected:
    // The first showing starts the loader; later ones (after a box took the focus) start none.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormActivate();
    void CancelBtnClick();

    TQuillbarrowDataModule &dm_;
    LoaderController &loaders_;
    bool started_ = false;
    bool closable_ = false; // the button reads "Close"
};

} // namespace qb::ui
