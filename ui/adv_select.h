// TAdvSelect: the technique parameters dialog ("Technique Parameters"), made per use by the selection
// dialog. Its settings view edits the stored technique parameters on nine pages; OK (which does not
// close it) checks every entry, stores the record, marks every stock as not calculated and starts the
// recalculation of every stock, whose progress the same dialog then shows as the loader's view. It
// cannot be closed while the recalculation runs, only once its button reads "Close".
#pragma once

#include <string>
#include <vector>

#include "analysis/technique_parameters.h"
#include "ui/dialog_templates.h"
#include "ui/help_topics.h"
#include "ui/widget_loader_view.h"

class QButtonGroup;
class QHBoxLayout;
class QListWidget;
class QProgressBar;

namespace qb {
class TQuillbarrowDataModule;
struct ParameterControl;
} // namespace qb

namespace qb::ui {

class HelpService;
class MultiRowTabWidget;

class TAdvSelect final : public TOKBottomDlg, public WidgetLoaderView
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = helpContextOf(HelpTopic::TechniqueParameters);

    TAdvSelect(TQuillbarrowDataModule &dm, HelpService &help, QWidget *owner = nullptr);

    // Every page's tab in view at once, on as many rows as they need.
    MultiRowTabWidget *PageControl1;
    QListWidget *ListBox1;
    QProgressBar *ProgressBar1;
    QPushButton *HelpBtn;

    // Each time the dialog is shown: the settings view, filled from the stored record (the defaults
    // stored at once when the stored record is not usable).
    void FormActivate() override;
    void OKBtnClick() override;
    void HelpBtnClick();

    // The loader's view: "Close" also ends the recalculation's hold on the dialog.
    void SetCloseButton() override;

protected:
    // Refuses every close while the recalculation runs.
    void FormCloseQuery(int result, bool &canClose) override;

private:
    QWidget *page(std::string_view name);
    // Adds the control to its group; editRow is the row of the edit just added (a unit goes beside it),
    // else null.
    void addControl(std::size_t index,
                    const ParameterControl &control,
                    QWidget *group,
                    QHBoxLayout *&editRow);
    std::vector<std::string> controlTexts() const;
    void showControlTexts(const std::vector<std::string> &texts);
    void showSettingsView(bool settings);

    TQuillbarrowDataModule &dm_;
    HelpService &help_;
    // By the control table's index: the widget, and a radio group's buttons.
    std::vector<QWidget *> controls_;
    std::vector<QButtonGroup *> radioButtons_;
    TechniqueParameters activated_; // the record read at activation
    bool recalculating_ = false;
};

} // namespace qb::ui
