// The full recalculation of a stock through the data module: every column from its calculator, the
// state files equal and without pending entries, the summary in the main stock list; the pending list
// applied first (appends, corrections, the duplicate-key path, limits); lists that cannot be followed
// are set aside and their days asked for again; a failed write leaves everything as it was; creating
// and resetting a stock's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "analysis/packed_value.h"
#include "analysis/price_rows.h"
#include "database/registry_keys.h"
#include "database/settings_records.h"
#include "database/stock_fixture_support.h"
#include "database/stock_summary.h"
#include "platform/access_support.h"
#include "platform/aliases.h"
#include "platform/database.h"
#include "platform/file_lock.h"
#include "received_file_fixture.h"

namespace qb {
namespace {

using test::fileBytes;

class StockRecalculationTest : public test::StockFixture
{
protected:
    // A .tdf holding an old header and states and the given pending entries into "rec1.rvb".
    void writePendingList(const std::string &key,
                          const std::vector<std::int32_t> &offsets,
                          std::int8_t version = 5,
                          float firstDate = 0.0f)
    {
        TechniqueSet techniques(parameters);
        techniques.ResetTechniques();
        std::vector<std::uint8_t> bytes = encodeStateFile(firstDate, 0.0f, techniques);
        bytes[0] = static_cast<std::uint8_t>(version);
        const StockFiles files = filesOf(key);
        std::ofstream(files.tdf, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        for (std::int32_t offset : offsets)
            appendPendingEntry(files.tdf, data, data / "rec1.rvb", offset);
    }
    // The days as one block of "rec1.rvb", pointed to by the stock's pending list.
    void pendDays(const std::string &key,
                  std::span<const PriceFileRow> days,
                  std::int8_t version = 5)
    {
        std::vector<DayRecord> block;
        for (const PriceFileRow &day : days)
            block.push_back(receivedDay(day));
        test::ReceivedFileFixture received;
        const std::int32_t at = received.block(key.substr(0, key.size() - 3), block);
        received.save(data / "rec1.rvb");
        writePendingList(key, {at}, version);
    }
    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (const auto &m : notifier.messages())
            out.push_back(m.caption);
        return out;
    }

    const TechniqueParameters parameters{};
};

TEST_F(StockRecalculationTest, EveryColumnComesFromTheSetAndTheStateFilesAreEqual)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 600);
    const std::string key = addPricedStock("BHP", days);
    ASSERT_TRUE(recalculate(key));
    EXPECT_TRUE(notifier.messages().empty());
    expectTable(key, days, test::expectedColumns(parameters, days));
    expectSummary(key, parameters, days);
    EXPECT_EQ(dm->Stock1.RecordCount(), 600);

    const StockFiles files = filesOf(key);
    const std::vector<std::uint8_t> qb = fileBytes(files.qb);
    EXPECT_EQ(qb, fileBytes(files.tdf));
    EXPECT_FALSE(std::filesystem::exists(files.ndf));
    BufferReader in(qb);
    StateFileHeader header;
    ASSERT_TRUE(readStateHeader(in, header));
    EXPECT_EQ(header.version, 5);
    EXPECT_EQ(header.pendingOffset, static_cast<float>(qb.size()));
    EXPECT_EQ(header.firstDate, static_cast<float>(days.front().date));
    EXPECT_EQ(header.lastDate, static_cast<float>(days.back().date));
    TechniqueSet saved(parameters);
    EXPECT_TRUE(saved.ReadStates(in, 5));
    EXPECT_EQ(in.remaining(), 0u);
}

TEST_F(StockRecalculationTest, ARecalculationAfterAPriceChangeRewritesWhatChanged)
{
    std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 400);
    const std::string key = addPricedStock("ANZ", days);
    ASSERT_TRUE(recalculate(key));
    // Saved states of the same settings: the stored columns are compared, and the rows from the changed
    // day on are written again.
    days[250].close += 0.5;
    {
        Database db(filesOf(key).table);
        Statement update(db, "UPDATE data SET CLOSE = ?1 WHERE STKDATE = ?2");
        update.bindDouble(1, days[250].close).bindDouble(2, days[250].date).run();
    }
    ASSERT_TRUE(recalculate(key));
    expectTable(key, days, test::expectedColumns(parameters, days));
    expectSummary(key, parameters, days);

    // Other settings: every column changes.
    TechniqueParameters other;
    other.movingAverage1[kShortTerm].period = 10;
    other.parabolic[kLongTerm].step = 0.03f;
    ASSERT_TRUE(SaveAdvancedSelection(registry, other));
    ASSERT_TRUE(recalculate(key));
    expectTable(key, days, test::expectedColumns(other, days));
    expectSummary(key, other, days);
}

TEST_F(StockRecalculationTest, AnEmptyTableLeavesResetStates)
{
    const std::string key = addPricedStock("EMPTY", {});
    ASSERT_TRUE(recalculate(key));
    expectSummary(key, parameters, {});
    const std::vector<std::uint8_t> qb = fileBytes(filesOf(key).qb);
    BufferReader in(qb);
    StateFileHeader header;
    ASSERT_TRUE(readStateHeader(in, header));
    EXPECT_EQ(header.firstDate, 0.0f);
    EXPECT_EQ(header.lastDate, 0.0f);
    TechniqueSet reset(parameters);
    reset.ResetTechniques();
    EXPECT_EQ(qb, encodeStateFile(0.0f, 0.0f, reset));
}

TEST_F(StockRecalculationTest, RowsWithoutADateAtTheStartAreDeleted)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 80);
    const std::string key = addPricedStock("ANZ", days);
    {
        Database db(filesOf(key).table);
        db.exec("INSERT INTO data(STKDATE, CLOSE) VALUES(NULL, 5); INSERT INTO data(STKDATE, "
                "CLOSE) VALUES(0, 6);");
    }
    ASSERT_TRUE(recalculate(key));
    expectTable(key, days, test::expectedColumns(parameters, days));
    EXPECT_EQ(dm->Stock1.RecordCount(), 80);
}

// Rows that came in without them (an import, a hand entry) get 0 in the columns no calculation fills,
// whichever way the recalculation writes; a value found there is kept.
TEST_F(StockRecalculationTest, TheColumnsNoCalculationFillsEndAtZeroOrKeepTheirValue)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 50);
    const std::string key = addPricedStock("ANZ", days);
    ASSERT_TRUE(tableRows(key)[0][spMAESHORT].isNull()); // as the import leaves them
    ASSERT_TRUE(recalculate(key));                       // in one UPDATE
    expectTable(key, days, test::expectedColumns(parameters, days));

    // A row whose other columns are emptied (as prices written alone leave them) and a value another
    // writer left: the next recalculation finds the twenty values as stored and writes only the rows
    // that differ.
    std::string empty;
    for (int c : kZeroColumns)
        empty += std::string(empty.empty() ? "" : ", ")
                 + stockPriceTableDef().fields[static_cast<std::size_t>(c)].name + " = NULL";
    Database(filesOf(key).table)
        .exec("UPDATE data SET " + empty
              + " WHERE rowid = 10;"
                "UPDATE data SET BOLONG = 2.5 WHERE rowid = 20");
    ASSERT_TRUE(recalculate(key));
    const auto rows = tableRows(key);
    for (int c : kZeroColumns) {
        EXPECT_FALSE(rows[9][c].isNull()) << c;
        EXPECT_EQ(rows[9][c].toFloat(), 0.0) << c;
    }
    EXPECT_EQ(rows[19][spBOLONG].toFloat(), 2.5);
}

// A table stored in date order is fed within one UPDATE, which writes each value given for a row to
// that row and column.
TEST_F(StockRecalculationTest, OneUpdateFeedsATableStoredInDateOrder)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 30);
    const std::string key = addPricedStock("ANZ", days);
    std::vector<IndicatorRow> given;
    {
        Database db(filesOf(key).table);
        ASSERT_TRUE(updateIndicatorsInPassing(db, [&](const PriceRow &row, IndicatorRow &values) {
            EXPECT_EQ(static_cast<float>(row.date), days[given.size()].date);
            EXPECT_EQ(row.prices.close, static_cast<float>(days[given.size()].close));
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<float>(100 * given.size() + i);
            given.push_back(values);
        }));
    }
    expectTable(key, days, given);
}

// A day stored after days it precedes is still fed in date order, whether it is found out at the
// table's second row or at its last, after the rows before were written in the order they are stored.
TEST_F(StockRecalculationTest, DaysStoredOutOfDateOrderAreFedInDateOrder)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 120);
    std::vector<PriceFileRow> lastFirst = days, firstLast = days;
    std::rotate(lastFirst.begin(), lastFirst.end() - 1, lastFirst.end());
    std::rotate(firstLast.begin(), firstLast.begin() + 1, firstLast.end());
    for (const auto &[abbreviation, stored] : {std::pair{"LAST", lastFirst}, {"FIRST", firstLast}}) {
        SCOPED_TRACE(abbreviation);
        const std::string key = addPricedStock(abbreviation, stored);
        ASSERT_TRUE(recalculate(key));
        expectTable(key, days, test::expectedColumns(parameters, days));
        expectSummary(key, parameters, days);
    }
}

TEST_F(StockRecalculationTest, ThePendingListIsAppliedFirst)
{
    const std::vector<PriceFileRow> all = test::realHistory("asx/RIO.csv", 260);
    const std::vector<PriceFileRow> stored(all.begin(), all.begin() + 200);
    const std::string key = addPricedStock("RIO", stored);

    std::vector<PriceFileRow> expected = all;
    std::vector<DayRecord> firstBlock, secondBlock;
    for (std::size_t i = 200; i < 230; ++i)
        firstBlock.push_back(receivedDay(all[i]));
    // A corrected day in the table (the received prices go in as they are) and an unchanged one.
    DayRecord corrected = receivedDay(all[50]);
    corrected.close = 99.125f;
    corrected.volume = 123;
    expected[50].close = 99.125;
    expected[50].volume = 123;
    secondBlock.push_back(corrected);
    secondBlock.push_back(receivedDay(all[60]));
    for (std::size_t i = 230; i < 260; ++i)
        secondBlock.push_back(receivedDay(all[i]));
    // Records dated at or after the limit end their block; the next entry is still read.
    std::vector<DayRecord> beyondLimit = {{60000.0f, 1, 1, 1, 1, 1}, receivedDay(all[0])};
    beyondLimit[1].close = 55.0f;

    test::ReceivedFileFixture received;
    received.filler(33);
    const std::int32_t a = received.block("RIO", firstBlock);
    const std::int32_t negative = received.block("RIO",
                                                 firstBlock,
                                                 0x80); // no records of this block
    const std::int32_t limit = received.block("RIO", beyondLimit);
    const std::int32_t b = received.block("RIO", secondBlock);
    received.save(data / "rec1.rvb");
    writePendingList(key, {a, negative, limit, b});

    ASSERT_TRUE(recalculate(key));
    EXPECT_TRUE(notifier.messages().empty());
    expectTable(key, expected, test::expectedColumns(parameters, expected));
    const StockFiles files = filesOf(key);
    EXPECT_EQ(fileBytes(files.qb), fileBytes(files.tdf));
    EXPECT_EQ(tableRows(key)[50][spCLOSE].toFloat(), 99.125);
}

TEST_F(StockRecalculationTest, AnOldVersionTdfStillHasItsListApplied)
{
    const std::vector<PriceFileRow> all = test::realHistory("asx/BXB.csv", 40);
    const std::string key = addPricedStock("BXB", std::span(all).first(30));
    pendDays(key, std::span(all).subspan(30), 4);
    ASSERT_TRUE(recalculate(key));
    expectTable(key, all, test::expectedColumns(parameters, all));
    EXPECT_EQ(fileBytes(filesOf(key).tdf)[0], 5);
}

TEST_F(StockRecalculationTest, ADayAlreadyStoredAfterTheLastDateIsHandledAsACorrection)
{
    const std::vector<PriceFileRow> all = test::realHistory("asx/AMP.csv", 30);
    const std::string key = addPricedStock("AMP", std::span(all).first(25));
    DayRecord known = receivedDay(all[20]);
    known.high = 77.5f;
    std::vector<DayRecord> block = {known, receivedDay(all[25]), receivedDay(all[26])};
    test::ReceivedFileFixture received;
    const std::int32_t at = received.block("AMP", block);
    received.save(data / "rec1.rvb");
    writePendingList(key, {at});

    const StockFiles files = filesOf(key);
    ASSERT_TRUE(dm->OpenStock1(files.table.string()));
    ASSERT_TRUE(dm->MainPFOTable.Locate("ABBREVPFO", {Value(key)}));
    const UniqueFile tdf = openFile(files.tdf, "rb");
    FileReader in(tdf.get());
    StateFileHeader header;
    ASSERT_TRUE(readStateHeader(in, header));
    ASSERT_TRUE(in.seek(static_cast<std::int64_t>(header.pendingOffset)));
    bool complete = false;
    // The last date given is too low: day 21 is appended, refused, and corrected instead.
    const float last = dm->ReadTdfFile(in, kNoDate, static_cast<float>(all[10].date), complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(last, static_cast<float>(all[26].date));
    ASSERT_EQ(captions(), std::vector<std::string>{"ReadTdfFile"});
    const auto rows = tableRows(key);
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[20][spHIGH].toFloat(), 77.5);
    EXPECT_EQ(rows[26][spSTKDATE].toFloat(), all[26].date);
    EXPECT_FALSE(rows[26][spMA1SHORT].isNull()); // 0 until the recalculation fills it
    EXPECT_EQ(rows[26][spMA1SHORT].toFloat(), 0.0);
}

// A damaged day record is the exception: it alone is left out, the list is followed to its end, and the
// stock's days are asked for again from the day before it.
TEST_F(StockRecalculationTest, AListWithoutAllItsDaysIsKeptAsideBeforeItIsDropped)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/TLS.csv", 50);
    enum Damage {
        MissingReceivedFile,
        BlockBeyondItsFile,
        AnotherStocksBlock,
        ImplausibleRecord,
        CutInsideABlock,
        OffsetPastTheEnd,
    };
    constexpr const char *kSetAside = "Receive File Read Error";
    struct Case
    {
        Damage damage;
        std::vector<std::string> captions;
        bool correctionTaken; // the block's first record, read before the damage, is applied
    } cases[] = {
        // The days of the entry cannot be had: the list is dropped only once a copy of it is kept.
        {MissingReceivedFile, {"Receive File Read Error"}, false},
        {BlockBeyondItsFile, {"Receive File Read Error"}, false},
        // A list that cannot be followed to its end keeps the days read before the damage and is set
        // aside with a report of its own.
        {AnotherStocksBlock, {"Received File Abbrev does not match AbbrevPfo", kSetAside}, false},
        {ImplausibleRecord, {"Receive File Read Error"}, true},
        {CutInsideABlock, {"Receive File Read Error", kSetAside}, true},
        // A .tdf whose list cannot even be found is kept aside.
        {OffsetPastTheEnd, {"File Read Error", kSetAside}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.damage);
        notifier.clear();
        std::string abbreviation = "T";
        abbreviation += std::to_string(c.damage);
        const std::string key = addPricedStock(abbreviation, days);
        const StockFiles files = filesOf(key);
        test::ReceivedFileFixture received;
        DayRecord negative = receivedDay(days[49]);
        negative.close = -36.375f;
        DayRecord corrected = receivedDay(days[48]);
        corrected.high += 10.0f;
        std::vector<DayRecord> records;
        if (c.damage == ImplausibleRecord)
            records = {corrected, negative};
        if (c.damage == CutInsideABlock)
            records = {corrected, receivedDay(days[49])};
        const std::int32_t at = received.block(c.damage == AnotherStocksBlock ? "XYZ" : abbreviation,
                                               records,
                                               static_cast<std::uint8_t>(c.damage == CutInsideABlock
                                                                             ? 3
                                                                             : records.size()));
        std::filesystem::remove(data / "rec1.rvb");
        if (c.damage != MissingReceivedFile)
            received.save(data / "rec1.rvb");
        writePendingList(key, {c.damage == BlockBeyondItsFile ? at + 1000 : at});
        if (c.damage == OffsetPastTheEnd) {
            std::fstream tdf(files.tdf, std::ios::in | std::ios::out | std::ios::binary);
            tdf.seekp(1);
            const float beyond = 1e6f;
            tdf.write(reinterpret_cast<const char *>(&beyond), 4);
        }
        const std::vector<std::uint8_t> before = fileBytes(files.tdf);
        // An earlier copy is never written over.
        std::ofstream(files.tdf.string() + ".bad") << "kept earlier";

        ASSERT_TRUE(recalculate(key));
        EXPECT_EQ(captions(), c.captions);
        std::vector<PriceFileRow> expected = days;
        if (c.correctionTaken)
            expected[48].high = static_cast<double>(corrected.high);
        expectTable(key, expected, test::expectedColumns(parameters, expected));
        EXPECT_EQ(fileBytes(std::filesystem::path(files.tdf.string() + ".bad")).size(), 12u);
        EXPECT_EQ(fileBytes(files.tdf), fileBytes(files.qb));
        if (c.damage == ImplausibleRecord) {
            EXPECT_FALSE(std::filesystem::exists(files.tdf.string() + ".bad-2"));
            EXPECT_EQ(notifier.messages().back().text.rfind("Damaged day record 2 of " + key, 0), 0u)
                << notifier.messages().back().text;
            EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days[48].date);
            continue;
        }
        EXPECT_EQ(fileBytes(std::filesystem::path(files.tdf.string() + ".bad-2")), before);
        EXPECT_NE(notifier.messages().back().text.find(".tdf.bad-2"), std::string::npos)
            << notifier.messages().back().text;
    }
}

// A list that stops early, at its first entry or further on, in a full recalculation or in an update
// from saved states: the days read before the stop go into the table, the whole list is kept aside,
// and the stock's received day moves back to the last day the table holds (for an empty table, to the
// first day of the list's states), so that the next download asks for the rest again. The stock is
// calculated over the rows it holds (the next open reports nothing), and a later download's entries
// no longer wait behind the damage.
TEST_F(StockRecalculationTest, AListThatStopsEarlyKeepsTheDaysBeforeTheStopAndAsksForTheRestAgain)
{
    const std::vector<PriceFileRow> all = test::realHistory("asx/AMP.csv", 90);
    constexpr std::size_t kBlock = 10; // three entries of ten days each after the stored ones
    struct Case
    {
        const char *abbreviation;
        std::size_t stored;
        std::size_t cutEntry;
        std::size_t daysTaken;
    } cases[] = {
        {"LF", 60, 0, 60},
        {"LM", 60, 2, 80},
        {"EF", 0, 0, 0},
    };
    for (const bool fromSavedStates : {false, true})
        for (const Case &c : cases) {
            const std::string abbreviation = (fromSavedStates ? "U" : "")
                                             + std::string(c.abbreviation);
            SCOPED_TRACE(abbreviation);
            notifier.clear();
            const std::span<const PriceFileRow> days = std::span(all).subspan(c.stored ? 0 : 60);
            const std::size_t stored = c.stored;
            const std::string key = addPricedStock(abbreviation, days.first(stored));
            if (fromSavedStates) {
                ASSERT_TRUE(recalculate(key));
            }
            const StockFiles files = filesOf(key);
            test::ReceivedFileFixture received;
            std::vector<std::int32_t> offsets;
            for (std::size_t entry = 0; stored + entry * kBlock < days.size(); ++entry) {
                std::vector<DayRecord> block;
                for (std::size_t i = 0; i < kBlock; ++i)
                    block.push_back(receivedDay(days[stored + entry * kBlock + i]));
                offsets.push_back(received.block(abbreviation, block));
            }
            received.save(data / "rec1.rvb");
            writePendingList(key, offsets, 5, static_cast<float>(days[stored].date));
            const std::size_t entrySize = std::string("rec1.rvb").size() + 1 + 4;
            std::filesystem::resize_file(files.tdf,
                                         std::filesystem::file_size(files.tdf)
                                             - (offsets.size() - c.cutEntry) * entrySize + 3);
            // As the decoder leaves the row after the last of the days received.
            markReceived(key);
            setReceivedDay(key, days.back().date);
            const std::vector<std::uint8_t> before = fileBytes(files.tdf);
            notifier.clear();

            if (fromSavedStates) {
                EXPECT_EQ(update(key), UpdatePath::Incremental);
            } else {
                ASSERT_TRUE(recalculate(key));
            }
            EXPECT_EQ(captions(),
                      (std::vector<std::string>{"File Read Error", "Receive File Read Error"}));
            EXPECT_NE(notifier.messages().back().text.find("Day1 was moved back"), std::string::npos)
                << notifier.messages().back().text;
            const std::span<const PriceFileRow> taken = days.first(c.daysTaken);
            expectListSetAside(key,
                               taken,
                               before,
                               taken.empty() ? days.front().date : taken.back().date);
            notifier.clear();
            EXPECT_NE(update(key), UpdatePath::Failed);
            EXPECT_TRUE(notifier.messages().empty());

            // The next download brings the days the list lost; they are applied after the stored
            // ones.
            const std::string reference = addPricedStock("R" + abbreviation, days);
            ASSERT_TRUE(recalculate(reference));
            receive(key, days.subspan(c.daysTaken), 7, "rec2.rvb");
            EXPECT_EQ(update(key), UpdatePath::Incremental);
            expectSameAs(reference, key);
        }
}

// A damaged day record in a pending list, in a full recalculation or in an update from saved states: it
// alone is left out and reported, every other day of the list goes into the table, and the stock's
// received day moves back to the day before it (for the list's first record, the table's last day), so
// that the next download, asked from there, brings it: the stock then ends as a full recalculation of
// all the days leaves it.
TEST_F(StockRecalculationTest, ADamagedRecordOfAPendingListIsLeftOutAndAskedForAgain)
{
    const std::vector<PriceFileRow> all = test::realHistory("asx/AMP.csv", 90);
    const std::span<const PriceFileRow> days(all);
    struct Case
    {
        const char *abbreviation;
        std::size_t damaged; // three entries of ten days after the sixty stored
    } cases[] = {{"DM", 74}, {"DF", 60}};
    for (const bool fromSavedStates : {false, true})
        for (const Case &c : cases) {
            const std::string abbreviation = (fromSavedStates ? "U" : "")
                                             + std::string(c.abbreviation);
            SCOPED_TRACE(abbreviation);
            const std::string key = addPricedStock(abbreviation, days.first(60));
            if (fromSavedStates) {
                ASSERT_TRUE(recalculate(key));
            }
            test::ReceivedFileFixture received;
            std::vector<std::int32_t> offsets;
            for (std::size_t first = 60; first < days.size(); first += 10) {
                std::vector<DayRecord> block;
                for (std::size_t i = first; i < first + 10; ++i) {
                    block.push_back(receivedDay(days[i]));
                    if (i == c.damaged)
                        block.back().low = block.back().high + 1.0f; // the low above the high
                }
                offsets.push_back(received.block(abbreviation, block));
            }
            received.save(data / "rec1.rvb");
            writePendingList(key, offsets, 5, static_cast<float>(days.front().date));
            markReceived(key);
            setReceivedDay(key, days.back().date);
            notifier.clear();

            if (fromSavedStates) {
                EXPECT_EQ(update(key), UpdatePath::Incremental);
            } else {
                ASSERT_TRUE(recalculate(key));
            }
            ASSERT_EQ(captions(), std::vector<std::string>{"Receive File Read Error"});
            EXPECT_EQ(notifier.messages()[0].text.rfind("Damaged day record "
                                                            + std::to_string(c.damaged % 10 + 1)
                                                            + " of " + key,
                                                        0),
                      0u)
                << notifier.messages()[0].text;
            std::vector<PriceFileRow> taken = all;
            taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(c.damaged));
            expectTable(key, taken, test::expectedColumns(parameters, taken));
            const StockFiles files = filesOf(key);
            EXPECT_FALSE(std::filesystem::exists(files.tdf.string() + ".bad"));
            EXPECT_EQ(fileBytes(files.tdf), fileBytes(files.qb));
            EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
            EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days[c.damaged - 1].date);
            EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days[c.damaged - 1].date);

            const std::string reference = addPricedStock("R" + abbreviation, days);
            ASSERT_TRUE(recalculate(reference));
            receive(key, days.subspan(c.damaged - 1), 7, "rec2.rvb");
            EXPECT_NE(update(key), UpdatePath::Failed);
            expectSameAs(reference, key);
        }
}

// When no copy of a list that stops early can be kept, the list stays in the .tdf with none of its
// days taken, and the stock is not marked calculated while they wait there: in a full recalculation
// and in an update from saved states alike.
TEST_F(StockRecalculationTest, AListThatCannotBeKeptAsideStaysAndTheStockIsNotCalculated)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BXB.csv", 40);
    const std::span<const PriceFileRow> stored = std::span(days).first(30);
    for (const bool fromSavedStates : {false, true}) {
        SCOPED_TRACE(fromSavedStates ? "update" : "full recalculation");
        const std::string key = addPricedStock(fromSavedStates ? "UBXB" : "BXB", stored);
        if (fromSavedStates) {
            ASSERT_TRUE(recalculate(key));
        }
        pendDays(key, std::span(days).subspan(30));
        markReceived(key);
        const StockFiles files = filesOf(key);
        std::filesystem::resize_file(files.tdf, std::filesystem::file_size(files.tdf) - 2);
        const std::vector<std::uint8_t> before = fileBytes(files.tdf);
        for (int n = 1; n <= 1000; ++n)
            std::ofstream(files.tdf.string() + (n == 1 ? ".bad" : ".bad-" + std::to_string(n)));
        notifier.clear();

        if (fromSavedStates) {
            EXPECT_EQ(update(key), UpdatePath::Failed);
        } else {
            EXPECT_FALSE(recalculate(key));
        }
        ASSERT_EQ(captions(), (std::vector<std::string>{"File Read Error", "RecalculateStock1"}));
        EXPECT_NE(notifier.messages()[1].text.find("too many copies"), std::string::npos);
        expectTable(key, stored, test::expectedColumns(parameters, stored));
        EXPECT_EQ(fileBytes(files.tdf), before);
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
    }
}

// Days pending, or nothing pending under new settings (where the one UPDATE commits on its own).
TEST_F(StockRecalculationTest, AFailedWriteLeavesTableFilesAndStockRowAsTheyWere)
{
    const std::vector<PriceFileRow> all = test::realHistory("asx/WOW.csv", 60);
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "days pending" : "new settings");
        const std::string key = addPricedStock(pending ? "WOW" : "WES", std::span(all).first(50));
        if (pending) {
            pendDays(key, std::span(all).subspan(50));
        } else {
            ASSERT_TRUE(recalculate(key));
            TechniqueParameters changed;
            changed.movingAverage1[kShortTerm].period = 9;
            ASSERT_TRUE(SaveAdvancedSelection(registry, changed));
        }
        const StockFiles files = filesOf(key);
        const std::vector<std::uint8_t> tdfBefore = fileBytes(files.tdf);
        const std::vector<std::uint8_t> qbBefore = fileBytes(files.qb);
        const std::vector<std::vector<Value>> rowsBefore = tableRows(key);
        {
            Database db(files.table);
            db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON data BEGIN SELECT RAISE(ABORT, 'disk "
                    "trouble'); END");
        }
        notifier.clear();
        EXPECT_FALSE(recalculate(key));
        ASSERT_EQ(captions(), std::vector<std::string>{"RecalculateStock a"});
        EXPECT_NE(notifier.messages()[0].text.find(key + " Exception type"), std::string::npos);
        EXPECT_EQ(tableRows(key), rowsBefore);
        EXPECT_EQ(dm->Stock1.RecordCount(), 50);
        EXPECT_EQ(fileBytes(files.tdf), tdfBefore);
        EXPECT_EQ(fileBytes(files.qb), qbBefore);
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
    }
}

TEST_F(StockRecalculationTest, AStockMissingFromTheMainListIsReportedAndLeftAlone)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 20);
    const std::string key = addPricedStock("BHP", days);
    const StockFiles files = filesOf(key);
    ASSERT_TRUE(dm->OpenStock1(files.table.string()));
    EXPECT_FALSE(dm->RecalculateStock1("NONEASX", (data / "ASX" / "NONEASX.qb").string()));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "RecalculateStock1");
    EXPECT_EQ(notifier.messages()[0].text, "Unable to locate NONEASX in main portfolio");
    EXPECT_FALSE(std::filesystem::exists(data / "ASX" / "NONEASX.qb"));
    EXPECT_TRUE(tableRows(key)[0][spMA1SHORT].isNull());
}

TEST_F(StockRecalculationTest, ATableThatWillNotOpenIsResetOnlyWhenTheUserSaysSo)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 20);
    const std::string junk = "this is no database file, only some text of the same length";
    for (Answer answer : {Answer::No, Answer::Yes}) {
        const std::string key = addPricedStock(answer == Answer::Yes ? "YES" : "NO", days);
        const StockFiles files = filesOf(key);
        std::ofstream(files.table, std::ios::binary) << junk;
        std::ofstream(files.qb) << "old states";
        pendDays(key, days);
        const std::vector<std::uint8_t> pending = fileBytes(files.tdf);
        notifier.clear();
        notifier.script({answer});
        dm->Stock1.Close();
        dm->Stock1.setFile(files.table);
        EXPECT_FALSE(dm->RecalculateStock1(key, files.qb.string()));
        ASSERT_EQ(notifier.messages().size(), 1u);
        EXPECT_EQ(notifier.messages()[0].caption, "RecalculateStock1 Error");
        const std::string aside = key + "-damaged-20240305.db";
        EXPECT_NE(notifier.messages()[0].text.find(
                      ", would you like to reset this stock? Its price history will be emptied; "
                      "the damaged table will be kept as "
                      + aside),
                  std::string::npos)
            << notifier.messages()[0].text;
        EXPECT_EQ(std::filesystem::exists(files.qb), answer == Answer::No);
        // The received days still pending are not lost with the table.
        EXPECT_EQ(fileBytes(files.tdf), pending);
        if (answer == Answer::Yes) {
            EXPECT_TRUE(tableRows(key).empty());
            EXPECT_EQ(fileBytes(files.table.parent_path() / aside),
                      std::vector<std::uint8_t>(junk.begin(), junk.end()));
            notifier.clear();
            EXPECT_TRUE(recalculate(key));
            expectTable(key, days, test::expectedColumns(parameters, days));
        } else {
            EXPECT_FALSE(std::filesystem::exists(files.table.parent_path() / aside));
        }
    }
}

// The question whether to reset a stock whose table will not open waits for the user with the stock
// let go. A table that was set right meanwhile (by another program, say) opens when the stock is
// taken again, and stays.
TEST_F(StockRecalculationTest, TheResetQuestionWaitsWithTheStockLetGoAndATableSetRightMeanwhileStays)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 20);
    const std::string key = addPricedStock("BHP", days);
    ASSERT_TRUE(recalculate(key));
    const StockFiles files = filesOf(key);
    dm->Stock1.Close();
    const std::vector<std::uint8_t> table = fileBytes(files.table);
    std::ofstream(files.table, std::ios::binary | std::ios::trunc) << "no database file";
    std::vector<bool> stockFree;
    notifier.onShow = [&](const RecordingNotifier::Message &message) {
        stockFree.push_back(FileLock::tryLock(data / kStockLockDirectory / (key + ".lck"),
                                              FileLock::Kind::Exclusive)
                                .has_value());
        if (message.kind == MessageKind::Question)
            std::ofstream(files.table, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char *>(table.data()),
                       static_cast<std::streamsize>(table.size()));
    };
    notifier.clear();
    notifier.script({Answer::Yes});
    EXPECT_FALSE(dm->RecalculateStock1(key, files.qb.string()));
    notifier.onShow = nullptr;
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Question);
    EXPECT_EQ(stockFree, std::vector<bool>{true});
    EXPECT_EQ(fileBytes(files.table), table);
    EXPECT_FALSE(
        std::filesystem::exists(files.table.parent_path() / (key + "-damaged-20240305.db")));
    EXPECT_TRUE(recalculate(key));
    EXPECT_EQ(tableRows(key).size(), days.size());
}

// A stock's table that another program holds locked, or that cannot be read, is not damaged: the
// failure is reported and no reset is offered.
TEST_F(StockRecalculationTest, ATableOutOfReachIsNotOfferedForAReset)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 20);
    const std::string key = addPricedStock("BHP", days);
    ASSERT_TRUE(recalculate(key));
    const StockFiles files = filesOf(key);
    dm->Stock1.Close();
    const std::vector<std::uint8_t> table = fileBytes(files.table), qb = fileBytes(files.qb);
    auto expectReported = [](const RecordingNotifier &messages, const std::string &reason) {
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(messages.messages()[0].caption, "RecalculateStock1 Error");
        EXPECT_NE(messages.messages()[0].text.find(reason), std::string::npos)
            << messages.messages()[0].text;
    };
    {
        const test::ShortBusyTimeout shortWait;
        Database holder(files.table);
        test::holdExclusively(holder);
        notifier.clear();
        notifier.script({Answer::Yes});
        EXPECT_FALSE(dm->RecalculateStock1(key, files.qb.string()));
        expectReported(notifier, "database is locked");
    }
    dm.reset(); // the unprivileged part opens its own connections
    test::openToEveryone(dir.path());
    std::filesystem::permissions(files.table, std::filesystem::perms::none);
    test::runUnprivileged([&] {
        Registry ownRegistry(dir / "unprivileged-registry.db");
        RecordingNotifier messages;
        messages.script({Answer::Yes});
        MainThread thread;
        TQuillbarrowDataModule own(
            DataModuleEnvironment{data, messages, clock, ownRegistry, thread});
        ASSERT_FALSE(own.startUpStopped());
        messages.clear();
        EXPECT_FALSE(own.RecalculateStock1(key, files.qb.string()));
        expectReported(messages, "Permission denied");
    });
    std::filesystem::permissions(files.table, std::filesystem::perms::owner_read);
    EXPECT_EQ(fileBytes(files.table), table);
    EXPECT_EQ(fileBytes(files.qb), qb);
}

TEST_F(StockRecalculationTest, CreatingAStockTable)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 5);
    const std::string key = addPricedStock("BHP", days);
    ASSERT_TRUE(dm->CreateStockTable(filesOf(key).table.string()));
    EXPECT_TRUE(dm->Stock1.Active());
    EXPECT_TRUE(dm->Stock1.IsEmpty());
    EXPECT_TRUE(tableRows(key).empty());

    ASSERT_TRUE(dm->CreateStockTable((data / "NEWLIST" / "XNEWLIST.db").string()));
    EXPECT_TRUE(std::filesystem::is_directory(data / "NEWLIST"));
    EXPECT_EQ(Aliases(registry).find("NEWLIST"), (data / "NEWLIST").string());
    EXPECT_TRUE(notifier.messages().empty());

    struct Case
    {
        std::filesystem::path path;
        const char *text;
    } failures[] = {{data / "X.db", "Zero Length Service Code"},
                    {dir / "elsewhere" / "X.db", "Unable to determine Service Code"},
                    {data / "ASX" / ".." / ".." / "X.db", "Unable to determine Service Code"}};
    for (const Case &c : failures) {
        notifier.clear();
        EXPECT_FALSE(dm->CreateStockTable(c.path.string())) << c.path;
        ASSERT_EQ(notifier.messages().size(), 1u) << c.path;
        EXPECT_EQ(notifier.messages()[0].caption, "CreateStockTable Error");
        EXPECT_EQ(notifier.messages()[0].text, c.text);
    }
    EXPECT_FALSE(std::filesystem::exists(data / "X.db"));
}

TEST_F(StockRecalculationTest, TheStockNamedByTheTraceSettingWritesRegen1)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 12);
    const std::string traced = addPricedStock("BHP", days);
    const std::string other = addPricedStock("ANZ", days);
    ASSERT_TRUE(writeInKey(registry, kProductKey, true, [&] {
        registry.WriteString("Regen1Stock", traced);
    }));
    ASSERT_TRUE(recalculate(other));
    EXPECT_FALSE(std::filesystem::exists(data / "regen1.csv"));
    ASSERT_TRUE(recalculate(traced));
    std::ifstream trace(data / "regen1.csv");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(trace, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), days.size());
    EXPECT_EQ(lines[0].substr(0, 9), yyyymmdd(days[0].date) + ",");
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 25);
}

// What the background worker reads and writes of a stock's row through the main thread (CALCD, the
// summary, the received day moved back, never forward) leaves the main stock list's cursor where it is.
TEST_F(StockRecalculationTest, StockRowAccessorsKeepTheCurrentRow)
{
    const std::string first = addPricedStock("AAA", {});
    const std::string second = addPricedStock("BBB", {});
    Table &mainPfo = dm->MainPFOTable;
    ASSERT_TRUE(mainPfo.Locate("ABBREVPFO", {Value(first)}));
    EXPECT_EQ(dm->IsCalcd(second), false);
    writeStockSummary(dm->mainDatabase(), second, TechniqueSet(TechniqueParameters{}).Summary());
    EXPECT_EQ(dm->IsCalcd(second), true);
    for (const float day : {45000.0f, 45010.0f}) {
        moveReceivedDayBack(dm->mainDatabase(), second, day);
        EXPECT_EQ(mainPfoField(second, "DAY1").toFloat(), 45000.0);
        EXPECT_EQ(mainPfoField(second, "RECDATE").toFloat(), 45000.0);
    }
    EXPECT_EQ(mainPfo.FieldByName("ABBREVPFO").asString(), first);
    EXPECT_EQ(dm->IsCalcd("NONE"), std::nullopt);
    EXPECT_THROW(moveReceivedDayBack(dm->mainDatabase(), "NONE", 45000.0f), DatabaseError);
    EXPECT_EQ(mainPfo.FieldByName("ABBREVPFO").asString(), first);
}

} // namespace
} // namespace qb
