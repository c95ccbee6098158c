// The price data of a download: days that continue a stock's saved states are fed at once and pointed
// to by a pending-list entry, other days are written into the stock's table and the table recalculated;
// either way the stock ends as a full recalculation of all its days leaves it. The pending list's
// limit and its carrying over, unknown shares, counts without records, stop-loss and start-gain hits,
// the CSV file, and cuts of the reply anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

#include "analysis/full_recalculation.h"
#include "analysis/packed_value.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_fixture_support.h"
#include "decoder_support.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/day_number.h"
#include "platform/file_lock.h"
#include "received/background_worker.h"
#include "received/price_csv.h"
#include "received_file_fixture.h"

namespace qb {
namespace {

using replies::ReplyBuilder;
using test::fileBytes;

struct Entry
{
    std::string abbrev;
    std::vector<DayRecord> days;
};

std::vector<DayRecord> received(std::span<const PriceFileRow> days)
{
    std::vector<DayRecord> records;
    for (const PriceFileRow &day : days)
        records.push_back(receivedDay(day));
    return records;
}

// A reply with no catalogue and the entries in the ASX section (service 2).
ReplyBuilder priceReply(const std::vector<Entry> &entries)
{
    ReplyBuilder reply;
    reply.header(5, 1).endCatalogue().priceSection(2);
    for (const Entry &e : entries)
        reply.prices(e.abbrev, e.days);
    reply.endPriceSection().endPrices();
    return reply;
}

class PriceDataTest : public test::StockFixture
{
protected:
    // Decodes the reply as a download into the received file of that name, as the receive loop hands
    // the blocks over. Returns whether decoding stopped.
    bool download(const ReplyBuilder &reply,
                  const std::string &file = "rec.rvb",
                  std::optional<replies::Blocks> blocks = std::nullopt)
    {
        const std::vector<std::uint8_t> &bytes = reply.bytes();
        std::ofstream(data / file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        decoder.sReceivedFileName = (data / file).string();
        decoder.CreateTechniques();
        const bool stopped = decodeBlocks(decoder, blocks.value_or(replies::Blocks{bytes}));
        decoder.FreeTechniques();
        return stopped;
    }
    void expectSummaryAs(const std::string &reference, const std::string &key)
    {
        for (std::size_t i = 0; i < kTechniqueCount; ++i) {
            EXPECT_EQ(mainPfoField(key, kSummarySignalFields[i]).toInteger(),
                      mainPfoField(reference, kSummarySignalFields[i]).toInteger())
                << kSummarySignalFields[i];
            EXPECT_EQ(floatBits(
                          static_cast<float>(mainPfoField(key, kSummaryValueFields[i]).toFloat())),
                      floatBits(static_cast<float>(
                          mainPfoField(reference, kSummaryValueFields[i]).toFloat())))
                << kSummaryValueFields[i];
        }
    }
    // Both stocks hold the same days with the same columns, state files and summary.
    void expectSameAs(const std::string &reference, const std::string &key)
    {
        const auto expected = tableRows(reference);
        const auto rows = tableRows(key);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = spSTKDATE; c < spMAESHORT; ++c) // dates, prices, the twenty columns
                ASSERT_EQ(floatBits(static_cast<float>(rows[r][c].toFloat())),
                          floatBits(static_cast<float>(expected[r][c].toFloat())))
                    << "row " << r << " column " << c;
        EXPECT_EQ(fileBytes(filesOf(key).qb), fileBytes(filesOf(reference).qb));
        EXPECT_EQ(fileBytes(filesOf(key).tdf), fileBytes(filesOf(reference).tdf));
        expectSummaryAs(reference, key);
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
    }
    // The state file's pending list.
    std::vector<std::uint8_t> pendingList(const std::string &key)
    {
        const std::vector<std::uint8_t> tdf = fileBytes(filesOf(key).tdf);
        float offset = 0;
        std::memcpy(&offset, tdf.data() + 1, 4);
        return {tdf.begin() + static_cast<std::ptrdiff_t>(offset), tdf.end()};
    }
    static std::vector<std::uint8_t> entryBytes(const std::string &name, std::int32_t offset)
    {
        BufferWriter out;
        out.cString(name);
        out.i32(offset);
        return out.take();
    }

    test::RecordingHost host;
    ReplyDecoder decoder{*dm, host};
};

TEST_F(PriceDataTest, ReceivedDaysEndAsAFullRecalculationOfAllDaysLeavesThem)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 700);
    const std::size_t midWeek = test::midWeekSplit(days, 400);
    struct Case
    {
        const char *name;
        TechniqueParameters parameters;
        std::size_t k;
    } cases[] = {
        {"daily units", test::dailyUnits(), 400},
        {"default units, split inside a week", TechniqueParameters{}, midWeek},
        {"default units, from an empty table", TechniqueParameters{}, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", split after " << c.k << " days");
        ASSERT_TRUE(SaveAdvancedSelection(registry, c.parameters));
        const std::string tag = std::to_string(n++);
        host.lines.clear();
        const std::string reference = addPricedStock("R" + tag, days);
        ASSERT_TRUE(recalculate(reference));

        // New days in two downloads, in entries of up to 127 days, the second download's first day in
        // the week the first one ended in.
        const std::string fresh = addPricedStock("N" + tag, std::span(days).first(c.k));
        ASSERT_TRUE(recalculate(fresh));
        const std::size_t second = test::midWeekSplit(days, c.k + 150);
        ASSERT_FALSE(
            download(priceReply({{"N" + tag, received(std::span(days).subspan(c.k, second - c.k))}}),
                     "first" + tag + ".rvb"));
        ASSERT_FALSE(download(priceReply({{"N" + tag, received(std::span(days).subspan(second))}}),
                              "second" + tag + ".rvb"));
        EXPECT_EQ(host.lines,
                  std::vector<std::string>({"Loading ASX stocks", "Loading ASX stocks"}));
        // The row shows the states fed at download time, which are already those of all the days.
        expectSummaryAs(reference, fresh);
        EXPECT_EQ(mainPfoField(fresh, "CALCD").toInteger(), 0);
        EXPECT_EQ(mainPfoField(fresh, "DAY1").toFloat(), days.back().date);
        EXPECT_EQ(tableRows(fresh).size(), c.k);
        float firstDate = 0; // of the states: the table's first day, whether stored or pending
        std::memcpy(&firstDate, fileBytes(filesOf(fresh).tdf).data() + 5, 4);
        EXPECT_EQ(firstDate, days.front().date);
        EXPECT_EQ(update(fresh), UpdatePath::Incremental);
        expectSameAs(reference, fresh);

        if (c.k == 0)
            continue;
        // Days that reach back over stored ones go into the table at once; the entries that continue
        // them are new days again.
        const std::string old = addPricedStock("O" + tag, std::span(days).first(c.k));
        ASSERT_TRUE(recalculate(old));
        ASSERT_FALSE(download(priceReply({{"O" + tag, received(std::span(days).subspan(c.k - 10))}}),
                              "old" + tag + ".rvb"));
        EXPECT_EQ(tableRows(old).size(), c.k - 10 + replies::kMostDaysPerEntry);
        EXPECT_FALSE(std::filesystem::exists(filesOf(old).qb));
        expectSummaryAs(reference, old);
        EXPECT_EQ(update(old), UpdatePath::FullRecalculation);
        expectSameAs(reference, old);
    }
}

TEST_F(PriceDataTest, OldDaysAreCorrectedOrAddedAsTheTableStoresPrices)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 40);
    std::vector<PriceFileRow> stored = days;
    stored.pop_back();                 // a day pending
    stored.erase(stored.begin() + 20); // a day the table lacks
    const std::string key = addPricedStock("ANZ", stored);
    ASSERT_TRUE(recalculate(key));
    const auto before = tableRows(key);

    // Pending days correct day 10 and add the last day; they are applied before the received days.
    test::ReceivedFileFixture pending;
    std::vector<DayRecord> corrected = received(std::span(days).subspan(10, 1));
    corrected[0].close = 2.34567f;
    corrected.push_back(receivedDay(days.back()));
    const std::int32_t at = pending.block("ANZ", corrected);
    pending.save(data / "pending.rvb");
    appendPendingEntry(filesOf(key).tdf, data, data / "pending.rvb", at);

    std::vector<DayRecord> again = received(std::span(days).subspan(18, 5)); // days 18..22
    again[1].close = 1.23456f;                                               // day 19 corrected
    ASSERT_FALSE(download(priceReply({{"ANZ", again}})));
    // A pending day the table holds is looked up from the table's last day on, not appended and
    // found taken: the download logs nothing of it.
    EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
    EXPECT_EQ(host.lines, std::vector<std::string>{"Loading ASX stocks"});

    const auto rows = tableRows(key);
    ASSERT_EQ(rows.size(), days.size());
    for (int c = 0; c < kStockPriceFieldCount; ++c) // the same prices: the row is as it was
        EXPECT_EQ(rows[18][c].toText(), before[18][c].toText()) << c;
    EXPECT_EQ(rows[10][spCLOSE].toFloat(), 2.3457);
    EXPECT_EQ(rows[19][spCLOSE].toFloat(), 1.2346);
    EXPECT_EQ(rows[19][spMA1SHORT],
              before[19][spMA1SHORT]); // its columns wait for the recalculation
    // The days appended, received or pending, hold 0 in every indicator column.
    for (std::size_t r : {std::size_t{20}, days.size() - 1}) {
        EXPECT_EQ(rows[r][spSTKDATE].toFloat(), days[r].date);
        for (int c = spMA1SHORT; c < kStockPriceFieldCount; ++c) {
            EXPECT_FALSE(rows[r][c].isNull()) << r << " " << c;
            EXPECT_EQ(rows[r][c].toFloat(), 0.0) << r << " " << c;
        }
    }

    // The states and the row are those of the whole table, which ends on its own last day.
    std::vector<PriceFileRow> now = days;
    now[10].close = 2.3457;
    now[19].close = 1.2346;
    TechniqueSet techniques{TechniqueParameters{}};
    std::vector<PriceRow> table;
    for (const PriceFileRow &day : now)
        table.push_back(toPriceRow(day));
    feedDays(techniques, table, [](const PriceRow &, const IndicatorRow &) {});
    EXPECT_EQ(fileBytes(filesOf(key).tdf),
              encodeStateFile(static_cast<float>(days.front().date),
                              static_cast<float>(days.back().date),
                              techniques));
    EXPECT_FALSE(std::filesystem::exists(filesOf(key).qb));
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
    EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days.back().date);
    EXPECT_EQ(mainPfoField(key, "PRICE").toFloat(), days.back().close);
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
    EXPECT_EQ(update(key), UpdatePath::FullRecalculation);
    EXPECT_EQ(tableRows(key)[19][spCLOSE].toFloat(), 1.2346);
}

// Older days of a download go into the stock's table with its pending days first; what fails there is
// told in the download's log in the decoder's words (a box only for a later entry of a damaged list).
TEST_F(PriceDataTest, TheOldDaysFailuresAreToldInTheDecodersWords)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 30);
    std::vector<PriceFileRow> lacking = days;
    lacking.erase(lacking.begin() + 20);
    const auto refuse = [&](const std::string &key, const std::string &when) {
        test::refuseWrites(filesOf(key).table, when);
    };
    struct Case
    {
        const char *abbrev;
        std::function<void(const std::string &key)> damage;
        std::vector<DayRecord> again; // the older days downloaded
        std::vector<std::string> lines;
    };
    std::vector<DayRecord> otherClose = received(std::span(days).subspan(25, 1));
    otherClose[0].close += 1;
    const Case cases[] = {
        {"MIS",
         [&](const std::string &key) {
             test::ReceivedFileFixture pending;
             const std::int32_t at = pending.block("OTHER", received(std::span(days).last(1)));
             pending.save(data / "mis.rvb");
             appendPendingEntry(filesOf(key).tdf, data, data / "mis.rvb", at);
         },
         received(std::span(days).subspan(25, 1)),
         {"mis.rvb - OTHER does not equal MISASX"}},
        {"CUT",
         [&](const std::string &key) {
             test::ReceivedFileFixture pending;
             const std::int32_t at = pending.block("CUT", received(std::span(days).last(1)));
             pending.save(data / "cut.rvb");
             appendPendingEntry(filesOf(key).tdf, data, data / "cut.rvb", at);
             std::filesystem::resize_file(filesOf(key).tdf,
                                          std::filesystem::file_size(filesOf(key).tdf) - 2);
         },
         received(std::span(days).subspan(25, 1)),
         {"Unexpected eof in LoadTdfFileNewData"}},
        {"EDT",
         [&](const std::string &key) { refuse(key, "BEFORE UPDATE OF CLOSE"); },
         otherClose,
         {"Edit Stock1->Post Exception type DatabaseError for EDTASX", "...for stock EDTASX"}},
        {"APP",
         [&](const std::string &key) { refuse(key, "BEFORE INSERT"); },
         received(std::span(days).subspan(20, 1)),
         {"AddStockValues Stock1->AppendRecord Exception type DatabaseError for APPASX",
          "for stock APPASX trying to recover..."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.abbrev);
        const std::string key = addPricedStock(c.abbrev, lacking);
        ASSERT_TRUE(recalculate(key));
        dm->Stock1.Close();
        c.damage(key);
        host.lines.clear();
        notifier.clear();
        download(priceReply({{c.abbrev, c.again}}));
        for (const std::string &line : c.lines)
            EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), line), 1) << line;
        EXPECT_TRUE(messages().empty()) << messages().front();
    }
}

TEST_F(PriceDataTest, APendingListTakesEntriesBelowItsLimitAndGoesIntoTheTableAtIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/WOW.csv", 60);
    // Entries pointing to a block of the stock without records, with names that make up the size.
    test::ReceivedFileFixture file;
    file.filler(3);
    const std::int32_t empty = file.block("WOW", {});
    file.save(data / "a.rvb");
    file.save(data / std::string(90, 'b'));
    file.save(data / std::string(91, 'b'));
    for (const std::size_t limit : {std::size_t{4095}, std::size_t{4096}}) {
        SCOPED_TRACE(limit);
        const std::string key = addPricedStock("WOW", std::span(days).first(40));
        ASSERT_TRUE(recalculate(key));
        std::vector<std::uint8_t> list;
        while (list.size() + 10 <= limit - 95)
            for (std::uint8_t b : entryBytes("a.rvb", empty))
                list.push_back(b);
        const std::string filler(limit - list.size() - 5, 'b');
        ASSERT_TRUE(std::filesystem::exists(data / filler)) << filler.size();
        for (std::uint8_t b : entryBytes(filler, empty))
            list.push_back(b);
        ASSERT_EQ(list.size(), limit);
        std::vector<std::uint8_t> tdf = fileBytes(filesOf(key).tdf);
        tdf.insert(tdf.end(), list.begin(), list.end());
        std::ofstream(filesOf(key).tdf, std::ios::binary)
            .write(reinterpret_cast<const char *>(tdf.data()),
                   static_cast<std::streamsize>(tdf.size()));

        const ReplyBuilder reply = priceReply({{"WOW", received(std::span(days).subspan(40))}});
        ASSERT_FALSE(download(reply));
        if (limit == 4095) {
            std::vector<std::uint8_t> expected = list;
            for (std::uint8_t b :
                 entryBytes("rec.rvb", static_cast<std::int32_t>(reply.entries()[0].offset)))
                expected.push_back(b);
            EXPECT_EQ(pendingList(key), expected);
            EXPECT_EQ(tableRows(key).size(), 40u);
        } else {
            EXPECT_EQ(pendingList(key), std::vector<std::uint8_t>());
            EXPECT_EQ(tableRows(key).size(), days.size());
        }
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
        db().exec("DELETE FROM mainPFO");
        for (const char *ext : {".db", ".qb", ".tdf"})
            std::filesystem::remove(*stockFilePath(data, "ASX", key, ext));
    }
}

TEST_F(PriceDataTest, TheOldListIsCarriedOverInOrderWithTheEntryLastAndNothingStaleStays)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/TLS.csv", 80);
    test::ReceivedFileFixture file;
    const std::int32_t first = file.block("TLS", received(std::span(days).subspan(3, 2)));
    const std::int32_t second = file.block("TLS", received(std::span(days).subspan(5, 2)));
    file.save(data / "old.rvb");
    std::vector<std::uint8_t> oldList = entryBytes("old.rvb", first);
    for (std::uint8_t b : entryBytes("old.rvb", second))
        oldList.push_back(b);

    struct Case
    {
        const char *name;
        bool offsetBeyondEnd;
    } cases[] = {{"states that grow", false}, {"an offset beyond the file's end", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The states of three days, then two entries of days 4..7 not yet in the table.
        const std::string key = addPricedStock("TLS", std::span(days).first(3));
        ASSERT_TRUE(recalculate(key));
        TechniqueSet techniques{TechniqueParameters{}};
        std::vector<PriceRow> rows;
        for (std::size_t i = 0; i < 7; ++i)
            rows.push_back(toPriceRow(days[i]));
        feedDays(techniques, rows, [](const PriceRow &, const IndicatorRow &) {});
        std::vector<std::uint8_t> tdf = encodeStateFile(static_cast<float>(days[0].date),
                                                        static_cast<float>(days[6].date),
                                                        techniques);
        const std::size_t states = tdf.size();
        tdf.insert(tdf.end(), oldList.begin(), oldList.end());
        if (c.offsetBeyondEnd) {
            const float beyond = static_cast<float>(tdf.size() + 1);
            std::memcpy(tdf.data() + 1, &beyond, 4);
        }
        std::ofstream(filesOf(key).tdf, std::ios::binary)
            .write(reinterpret_cast<const char *>(tdf.data()),
                   static_cast<std::streamsize>(tdf.size()));

        const ReplyBuilder reply = priceReply({{"TLS", received(std::span(days).subspan(7))}});
        ASSERT_FALSE(download(reply));
        std::vector<std::uint8_t> expected = c.offsetBeyondEnd ? std::vector<std::uint8_t>()
                                                               : oldList;
        for (std::uint8_t b :
             entryBytes("rec.rvb", static_cast<std::int32_t>(reply.entries()[0].offset)))
            expected.push_back(b);
        EXPECT_EQ(pendingList(key), expected);
        EXPECT_EQ(fileBytes(filesOf(key).tdf).size(), states + expected.size());
        EXPECT_FALSE(std::filesystem::exists(filesOf(key).ndf));
        if (!c.offsetBeyondEnd) {
            // The stock then ends as all its days recalculated.
            EXPECT_EQ(update(key), UpdatePath::Incremental);
            const auto table = tableRows(key);
            ASSERT_EQ(table.size(), days.size());
            for (std::size_t i = 0; i < days.size(); ++i)
                ASSERT_EQ(table[i][spCLOSE].toFloat(), days[i].close) << i;
        }
        db().exec("DELETE FROM mainPFO");
        for (const char *ext : {".db", ".qb", ".tdf"})
            std::filesystem::remove(*stockFilePath(data, "ASX", key, ext));
    }
}

TEST_F(PriceDataTest, UnknownSharesCountsWithoutRecordsHitsAndTheCsvFile)
{
    addStock("ASX", "AAA");
    addStock("ASX", "CCC");
    db().exec("UPDATE mainPFO SET STOPLOSS = 10.0, STARTGAIN = 20.0 WHERE ABBREVPFO = 'AAAASX'");
    const float day = static_cast<float>(dayNumberFromDate(2024, 3, 4));
    const std::vector<DayRecord> aaa = {{day, 10.5f, 10.5f, 10.0f, 11.0f, 100},
                                        {day + 1, 10.5f, 10.5f, 9.99f, 20.5f, 0},
                                        {day + 2, 10.0f, 10.0f, 9.5f, 21.0f, 5}};
    ReplyBuilder reply;
    reply.header(5, 1).endCatalogue().priceSection(2);
    reply.prices("AAA", aaa)
        .prices("BBB", aaa) // unknown
        .entry("CCC", 200, {})
        .prices("CCC",
                std::vector<DayRecord>(1,
                                       {day, 0.000005f, 123456789.0f, 0.00001234f, 1.23456789f, 7}))
        .endPriceSection()
        .endPrices();
    host.makeCsvFile = true;
    ASSERT_FALSE(download(reply));

    const std::filesystem::path csv = data / "ASX" / "ASX.CSV";
    EXPECT_EQ(host.lines,
              std::vector<std::string>(
                  {"Loading ASX stocks", "Unknown share BBBASX", "Created " + csv.string()}));
    const std::vector<std::uint8_t> text = fileBytes(csv);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "AAA,20240304,10.5,10,11,10.5,100\r\n"
              "AAA,20240305,10.5,9.99,20.5,10.5,0\r\n"
              "AAA,20240306,10,9.5,21,10,5\r\n"
              "CCC,20240304,5E-0006,0.00001234,1.234568,1.234568E0008,7\r\n");
    EXPECT_EQ(host.progress, std::vector<std::string>({"range 0..676", "26", "52", "78"}));
    // A hit is counted once per entry: 10.0 is no stop-loss hit, 9.99 is.
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO ORDER BY PFO"), "START,AAAASX;STOP,AAAASX;");
    EXPECT_EQ(mainPfoField("AAAASX", "DAY1").toFloat(), day + 2);
    EXPECT_EQ(mainPfoField("CCCASX", "DAY1").toFloat(), day);
    EXPECT_FALSE(std::filesystem::exists(*stockFilePath(data, "ASX", "BBBASX", ".tdf")));
}

TEST_F(PriceDataTest, AStateFileThatCannotBeWrittenLeavesTheRowAsItWas)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/AMP.csv", 30);
    const std::string key = addPricedStock("AMP", std::span(days).first(20));
    ASSERT_TRUE(recalculate(key));
    const std::vector<std::uint8_t> tdf = fileBytes(filesOf(key).tdf);
    const float day1 = mainPfoField(key, "DAY1").toFloat(); // the recalculation's last day
    ASSERT_EQ(day1, days[19].date);
    std::filesystem::create_directory(filesOf(key).ndf); // the new .tdf cannot be written
    EXPECT_TRUE(download(priceReply({{"AMP", received(std::span(days).subspan(20))}})));
    ASSERT_FALSE(host.lines.empty());
    EXPECT_EQ(host.lines[1],
              "Unable to open " + filesOf(key).tdf.string() + " for writing for AMPASX");
    EXPECT_EQ(fileBytes(filesOf(key).tdf), tdf);
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1); // as the recalculation left it
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), day1);
}

// Another program's writer gets the main database's write lock between two entries of a download,
// where the decoder shows its progress and lets the window run, also when the whole reply arrives in
// one block: each entry's rows are committed with it, and its table and files written outside the
// lock.
TEST_F(PriceDataTest, AnotherWriterTakesTheMainDatabaseBetweenTwoEntries)
{
    std::map<std::string, std::vector<PriceFileRow>> days;
    for (const char *abbrev : {"AMP", "BHP", "CPU"}) {
        days[abbrev] = test::realHistory("asx/" + std::string(abbrev) + ".csv", 30);
        ASSERT_TRUE(recalculate(addPricedStock(abbrev, std::span(days[abbrev]).first(20))));
    }
    Database other(data / "Quillbarrow.db");
    std::vector<std::string> tries;
    host.onPump = [&] {
        if (decoder.iUpdateState == ReplyDecoder::QUILL_UPDATE_STOCKVALUES)
            tries.push_back(test::takeWriteLock(other));
    };
    // AMP and CPU continue their states; BHP's days meet its stored ones: its table is written and
    // recalculated.
    ASSERT_FALSE(download(priceReply({{"AMP", received(std::span(days["AMP"]).subspan(20))},
                                      {"BHP", received(days["BHP"])},
                                      {"CPU", received(std::span(days["CPU"]).subspan(20))}})));
    EXPECT_EQ(tries, std::vector<std::string>(3, "taken"));
    for (const auto &[abbrev, stockDays] : days)
        EXPECT_EQ(mainPfoField(abbrev + "ASX", "RECDATE").toFloat(), stockDays.back().date)
            << abbrev;
    EXPECT_EQ(tableRows("BHPASX").size(), days["BHP"].size());
}

// An entry whose rows find the lock held by another program's writer (past the busy timeout) keeps
// its stock's row as it was, so that the next download asks for its days again, and stops decoding;
// the entries before it keep their rows.
TEST_F(PriceDataTest, AnEntryWhoseRowsFindTheLockTakenLeavesItsRowAsItWas)
{
    const std::vector<PriceFileRow> amp = test::realHistory("asx/AMP.csv", 30);
    const std::vector<PriceFileRow> bhp = test::realHistory("asx/BHP.csv", 30);
    ASSERT_TRUE(recalculate(addPricedStock("AMP", std::span(amp).first(20))));
    ASSERT_TRUE(recalculate(addPricedStock("BHP", std::span(bhp).first(20))));
    const float bhpDay = mainPfoField("BHPASX", "DAY1").toFloat();
    db().exec("PRAGMA busy_timeout = 0");
    Database other(data / "Quillbarrow.db");
    std::optional<Transaction> held;
    int entries = 0;
    host.onPump = [&] { // taken before BHP's entry, the second
        if (decoder.iUpdateState == ReplyDecoder::QUILL_UPDATE_STOCKVALUES && ++entries == 2)
            held.emplace(other);
    };
    EXPECT_TRUE(download(
        priceReply({{"AMP", received(std::span(amp).subspan(20))}, {"BHP", received(bhp)}})));
    ASSERT_TRUE(held);
    held->rollback();
    EXPECT_EQ(mainPfoField("AMPASX", "RECDATE").toFloat(), amp.back().date);
    EXPECT_EQ(mainPfoField("BHPASX", "DAY1").toFloat(), bhpDay);
    EXPECT_EQ(mainPfoField("BHPASX", "RECDATE").toFloat(), bhpDay);
    ASSERT_GE(host.lines.size(), 2u);
    // The words of the line stand apart: the kind, the key, and the day.
    EXPECT_EQ(host.lines[host.lines.size() - 2].rfind(
                  "WriteMainPfoValues 2 Exception type DatabaseBusy BHPASX Portfolio Post Error ",
                  0),
              0u)
        << host.lines[host.lines.size() - 2];
    // Its days are in its table, whose columns the next update recalculates.
    EXPECT_EQ(tableRows("BHPASX").size(), bhp.size());
    EXPECT_FALSE(std::filesystem::exists(filesOf("BHPASX").qb));
}

// A record that cannot be a trading day is damage: it alone is left out and logged, the entry's other
// days are taken, and the stock's RECDATE and DAY1 stop at the day before it (they stay as they were
// when it was the stock's first record), also when a later entry of the stock continues it.
TEST_F(PriceDataTest, ADayRecordThatCannotBeATradingDayIsLeftOutAndTheReceivedDayStopsBeforeIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/AMP.csv", 6);
    const std::vector<DayRecord> good = received(days);
    struct Case
    {
        const char *abbrev;
        std::size_t record;
        DayRecord damage;
    } cases[] = {
        {"NEG", 2, {good[2].date, good[2].open, -36.38f, good[2].low, good[2].high, 5}},
        {"BIG", 0, {good[0].date, std::numeric_limits<float>::infinity(), 1, 1, 1, 5}},
        {"HALF", 3, {good[3].date + 0.5f, 1, 1, 1, 1, 5}},
        {"TINY", 1, {1.16e-34f, 1, 1, 1, 1, 5}},
        {"VOL", 3, {good[3].date, 1, 1, 1, 1, -1}},
        {"LOWHIGH", 1, {good[1].date, 35.0f, 35.0f, 1.44e11f, 35.06f, 5}},
        {"MONEY", 2, {good[2].date, 1e16f, 35.0f, 35.0f, 36.0f, 5}},
    };
    std::vector<Entry> entries;
    for (const Case &c : cases) {
        addStock("ASX", c.abbrev);
        setReceivedDay(std::string(c.abbrev) + "ASX", days[0].date - 10); // asked for from there
        // Two entries, the damage in the first: the second continues the stock's days.
        std::vector<DayRecord> damaged(good.begin(), good.begin() + 4);
        damaged[c.record] = c.damage;
        entries.push_back({c.abbrev, damaged});
        entries.push_back({c.abbrev, {good.begin() + 4, good.end()}});
    }
    addStock("ASX", "AMP");
    entries.push_back({"AMP", good});
    const auto receivedDay = [&](const std::string &key) {
        return std::pair{mainPfoField(key, "RECDATE"), mainPfoField(key, "DAY1")};
    };
    const auto before = receivedDay("NEGASX"); // as every stock is before the download
    host.makeCsvFile = true;
    ASSERT_FALSE(download(priceReply(entries)));
    EXPECT_TRUE(decoder.bDaysLeftOut());

    const std::vector<std::uint8_t> csv = fileBytes(data / "ASX" / "ASX.CSV");
    for (const Case &c : cases) {
        const std::string key = std::string(c.abbrev) + "ASX";
        SCOPED_TRACE(key);
        EXPECT_EQ(std::count(host.lines.begin(),
                             host.lines.end(),
                             "Damaged day record " + std::to_string(c.record + 1) + " of " + key),
                  1);
        const auto dayBefore = c.record == 0 ? before
                                             : std::pair{Value(days[c.record - 1].date),
                                                         Value(days[c.record - 1].date)};
        EXPECT_EQ(receivedDay(key), dayBefore);
        // The other days wait in the pending list, and go into the table.
        EXPECT_NE(update(key), UpdatePath::Failed);
        const auto rows = tableRows(key);
        ASSERT_EQ(rows.size(), days.size() - 1);
        for (std::size_t i = 0, r = 0; i < days.size(); ++i) {
            if (i != c.record) {
                EXPECT_EQ(rows[r++][spSTKDATE].toFloat(), days[i].date) << i;
            }
        }
        EXPECT_EQ(receivedDay(key), dayBefore); // still before the gap
        // Only the days taken have a line in the service's CSV file.
        const std::string text(csv.begin(), csv.end());
        std::size_t lines = 0;
        for (std::size_t at = text.find(std::string(c.abbrev) + ","); at != std::string::npos;
             at = text.find("\n" + std::string(c.abbrev) + ",", at + 1))
            ++lines;
        EXPECT_EQ(lines, days.size() - 1);
    }
    // The stock after them takes its days.
    EXPECT_EQ(mainPfoField("AMPASX", "DAY1").toFloat(), days.back().date);
}

// The day left out is asked for again: the next download, from the stock's Day1, brings it, and the
// stock ends as a full recalculation of all its days leaves it.
TEST_F(PriceDataTest, TheNextDownloadFromDay1BringsTheDayLeftOut)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 160);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string key = addPricedStock("BHP", std::span(days).first(100));
    ASSERT_TRUE(recalculate(key));

    std::vector<DayRecord> first = received(std::span(days).subspan(100));
    first[15].low = first[15].high * 2; // day 115: the low above the high
    ASSERT_FALSE(download(priceReply({{"BHP", first}}), "first.rvb"));
    EXPECT_TRUE(decoder.bDaysLeftOut());
    EXPECT_EQ(update(key), UpdatePath::Incremental);
    EXPECT_EQ(tableRows(key).size(), days.size() - 1);
    const float day1 = static_cast<float>(mainPfoField(key, "DAY1").toFloat());
    ASSERT_EQ(day1, days[114].date);

    std::size_t from = 0;
    while (days[from].date < day1)
        ++from;
    ASSERT_FALSE(
        download(priceReply({{"BHP", received(std::span(days).subspan(from))}}), "second.rvb"));
    EXPECT_FALSE(decoder.bDaysLeftOut());
    EXPECT_NE(update(key), UpdatePath::Failed);
    expectSameAs(reference, key);
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
}

TEST_F(PriceDataTest, AContinuingEntryThatOverlapsGoesIntoTheTable)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BXB.csv", 8);
    addStock("ASX", "BXB");
    ASSERT_FALSE(download(priceReply({{"BXB", received(std::span(days).first(5))},
                                      {"BXB", received(std::span(days).subspan(3))}})));
    // The first entry's days waited in the pending list; the second's overlap them, so both went
    // into the table, which the states now end on.
    const auto rows = tableRows("BXBASX");
    ASSERT_EQ(rows.size(), days.size());
    for (std::size_t i = 0; i < days.size(); ++i)
        EXPECT_EQ(rows[i][spCLOSE].toFloat(), days[i].close) << i;
    EXPECT_EQ(pendingList("BXBASX"), std::vector<std::uint8_t>());
    EXPECT_EQ(mainPfoField("BXBASX", "DAY1").toFloat(), days.back().date);
    EXPECT_EQ(update("BXBASX"), UpdatePath::FullRecalculation);
    const std::vector<IndicatorRow> expected = test::expectedColumns(TechniqueParameters{}, days);
    const auto recalculated = tableRows("BXBASX");
    for (std::size_t i = 0; i < days.size(); ++i)
        for (std::size_t c = 0; c < kTechniqueCount; ++c)
            EXPECT_EQ(floatBits(static_cast<float>(
                          recalculated[i][static_cast<std::size_t>(kIndicatorColumns[c])].toFloat())),
                      floatBits(expected[i][c]))
                << "day " << i << " column " << kIndicatorColumns[c];
}

// The holder of a stock in another program (its background worker, say) may need the main database's
// write lock to finish with it: a download that meets the stock waits for it without keeping that lock,
// what it wrote before staying written, then takes the stock's days once the other program let go.
TEST_F(PriceDataTest, ADownloadWaitsForAStockAnotherProgramHoldsWithoutKeepingTheWriteLock)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string before = addPricedStock("A", all.first(50));
    const std::string held = addPricedStock("B", all.first(50));
    ASSERT_TRUE(recalculate(before));
    ASSERT_TRUE(recalculate(held));
    test::OtherProgram other(test::holdingStock(data, held));
    ASSERT_TRUE(other.hear());

    // A call into the main thread, served only while the download waits for the stock: it writes
    // into the main database on a connection of its own, as the holder would, and tells the holder to
    // let go.
    bool servedWhileWaiting = false;
    std::string written;
    test::MainThreadCall call(dm->mainThread(), [&] {
        servedWhileWaiting = true;
        try {
            Database main(data / kMainDatabaseFile);
            Transaction writing(main);
            Statement(main, "UPDATE mainPFO SET DESCRIP = 'theirs' WHERE ABBREVPFO = ?1")
                .bind(1, Value(held))
                .run();
            Statement firstStock(main, "SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = ?1");
            firstStock.bind(1, Value(before));
            written = firstStock.step() && firstStock.columnDouble(0) == days.back().date
                          ? "after the stock before"
                          : "before the stock before";
            firstStock.reset();
            writing.commit();
        } catch (const std::exception &e) {
            written = e.what();
        }
        other.say();
    });
    const test::StockLockWaits waits;
    EXPECT_FALSE(
        download(priceReply({{"A", received(all.subspan(50))}, {"B", received(all.subspan(50))}})));
    EXPECT_EQ(waits.count(), 1);
    call.finish();
    EXPECT_TRUE(servedWhileWaiting);
    EXPECT_EQ(written, "after the stock before");
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(mainPfoField(held, "DESCRIP").toText(), "theirs");
    for (const std::string &key : {before, held}) {
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date) << key;
        EXPECT_EQ(pendingList(key).size(), entryBytes("rec.rvb", 0).size()) << key;
    }
}

TEST(PriceCsv, NumbersAsTheFilesWriteThem)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {12.5, "12.5"},
        {-0.5, "-0.5"},
        {1234567, "1234567"},
        {12345678, "1.234568E0007"},
        {1.23456789, "1.234568"},
        {0.00001234, "0.00001234"},
        {0.0001, "0.0001"},
        {0.000005, "5E-0006"},
        {-0.000005, "-5E-0006"},
        {1e-12, "1E-0012"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatCsvPrice(c.value), c.text) << c.value;
}

// Another program holds a stock through a download (a short busy timeout): the decoder gives up on
// it once for both its entries, says that they wait for the background worker and goes on with the
// other stocks. The stock's row keeps its received day and its files stay as they were, so the
// download ends with errors. The next one, from the stock's Day1, brings its days again: they wait
// behind the first reply's, and the worker brings both in.
TEST_F(PriceDataTest, ADownloadGivesUpOnAStockAnotherProgramHoldsAndTheNextOneBringsItsDays)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    for (const char *abbrev : {"A", "B"})
        ASSERT_TRUE(recalculate(addPricedStock(abbrev, all.first(50))));
    const std::string rowOfB = rows("SELECT * FROM mainPFO WHERE ABBREVPFO = 'BASX'");
    const std::vector<std::uint8_t> tdfOfB = fileBytes(filesOf("BASX").tdf);
    test::OtherProgram other(test::holdingStock(data, "BASX"));
    ASSERT_TRUE(other.hear());
    {
        const test::ShortBusyTimeout shortWait;
        const test::StockLockWaits waits;
        EXPECT_FALSE(download(priceReply({{"A", received(all.subspan(50))},
                                          {"B", received(all.subspan(50, 5))},
                                          {"B", received(all.subspan(55))}})));
        EXPECT_EQ(waits.count(), 1);
    }
    EXPECT_TRUE(decoder.bDaysLeftOut());
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"Loading ASX stocks",
                                        "The stock BASX is held by another program (waited 20 ms): "
                                        "its days wait in "
                                            + (data / "rec.rvb").string()
                                            + " for the background worker, which brings them in "
                                              "once the stock is free"}));
    EXPECT_EQ(mainPfoField("AASX", "DAY1").toFloat(), days.back().date);
    EXPECT_EQ(rows("SELECT * FROM mainPFO WHERE ABBREVPFO = 'BASX'"), rowOfB);
    EXPECT_EQ(fileBytes(filesOf("BASX").tdf), tdfOfB);
    EXPECT_EQ(tableRows("BASX").size(), 50u);
    other.say();
    EXPECT_EQ(other.wait(), 0);

    host.lines.clear();
    ASSERT_FALSE(download(priceReply({{"B", received(all.subspan(50))}}), "next.rvb"));
    EXPECT_FALSE(decoder.bDaysLeftOut());
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"Loading ASX stocks",
                                        "BASX: days of an earlier reply wait for it, and its days "
                                        "wait in "
                                            + (data / "next.rvb").string()
                                            + " behind them for the background worker, which "
                                              "brings them in in the order they came"}));
    EXPECT_EQ(tableRows("BASX").size(), 50u);
    dm->Stock1.Close();
    BackgroundLoad(*dm).Execute({});
    expectSameAs(reference, "BASX");
}

// The boxes about a stock's pending list that a download meets while it writes older days into the
// stock's table are shown once the stock is let go.
TEST_F(PriceDataTest, ADownloadsBoxesAboutAPendingListWaitForTheUserWithTheStockLetGo)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 30);
    const std::string key = addPricedStock("ANZ", std::span(days).first(29));
    ASSERT_TRUE(recalculate(key));
    dm->Stock1.Close();
    test::ReceivedFileFixture pending;
    const std::int32_t at = pending.block("ANZ", received(std::span(days).last(1)));
    pending.save(data / "gone.rvb");
    appendPendingEntry(filesOf(key).tdf, data, data / "gone.rvb", at);
    std::filesystem::remove(data / "gone.rvb");
    std::vector<bool> stockFree;
    notifier.onShow = [&](const RecordingNotifier::Message &) {
        stockFree.push_back(FileLock::tryLock(data / kStockLockDirectory / (key + ".lck"),
                                              FileLock::Kind::Exclusive)
                                .has_value());
    };
    download(priceReply({{"ANZ", received(std::span(days).subspan(20, 5))}}));
    notifier.onShow = nullptr;
    ASSERT_EQ(messages().size(), 1u) << messages().front();
    EXPECT_TRUE(messages()[0].starts_with("Receive File Read Error: 1 pending entries of ANZASX"))
        << messages()[0];
    EXPECT_EQ(stockFree, std::vector<bool>{true});
}

TEST_F(PriceDataTest, EveryCutOfAReplyLeavesWhatTheWholeReplyLeaves)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/RIO.csv", 30);
    const std::string old = addPricedStock("RIO", std::span(days).first(20));
    ASSERT_TRUE(recalculate(old));
    addStock("ASX", "NEW");
    db().exec("UPDATE mainPFO SET STOPLOSS = 1000 WHERE ABBREVPFO = 'RIOASX'");
    const ReplyBuilder reply = priceReply({{"RIO", received(std::span(days).subspan(15, 3))},
                                           {"XYZ", received(std::span(days).first(2))},
                                           {"NEW", received(std::span(days).first(4))},
                                           {"NEW", received(std::span(days).subspan(4, 2))}});
    host.makeCsvFile = true;
    const std::filesystem::path dir = data / "ASX";
    const std::filesystem::path kept = dir.string() + ".kept";
    std::filesystem::copy(dir, kept);
    const auto outcome = [&](const replies::Blocks &blocks) {
        std::filesystem::remove_all(dir);
        std::filesystem::copy(kept, dir);
        host.lines.clear();
        EXPECT_FALSE(download(reply, "rec.rvb", blocks));
        std::string text = rows("SELECT PFO, ABBREVPFO FROM PFO ORDER BY PFO")
                           + rows("SELECT ABBREVPFO, DAY1, PRICE, CALCD, fMa1Short FROM mainPFO "
                                  "ORDER BY ABBREVPFO");
        for (const auto &line : host.lines)
            text += line + "\n";
        std::map<std::string, std::string> files; // the state files and the CSV file by name
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (const auto ext = entry.path().extension();
                ext == ".tdf" || ext == ".qb" || ext == ".CSV") {
                const auto bytes = fileBytes(entry.path());
                files[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
            }
        for (const auto &[name, content] : files)
            text += name + ":" + content + "\n";
        for (const auto &row : tableRows(old))
            for (const Value &v : row)
                text += v.toText() + ",";
        return text;
    };
    const std::vector<std::uint8_t> &bytes = reply.bytes();
    const std::string whole = outcome({bytes});
    ASSERT_NE(whole.find("STOP,RIOASX"), std::string::npos);
    for (std::size_t at : reply.boundaries()) {
        if (at < bytes.size()) {
            ASSERT_EQ(outcome(replies::cutAt(bytes, {at})), whole) << "cut at " << at;
        }
    }
}

} // namespace
} // namespace qb
