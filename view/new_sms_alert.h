// The SMS alert dialog's work: a stock's levels as its entries show them, and a new alert stored with
// the telephone number, which is remembered for the next alert only once the alert is stored.
#pragma once

#include <string>

namespace qb {

class TQuillbarrowDataModule;

struct SmsLevels
{
    std::string stopLoss;  // STOPLOSS as plain decimal text, "" when empty
    std::string startGain; // STARTGAIN the same
};
SmsLevels smsLevelTexts(TQuillbarrowDataModule &dm, const std::string &abbrevPfo);

// Stores the alert for the telephone number country code + phone (joined as typed); on success keeps
// both parts as the settings and shows "Successfully Added <stock>", else "Error Adding <stock>" (the
// store has reported why). True when stored.
bool AddSmsAlert(TQuillbarrowDataModule &dm,
                 const std::string &abbrevPfo,
                 const std::string &countryCode,
                 const std::string &phone,
                 const std::string &startGain,
                 const std::string &stopLoss);

} // namespace qb
