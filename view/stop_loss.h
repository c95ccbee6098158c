// The stop-loss dialog's work: a stock's stop-loss level as its entry shows it, and the typed level
// stored with the date 60 days before today.
#pragma once

#include <string>

namespace qb {

class TQuillbarrowDataModule;

inline constexpr int kStopLossDaysBack = 60;

// STOPLOSS in the entry's fixed format ("0.00" when it is empty); "" for an unknown stock.
std::string stopLossEntryText(TQuillbarrowDataModule &dm, const std::string &abbrevPfo);

// STOPLOSS = the typed level (an empty text empties it), SLDATE = today (no time) less 60 days. A text
// that is no amount, or any failure, is shown under "Error Creating Stop Loss" and changes nothing.
// True when stored.
bool StoreStopLoss(TQuillbarrowDataModule &dm,
                   const std::string &abbrevPfo,
                   const std::string &text);

} // namespace qb
