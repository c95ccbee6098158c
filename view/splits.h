// The splits-and-capitalisations command without its dialog: the typed numbers and days as the data
// module takes them, a typed day far in the future read as last century's, and the question that
// tells the user what the prices will undergo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/day_number.h"
#include "platform/locale_format.h"

namespace qb {

class TQuillbarrowDataModule;

// The dialog's texts: "Number", "for", "First Day", "Last Day".
struct SplitsEntries
{
    std::string number;
    std::string forNumber;
    std::string firstDay;
    std::string lastDay;
};

// What the data module is asked to do: multiply the prices of the stock's days from firstDay to
// lastDay by forNumber / number.
struct SplitsRequest
{
    std::string abbrevPfo;
    DayNumber firstDay = 0;
    DayNumber lastDay = 0;
    double number = 0;
    double forNumber = 0;
};

// The days the dialog proposes for the stock.
struct SplitsDays
{
    DayNumber first = 0;
    DayNumber last = 0;
};

// The first date of the stock's saved calculation state (the ".qb" header) to today. Without usable
// states (no file, or one shorter than its header), the first and last days of its price table, so
// that the proposal covers its prices; now to today when the table holds none either. A stock not in
// the stock list is reported ("Unable to locate abbreviation.") and gives nullopt.
std::optional<SplitsDays> ProposedSplitsDays(TQuillbarrowDataModule &dm,
                                             const std::string &abbrevPfo);

// A typed first day more than this many days after now, or a last day more than the other limit,
// stands for the same day and month a hundred years earlier.
inline constexpr int kFirstDayLimit = 3650;
inline constexpr int kLastDayLimit = 7000;

// The day, or when it lies more than limitDays after now the same day and month 100 years earlier
// (its time of day dropped). Throws ConvertError when that day does not exist (29 February).
DayNumber moveTypedDayBack(DayNumber day, DayNumber now, int limitDays);

// The entries read with the locale's number and date rules, each day moved back by its limit. Throws
// ConvertError naming the first text that is no number or no date; nothing is read further then.
SplitsRequest readSplitsEntries(std::string abbrevPfo,
                                const SplitsEntries &entries,
                                DayNumber now,
                                const LocaleFormat &locale);

// "You have requested that 1 KEY share is converted into 2 KEY shares, starting on <first> and
// ending on <last>. Continue?" for Number 2, for 1: the prices are multiplied by for / Number, so
// `for` old shares become `Number` new ones. Numbers in the shortest general form, days as the
// locale's short date with the time of day when it is not midnight.
std::string splitsQuestion(const SplitsRequest &request, const LocaleFormat &locale);

} // namespace qb
