// TSelect: the selection dialog ("Selection"), made once at start-up. The page "Search for Green
// Lights" sets the lights that must all show a buy signal, the page "Advanced" one technique with its
// term, signal and closeness; both a minimum average volume. Its controls are filled once, from the
// stored settings; OK stores the settings and the lights pattern, and the caller runs the search of
// the active page. "Settings..." opens the technique parameters dialog.
#pragma once

#include <QString>
#include <array>

#include "ui/dialog_templates.h"
#include "ui/help_topics.h"
#include "view/selection_dialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace qb {
class TQuillbarrowDataModule;
}

namespace qb::ui {

class DialogRunner;
class HelpService;
class MainImageList;

struct SelectionDialogEnvironment
{
    TQuillbarrowDataModule &dm;
    DialogRunner &dialogs;
    HelpService &help;
    const MainImageList &images;
};

class TSelect final : public TOKBottomDlg
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = helpContextOf(HelpTopic::Selection);
    static constexpr const char *kAdvancedPage = "Advanced";

    TSelect(const SelectionDialogEnvironment &env, QWidget *owner = nullptr);

    // The caption of the active page: the caller runs the technique search on "Advanced".
    QString activePageCaption() const;

    QTabWidget *PageControl1;
    std::array<QToolButton *, kSelectLightButtonCount> lightButtons{}; // as selectLightButtons()
    QLineEdit *Edit1;
    QGroupBox *descriptionGroup;
    QLabel *Label1;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    QLineEdit *Edit2, *Edit3;
    QPushButton *HelpBtn;
    QPushButton *Button1;

    void OKBtnClick() override;
    void Button1Click();
    void ComboBox2Change();
    void ComboBox3Change() { ComboBox2Change(); }
    void Edit1Change();
    void Edit3Change();
    void HelpBtnClick();

private:
    QWidget *lightsPage();
    QWidget *advancedPage();
    void fillFromSettings();

    const SelectionDialogEnvironment env_;
};

} // namespace qb::ui
