// The selection dialog's pages, filling and handlers.
#include "ui/select_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "ui/adv_select.h"
#include "ui/dialog_runner.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/main_image_list.h"
#include "ui/text_codec.h"
#include "view/signal_search.h"

namespace qb::ui {

namespace {

// Shared by both pages' volume rows, which show one value since Edit1 and Edit3 mirror each other.
constexpr const char *kVolumeLabel = "with an average volume greater than ";

// The items' order is the index the settings store, e.g. 0 for "Short Term" and 1 for "Long Term".
QComboBox *pickList(const char *name, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// The height the label needs at the width for the longest of the descriptions it may show.
int longestDescriptionHeight(QLabel &label, int width)
{
    // Each technique and direction is measured, including -1 for each, the index an empty combo
    // box reports; with N techniques that makes (N + 1) × 3 texts.
    int height = 0;
    for (std::int32_t technique = -1; technique < kSignalTechniqueCount; ++technique)
        for (std::int32_t direction = -1; direction <= 1; ++direction) {
            label.setText(fromSingleByte(SelectionDescription(technique, direction)));
            height = std::max(height, label.heightForWidth(width));
        }
    // Cleared so no measured text stays shown before ComboBox2Change sets the real one.
    label.clear();
    return height;
}

QLineEdit *edit(const char *name, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(name);
    // A fixed width keeps the number boxes from stretching in the layouts.
    line->setFixedWidth(80);
    return line;
}

} // namespace

// The pages are built before any geometry, because the dialog's height depends on what they need.
TSelect::TSelect(const SelectionDialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , PageControl1(new QTabWidget(this))
    , HelpBtn(new QPushButton("&Help", this))
    , Button1(new QPushButton("Settings...", this))
    , env_(env)
{
    setObjectName("Select");
    setWindowTitle("Selection");
    Bevel1->hide();
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(lightsPage(), "Search for Green Lights");
    PageControl1->addTab(advancedPage(), kAdvancedPage);
    // The pages keep their size; the dialog grows when a page needs more.
    const int height = std::max(290, PageControl1->minimumSizeHint().height());
    PageControl1->setGeometry(8, 8, 446, height);
    setFixedSize(462, height + 50);
    // Four buttons 83 apart from x = 130: at 130, 213, 296 and 379, the last ending at 454 inside
    // the 462-wide dialog. For a page height of 320 the dialog is 370 tall and the buttons sit at
    // y = 337.
    int x = 130;
    for (QPushButton *button : {OKBtn, CancelBtn, HelpBtn, Button1}) {
        button->setGeometry(x, height + 17, 75, 25);
        x += 83;
    }
    HelpBtn->setObjectName("HelpBtn");
    Button1->setObjectName("Button1");
    // Without auto-default, focusing Help or Settings does not make it the button Enter presses.
    for (QPushButton *button : {HelpBtn, Button1})
        button->setAutoDefault(false);
    // Tab order runs on from Cancel to Help, then Settings.
    setTabOrder(CancelBtn, HelpBtn);
    setTabOrder(HelpBtn, Button1);

    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TSelect::HelpBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TSelect::Button1Click);
    fillFromSettings();
    // Connected only after fillFromSettings, which calls ComboBox2Change itself once and leaves
    // the volume edits already equal.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TSelect::ComboBox2Change);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &TSelect::ComboBox3Change);
    connect(Edit1, &QLineEdit::textChanged, this, &TSelect::Edit1Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TSelect::Edit3Change);
}

QWidget *TSelect::lightsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    QGroupBox *groups[] = {new QGroupBox("Short Term", page), new QGroupBox("Long Term", page)};
    for (QGroupBox *group : groups) {
        new QHBoxLayout(group);
        layout->addWidget(group);
    }
    const auto &buttons = selectLightButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The first half of the table goes to "Short Term" and the rest to "Long Term". With 8
        // buttons, 0–3 go short and 4–7 go long; with an odd count, size / 2 rounds down, so the
        // extra button goes long.
        QGroupBox *group = groups[i < buttons.size() / 2 ? 0 : 1];
        auto *button = new QToolButton(group);
        // Named from the table's button number, not from the loop position.
        button->setObjectName(QString("ToolButton%1").arg(buttons[i].button));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(env_.images.icon(buttons[i].image));
        button->setIconSize(QSize(MainImageList::kSide, MainImageList::kSide));
        button->setToolTip(fromSingleByte(buttons[i].hint));
        group->layout()->addWidget(button);
        // Kept in the table's order, the same order buttonsOfPattern and patternOfButtons index
        // by.
        lightButtons[i] = button;
    }
    // The stretch after the buttons packs them to the left.
    for (QGroupBox *group : groups)
        static_cast<QHBoxLayout *>(group->layout())->addStretch();
    auto *volume = new QHBoxLayout;
    volume->addWidget(new QLabel(kVolumeLabel, page));
    volume->addWidget(Edit1 = edit("Edit1", page));
    volume->addStretch();
    layout->addLayout(volume);
    layout->addStretch();
    return page;
}

QWidget *TSelect::advancedPage()
{
    auto *page = new QWidget;
    descriptionGroup = new QGroupBox("Description", page);
    Label1 = new QLabel(descriptionGroup);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The group is as tall as the longest description needs, so that each one is shown whole.
    constexpr int kGroupWidth = 424;
    // Measured at the label's width minus 20, the same width set below and again in
    // ComboBox2Change, so the wrapping matches.
    const int labelHeight = longestDescriptionHeight(*Label1, kGroupWidth - 20);
    // 26 allows 20 above the label and 6 below, with 92 as the least. A longest description
    // needing 80 px makes the group 106 tall and the label 80.
    descriptionGroup->setGeometry(8, 8, kGroupWidth, std::max(92, 26 + labelHeight));
    Label1->setGeometry(10, 20, kGroupWidth - 20, descriptionGroup->height() - 26);

    auto *using_ = new QGroupBox("Select using", page);
    // Each group stacks 5 px below the bottom of the one above.
    using_->setGeometry(8, descriptionGroup->geometry().bottom() + 5, kGroupWidth, 56);
    auto *usingLayout = new QHBoxLayout(using_);
    usingLayout->addWidget(ComboBox1 = pickList("ComboBox1", {"Short Term", "Long Term"}, using_));
    QStringList techniques;
    for (std::int32_t t = 0; t < kSignalTechniqueCount; ++t)
        techniques << fromSingleByte(signalTechniqueName(static_cast<SignalTechnique>(t)));
    usingLayout->addWidget(ComboBox2 = pickList("ComboBox2", techniques, using_), 1);

    auto *within = new QGroupBox("Looking for signals within", page);
    within->setGeometry(8, using_->geometry().bottom() + 5, kGroupWidth, 88);
    auto *withinLayout = new QGridLayout(within);
    withinLayout->addWidget(Edit2 = edit("Edit2", within), 0, 0);
    withinLayout->addWidget(new QLabel("% of a", within), 0, 1);
    withinLayout->addWidget(ComboBox3 = pickList("ComboBox3", {"Buy Signal", "Sell Signal"}, within),
                            0,
                            2);
    withinLayout->addWidget(new QLabel(kVolumeLabel, within), 1, 0, 1, 2);
    withinLayout->addWidget(Edit3 = edit("Edit3", within), 1, 2);
    // The groups are placed by hand, and no layout reports their extent, so this minimum is what
    // the tab widget's size hint, read in the constructor, is built from.
    page->setMinimumSize(kGroupWidth + 16, within->geometry().bottom() + 9);
    return page;
}

void TSelect::fillFromSettings()
{
    Registry &registry = env_.dm.registry();
    SelectionSettings settings;
    // When loading fails, whatever settings then holds is stored, so the next load finds a value.
    if (!LoadSelection(registry, settings))
        SaveSelection(registry, settings);
    std::string pattern;
    if (!LoadTechniques(registry, pattern))
        SaveTechniques(registry, pattern);
    ComboBox1->setCurrentIndex(settings.term);
    ComboBox2->setCurrentIndex(settings.technique);
    ComboBox3->setCurrentIndex(settings.direction);
    Edit1->setText(QString::number(settings.minimumVolume));
    // Both volume edits start with the same value, as the mirroring keeps them.
    Edit3->setText(QString::number(settings.minimumVolume));
    Edit2->setText(QString::number(settings.closeness));
    const PressedLights down = buttonsOfPattern(pattern);
    for (std::size_t i = 0; i < lightButtons.size(); ++i)
        lightButtons[i]->setChecked(down[i]);
    // Called directly because the change signals are not connected yet.
    ComboBox2Change();
}

QString TSelect::activePageCaption() const
{
    return PageControl1->tabText(PageControl1->currentIndex());
}

void TSelect::OKBtnClick()
{
    // Zero-filled, then set from each button's checked state.
    PressedLights down{};
    for (std::size_t i = 0; i < lightButtons.size(); ++i)
        down[i] = lightButtons[i]->isChecked();
    // Only Edit3 is read for the volume; the mirroring gives it the same text as Edit1. The edits'
    // text is parsed by selectionFromControls.
    const SelectionSettings settings = selectionFromControls(ComboBox1->currentIndex(),
                                                             ComboBox2->currentIndex(),
                                                             ComboBox3->currentIndex(),
                                                             toSingleByte(Edit2->text()),
                                                             toSingleByte(Edit3->text()));
    Registry &registry = env_.dm.registry();
    SaveSelection(registry, settings);
    SaveTechniques(registry, patternOfButtons(down));
}

void TSelect::Button1Click()
{
    // A fresh parameters dialog for each click, destroyed when run returns.
    TAdvSelect parameters(env_.dm, env_.help, this);
    env_.dialogs.run(parameters);
}

void TSelect::ComboBox2Change()
{
    Label1->setText(
        fromSingleByte(SelectionDescription(ComboBox2->currentIndex(), ComboBox3->currentIndex())));
    // Reset to the group's inner width so each text wraps as it was measured.
    Label1->setFixedWidth(descriptionGroup->width() - 20);
}

void TSelect::Edit1Change()
{
    // The check ends the echo: Edit1's change sets Edit3, whose own change then finds the texts
    // equal and stops.
    if (Edit3->text() != Edit1->text())
        Edit3->setText(Edit1->text());
}

void TSelect::Edit3Change()
{
    if (Edit1->text() != Edit3->text())
        Edit1->setText(Edit3->text());
}

void TSelect::HelpBtnClick()
{
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
