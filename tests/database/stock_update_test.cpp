// Bringing a stock up to date before it is shown: recalculating days 1..n in full gives bit for bit what
// recalculating days 1..k and then bringing days k+1..n in through a pending list gives (table columns,
// state files, summary); the decision between nothing, a full recalculation and the incremental path;
// the fall-backs (settings changed, overlapping days), lists that stop early, the per-stock lock, and
// the recalculation of every stock with its status-bar texts and progress.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "analysis/full_recalculation.h"
#include "analysis/packed_value.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_fixture_support.h"
#include "database/stock_summary.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/fault_point.h"
#include "platform/progress_sink.h"
#include "received_file_fixture.h"

namespace qb {
namespace {

using test::fileBytes;

// Collects every status-bar text in the order it arrives and hands out a single recording progress
// sink, so one run of RecalculateAllStock can be checked afterwards through the hooks given to the
// data module's environment.
class RecordingUi : public DataModuleHooks
{
public:
    // Each call appends and the module argument is ignored, so texts from any module end up in one
    // list.
    void SetStatusBarText(TQuillbarrowDataModule &, const std::string &text) override
    {
        status.push_back(text);
    }
    // The same sink is returned on every call, so maximum, position and pump counts add up over
    // the whole run and can be read once at the end.
    ProgressSink *MainProgressBar(TQuillbarrowDataModule &) override { return &bar; }
    std::vector<std::string> status;
    RecordingProgressSink bar;
};

using StockUpdateTest = test::StockFixture;

// Each case builds a reference stock from all 700 days at once and a second stock from the first k
// days, then brings the rest in from received files through update and compares the two.
TEST_F(StockUpdateTest, DaysBroughtInThroughThePendingListEqualAFullRecalculation)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 700);
    const TechniqueParameters daily = test::dailyUnits();
    const TechniqueParameters defaults; // the long term in weeks
    // The split index derived from 400 is used by the case named for a split inside a week, with
    // the long term measured in weeks.
    const std::size_t midWeek = test::midWeekSplit(days, 400);
    // k is how many days are recalculated before the rest are received; perBlock is passed to
    // receive as the number of days per received block.
    struct Case
    {
        const char *name;
        TechniqueParameters parameters;
        std::size_t k;
        std::size_t perBlock;
    } cases[] = {
        {"daily units", daily, 400, 127},
        {"default units, split inside a week", defaults, midWeek, 60},
        {"default units, split at the end of a week", defaults, 0, 127},
        {"default units, from an empty table", defaults, 0, 100},
    };
    // Searches upward from day 300 for the first k whose previous day ends a week, either because
    // dayOfWeek is 6 or because the next day has a different weekEnd, and gives that k to the
    // third case; the last case keeps k at 0, so its table starts empty and every day arrives
    // through the list.
    for (std::size_t k = 300; k < days.size(); ++k)
        if (dayOfWeek(days[k - 1].date) == 6 || weekEnd(days[k - 1].date) != weekEnd(days[k].date)) {
            cases[2].k = k;
            break;
        }
    // n gives each case its own stock names, so stocks from earlier cases never collide; it is
    // bumped while naming the second stock, so the first case uses R0, S0 and rec1.rvb.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", split after " << c.k << " days");
        // The settings are saved before either stock is recalculated, so the reference and the
        // incremental stock use the same parameters.
        ASSERT_TRUE(SaveAdvancedSelection(registry, c.parameters));
        const std::string reference = addPricedStock(std::string("R") + std::to_string(n), days);
        ASSERT_TRUE(recalculate(reference));

        const std::string key = addPricedStock(std::string("S") + std::to_string(n++),
                                               std::span(days).first(c.k));
        ASSERT_TRUE(recalculate(key));
        // The remaining days are written to a received file and listed as pending for the stock,
        // which is what update reads.
        receive(key,
                std::span(days).subspan(c.k),
                c.perBlock,
                std::string("rec") + std::to_string(n) + ".rvb");
        // Earlier messages are dropped so that only those coming from the update are checked.
        notifier.clear();
        EXPECT_EQ(update(key), UpdatePath::Incremental);
        EXPECT_TRUE(notifier.messages().empty());
        expectSameAs(reference, key);
        // After the incremental path the stock's .ndf file is gone.
        EXPECT_FALSE(std::filesystem::exists(filesOf(key).ndf));
        // A second update finds the stock calculated and does no work, so bringing the days in
        // cannot happen twice.
        EXPECT_EQ(update(key), UpdatePath::AlreadyCalculated);
    }
}

TEST_F(StockUpdateTest, ReceivedPricesAreFedAsTheTableKeepsThem)
{
    // Received prices with more than four decimals: the table keeps them to four decimals, and the days
    // are fed so, as a later full recalculation of the table reads them.
    std::vector<PriceFileRow> received = test::realHistory("asx/ANZ.csv", 200);
    // The copy starts equal to the received days; only days 150 and later are changed below.
    std::vector<PriceFileRow> kept = received;
    for (std::size_t i = 150; i < received.size(); ++i) {
        // The added amount puts digits beyond the fourth decimal into the close.
        received[i].close += 0.0000371;
        // Low and high are widened around the new close so that the day stays valid; a low above
        // the high counts as a damaged record elsewhere.
        received[i].low = std::min(received[i].low, received[i].close);
        received[i].high = std::max(received[i].high, received[i].close);
        // Each price goes through float, Currency::fromDouble and back to double, giving the value
        // the table holds; the reference is built from these values, so a match shows the
        // incremental path fed the rounded prices and not the received ones.
        for (double PriceFileRow::*price :
             {&PriceFileRow::open, &PriceFileRow::low, &PriceFileRow::high, &PriceFileRow::close})
            kept[i].*price = Currency::fromDouble(static_cast<float>(received[i].*price)).toDouble();
    }
    const std::string reference = addPricedStock("REF", kept);
    ASSERT_TRUE(recalculate(reference));
    // The first 150 days are unchanged, so both stocks start from identical rows.
    const std::string key = addPricedStock("ANZ", std::span(received).first(150));
    ASSERT_TRUE(recalculate(key));
    receive(key, std::span(received).subspan(150), 127, "rec.rvb");
    EXPECT_EQ(update(key), UpdatePath::Incremental);
    expectSameAs(reference, key);
}

// Two received files are pending at once: days 320 to 409 in the first and the last 90 days in the
// second, and one update must consume both in order.
TEST_F(StockUpdateTest, TwoDownloadsInTwoReceivedFiles)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/WOW.csv", 500);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string key = addPricedStock("WOW", std::span(days).first(320));
    ASSERT_TRUE(recalculate(key));
    receive(key, std::span(days).subspan(320, 90), 127, "first.rvb");
    receive(key, std::span(days).subspan(410), 127, "second.rvb");
    EXPECT_EQ(update(key), UpdatePath::Incremental);
    expectSameAs(reference, key);
}

// The cases vary the CALCD flag and whether the .qb and .tdf state files exist or carry another
// leading byte, and check which path update picks.
TEST_F(StockUpdateTest, TheWayTakenFollowsCalcdAndTheStateFiles)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 60);
    struct Case
    {
        const char *name;
        bool calcd;
        bool qb;
        // 5 keeps the .tdf as recalculated, 0 removes it, and 4 overwrites its first byte with 4.
        int tdfVersion; // 0: no .tdf
        UpdatePath path;
    } cases[] = {
        {"calculated, with states", true, true, 5, UpdatePath::AlreadyCalculated},
        {"calculated, nothing saved", true, false, 0, UpdatePath::FullRecalculation},
        {"not calculated, no .tdf", false, true, 0, UpdatePath::NothingPending},
        {"calculated, .tdf without .qb", true, false, 5, UpdatePath::FullRecalculation},
        {"not calculated, .tdf without .qb", false, false, 5, UpdatePath::FullRecalculation},
        {"not calculated, old .tdf", false, true, 4, UpdatePath::FullRecalculation},
        {"not calculated, nothing pending", false, true, 5, UpdatePath::NothingPending},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = addPricedStock(std::string("C") + std::to_string(n++), days);
        // Every stock starts fully recalculated, so both state files exist before a case removes
        // or alters them.
        ASSERT_TRUE(recalculate(key));
        const StockFiles files = filesOf(key);
        if (!c.qb)
            std::filesystem::remove(files.qb);
        if (c.tdfVersion == 0)
            std::filesystem::remove(files.tdf);
        if (c.tdfVersion == 4) {
            // Opened for both reading and writing, so put overwrites the first byte in place
            // instead of truncating the file.
            std::fstream tdf(files.tdf, std::ios::in | std::ios::out | std::ios::binary);
            tdf.put(4);
        }
        // Only the cases whose calcd is false are marked as received before the update.
        if (!c.calcd)
            markReceived(key);
        // Snapshots taken so the paths that do nothing can be shown to leave the table and the .qb
        // untouched.
        const auto tableBefore = tableRows(key);
        const auto qbBefore = fileBytes(files.qb);
        notifier.clear();

        EXPECT_EQ(update(key), c.path);
        EXPECT_TRUE(notifier.messages().empty());
        // Whatever path is taken, the stock ends marked calculated, its 60 rows are loaded into
        // Stock1 and the main portfolio cursor rests on it.
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
        EXPECT_EQ(dm->Stock1.RecordCount(), 60);
        EXPECT_EQ(dm->MainPFOTable.FieldByName("ABBREVPFO").asString(), key);
        if (c.path == UpdatePath::AlreadyCalculated || c.path == UpdatePath::NothingPending) {
            EXPECT_EQ(fileBytes(files.qb), qbBefore); // nothing read into the table, nothing written
            EXPECT_EQ(tableRows(key), tableBefore);
        } else {
            // After a full recalculation the .tdf and the .qb match byte for byte and the table
            // holds the default-parameter columns.
            EXPECT_EQ(fileBytes(files.tdf), fileBytes(files.qb));
            expectTable(key, days, test::expectedColumns(TechniqueParameters{}, days));
        }
    }
}

// Where the record of the calculator `name` starts in a state file.
std::size_t recordStart(const std::vector<std::uint8_t> &stateFile, std::string_view name)
{
    // The fixed header is skipped, then DescribeStates calls back with each record's name and
    // starting offset; when a name occurs more than once, the last one described is kept.
    BufferReader in(stateFile);
    in.skip(kStateHeaderSize);
    std::size_t found = 0;
    TechniqueSet(TechniqueParameters{})
        .DescribeStates(in, kStateFileVersion, [&](const char *record, std::int64_t start, auto &) {
            if (name == record)
                found = static_cast<std::size_t>(start);
        });
    // A result of 0 means no record of that name was described, and the failure message carries
    // the name.
    EXPECT_NE(found, 0u) << name;
    return found;
}

// Every case makes it impossible to continue the saved states, and update must fall back to a full
// recalculation that reports its reason and gives the same results as recalculating the final
// days.
TEST_F(StockUpdateTest, StatesThatCannotBeContinuedAreReplacedByAFullRecalculation)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/RIO.csv", 300);
    // A corrected quote for the last stored day, then newer days.
    std::vector<PriceFileRow> corrected(days.begin(), days.end());
    // Day 249 is the last of the 250 stored days, so a record carrying this close overlaps the
    // table with a different quote.
    corrected[249].close = std::floor(corrected[249].close)
                           + 0.25; // exact as a float: stored as received
    corrected[249].high = std::max(corrected[249].high, corrected[249].close);
    corrected[249].low = std::min(corrected[249].low, corrected[249].close);
    // Differs from the defaults only in the short-term relative-strength period, set to 9.
    TechniqueParameters changed;
    changed.relativeStrength[kShortTerm].period = 9;
    // Damage to the saved states that still reads: a byte of a number changed.
    auto damageQb = [](const StockFiles &files, auto at) {
        std::vector<std::uint8_t> qb = fileBytes(files.qb);
        const std::size_t ma = recordStart(qb, "Ma1Short");
        qb[at(qb, ma)] ^= 0x40;
        std::ofstream(files.qb, std::ios::binary)
            .write(reinterpret_cast<const char *>(qb.data()),
                   static_cast<std::streamsize>(qb.size()));
    };
    struct Case
    {
        const char *name;
        UpdatePath path;
        // Null for the first two cases; change is only called in the branch for the other cases.
        std::function<void(const std::string &key, const StockFiles &)> change;
    } cases[] = {
        {"a changed period", UpdatePath::ReplaySettingsChanged, nullptr},
        {"received days overlap the stored ones", UpdatePath::ReplayOverlap, nullptr},
        {"states that do not end on the table's last day",
         UpdatePath::ReplayStatesUnusable,
         [](const std::string &, const StockFiles &files) {
             Database table(files.table);
             // Removing the newest row leaves the table ending one day before the saved states.
             table.exec("DELETE FROM data WHERE STKDATE = (SELECT max(STKDATE) FROM data)");
         }},
        {"the last day's average damaged in the .qb",
         UpdatePath::ReplayStatesUnusable,
         [&](const std::string &, const StockFiles &files) {
             // The top byte of the average: 36.375 reads as about 5e33.
             damageQb(files, [](auto &, std::size_t ma) { return ma + 26 + 3; });
         }},
        {"the oldest input of an average damaged in the .qb",
         UpdatePath::ReplayStatesUnusable,
         [&](const std::string &, const StockFiles &files) {
             // The input the next day replaces in the ring: the last day's results are whole.
             damageQb(files, [](auto &qb, std::size_t ma) {
                 // The four bytes at ma + 8 are read as the ring slot, and the byte returned lies
                 // at ma + 51 + 4 * slot; for example slot 3 gives ma + 63.
                 BufferReader position(qb);
                 position.seek(static_cast<std::int64_t>(ma + 8));
                 std::uint32_t slot = 0;
                 position.u32(slot);
                 return ma + 51 + 4 * std::size_t{slot};
             });
         }},
        {"the last row's columns written since",
         UpdatePath::ReplayStatesUnusable,
         [](const std::string &, const StockFiles &files) {
             Database table(files.table);
             // The last row's stored column no longer matches what the saved states were written
             // with.
             table.exec("UPDATE data SET MA1SHORT = MA1SHORT + 1 "
                        "WHERE STKDATE = (SELECT max(STKDATE) FROM data)");
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults are saved again in every case because the first case leaves changed
        // settings behind.
        ASSERT_TRUE(SaveAdvancedSelection(registry, TechniqueParameters{}));
        const std::string key = addPricedStock(std::string("X") + std::to_string(n++),
                                               std::span(days).first(250));
        ASSERT_TRUE(recalculate(key));
        TechniqueParameters parameters;
        std::vector<PriceFileRow> expected(days.begin(), days.end());
        // The settings change after the recalculation while the received days stay as they were,
        // so the expected columns use the changed parameters.
        if (c.path == UpdatePath::ReplaySettingsChanged) {
            parameters = changed;
            ASSERT_TRUE(SaveAdvancedSelection(registry, parameters));
            receive(key, std::span(days).subspan(250), 127, "rec.rvb");
        } else if (c.path == UpdatePath::ReplayOverlap) {
            expected = corrected;
            // Receiving from day 249 makes the first received record repeat the last stored day
            // with the corrected close.
            receive(key, std::span(corrected).subspan(249), 127, "rec.rvb");
        } else {
            c.change(key, filesOf(key));
            // Only the case that deleted a row loses day 249 from what is expected, since the full
            // recalculation works from the table's rows plus the received days.
            if (std::string_view(c.name).starts_with("states that do not end"))
                expected.erase(expected.begin() + 249);
            receive(key, std::span(days).subspan(250), 127, "rec.rvb");
        }
        notifier.clear();
        EXPECT_EQ(update(key), c.path);
        EXPECT_TRUE(notifier.messages().empty());
        expectTable(key, expected, test::expectedColumns(parameters, expected));
        expectSummary(key, parameters, expected);
        // The full recalculation leaves the .tdf and the .qb byte for byte equal.
        EXPECT_EQ(fileBytes(filesOf(key).tdf), fileBytes(filesOf(key).qb));
    }
}

// A list whose first block is another stock's adds no day: it is set aside and the stock's days are
// asked for again from its last stored day.
TEST_F(StockUpdateTest, AListOfAnotherStockAddsNothingAndIsSetAside)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/AMP.csv", 120);
    const std::string key = addPricedStock("AMP", std::span(days).first(100));
    ASSERT_TRUE(recalculate(key));
    // A second stock whose abbreviation starts with AMP, created without any days.
    const std::string other = addPricedStock("AMPX", {});
    ASSERT_TRUE(recalculate(other));
    // Blocks for "AMPX": the key AMPXASX begins with "AMP", but the abbreviation is another stock's.
    receive(other, std::span(days).subspan(100), 127, "rec.rvb");
    // Snapshot of the other stock's list, used afterwards to check that what is set aside is
    // exactly this list.
    const std::vector<std::uint8_t> otherTdf = fileBytes(filesOf(other).tdf);
    // Overwriting AMP's .tdf makes its pending list hold the blocks received for AMPX.
    std::filesystem::copy_file(filesOf(other).tdf,
                               filesOf(key).tdf,
                               std::filesystem::copy_options::overwrite_existing);
    markReceived(key);
    // The received day is pushed to day 119; afterwards expectListSetAside checks that it moved
    // back to day 99, the last stored day.
    setReceivedDay(key, days[119].date);
    const auto tableBefore = tableRows(key);
    const auto qbBefore = fileBytes(filesOf(key).qb);
    notifier.clear();

    // The path is still reported as incremental even though no day was added.
    EXPECT_EQ(update(key), UpdatePath::Incremental);
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].caption, "Received File Abbrev does not match AbbrevPfo");
    EXPECT_EQ(notifier.messages()[0].text, "AMPX does not equal AMPASX");
    EXPECT_EQ(notifier.messages()[1].caption, "Receive File Read Error");
    // The .qb and the table are exactly as before the update.
    EXPECT_EQ(fileBytes(filesOf(key).qb), qbBefore);
    EXPECT_EQ(tableRows(key), tableBefore);
    expectListSetAside(key, std::span(days).first(100), otherTdf, days[99].date);
}

TEST_F(StockUpdateTest, BlocksWithoutRecordsAddNothingAndSkippedEntriesAreKeptAside)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/TLS.csv", 80);
    const std::string key = addPricedStock("TLS", days);
    ASSERT_TRUE(recalculate(key));
    test::ReceivedFileFixture received;
    // One block with a single record for day 79, which the table already has; the value returned
    // is used as the first entry's position.
    const std::int32_t negative = received.block("TLS", {receivedDay(days[79])}, 0x80);
    received.save(data / "rec.rvb");
    // Three entries: the block's position in rec.rvb, position 0 in a file that was never written,
    // and position 5000 in rec.rvb.
    appendPendingEntry(filesOf(key).tdf, data, data / "rec.rvb", negative);
    appendPendingEntry(filesOf(key).tdf, data, data / "gone.rvb", 0);
    appendPendingEntry(filesOf(key).tdf, data, data / "rec.rvb", 5000);
    markReceived(key);
    // Snapshot compared with the .bad copy, which must hold the whole list unchanged.
    const std::vector<std::uint8_t> listBefore = fileBytes(filesOf(key).tdf);

    EXPECT_EQ(update(key), UpdatePath::Incremental);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Receive File Read Error");
    EXPECT_EQ(notifier.messages()[0].text.rfind("2 pending entries of TLSASX could not be read", 0), 0u)
        << notifier.messages()[0].text;
    EXPECT_EQ(fileBytes(filesOf(key).tdf.string() + ".bad"), listBefore);
    // The table still holds the same 80 days, with the .tdf rewritten equal to the .qb.
    expectTable(key, days, test::expectedColumns(TechniqueParameters{}, days));
    EXPECT_EQ(fileBytes(filesOf(key).tdf), fileBytes(filesOf(key).qb));
}

// A day record that cannot be a trading day is damage: it alone is left out and reported, and the
// stock's days are asked for again from the day before it.
TEST_F(StockUpdateTest, ADamagedDayRecordIsLeftOutAndAskedForAgainFromTheDayBeforeIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/AMP.csv", 90);
    // The date of day 80; most damaged records below carry this date so that only the named field
    // makes them unusable.
    const DayNumber day = days[80].date;
    struct Case
    {
        const char *name;
        DayRecord record;
    } cases[] = {
        {"a negative close", {static_cast<float>(day), 36.0f, -36.38f, 35.0f, 37.0f, 100}},
        {"an infinite high",
         {static_cast<float>(day), 36.0f, 36.0f, 35.0f, std::numeric_limits<float>::infinity(), 1}},
        {"a negative volume", {static_cast<float>(day), 36.0f, 36.0f, 35.0f, 37.0f, -5}},
        {"a date of 0.5", {0.5f, 36.0f, 36.0f, 35.0f, 37.0f, 100}},
        {"a date of 1.16e-34", {1.16e-34f, 36.0f, 36.0f, 35.0f, 37.0f, 100}},
        {"a date of -1.78e20", {-1.78e20f, 36.0f, 36.0f, 35.0f, 37.0f, 100}},
        {"a date after 2100", {80000.0f, 36.0f, 36.0f, 35.0f, 37.0f, 100}},
        {"a date that is no number",
         {std::numeric_limits<float>::quiet_NaN(), 36.0f, 36.0f, 35.0f, 37.0f, 100}},
        {"the low above the high", {static_cast<float>(day), 36.0f, 36.0f, 1.44e11f, 35.06f, 100}},
        {"an open beyond money", {static_cast<float>(day), 1e16f, 36.0f, 35.0f, 37.0f, 100}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The abbreviation differs per case, so each case has a stock and received file of its
        // own.
        const std::string abbreviation = std::string("D") + std::to_string(n++);
        const std::string key = addPricedStock(abbreviation, std::span(days).first(80));
        ASSERT_TRUE(recalculate(key));
        test::ReceivedFileFixture received;
        // The block holds the good day 80 first and the damaged record second, which is why the
        // message names record 2.
        const std::int32_t at = received.block(abbreviation,
                                               {receivedDay(days[80]), c.record});
        received.save(data / (key + ".rvb"));
        appendPendingEntry(filesOf(key).tdf, data, data / (key + ".rvb"), at);
        markReceived(key);
        // The received day is pushed to day 89; afterwards DAY1 must equal day 80, the last good
        // day.
        setReceivedDay(key, days[89].date);
        notifier.clear();

        EXPECT_EQ(update(key), UpdatePath::Incremental);
        ASSERT_EQ(notifier.messages().size(), 1u);
        EXPECT_EQ(notifier.messages()[0].caption, "Receive File Read Error");
        EXPECT_EQ(notifier.messages()[0].text.rfind("Damaged day record 2 of " + key, 0), 0u)
            << notifier.messages()[0].text;
        // 81 days are expected: the 80 stored plus the good record that came before the damage.
        expectTable(key,
                    std::span(days).first(81),
                    test::expectedColumns(TechniqueParameters{}, std::span(days).first(81)));
        // No .bad copy is made: a damaged record is left out on its own instead of setting the
        // list aside.
        EXPECT_FALSE(std::filesystem::exists(filesOf(key).tdf.string() + ".bad"));
        EXPECT_EQ(fileBytes(filesOf(key).tdf), fileBytes(filesOf(key).qb));
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), day);
    }
}

// A list with a damaged record after a day that corrects the last stored one: the saved states cannot
// be continued, so the full recalculation takes the other days and asks for the damaged one again, and
// the damage is reported once, not by both readers.
TEST_F(StockUpdateTest, ADamagedRecordAfterACorrectionIsLeftOutByTheFullRecalculation)
{
    std::vector<PriceFileRow> days = test::realHistory("asx/AMP.csv", 82);
    const std::string key = addPricedStock("FIX", std::span(days).first(80));
    ASSERT_TRUE(recalculate(key));
    // Raising day 79's high makes the first received record differ from the stored day, forcing
    // the overlap path.
    days[79].high += 0.5;
    DayRecord damaged = receivedDay(days[81]);
    damaged.volume = -1;
    test::ReceivedFileFixture received;
    // Three records: the corrected day 79, day 80, then day 81 with a negative volume.
    const std::int32_t at = received.block("FIX",
                                           {receivedDay(days[79]),
                                            receivedDay(days[80]),
                                            damaged});
    received.save(data / "fix.rvb");
    appendPendingEntry(filesOf(key).tdf, data, data / "fix.rvb", at);
    markReceived(key);
    setReceivedDay(key, days[81].date);
    notifier.clear();

    EXPECT_EQ(update(key), UpdatePath::ReplayOverlap);
    ASSERT_EQ(notifier.messages().size(), 1u);
    // Record 3 is the damaged one, and there is a single message although both the incremental
    // reader and the full recalculation read the list.
    EXPECT_EQ(notifier.messages()[0].text.rfind("Damaged day record 3 of FIXASX", 0), 0u)
        << notifier.messages()[0].text;
    // The first 81 days of the modified days: the corrected day 79 is included and the damaged day
    // 81 is not.
    const std::span<const PriceFileRow> taken = std::span(days).first(81);
    expectTable(key, taken, test::expectedColumns(TechniqueParameters{}, taken));
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days[80].date);
}

// Another program's update of the same stock, run once when this one has read its days.
std::function<void()> *otherProgram = nullptr;

// Fault hook: at the named point it runs the stored callback once; exchange clears the pointer
// before the call, so the other update passing the same point does not start itself again.
void runOtherProgram(std::string_view point)
{
    if (point == "update: days read" && otherProgram)
        (*std::exchange(otherProgram, nullptr))();
}

TEST_F(StockUpdateTest, TwoUpdatesOfOneStockAtOnceEndAsOneWould)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 90);
    const std::string reference = addPricedStock("R", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string key = addPricedStock("S", std::span(days).first(70));
    ASSERT_TRUE(recalculate(key));
    // Blocks of 10 days, so the pending list holds several entries.
    receive(key, std::span(days).subspan(70), 10, "rec.rvb");
    // The other program reads the same files through a connection of its own and writes first.
    UpdatePath otherPath = UpdatePath::Failed;
    std::function<void()> other = [&] {
        Database own(filesOf(key).table);
        RecordingNotifier messages;
        // The other update uses its own connection and notifier; its callback for moving the
        // received day back must never be called.
        otherPath = updateStockFromPendingList(own,
                                               StockToUpdate{filesOf(key), data, key, {"ASX"}},
                                               TechniqueParameters{},
                                               messages,
                                               [](float) {
                                                   ADD_FAILURE() << "nothing is set aside";
                                               })
                        .path;
    };
    otherProgram = &other;
    // The hook is installed only around this update and removed right after, so no later code
    // reaches it.
    setFaultHook(runOtherProgram);
    const UpdatePath path = update(key);
    setFaultHook(nullptr);
    EXPECT_EQ(otherPath, UpdatePath::Incremental);
    // The other update wrote first, so this one finds nothing pending, and the days are not added
    // twice.
    EXPECT_EQ(path, UpdatePath::NothingPending);
    EXPECT_TRUE(notifier.messages().empty());
    expectSameAs(reference, key);
}

TEST_F(StockUpdateTest, AStockMissingFromTheListOrWithoutATable)
{
    // An unknown key fails with one message and no work.
    EXPECT_EQ(update("NONEASX"), UpdatePath::Failed);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "AddToStock1IfReqd");
    EXPECT_EQ(notifier.messages()[0].text, "Unable to locate NONEASX in main portfolio");

    // A stock without days whose table file is then deleted; update recreates the table through a
    // full recalculation and opens Stock1 on it.
    const std::string key = addPricedStock("NEW", {});
    std::filesystem::remove(filesOf(key).table);
    notifier.clear();
    EXPECT_EQ(update(key), UpdatePath::FullRecalculation);
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_TRUE(std::filesystem::exists(filesOf(key).table));
    EXPECT_TRUE(dm->Stock1.Active());
}

TEST_F(StockUpdateTest, TheMainThreadWaitsForAStockTheWorkerHoldsWhileServingIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 50);
    const std::string key = addPricedStock("BHP", days);
    std::atomic<bool> holding{false}, release{false}, servedWhileHeld{false};
    // The worker takes the stock's lock, signals, waits for release, then calls into the main
    // thread while still holding the lock.
    std::thread worker([&] {
        const StockLocks::Held held = dm->stockLocks().lock(key);
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A call into the main thread while holding the lock: served although the main thread waits.
        dm->mainThread().runBlocking([&] { servedWhileHeld = dm->IsCalcd(key) == false; });
    });
    // The main thread waits until the lock is held, so the heldByAnother check cannot run before
    // the worker has it.
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(dm->stockLocks().heldByAnother(key));
    release = true;
    // The update blocks on the lock while the worker needs the main thread; the call must be
    // served during this wait, or each side would wait for the other.
    EXPECT_EQ(update(key), UpdatePath::FullRecalculation); // waits for the worker's lock
    worker.join();
    // The stock was never recalculated, so IsCalcd saw false while the lock was held.
    EXPECT_TRUE(servedWhileHeld);
    // The lock is free once the worker's Held has gone out of scope.
    EXPECT_FALSE(dm->stockLocks().heldByAnother(key));
}

TEST_F(StockUpdateTest, AWorkerRunsTheUnitsOnConnectionsOfItsOwn)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const TechniqueParameters parameters{};
    const std::string reference = addPricedStock("R", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string key = addPricedStock("W", std::span(days).first(200));
    const StockFiles files = filesOf(key);
    // The stock is opened in the data module before the worker writes, so the checks at the end
    // show the cursor picking up rows written through other connections.
    ASSERT_TRUE(dm->OpenStock1(files.table.string())); // the stock on show
    ASSERT_TRUE(dm->MainPFOTable.Locate("ABBREVPFO", {Value(key)}));
    // The work runs on a thread of its own, under the stock's lock, with connections, a technique set
    // and a notifier of its own.
    using Work = std::function<void(Database &, Database &, const StockToUpdate &, Notifier &)>;
    // Runs one job on a fresh thread and joins at once, so jobs stay in order but never use the
    // data module's connections.
    auto onWorker = [&](const Work &work) {
        std::thread worker([&] {
            const StockLocks::Held held = dm->stockLocks().lock(key);
            Database table(files.table), main(data / kMainDatabaseFile);
            RecordingNotifier messages;
            work(table, main, StockToUpdate{files, data, key, {"ASX"}}, messages);
            EXPECT_TRUE(messages.messages().empty());
        });
        worker.join();
    };
    onWorker([&](Database &table, Database &main, const StockToUpdate &stock, Notifier &messages) {
        PriceTableRows scratch;
        // First job: a full recalculation of the 200 stored days, with a callback that moves the
        // received day back through the worker's main-database connection.
        const auto done = recalculateStock(table,
                                           stock,
                                           parameters,
                                           messages,
                                           scratch,
                                           nullptr,
                                           [&](float day) { moveReceivedDayBack(main, key, day); });
        ASSERT_TRUE(done);
        // The summary is written through the worker's connection to the main database, not by the
        // data module.
        writeStockSummary(main, key, done->summary);
    });
    // The remaining 100 days arrive in blocks of 60.
    receive(key, std::span(days).subspan(200), 60, "rec1.rvb");
    onWorker([&](Database &table, Database &main, const StockToUpdate &stock, Notifier &messages) {
        const PendingUpdate update
            = updateStockFromPendingList(table, stock, parameters, messages, [&](float day) {
                  moveReceivedDayBack(main, key, day);
              });
        ASSERT_EQ(update.path, UpdatePath::Incremental);
        // The summary is only read after the path is asserted to be incremental.
        writeStockSummary(main, key, *update.summary);
    });
    expectSameAs(reference, key);
    // The data module's cursors see the worker's rows at their next move.
    dm->Stock1.Last();
    EXPECT_EQ(dm->Stock1.RecordCount(), 300);
    EXPECT_FALSE(dm->Stock1.FieldByName("MA1SHORT").isNull());
    ASSERT_TRUE(dm->MainPFOTable.Locate("ABBREVPFO", {Value(key)}));
    EXPECT_TRUE(dm->MainPFOTable.FieldByName("CALCD").asBool());
}

TEST_F(StockUpdateTest, EveryStockIsRecalculatedWithItsKeyInTheStatusBar)
{
    RecordingUi ui;
    // The old module is destroyed before a new one is built with the recording hooks.
    dm.reset();
    dm = std::make_unique<TQuillbarrowDataModule>(
        DataModuleEnvironment{data, notifier, clock, registry, mainThread, {}, &ui});
    const std::vector<PriceFileRow> days = test::realHistory("asx/BXB.csv", 90);
    // Three stocks: one with days pending, one never calculated, and one whose table file is
    // removed.
    const std::string pending = addPricedStock("BXB", std::span(days).first(70));
    ASSERT_TRUE(recalculate(pending));
    receive(pending, std::span(days).subspan(70), 127, "rec.rvb");
    const std::string fresh = addPricedStock("NEW", days);
    const std::string noTable = addPricedStock("GONE", {});
    std::filesystem::remove(filesOf(noTable).table);

    dm->RecalculateAllStock();
    EXPECT_TRUE(notifier.messages().empty());
    for (const std::string &key : {pending, fresh})
        expectTable(key, days, test::expectedColumns(TechniqueParameters{}, days));
    // The stock without a table ends with no rows yet marked calculated, and gives no message.
    EXPECT_TRUE(tableRows(noTable).empty());
    EXPECT_EQ(mainPfoField(noTable, "CALCD").toInteger(), 1);
    // In the order of the stock list's key.
    EXPECT_EQ(ui.status,
              (std::vector<std::string>{pending,
                                        noTable,
                                        fresh,
                                        "Completed Recalculating all stock"}));
    // One step per stock: maximum, position and pumps each reach 3, and the bar is hidden when the
    // run ends.
    EXPECT_EQ(ui.bar.barMaximum, 3);
    EXPECT_EQ(ui.bar.barPosition, 3);
    EXPECT_EQ(ui.bar.pumps, 3);
    EXPECT_FALSE(ui.bar.barVisible);
}

} // namespace
} // namespace qb
