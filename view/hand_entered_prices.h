// The work of the two dialogs of the investments whose prices the user enters by hand: a new other
// investment in the stock list, and one day's prices of a stock in its own price table, with its
// indicator columns, last price and holdings brought up to date. A refusal carries the box's caption
// and text; the entries stay for correction.
#pragma once

#include <optional>
#include <string>

namespace qb {

class TQuillbarrowDataModule;

struct Refusal
{
    std::string caption;
    std::string text;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// The longest abbreviation the dialog takes.
inline constexpr std::size_t kOtherInvestmentAbbrevLength = 8;

// Adds the row ABBREV + "OINV" with the description to the stock list and sets abbrevPfo to its key.
// Refused: an empty abbreviation, one with a blank, "/", "\" or a control character (every stock key
// is read up to its first blank, and keys name files), an empty description, a key already there
// (letter case counts). The abbreviation is cut to its length, the description to its column. A
// database failure throws.
std::optional<Refusal> AddOtherInvestment(TQuillbarrowDataModule &dm,
                                          std::string abbreviation,
                                          const std::string &description,
                                          std::string &abbrevPfo);

// The row of the stock whose prices are entered: its list and abbreviation, and the description that
// becomes the dialog's caption.
struct PricedStock
{
    std::string abbrev;
    std::string listCode;
    std::string description;
};
std::optional<PricedStock> findPricedStock(TQuillbarrowDataModule &dm, const std::string &abbrevPfo);

// The price dialog's texts.
struct DayPriceEntries
{
    std::string date, open, low, high, close, volume;
};

// Checks the entries in the dialog's order (the date in the locale's form, a date more than 3650 days
// ahead taken as last century's; the prices as 32-bit floats; the volume a whole number; the day by
// the rule of every price table, tradingDayFault, its time of day dropped; a stock row with a list and
// an abbreviation; a date the stock's table does not hold yet), then appends the day with its prices
// to the nearest ten-thousandth to the own price table of the stock of that key (made when it has
// none), sets the stock's RECDATE and PRICE when the day is its latest, recalculates the stock and
// reconciles its transactions. The stock's row is read again under its lock: a stock that moved or
// went meanwhile is refused, and nothing is written. A database failure throws.
std::optional<Refusal> AddDayPrices(TQuillbarrowDataModule &dm,
                                    const std::string &abbrevPfo,
                                    const DayPriceEntries &entries);

} // namespace qb
