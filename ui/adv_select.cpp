// The technique parameters dialog's views, controls and handlers.
#include "ui/adv_select.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/multi_row_tabs.h"
#include "ui/text_codec.h"
#include "view/technique_parameter_controls.h"

namespace qb::ui {

namespace {

QString text(std::string_view s)
{
    // Every name, caption and unit from the control table is converted from its single-byte text.
    return fromSingleByte(s);
}

} // namespace

// controls_ and radioButtons_ are indexed in the order of parameterControls(), and each page adds
// its controls at their table index.
TAdvSelect::TAdvSelect(TQuillbarrowDataModule &dm, HelpService &help, QWidget *owner)
    : TOKBottomDlg(owner)
    , PageControl1(new MultiRowTabWidget(this))
    , ListBox1(new QListWidget(this))
    , ProgressBar1(new QProgressBar(this))
    , HelpBtn(new QPushButton("&Help", this))
    , dm_(dm)
    , help_(help)
{
    setObjectName("AdvSelect");
    setWindowTitle("Technique Parameters");
    showLoaderIn(this, ListBox1, ProgressBar1, CancelBtn);
    Bevel1->hide();
    PageControl1->setObjectName("PageControl1");
    // The controls are sized before any page is built, because addControl stores each widget at
    // its index.
    controls_.resize(parameterControls().size());
    radioButtons_.resize(parameterControls().size());
    for (const std::string_view name : parameterPages())
        PageControl1->addTab(page(name), text(name));
    // The tab whose text matches kFirstParameterPage becomes current. If no tab matches, the
    // current tab stays unchanged.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->tabText(i) == text(kFirstParameterPage))
            PageControl1->setCurrentIndex(i);
    // The rows of tabs take room from the pages: the dialog grows when the pages need more.
    constexpr int kWidth = 496;
    // If the tabs and pages need 450 pixels, the pages are 496 by 450 and the dialog is 512 by
    // 504.
    const int height = std::max(400, PageControl1->heightForWidth(kWidth));
    PageControl1->setGeometry(8, 8, kWidth, height);
    setFixedSize(512, height + 54);

    ListBox1->setObjectName("ListBox1");
    // The list starts 6 pixels below the 16-pixel progress bar and ends at 30 + height - 22 =
    // height + 8, the same bottom as the pages.
    ListBox1->setGeometry(8, 30, kWidth, height - 22);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(8, 8, kWidth, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    // The buttons sit 12 pixels below the pages and, at 25 pixels high, end 9 pixels above the
    // dialog's bottom.
    OKBtn->move(180, height + 20);
    CancelBtn->move(263, height + 20);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setGeometry(346, height + 20, 75, 25);
    // Help does not become the default button when it has focus, so Enter does not open help.
    HelpBtn->setAutoDefault(false);
    setTabOrder(CancelBtn, HelpBtn);
    // OK only runs its handler: the dialog stays open to show the recalculation.
    disconnect(OKBtn, &QPushButton::clicked, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, &TAdvSelect::OKBtnClick);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TAdvSelect::HelpBtnClick);
    showSettingsView(true);
}

QWidget *TAdvSelect::page(std::string_view name)
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    // Index 0 is Short Term and index 1 is Long Term, and each control's group picks one of them.
    // Each group keeps its own edit row, so a unit joins the edit in its own column.
    QGroupBox *groups[] = {new QGroupBox("Short Term", page), new QGroupBox("Long Term", page)};
    QHBoxLayout *editRows[] = {nullptr, nullptr};
    for (QGroupBox *group : groups) {
        // The form layout is set as the group's layout, and addControl gets it back through
        // group->layout().
        new QFormLayout(group);
        layout->addWidget(group, 1);
    }
    const auto &controls = parameterControls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].page == name)
            addControl(i, controls[i], groups[controls[i].group], editRows[controls[i].group]);
    return page;
}

void TAdvSelect::addControl(std::size_t index,
                            const ParameterControl &control,
                            QWidget *group,
                            QHBoxLayout *&editRow)
{
    // editRow is set to null for every control, so a unit joins an edit only when it comes right
    // after that edit in the same group.
    auto *form = static_cast<QFormLayout *>(group->layout());
    QHBoxLayout *const previousEditRow = editRow;
    editRow = nullptr;
    QWidget *widget = nullptr;
    switch (control.kind) {
    case ControlKind::Unit: {
        auto *box = new QComboBox(group);
        for (const std::string_view item : control.items)
            box->addItem(text(item));
        // A period's unit stands beside it, narrow enough to leave the period's label room.
        if (previousEditRow) {
            box->setFixedWidth(72);
            previousEditRow->addWidget(box);
        } else
            form->addRow(QString(), box);
        widget = box;
        break;
    }
    case ControlKind::Check:
        widget = new QCheckBox(text(control.caption), group);
        form->addRow(widget);
        break;
    // Each radio button's id is its item index, so checkedId() is the chosen item.
    case ControlKind::BandWidth: {
        auto *box = new QGroupBox(text(control.caption), group);
        auto *buttons = new QButtonGroup(box);
        auto *column = new QVBoxLayout(box);
        column->setSpacing(0);
        for (std::size_t item = 0; item < control.items.size(); ++item) {
            auto *radio = new QRadioButton(text(control.items[item]), box);
            buttons->addButton(radio, static_cast<int>(item));
            column->addWidget(radio);
        }
        radioButtons_[index] = buttons;
        form->addRow(box);
        widget = box;
        break;
    }
    // Any other control is a 50-pixel edit with an optional unit label. Its row becomes editRow
    // for a unit that follows.
    default: {
        auto *edit = new QLineEdit(group);
        edit->setFixedWidth(50);
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        if (!control.unitLabel.empty())
            row->addWidget(new QLabel(text(control.unitLabel), group));
        form->addRow(text(control.caption), row);
        editRow = row;
        widget = edit;
        break;
    }
    }
    widget->setObjectName(text(control.name));
    controls_[index] = widget;
}

// Gives one text per control in table order: the unit's index, "1" or "0" for a check, the band
// width's item, or the edit's text converted to single-byte.
std::vector<std::string> TAdvSelect::controlTexts() const
{
    const auto &controls = parameterControls();
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        switch (controls[i].kind) {
        case ControlKind::Unit:
            texts.push_back(std::to_string(static_cast<QComboBox *>(controls_[i])->currentIndex()));
            break;
        case ControlKind::Check:
            texts.push_back(static_cast<QCheckBox *>(controls_[i])->isChecked() ? "1" : "0");
            break;
        case ControlKind::BandWidth:
            // No item chosen stores what the first item does.
            texts.push_back(std::to_string(std::max(0, radioButtons_[i]->checkedId())));
            break;
        default:
            texts.push_back(toSingleByte(static_cast<QLineEdit *>(controls_[i])->text()));
            break;
        }
    }
    return texts;
}

void TAdvSelect::showControlTexts(const std::vector<std::string> &texts)
{
    const auto &controls = parameterControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // texts is read by control index, so it needs an entry for every control.
        const QString value = fromSingleByte(texts[i]);
        switch (controls[i].kind) {
        case ControlKind::Unit:
            // QString::toInt gives 0 for a text that is not a number, so the first item is chosen.
            static_cast<QComboBox *>(controls_[i])->setCurrentIndex(value.toInt());
            break;
        case ControlKind::Check:
            static_cast<QCheckBox *>(controls_[i])->setChecked(value == "1");
            break;
        case ControlKind::BandWidth:
            radioButtons_[i]->button(value.toInt())->setChecked(true);
            break;
        default:
            static_cast<QLineEdit *>(controls_[i])->setText(value);
            break;
        }
    }
}

void TAdvSelect::showSettingsView(bool settings)
{
    // Cancel shows in both views, while the pages with Help and OK swap places with the list and
    // the progress bar.
    ListBox1->setVisible(!settings);
    ProgressBar1->setVisible(!settings);
    PageControl1->setVisible(settings);
    HelpBtn->setVisible(settings);
    OKBtn->setVisible(settings);
}

void TAdvSelect::FormActivate()
{
    showSettingsView(true);
    CancelBtn->setText("Cancel");
    Registry &registry = dm_.registry();
    // If the settings cannot be loaded, activated_ is saved as it stands.
    if (!LoadAdvancedSelection(registry, activated_))
        SaveAdvancedSelection(registry, activated_);
    showControlTexts(controlValues(activated_, dm_.locale()));
}

void TAdvSelect::OKBtnClick()
{
    const ControlsRecord made = recordFromControls(controlTexts(), activated_, dm_.locale());
    // On a problem the error is shown, then the tab of the control at fault is brought forward and
    // that control gets focus. The dialog stays in the settings view.
    if (made.problem) {
        dm_.notifier().error("Quillbarrow", made.problem->message);
        const ParameterControl &control = parameterControls()[made.problem->control];
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->tabText(i) == text(control.page))
                PageControl1->setCurrentIndex(i);
        controls_[made.problem->control]->setFocus();
        return;
    }
    showSettingsView(false);
    AddLoaderLine(std::string(kSavingDefaults));
    // Pending events run without user input, so the switch to the list view is painted before the
    // recalculation starts, and no click gets in.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // recalculating_ is set before the recalculation runs, so FormCloseQuery refuses to close
    // meanwhile. A false result clears it at once, and otherwise SetCloseButton clears it.
    recalculating_ = true;
    if (!ApplyTechniqueParameters(dm_, *made.record, *this))
        recalculating_ = false;
}

void TAdvSelect::HelpBtnClick()
{
    help_.showContext(kHelpContext);
}

void TAdvSelect::FormCloseQuery(int, bool &canClose)
{
    // Closing is refused while a recalculation is running.
    canClose = !recalculating_;
}

void TAdvSelect::SetCloseButton()
{
    WidgetLoaderView::SetCloseButton();
    // Once the base class has set up the close button, the dialog may close again.
    recalculating_ = false;
}

} // namespace qb::ui
