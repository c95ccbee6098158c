// The splits command's question, its reading of typed numbers and days, and the typed days moved a
// century back.
#include "view/splits.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/module_fixture_support.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {
namespace {

const DayNumber kNow = dayNumberFromDate(2024, 3, 5) + 0.5;
// With the default locale, the expected questions show dates in day/month/year order.
const LocaleFormat kLocale{};

// The parameters come in a different order from the braces: the request's fields run key, first
// day, last day, number, forNumber.
SplitsRequest request(double number, double forNumber, DayNumber first, DayNumber last)
{
    return {"BHPASX", first, last, number, forNumber};
}

// The question names forNumber, the old shares, before number, the new shares. A count of exactly
// 1 takes "share is", and any other count takes "shares are", fractions included.
TEST(Splits, QuestionNamesOldSharesFirst)
{
    const DayNumber first = dayNumberFromDate(2024, 1, 2);
    const DayNumber last = dayNumberFromDate(2024, 2, 29);
    struct Case
    {
        double number, forNumber;
        const char *text;
    };
    // Example: number 1 with forNumber 2 reads "2 BHPASX shares are converted into 1 BHPASX
    // share". With 0.5 for 1, only the old side is singular.
    const Case cases[] = {
        {1,
         2,
         "You have requested that 2 BHPASX shares are converted into 1 BHPASX share, starting on "
         "02/01/2024 and ending on 29/02/2024. Continue?"},
        {2,
         1,
         "You have requested that 1 BHPASX share is converted into 2 BHPASX shares, starting on "
         "02/01/2024 and ending on 29/02/2024. Continue?"},
        {0.5,
         1,
         "You have requested that 1 BHPASX share is converted into 0.5 BHPASX shares, starting on "
         "02/01/2024 and ending on 29/02/2024. Continue?"},
        {3,
         0.25,
         "You have requested that 0.25 BHPASX shares are converted into 3 BHPASX shares, starting "
         "on 02/01/2024 and ending on 29/02/2024. Continue?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitsQuestion(request(c.number, c.forNumber, first, last), kLocale), c.text);

    // A first day with a time fraction is printed with its time. A last day without one is printed
    // as a bare date.
    EXPECT_EQ(
        splitsQuestion(request(2, 1, first + 0.75, last), kLocale),
        "You have requested that 1 BHPASX share is converted into 2 BHPASX shares, starting on "
        "02/01/2024 18:00:00 and ending on 29/02/2024. Continue?");
}

TEST(Splits, TypedDaysMovedBackByTheirOwnLimits)
{
    // A first day 3651 days ahead goes back a century; a last day 4000 days ahead stays.
    const SplitsRequest r = readSplitsEntries("BHPASX",
                                              {"2", "1", "6/3/2034", "2/2/2035"},
                                              kNow,
                                              kLocale);
    // The moved day keeps its day and month and loses exactly 100 years, so 6/3/2034 becomes
    // 6/3/1934.
    EXPECT_EQ(r.firstDay, dayNumberFromDate(1934, 3, 6));
    // The last day is judged against kLastDayLimit, not kFirstDayLimit, so it stays as typed.
    EXPECT_EQ(r.lastDay, dayNumberFromDate(2035, 2, 2));
    EXPECT_EQ(r.number, 2);
    EXPECT_EQ(r.forNumber, 1);

    // A day exactly at the limit is not moved, even with its time fraction. Only days beyond the
    // limit go back.
    EXPECT_EQ(moveTypedDayBack(kNow + kFirstDayLimit, kNow, kFirstDayLimit), kNow + kFirstDayLimit);
    // Moving a day back drops its time fraction: 1 July 2043 06:00 comes back as midnight on 1
    // July 1943.
    EXPECT_EQ(moveTypedDayBack(dayNumberFromDate(2043, 7, 1) + 0.25, kNow, kLastDayLimit),
              dayNumberFromDate(1943, 7, 1));
    // A two-digit year is read as the coming one and then moved back.
    EXPECT_EQ(readSplitsEntries("K", {"1", "1", "1/1/40", "1/1/40"}, kNow, kLocale).firstDay,
              dayNumberFromDate(1940, 1, 1));
    // A day that last century's calendar lacks is refused.
    EXPECT_THROW(moveTypedDayBack(dayNumberFromDate(2400, 2, 29), kNow, kLastDayLimit),
                 ConvertError);
}

// A number the type cannot hold, such as 1e999, is refused like text. So are an empty entry and an
// impossible date like 31 February.
TEST(Splits, EntriesThatAreNoNumberOrDateAreRefused)
{
    struct Case
    {
        SplitsEntries entries;
        const char *message;
    };
    const Case cases[] = {
        {{"two", "1", "1/1/2024", "2/1/2024"}, "'two' is not a valid floating point value"},
        {{"2", "", "1/1/2024", "2/1/2024"}, "'' is not a valid floating point value"},
        {{"2", "1e999", "1/1/2024", "2/1/2024"}, "'1e999' is not a valid floating point value"},
        {{"2", "1", "31/2/2024", "2/1/2024"}, "'31/2/2024' is not a valid date"},
        {{"2", "1", "1/1/2024", "soon"}, "'soon' is not a valid date"},
    };
    // The message doubles as the failure note if no ConvertError is thrown. If one is thrown, its
    // what() text must match the message exactly.
    for (const Case &c : cases) {
        try {
            readSplitsEntries("K", c.entries, kNow, kLocale);
            ADD_FAILURE() << c.message;
        } catch (const ConvertError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The locale's decimal separator and date order are used.
    const LocaleFormat german{',', DateOrder::DayMonthYear, '.', ':'};
    // With the German format, "1,5" reads as 1.5 and "2.1.2024" reads day first as 2 January.
    const SplitsRequest r = readSplitsEntries("K",
                                              {"1,5", "1", "2.1.2024", "3.1.2024"},
                                              kNow,
                                              german);
    EXPECT_EQ(r.number, 1.5);
    EXPECT_EQ(r.firstDay, dayNumberFromDate(2024, 1, 2));
}

// Writes the stock's states file and price table at the paths stockFilePath gives under the data
// folder. ProposedSplitsDays is then asked what it proposes.
class ProposedSplitsDaysTest : public test::ModuleFixture
{
protected:
    // The folders are created first, because an ofstream does not create missing directories.
    void writeQb(std::vector<std::uint8_t> bytes)
    {
        const auto qb = *stockFilePath(data, "ASX", "BHPASX", ".qb");
        std::filesystem::create_directories(qb.parent_path());
        std::ofstream(qb, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The stock's own price table with a row for each day.
    void writeTable(std::initializer_list<DayNumber> days)
    {
        const auto table = *stockFilePath(data, "ASX", "BHPASX", ".db");
        std::filesystem::create_directories(table.parent_path());
        // Each call makes the table afresh, then inserts rows that carry only STKDATE.
        createStockPriceFile(table);
        Database prices(table);
        for (const DayNumber day : days)
            Statement(prices, "INSERT INTO data (STKDATE) VALUES (:day)")
                .bind(":day", Value(day))
                .run();
    }
    // Turns the SplitsDays into a plain pair so the expectations can compare it directly. An
    // absent result stays nullopt.
    std::optional<std::pair<DayNumber, DayNumber>> proposed(const std::string &key)
    {
        const std::optional<SplitsDays> days = ProposedSplitsDays(*dm, key);
        return days ? std::optional(std::pair(days->first, days->last)) : std::nullopt;
    }
};

TEST_F(ProposedSplitsDaysTest, TheSavedStatesOrThePriceTableOrNow)
{
    addStock("ASX", "BHP");
    // The fallback proposal runs from the given first day to clock.today().
    const auto untilToday = [&](DayNumber first) { return std::pair(first, clock.today()); };
    EXPECT_EQ(proposed("BHPASX"), untilToday(clock.now())); // no states, no table
    writeTable({});
    EXPECT_EQ(proposed("BHPASX"), untilToday(clock.now())); // a table without rows

    // Without states the days of the table: a split then changes its prices.
    writeTable({41000, 40000, 42000});
    // The table's smallest and largest days are proposed whatever the insertion order: 41000,
    // 40000, 42000 gives 40000 to 42000.
    EXPECT_EQ(proposed("BHPASX"), std::pair(40000.0, 42000.0));
    writeQb({5, 0, 0, 0x50, 0x41, 0, 0x40}); // cut inside the header
    // An unreadable states file falls back to the table, not to now.
    EXPECT_EQ(proposed("BHPASX"), std::pair(40000.0, 42000.0));

    // A complete header: one byte, then three floats.
    BufferWriter header;
    header.i8(5);
    header.f32(13);
    header.f32(39000.0f);
    header.f32(45000.0f);
    writeQb(header.bytes());
    // With a whole header, its third value, 39000, is proposed as the first day and today as the
    // last. The 45000 is not used, and the table's days are ignored.
    EXPECT_EQ(proposed("BHPASX"), untilToday(39000.0));
    EXPECT_TRUE(messages().empty());

    // An unknown key gives no proposal and reports one error message.
    EXPECT_EQ(proposed("XYZASX"), std::nullopt);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Splits/Capitalisation Error: Unable to locate abbreviation."}));
}

} // namespace
} // namespace qb
