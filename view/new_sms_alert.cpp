// The SMS alert dialog's levels and its store.
#include "view/new_sms_alert.h"

#include "database/data_module.h"
#include "database/settings_records.h"
#include "platform/number_format.h"

namespace qb {

namespace {

// An absent level gives an empty entry rather than 0. A present level is written with the locale's
// decimal point.
std::string levelText(const Value &level, char decimalPoint)
{
    return level.isNull() ? std::string() : formatGeneral(level.toFloat(), 15, decimalPoint);
}

} // namespace

SmsLevels smsLevelTexts(TQuillbarrowDataModule &dm, const std::string &abbrevPfo)
{
    Statement levels(dm.mainDatabase(),
                     "SELECT STOPLOSS, STARTGAIN FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    levels.bind(":sAbbrevPfo", Value(abbrevPfo));
    // A stock with no mainPFO row leaves both entries empty.
    if (!levels.step())
        return {};
    const char point = dm.locale().decimalSeparator;
    // Column 0 is STOPLOSS and column 1 is STARTGAIN, which is the order of the fields of
    // SmsLevels.
    return {levelText(levels.column(0), point), levelText(levels.column(1), point)};
}

bool AddSmsAlert(TQuillbarrowDataModule &dm,
                 const std::string &abbrevPfo,
                 const std::string &countryCode,
                 const std::string &phone,
                 const std::string &startGain,
                 const std::string &stopLoss)
{
    if (!dm.NewSmsAlert(abbrevPfo, countryCode + phone, startGain, stopLoss)) {
        dm.notifier().error("Sms Alert", "Error Adding " + abbrevPfo);
        return false;
    }
    // The country code and phone are remembered only after the alert is stored, so a failed alert
    // keeps whatever number was remembered before.
    SetSmsCountryCode(dm.registry(), countryCode);
    SetSmsPhone(dm.registry(), phone);
    dm.notifier().information("Sms Alert", "Successfully Added " + abbrevPfo);
    return true;
}

} // namespace qb
