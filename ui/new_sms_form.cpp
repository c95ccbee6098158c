// The SMS alert dialog.
#include "ui/new_sms_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "platform/errors.h"
#include "ui/dialog_templates.h"
#include "ui/text_codec.h"
#include "view/new_sms_alert.h"

namespace qb::ui {

// Every child is made in the initialiser list, in member declaration order, so each group box
// already exists when the labels and entries that take it as parent are made; reordering the
// members would give those children a null parent.
TNewSmsForm::TNewSmsForm(const DialogEnvironment &env, QWidget *owner)
    : QDialog(owner)
    , ComboBox1(makePickList(this, "ComboBox1", {16, 16, 328, 24}))
    , GroupBox1(new QGroupBox("SMS Phone Number", this))
    , Country(makeLabel(GroupBox1, "Country", "Country Code", {12, 24}))
    , Phone(makeLabel(GroupBox1, "Phone", "Phone", {108, 24}))
    , CountryCodeEdit(makeEntry(GroupBox1, "CountryCodeEdit", {12, 42, 80, 24}))
    , PhoneEdit(makeEntry(GroupBox1, "PhoneEdit", {108, 42, 204, 24}))
    , GroupBox2(new QGroupBox("Thresholds", this))
    , Label1(makeLabel(GroupBox2, "Label1", "Alert Below (Stop Loss)", {12, 30}))
    , Label2(makeLabel(GroupBox2, "Label2", "Alert Above (Start Gain)", {12, 64}))
    , StopLossEdit(makeEntry(GroupBox2, "StopLossEdit", {182, 26, 130, 24}))
    , StartGainEdit(makeEntry(GroupBox2, "StartGainEdit", {182, 60, 130, 24}))
    , OKBtn(new QPushButton("OK", this))
    , CancelBtn(new QPushButton("Cancel", this))
    , HelpBtn(makeHelpButton(this, {264, 254, 75, 25}))
    , env_(env)
{
    setObjectName("NewSmsForm");
    setWindowTitle("New SMS Alert");
    setFixedSize(360, 292);
    // Drops the title-bar context-help button; help is offered by HelpBtn instead.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(16, 52, 328, 80);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(16, 142, 328, 98);
    // These two texts show only until the first activation, when FormActivate replaces both with
    // the stored country code and phone number.
    CountryCodeEdit->setText("61");
    PhoneEdit->setText(fromSingleByte(GetSmsSamplePhone(env_.dm.registry())));
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(104, 254, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(184, 254, 75, 25);
    // Only OK is the default button, so Enter stores the alert rather than cancelling.
    CancelBtn->setAutoDefault(false);
    // activated fires only on a user's choice, not on setCurrentIndex, which is why FormActivate
    // calls ComboBox1Change itself.
    connect(ComboBox1, &QComboBox::activated, this, &TNewSmsForm::ComboBox1Change);
    // OKBtnClick catches its own failures, so accept runs and the dialog closes whether or not the
    // alert was stored.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewSmsForm::showEvent(QShowEvent *event)
{
    centreOnScreen(*this);
    QDialog::showEvent(event);
    // Only a show asked for by the program re-reads the fields; a spontaneous show from the window
    // system, such as restoring a minimised window, keeps what the user typed.
    if (!event->spontaneous())
        FormActivate();
}

void TNewSmsForm::SetStock(const std::string &abbrevPfo)
{
    // The position is looked up in a fresh read of the stock list; a key that is not found gives
    // 0, the first line.
    stockPosition_ = readStockPickList(env_.dm.mainDatabase()).positionOf(abbrevPfo).value_or(0);
}

void TNewSmsForm::FormActivate()
{
    CountryCodeEdit->setText(fromSingleByte(GetSmsCountryCode(env_.dm.registry())));
    PhoneEdit->setText(fromSingleByte(GetSmsPhone(env_.dm.registry())));
    stocks_ = readStockPickList(env_.dm.mainDatabase());
    fillStockLines(*ComboBox1, stocks_);
    // A remembered position past the end of the refilled list, for example after stocks were
    // removed, gives -1, which chooses no line.
    ComboBox1->setCurrentIndex(stockPosition_ < ComboBox1->count() ? stockPosition_ : -1);
    ComboBox1Change();
}

void TNewSmsForm::ComboBox1Change()
{
    const std::string stock = stocks_.keyOrFirst(ComboBox1->currentIndex());
    // With no stock key both level entries are cleared, because default SmsLevels texts are used.
    const SmsLevels levels = stock.empty() ? SmsLevels{} : smsLevelTexts(env_.dm, stock);
    StopLossEdit->setText(fromSingleByte(levels.stopLoss));
    StartGainEdit->setText(fromSingleByte(levels.startGain));
}

void TNewSmsForm::OKBtnClick()
{
    try {
        const std::string stock = stocks_.keyOrFirst(ComboBox1->currentIndex());
        // With no stock nothing is stored, but the dialog still closes.
        if (!stock.empty())
            AddSmsAlert(env_.dm,
                        stock,
                        toSingleByte(CountryCodeEdit->text()),
                        toSingleByte(PhoneEdit->text()),
                        toSingleByte(StartGainEdit->text()),
                        toSingleByte(StopLossEdit->text()));
    } catch (const std::exception &e) {
        // The error is reported here and not rethrown, so the exception never leaves the Qt slot
        // and the OK handler goes on to accept.
        env_.dm.notifier().error("New Sms Alert Error", exceptionText(e));
    }
    // The chosen line is remembered even after a failure, so the next activation preselects it.
    stockPosition_ = ComboBox1->currentIndex();
}

} // namespace qb::ui
