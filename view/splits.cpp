// The splits command's reading of its entries and its question.
#include "view/splits.h"

#include <cmath>
#include <filesystem>

#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/number_format.h"
#include "platform/table_def.h"

namespace qb {

namespace {

double readNumber(const std::string &text, const LocaleFormat &locale)
{
    // Text that does not parse and a parsed infinity or NaN both throw, and the message quotes the
    // typed text.
    const auto number = parseNumber(text, locale);
    if (!number || !std::isfinite(*number))
        throw ConvertError("'" + text + "' is not a valid floating point value");
    return *number;
}

DayNumber readDay(const std::string &text, DayNumber now, const LocaleFormat &locale)
{
    // The year of now is passed along with the text; a failed parse throws, quoting the text.
    const auto day = parseLocaleDate(text, locale, dateFromDayNumber(now).year);
    if (!day)
        throw ConvertError("'" + text + "' is not a valid date");
    return *day;
}

// "1 KEY share" or "2 KEY shares" and what follows the number's noun.
std::string sharesOf(double count, std::string_view key)
{
    // Only a count of exactly 1 takes the singular: 1 gives "1 KEY share", while 0.5 and 2 take
    // "shares".
    std::string text = formatGeneral(count, 15) + " " + std::string(key);
    return text + (count == 1 ? " share" : " shares");
}

// The first date of the stock's saved states; none without a readable ".qb" header.
std::optional<DayNumber> savedStatesFirstDay(TQuillbarrowDataModule &dm,
                                             const std::string &listCode,
                                             const std::string &abbrevPfo)
{
    // Returns none at each step: a path that cannot be formed, a file that does not open, a header
    // that cannot be read, or a first date that is not finite. The file closes when it goes out of
    // scope.
    const auto qb = stockFilePath(dm.sDataDirectory, listCode, abbrevPfo, ".qb");
    if (!qb)
        return std::nullopt;
    const UniqueFile file = openFile(*qb, "rb");
    if (!file)
        return std::nullopt;
    FileReader in(file.get());
    StateFileHeader header;
    if (!readStateHeader(in, header) || !std::isfinite(header.firstDate))
        return std::nullopt;
    return header.firstDate;
}

// The first and last days of the stock's own price table; none without a table or a row.
std::optional<SplitsDays> priceTableDays(TQuillbarrowDataModule &dm,
                                         const std::string &listCode,
                                         const std::string &abbrevPfo)
{
    const auto table = stockFilePath(dm.sDataDirectory, listCode, abbrevPfo, ".db");
    // Checking existence first means a missing table gives none before any database is opened.
    if (!table || !std::filesystem::exists(*table))
        return std::nullopt;
    Database prices(*table, Database::Mode::ReadOnly);
    Statement days(prices, "SELECT MIN(STKDATE), MAX(STKDATE) FROM " + quoteName(kFileTableName));
    // MIN over an empty table still yields one row, holding NULL, so the null test is what catches
    // a table with no rows.
    if (!days.step() || days.column(0).isNull())
        return std::nullopt;
    return SplitsDays{days.column(0).toFloat(), days.column(1).toFloat()};
}

} // namespace

std::optional<SplitsDays> ProposedSplitsDays(TQuillbarrowDataModule &dm,
                                             const std::string &abbrevPfo)
{
    // The stock list gives the list code, which both file paths need.
    Statement stock(dm.mainDatabase(), "SELECT PFOCODE FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    stock.bind(":sAbbrevPfo", Value(abbrevPfo));
    if (!stock.step()) {
        dm.notifier().error("Splits/Capitalisation Error", "Unable to locate abbreviation.");
        return std::nullopt;
    }
    const std::string listCode = stock.column(0).toText();
    const DayNumber now = dm.clock().now();
    const DayNumber today = dm.clock().today();
    // Tried in order: saved states, then the price table, then now to today.
    if (const std::optional<DayNumber> first = savedStatesFirstDay(dm, listCode, abbrevPfo))
        return SplitsDays{*first, today};
    if (const std::optional<SplitsDays> table = priceTableDays(dm, listCode, abbrevPfo))
        return table;
    return SplitsDays{now, today};
}

DayNumber moveTypedDayBack(DayNumber day, DayNumber now, int limitDays)
{
    // A day exactly limitDays after now is kept. For example, with now at 45000 and a limit of
    // 3650, day 48650 stays and day 48651 is moved back.
    if (day <= now + limitDays)
        return day;
    CalendarDate date = dateFromDayNumber(day);
    date.year -= 100;
    // A 29 February whose year minus 100 is not a leap year (2000 goes to 1900) fails this check.
    if (!isValidDate(date.year, date.month, date.day))
        throw ConvertError("Invalid argument to date encode");
    return dayNumberFromDate(date);
}

SplitsRequest readSplitsEntries(std::string abbrevPfo,
                                const SplitsEntries &entries,
                                DayNumber now,
                                const LocaleFormat &locale)
{
    SplitsRequest request;
    request.abbrevPfo = std::move(abbrevPfo);
    request.number = readNumber(entries.number, locale);
    request.forNumber = readNumber(entries.forNumber, locale);
    // The first day is moved back past 3650 days, but the last day only past 7000, so a last day
    // may lie further ahead.
    request.firstDay = moveTypedDayBack(readDay(entries.firstDay, now, locale), now, kFirstDayLimit);
    request.lastDay = moveTypedDayBack(readDay(entries.lastDay, now, locale), now, kLastDayLimit);
    return request;
}

std::string splitsQuestion(const SplitsRequest &request, const LocaleFormat &locale)
{
    // The verb agrees with the old count, forNumber, which the question names first. With Number 1
    // for 10 it reads "10 KEY shares are converted into 1 KEY share".
    const bool oneOld = request.forNumber == 1;
    std::string text = "You have requested that " + sharesOf(request.forNumber, request.abbrevPfo);
    text += oneOld ? " is converted into " : " are converted into ";
    text += sharesOf(request.number, request.abbrevPfo);
    text += ", starting on " + formatDateTime(request.firstDay, locale);
    text += " and ending on " + formatDateTime(request.lastDay, locale) + ". Continue?";
    return text;
}

} // namespace qb
