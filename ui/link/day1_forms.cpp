// The Day1 dialogs.
#include "ui/link/day1_forms.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "database/data_module.h"
#include "platform/errors.h"
#include "ui/busy_cursor.h"
#include "ui/date_picker.h"
#include "ui/dialog_runner.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/main_form_targets.h"
#include "ui/text_codec.h"

namespace qb::ui {

namespace {

DatePicker *makeDatePicker(QWidget *parent, const LocaleFormat &locale, const QRect &geometry)
{
    auto *picker = new DatePicker(locale, parent);
    picker->setObjectName("DateTimePicker1");
    picker->setGeometry(geometry);
    return picker;
}

} // namespace

// ---- TDay1EditForm ----

TDay1EditForm::TDay1EditForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , HelpBtn(makeHelpButton(this, {239, 180, 75, 25}))
    , ComboBox1(makePickList(this, "ComboBox1", {16, 20, 281, 24}))
    , ComboBox2(makePickList(this, "ComboBox2", {16, 52, 281, 24}))
    , Label1(new QLabel("so that the next time Quillbarrow rings the server information from the "
                        "following date is returned",
                        this))
    , DateTimePicker1(makeDatePicker(this, env.dm.locale(), {96, 136, 121, 24}))
    , env_(env)
    , day1_(env.dm)
{
    setObjectName("Day1EditForm");
    setWindowTitle("Set Day1 for all stocks in the Portfolio");
    setFixedSize(322, 214);
    // Sends Bevel1 to the back of the stacking order, so it is drawn behind the controls created
    // in the initialiser list rather than over them.
    Bevel1->lower();
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 84, 281, 44);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // Hidden until showChoices finds that the core's choice has a group box.
    ComboBox2->hide();
    DateTimePicker1->setDate(qtDate(day1_.picker));
    // activated is raised only by the user's choice, not by setCurrentIndex in showChoices, so
    // showing the core's entry never re-enters ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, &TDay1EditForm::ComboBox1Change);
    // F1 then opens the same page as the Help button.
    setHelpContext(*this, kDay1HelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TDay1EditForm::HelpBtnClick);
}

// Every call into day1_ goes through here: a std::exception is reported instead of escaping the
// slot, and the controls are refreshed from day1_ either way, so they show whatever state the core
// was left in. Other exception types propagate and skip the refresh.
template<class Work>
void TDay1EditForm::guarded(Work work)
{
    try {
        work();
    } catch (const std::exception &e) {
        env_.dm.notifier().error("Quillbarrow", exceptionText(e));
    }
    showChoices();
}

void TDay1EditForm::SetPortfolioNode(float value)
{
    guarded([&] { day1_.SetPortfolioNode(value); });
}

void TDay1EditForm::FormActivate()
{
    guarded([&] {
        day1_.FormActivate();
        // The entry list is refilled only when FormActivate succeeded; on failure the old lines
        // stay and showChoices still runs.
        fillLines(*ComboBox1, day1_.entryTexts());
    });
}

void TDay1EditForm::ComboBox1Change()
{
    guarded([&] { day1_.chooseEntry(ComboBox1->currentIndex()); });
}

void TDay1EditForm::showChoices()
{
    ComboBox1->setCurrentIndex(day1_.SelectedEntry);
    std::vector<std::string> groups;
    for (const GroupChoice &choice : day1_.groupChoices())
        groups.push_back(choice.name);
    // The group list is rebuilt from groupChoices in its order, so that index groupItem picks the
    // same group in the box.
    fillLines(*ComboBox2, groups);
    ComboBox2->setCurrentIndex(day1_.groupItem);
    // The box is refilled even while hidden, so its current index is always the core's groupItem
    // when OK reads it.
    ComboBox2->setVisible(day1_.groupBoxShown());
    DateTimePicker1->setDate(qtDate(day1_.picker));
}

bool TDay1EditForm::EntriesPass()
{
    return checkDateFields(env_.dm.notifier(),
                           env_.dm.locale(),
                           {dateField("Day1", *DateTimePicker1)});
}

void TDay1EditForm::OKBtnClick()
{
    // The wait cursor lasts until OKBtnClick returns, and is also restored when the core throws.
    const BusyCursor busy;
    // The shown group and day are written into day1_ before its OKBtnClick, so the core acts on
    // what the user left in the controls.
    day1_.groupItem = ComboBox2->currentIndex();
    day1_.picker = dayNumberOf(DateTimePicker1->date());
    day1_.OKBtnClick();
}

void TDay1EditForm::HelpBtnClick()
{
    env_.help.showContext(kDay1HelpContext);
}

// ---- TDay1EditStockForm ----

TDay1EditStockForm::TDay1EditStockForm(const DialogEnvironment &env, QWidget *owner)
    : TOKBottomDlg(owner)
    , HelpBtn(makeHelpButton(this, {239, 180, 75, 25}))
    , Label1(makeLabel(this, "Label1", "Day1", {16, 16}))
    , Label2(new QLabel(this))
    , DateTimePicker1(makeDatePicker(this, env.dm.locale(), {16, 128, 121, 24}))
    , env_(env)
    , day1_(env.dm)
{
    setObjectName("Day1EditStockForm");
    setWindowTitle("Day1");
    setFixedSize(322, 214);
    Bevel1->lower();
    Label2->setObjectName("Label2");
    Label2->setGeometry(16, 36, 281, 84);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setWordWrap(true);
    // Before SetStock this is the core's text for no stock; SetStock replaces it.
    Label2->setText(fromSingleByte(day1_.text));
    DateTimePicker1->setDate(qtDate(day1_.picker));
    setHelpContext(*this, kDay1HelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TDay1EditStockForm::HelpBtnClick);
}

void TDay1EditStockForm::SetStock(const std::string &abbrevPfo)
{
    // On failure the error is shown, and the label and picker are still refreshed from whatever
    // day1_ then holds.
    try {
        day1_.SetStock(abbrevPfo);
    } catch (const std::exception &e) {
        env_.dm.notifier().error("Quillbarrow", exceptionText(e));
    }
    Label2->setText(fromSingleByte(day1_.text));
    DateTimePicker1->setDate(qtDate(day1_.picker));
}

bool TDay1EditStockForm::EntriesPass()
{
    return checkDateFields(env_.dm.notifier(),
                           env_.dm.locale(),
                           {dateField("Day1", *DateTimePicker1)});
}

void TDay1EditStockForm::OKBtnClick()
{
    // The picked day goes through pickDay instead of being assigned to `picker` as in
    // TDay1EditForm.
    day1_.pickDay(dayNumberOf(DateTimePicker1->date()));
    day1_.OKBtnClick();
}

void TDay1EditStockForm::HelpBtnClick()
{
    env_.help.showContext(kDay1HelpContext);
}

// ---- commands ----

void runDay1Dialog(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner, float node)
{
    // The dialog lives on the stack for the modal run only; SetPortfolioNode must come before run
    // so the form opens on the node's list.
    TDay1EditForm dialog(env, owner);
    dialog.SetPortfolioNode(node);
    dialogs.run(dialog);
}

void runDay1StockDialog(const DialogEnvironment &env,
                        DialogRunner &dialogs,
                        QWidget *owner,
                        const std::string &abbrevPfo)
{
    TDay1EditStockForm dialog(env, owner);
    dialog.SetStock(abbrevPfo);
    dialogs.run(dialog);
}

void addDay1Target(MainFormTargets &targets,
                   QWidget &mainForm,
                   const DialogEnvironment &env,
                   DialogRunner &dialogs)
{
    // env is copied, while mainForm and dialogs are held by address, so both must outlive the
    // target; 0.0f opens the dialog on all stocks.
    targets.day1 = [env, owner = &mainForm, &dialogs] { runDay1Dialog(env, dialogs, owner, 0.0f); };
}

} // namespace qb::ui
