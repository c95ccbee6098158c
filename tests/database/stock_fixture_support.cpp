// Stocks for the recalculation tests.
#include "database/stock_fixture_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "analysis/full_recalculation.h"
#include "analysis/packed_value.h"
#include "analysis/price_file.h"
#include "analysis/stock_files.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_summary.h"
#include "platform/database.h"
#include "platform/fault_point.h"
#include "platform/notifier.h"
#include "platform/query.h"
#include "platform/registry.h"
#include "platform/table_def.h"
#include "received_file_fixture.h"

namespace qb::test {

// Returns the body as a lambda that captures every argument by value, so it can run later in the
// other program. That program builds its own thread, locks, connection, registry and notifier. It
// holds both keys' locks, signals, waits for the go-ahead, moves the stock, and signals again. It
// returns 0 when the move result is Moved, 2 when no go-ahead comes, and 3 for any other result.
std::function<int(OtherProgram &)> movingToDelistedList(std::filesystem::path dataDirectory,
                                                        std::filesystem::path registryFile,
                                                        std::string key,
                                                        DelistedList list)
{
    return [=](OtherProgram &self) {
        MainThread mainThread;
        StockLocks locks(mainThread, dataDirectory);
        Database main(dataDirectory / kMainDatabaseFile);
        Registry registry(registryFile);
        RecordingNotifier boxes;
        // The two callbacks do nothing with the path or text they are given.
        StockMoveSite site{main,
                           dataDirectory,
                           registry,
                           boxes,
                           locks,
                           [](const std::filesystem::path &) {},
                           [](const std::string &) {}};
        // Strips the list's service code from the end of the key: for key "BHPASX" and service
        // code "ASX", abbrev is "BHP", which is then placed in the delisted list's key.
        const std::string abbrev = key.substr(0, key.size() - list.serviceCode.size());
        // Both locks stay held until the lambda returns, so the move below runs while this program
        // holds the old key and the new one.
        const TwoStockLocks held = lockInKeyOrder(locks,
                                                  key,
                                                  stockKeyIn({list.code, ListKind::Delisted},
                                                             abbrev));
        // The first say tells the test that both locks are held; the move waits until hear returns
        // true.
        self.say();
        if (!self.hear())
            return 2;
        const StockMove moved = moveToDelistedList(site, key, list);
        // The second say comes after the move, whatever its result, so a waiting test can go on.
        self.say();
        return moved.result == StockMove::Result::Moved ? 0 : 3;
    };
}

namespace {

// The point a child process dies at: its name and which pass of it (from 1).
std::string_view crashPoint;
// The pass on which to die. It counts from 1, so 0 never matches, because hits is at least 1 when
// compared.
int crashAtHit = 0;
// Counts passes of crashPoint only. The parent never installs the hook, so each forked child
// starts this count at 0.
int hits = 0;

// With crashAtHit 2, the first pass of the point only counts, and the second pass kills the
// process.
void crashHere(std::string_view point)
{
    // Killed, as a crash would end it: no exit handler runs (a thread sanitizer's leak check would
    // count the threads a crash leaves running as leaked).
    if (point == crashPoint && ++hits == crashAtHit)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

// A missing or unreadable file leaves the stream failed, so the iterator range is empty and the
// result is an empty vector.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Feeds every day, in order, to a newly built TechniqueSet and keeps the results the callback gets
// for each day, so there is one IndicatorRow per day.
std::vector<IndicatorRow> expectedColumns(const TechniqueParameters &parameters,
                                          std::span<const PriceFileRow> days)
{
    std::vector<PriceRow> rows;
    for (const PriceFileRow &day : days)
        rows.push_back(toPriceRow(day));
    std::vector<IndicatorRow> columns;
    TechniqueSet techniques(parameters);
    feedDays(techniques, rows, [&](const PriceRow &, const IndicatorRow &results) {
        columns.push_back(results);
    });
    return columns;
}

// The key is the abbreviation with "ASX" appended, for example "BHP" gives "BHPASX".
std::string StockFixture::addPricedStock(const std::string &abbreviation,
                                         std::span<const PriceFileRow> days)
{
    const std::string key = abbreviation + "ASX";
    addStock("ASX", abbreviation);
    const StockFiles files = filesOf(key);
    EXPECT_TRUE(dm->CreateStockTable(files.table.string()));
    writePriceRows(dm->Stock1.database(), days);
    // Closes Stock1 after writing, so the next caller (such as recalculate) opens the table
    // afresh.
    dm->Stock1.Close();
    return key;
}

StockFiles StockFixture::filesOf(const std::string &key, const std::string &listCode) const
{
    return stockFilesOf(*stockFilePath(data, listCode, key, ".qb"), key);
}

bool StockFixture::recalculate(const std::string &key)
{
    const StockFiles files = filesOf(key);
    // If the table cannot be opened, the recalculation is not attempted and the result is false.
    return dm->OpenStock1(files.table.string()) && dm->RecalculateStock1(key, files.qb.string());
}

std::vector<std::vector<Value>> StockFixture::tableRows(const std::string &key,
                                                        const std::string &listCode) const
{
    // Opens a read-only connection of its own rather than using the module's, and orders the rows
    // by STKDATE. Each row holds all fields in column order, so indexes such as spSTKDATE apply.
    Database db(filesOf(key, listCode).table, Database::Mode::ReadOnly);
    Query q(db, "SELECT * FROM data ORDER BY STKDATE");
    q.Open();
    std::vector<std::vector<Value>> rows;
    for (; !q.Eof(); q.Next()) {
        std::vector<Value> row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.push_back(q.Fields(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

Value StockFixture::mainPfoField(const std::string &key, const std::string &field) const
{
    // The one column: a row of mainPFO holds well over a hundred, and the checks read many fields.
    Query q(*dm->QuillbarrowDb,
            "SELECT " + quoteName(field) + " FROM mainPFO WHERE ABBREVPFO = :key");
    q.ParamByName("key", Value(key));
    q.Open();
    // EXPECT rather than ASSERT, so a missing row is reported together with the key while the
    // caller goes on.
    EXPECT_FALSE(q.IsEmpty()) << key;
    return q.FieldByName(field);
}

void StockFixture::expectTable(const std::string &key,
                               std::span<const PriceFileRow> days,
                               const std::vector<IndicatorRow> &columns,
                               const std::string &listCode)
{
    const std::vector<std::vector<Value>> rows = tableRows(key, listCode);
    // The row count must match before any row is indexed.
    ASSERT_EQ(rows.size(), days.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<Value> &row = rows[i];
        // Dates and closes are compared as plain doubles.
        ASSERT_EQ(row[spSTKDATE].toFloat(), days[i].date) << i;
        ASSERT_EQ(row[spCLOSE].toFloat(), days[i].close) << i;
        for (std::size_t c = 0; c < kTechniqueCount; ++c) {
            const Value &value = row[static_cast<std::size_t>(kIndicatorColumns[c])];
            ASSERT_FALSE(value.isNull()) << "day " << i << " column " << kIndicatorColumns[c];
            // The stored value is narrowed to float and compared by bit pattern, so it must equal
            // the calculator's float exactly. This also tells 0.0 from -0.0.
            ASSERT_EQ(floatBits(static_cast<float>(value.toFloat())), floatBits(columns[i][c]))
                << "day " << yyyymmdd(days[i].date) << " column " << kIndicatorColumns[c];
        }
        for (int c : kZeroColumns) {
            const Value &value = row[static_cast<std::size_t>(c)];
            ASSERT_FALSE(value.isNull()) << "day " << i << " column " << c;
            // These columns must hold a real 0, not a NULL.
            ASSERT_EQ(value.toFloat(), 0.0) << "day " << i << " column " << c;
        }
    }
}

void StockFixture::expectSummary(const std::string &key,
                                 const TechniqueParameters &parameters,
                                 std::span<const PriceFileRow> days)
{
    std::vector<PriceRow> rows;
    for (const PriceFileRow &day : days)
        rows.push_back(toPriceRow(day));
    TechniqueSet techniques(parameters);
    // Only the final state matters here, so the per-day results are discarded before the summary
    // is read.
    feedDays(techniques, rows, [](const PriceRow &, const IndicatorRow &) {});
    const TechniqueSummary summary = techniques.Summary();
    // CALCD only has to be nonzero here, while expectSameAs and expectListSetAside require exactly
    // 1.
    EXPECT_TRUE(mainPfoField(key, "CALCD").toInteger() != 0);
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        EXPECT_EQ(mainPfoField(key, kSummarySignalFields[i]).toInteger(), summary.signalCodes[i])
            << kSummarySignalFields[i];
        EXPECT_EQ(floatBits(static_cast<float>(mainPfoField(key, kSummaryValueFields[i]).toFloat())),
                  floatBits(summary.values[i]))
            << kSummaryValueFields[i];
    }
}

void StockFixture::receive(const std::string &key,
                           std::span<const PriceFileRow> days,
                           std::size_t perBlock,
                           const std::string &file)
{
    // Drops the last three characters (the "ASX" that addPricedStock appends): "BHPASX" gives
    // "BHP".
    const std::string abbreviation = key.substr(0, key.size() - 3);
    ReceivedFileFixture received;
    received.filler(40);
    std::vector<std::int32_t> offsets;
    // Splits the days into blocks of at most perBlock. For 10 days and perBlock 4, the blocks
    // start at 0, 4 and 8 with 4, 4 and 2 days, giving three offsets.
    for (std::size_t at = 0; at < days.size(); at += perBlock) {
        std::vector<DayRecord> block;
        for (std::size_t i = at; i < std::min(days.size(), at + perBlock); ++i)
            block.push_back(receivedDay(days[i]));
        offsets.push_back(received.block(abbreviation, block));
        // Seven filler units follow every block, after the forty written before the first one.
        received.filler(7);
    }
    received.save(data / file);
    // Pending entries are appended only after the file is saved, one per block offset, in block
    // order.
    for (std::int32_t offset : offsets)
        appendPendingEntry(filesOf(key).tdf, data, data / file, offset);
    markReceived(key);
}

void StockFixture::markReceived(const std::string &key)
{
    Table &mainPfo = dm->MainPFOTable;
    // Locate must find the stock's row, or the helper stops before editing.
    ASSERT_TRUE(mainPfo.Locate("ABBREVPFO", {Value(key)}));
    mainPfo.Edit();
    // Clears CALCD and zeroes every summary value between Edit and Post, in one posted change.
    mainPfo.FieldByName("CALCD").setBool(false);
    for (const char *field : kSummaryValueFields)
        mainPfo.FieldByName(field).setFloat(0);
    mainPfo.Post();
}

void StockFixture::expectListSetAside(const std::string &key,
                                      std::span<const PriceFileRow> taken,
                                      const std::vector<std::uint8_t> &list,
                                      double askAgainFrom)
{
    TechniqueParameters parameters;
    // Loads the technique parameters from the registry, so the expected columns use the same
    // selection the recalculation read.
    LoadAdvancedSelection(registry, parameters);
    expectTable(key, taken, expectedColumns(parameters, taken));
    const StockFiles files = filesOf(key);
    // The set-aside list is expected at the .tdf path with ".bad" appended, byte for byte.
    EXPECT_EQ(fileBytes(std::filesystem::path(files.tdf.string() + ".bad")), list);
    EXPECT_EQ(fileBytes(files.tdf), fileBytes(files.qb));
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
    // RECDATE and DAY1 must both equal askAgainFrom exactly.
    EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), askAgainFrom);
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), askAgainFrom);
}

void StockFixture::setReceivedDay(const std::string &key, double day)
{
    // ?2 appears twice, so RECDATE and DAY1 take the same day.
    Statement update(db(), "UPDATE mainPFO SET RECDATE = ?2, DAY1 = ?2 WHERE ABBREVPFO = ?1");
    // Exactly one row must change, so a key missing from mainPFO fails here.
    ASSERT_EQ(update.bind(1, Value(key)).bindDouble(2, day).run(), 1);
}

UpdatePath StockFixture::update(const std::string &key, const std::string &listCode)
{
    // Starts at Failed, so the result stays Failed unless the call writes a path.
    UpdatePath path = UpdatePath::Failed;
    dm->AddToStock1IfReqd(key, filesOf(key, listCode).qb.string(), &path);
    return path;
}

void StockFixture::expectSameAs(const std::string &reference, const std::string &key)
{
    const auto expected = tableRows(reference);
    const auto rows = tableRows(key);
    ASSERT_EQ(rows.size(), expected.size());
    const auto bits = [](const Value &v) { return floatBits(static_cast<float>(v.toFloat())); };
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < kStockPriceFieldCount; ++c) {
            // The null state is checked first, so a NULL on one side is not hidden by the
            // conversion to float.
            ASSERT_EQ(rows[r][c].isNull(), expected[r][c].isNull())
                << "row " << r << " column " << c;
            // STKDATE and the columns from spOPEN through spVOLUME, taken by index, are compared
            // as doubles. Every other column is compared by float bit pattern.
            if (c == spSTKDATE || (c >= spOPEN && c <= spVOLUME))
                ASSERT_EQ(rows[r][c].toFloat(), expected[r][c].toFloat());
            else
                ASSERT_EQ(bits(rows[r][c]), bits(expected[r][c])) << "row " << r << " column " << c;
        }
    // Besides the table, the stock's .qb and .tdf must match the reference byte for byte.
    EXPECT_EQ(fileBytes(filesOf(key).qb), fileBytes(filesOf(reference).qb));
    EXPECT_EQ(fileBytes(filesOf(key).tdf), fileBytes(filesOf(reference).tdf));
    for (std::size_t i = 0; i < kTechniqueCount; ++i) {
        EXPECT_EQ(mainPfoField(key, kSummarySignalFields[i]).toInteger(),
                  mainPfoField(reference, kSummarySignalFields[i]).toInteger());
        EXPECT_EQ(mainPfoField(key, kSummaryValueFields[i]).toFloat(),
                  mainPfoField(reference, kSummaryValueFields[i]).toFloat())
            << kSummaryValueFields[i];
    }
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
}

bool StockFixture::dieAt(std::string_view point,
                         int hit,
                         const std::function<void(TQuillbarrowDataModule &)> &operation)
{
    // Closes the test's data module before forking, so the child opens its own module and the
    // parent holds none while the child writes.
    dm.reset();
    const pid_t child = ::fork();
    if (child == 0) {
        crashPoint = point;
        crashAtHit = hit;
        setFaultHook(crashHere);
        Registry ownRegistry(dir / "registry.db");
        RecordingNotifier messages;
        TQuillbarrowDataModule module(
            DataModuleEnvironment{data, messages, clock, ownRegistry, mainThread});
        operation(module);
        ::_exit(3); // the point was never reached
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The module is reopened in every case, so the test continues on whatever the child left on
    // disk.
    restart();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace qb::test
