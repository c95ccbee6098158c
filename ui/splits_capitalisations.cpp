// The splits and capitalisations dialog.
#include "ui/splits_capitalisations.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "database/data_module.h"
#include "platform/errors.h"
#include "ui/date_picker.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/text_codec.h"
#include "view/splits.h"
#include "view/stock_pick.h"

namespace qb::ui {

// Each control is placed by a fixed rectangle or point; the makers take the parent, the object
// name and that position.
TSplitsCapitialisations::TSplitsCapitialisations(const DialogEnvironment &env, QWidget *owner)
    : SplitsDialog(owner)
    , ComboBox1(makePickList(this, "ComboBox1", {16, 16, 289, 24}))
    , Label1(makeLabel(this, "Label1", "First Day", {16, 52}))
    , Label2(makeLabel(this, "Label2", "Last Day", {160, 52}))
    , Label3(makeLabel(this, "Label3", "Number", {16, 106}))
    , Label4(makeLabel(this, "Label4", "for", {96, 128}))
    , Edit1(makeEntry(this, "Edit1", {16, 70, 128, 24}))
    , Edit2(makeEntry(this, "Edit2", {160, 70, 128, 24}))
    , Edit3(makeEntry(this, "Edit3", {16, 124, 70, 24}))
    , Edit4(makeEntry(this, "Edit4", {124, 124, 70, 24}))
    , HelpBtn(makeHelpButton(this, {239, 180, 75, 25}))
    , env_(env)
{
    setObjectName("SplitsCapitialisations");
    setWindowTitle("Splits / Capitalisations");
    setFixedSize(322, 214);
    // Lowered so the bevel draws behind the controls it frames.
    Bevel1->lower();
    // Number and "for" start as 1 for 1.
    Edit3->setText("1");
    Edit4->setText("1");
    // A day typed over a refused one takes its mark away.
    for (QLineEdit *day : {Edit1, Edit2})
        connect(day, &QLineEdit::textChanged, this, [this, day] {
            // The mark goes only once the text parses as a day; typing a text that still names no
            // day keeps it.
            if (markedNotADate(*day) && namesADay(*day))
                markNotADate(*day, false, env_.dm.locale());
        });
    // activated fires only on a user's choice; FormActivate sets the first stock by code and calls
    // ComboBox1Change itself.
    connect(ComboBox1, &QComboBox::activated, this, &TSplitsCapitialisations::ComboBox1Change);
    setHelpContext(*this, kHelpContext);
    connect(HelpBtn, &QPushButton::clicked, this, &TSplitsCapitialisations::HelpBtnClick);
}

void TSplitsCapitialisations::FormActivate()
{
    // The list is read again on each activation, so stocks added since the last showing appear.
    // The first stock is then chosen and its days proposed.
    fillStockLines(*ComboBox1, readStockPickList(env_.dm.mainDatabase()));
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
}

void TSplitsCapitialisations::ComboBox1Change()
{
    // The stock's key is the text before the line's first blank; a line without one leaves the
    // entries as they are.
    const std::optional<std::string> stock = keyBeforeBlank(toSingleByte(ComboBox1->currentText()));
    if (!stock)
        return;
    try {
        const std::optional<SplitsDays> days = ProposedSplitsDays(env_.dm, *stock);
        // With no proposal for the stock, the day entries keep what they held.
        if (!days)
            return;
        const LocaleFormat &locale = env_.dm.locale();
        Edit1->setText(fromSingleByte(formatDate(days->first, locale)));
        Edit2->setText(fromSingleByte(formatDate(days->last, locale)));
    } catch (const std::exception &e) {
        // A failure while proposing becomes an error box, titled with the dialog's name, instead
        // of leaving this handler.
        env_.dm.notifier().error("SplitsCapitialisations", exceptionText(e));
    }
}

bool TSplitsCapitialisations::namesADay(const QLineEdit &entry) const
{
    // Parsed in the data module's locale with today's year from its clock, the same reading the
    // command applies.
    return parseLocaleDate(toSingleByte(entry.text()),
                           env_.dm.locale(),
                           dateFromDayNumber(env_.dm.clock().now()).year)
        .has_value();
}

bool TSplitsCapitialisations::EntriesPass()
{
    // Each day passes its caption, its entry and whether it parses to checkDateFields, which
    // decides, with the notifier and locale, whether OK goes ahead.
    return checkDateFields(env_.dm.notifier(),
                           env_.dm.locale(),
                           {{"First Day", Edit1, namesADay(*Edit1)},
                            {"Last Day", Edit2, namesADay(*Edit2)}});
}

// These accessors hand the raw entry texts to the command; none of them parses or checks.
QString TSplitsCapitialisations::stockText() const
{
    return ComboBox1->currentText();
}
QString TSplitsCapitialisations::numberText() const
{
    return Edit3->text();
}
QString TSplitsCapitialisations::forText() const
{
    return Edit4->text();
}
QString TSplitsCapitialisations::firstDayText() const
{
    return Edit1->text();
}
QString TSplitsCapitialisations::lastDayText() const
{
    return Edit2->text();
}

void TSplitsCapitialisations::HelpBtnClick()
{
    // Opens the same help topic that setHelpContext attached to the dialog.
    env_.help.showContext(kHelpContext);
}

} // namespace qb::ui
