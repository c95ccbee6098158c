// The loader on real files: its log lines and where they go, its session names, the one-at-a-time
// controller, a database it cannot open, and the recalculation of every stock (what it leaves against
// the full recalculation of one stock, the same result on any number of worker threads (std::jthread
// each), a stock without files, tables that cannot be made or opened, the trace, the queue and a stop
// request, a crash after a pending list was set aside, no box shown while a stock is held, a copy back
// that another program keeps from the stock list, a damaged queue, and the last line after an error).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string_view>

#include "analysis/pending_list.h"
#include "analysis/state_file.h"
#include "database/loader_view.h"
#include "database/registry_keys.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_fixture_support.h"
#include "decoder_support.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "received/load_stock_table.h"
#include "received/queue_file.h"
#include "replies/reply_builder.h"
#include "replies/reply_script.h"

namespace qb {
namespace {

using test::fileBytes;

constexpr std::int8_t kAsxCode = 2; // the ASX list's service in a new data module

class RecordingView final : public LoaderView
{
public:
    bool LoaderViewShown() const override { return shown; }
    void AddLoaderLine(const std::string &line) override { lines.push_back(line); }
    void SetLoaderProgressRange(int minimum, int maximum) override
    {
        progress.push_back("range " + std::to_string(minimum) + ".." + std::to_string(maximum));
    }
    void SetLoaderProgress(int position) override { progress.push_back(std::to_string(position)); }
    void SetWaitButton() override
    {
        button.push_back("Wait...");
        if (onWait)
            onWait();
    }
    void SetCloseButton() override { button.push_back("Close"); }

    bool shown = true;
    std::vector<std::string> lines, progress, button;
    std::function<void()> onWait; // on the main thread, after the caption
};

class StatusBarHooks final : public test::RecordingModuleHooks
{
public:
    void SetStatusBarText(TQuillbarrowDataModule &, const std::string &text) override
    {
        statusBar.push_back(text);
    }
    std::vector<std::string> statusBar;
};

class LoadStockTableTest : public test::StockFixture
{
protected:
    LoadStockTableTest()
    {
        hooks = &windows;
        restart();
    }

    std::shared_ptr<LoadStockTable> loader(unsigned threads = 1)
    {
        auto made = std::make_shared<LoadStockTable>(*dm, &view, "", false, false);
        made->iThreads = threads;
        return made;
    }
    // The loader's whole job on this thread (its calls into the main thread run inline).
    std::shared_ptr<LoadStockTable> runLoader(unsigned threads = 1, bool stopped = false)
    {
        std::shared_ptr<LoadStockTable> made = loader(threads);
        std::stop_source stop;
        if (stopped)
            stop.request_stop();
        made->Execute(stop.get_token());
        return made;
    }
    // The lines without their dates.
    std::vector<std::string> undatedLines() const
    {
        const std::string date = datedLine(clock, dm->locale(), "");
        std::vector<std::string> lines;
        for (const std::string &line : view.lines)
            lines.push_back(line.starts_with(date) ? line.substr(date.size()) : line);
        return lines;
    }

    // The days, received in a reply of the ASX service saved as `file` and queued, appended to the
    // stock's pending list as the decoder leaves it.
    void receive(const std::string &file,
                 const std::string &abbrev,
                 std::span<const PriceFileRow> days)
    {
        replies::ReplyBuilder reply;
        reply.header(5, 1).service("ASX", kAsxCode, "Australia", {}, 45000).stock(abbrev, "", 0);
        reply.endStockList().endCatalogue().priceSection(kAsxCode);
        std::vector<DayRecord> records;
        for (const PriceFileRow &day : days)
            records.push_back(receivedDay(day));
        reply.prices(abbrev, records).endPriceSection().endPrices();
        std::ofstream(data / file, std::ios::binary)
            .write(reinterpret_cast<const char *>(reply.bytes().data()),
                   static_cast<std::streamsize>(reply.bytes().size()));
        appendPendingEntry(filesOf(abbrev + "ASX").tdf,
                           data,
                           data / file,
                           static_cast<std::int32_t>(reply.entries().front().offset));
        markReceived(abbrev + "ASX");
        if (!days.empty())
            setReceivedDay(abbrev + "ASX", days.back().date); // as the decoder leaves the row
        queueReceivedFile(data, file);
    }

    // CUT: the first 40 days held and calculated, the next 10 and the rest received in two files
    // ("one.rvb", "two.rvb"), its pending list cut short inside the second entry. Its key.
    std::string stockWithListCutShort(std::span<const PriceFileRow> days)
    {
        const std::string key = addPricedStock("CUT", days.first(40));
        EXPECT_TRUE(recalculate(key));
        receive("one.rvb", "CUT", days.subspan(40, 10));
        receive("two.rvb", "CUT", days.subspan(50));
        const std::filesystem::path tdf = filesOf(key).tdf;
        std::filesystem::resize_file(tdf, std::filesystem::file_size(tdf) - 6);
        return key;
    }

    // A received file with the ASX list of one stock, BHP, and a day of it; its path.
    std::string saveReceivedFile()
    {
        const std::vector<std::uint8_t> reply
            = replies::buildReply("version 5\naccount 1\nservice \"ASX\" 2 \"Australia\" 20240304\n"
                                  "stock \"BHP\" \"BHP Ltd\" 00000001\nprices 2\nentry \"BHP\"\n"
                                  "day 20240304 2 2.1 1.9 2.2 500\n")
                  .bytes();
        std::ofstream(data / "in.rvb", std::ios::binary)
            .write(reinterpret_cast<const char *>(reply.data()),
                   static_cast<std::streamsize>(reply.size()));
        return (data / "in.rvb").string();
    }

    std::string summaryColumns(const std::string &key)
    {
        std::string text;
        for (const char *field : kSummarySignalFields)
            text += mainPfoField(key, field).toText() + ",";
        for (const char *field : kSummaryValueFields)
            text += mainPfoField(key, field).toText() + ",";
        return text;
    }

    StatusBarHooks windows;
    RecordingView view;
};

TEST_F(LoadStockTableTest, ALongTextIsCutAfterSixtyCharactersIntoADatedAndAnUndatedLine)
{
    const std::string date = datedLine(clock, dm->locale(), "");
    const struct
    {
        std::size_t length;
        std::vector<std::size_t> lineLengths;
    } cases[] = {{60, {date.size() + 60}},
                 {61, {date.size() + 60, 2}},
                 {200, {date.size() + 60, 141}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        view.lines.clear();
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        loader()->DisplayMessage(text);
        ASSERT_EQ(view.lines.size(), c.lineLengths.size());
        for (std::size_t i = 0; i < view.lines.size(); ++i)
            EXPECT_EQ(view.lines[i].size(), c.lineLengths[i]);
        EXPECT_EQ(view.lines[0], date + text.substr(0, 60));
        if (c.length > 60) {
            EXPECT_EQ(view.lines[1], std::string(" ").append(text, 60));
        }
    }
}

TEST_F(LoadStockTableTest, WhileItsWindowIsHiddenLinesGoToTheStatusBarAndTheBarKeepsItsPosition)
{
    view.shown = false;
    const std::shared_ptr<LoadStockTable> hidden = loader();
    hidden->DisplayMessage("Calculating...Please wait");
    hidden->SetupProgress(12);
    hidden->ShowProgress(3);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(windows.statusBar,
              std::vector<std::string>{datedLine(clock, dm->locale(), "Calculating...Please wait")});
    EXPECT_EQ(view.progress, std::vector<std::string>{"range 0..12"});
}

TEST_F(LoadStockTableTest, EachLoaderOpensTheNextSession)
{
    const std::shared_ptr<LoadStockTable> first = runLoader();
    const std::shared_ptr<LoadStockTable> second = runLoader();
    ASSERT_TRUE(first->sSessionName.starts_with("iLoad"));
    EXPECT_EQ(second->sSessionName,
              "iLoad" + std::to_string(std::stoi(first->sSessionName.substr(5)) + 1));
}

TEST_F(LoadStockTableTest, ASecondLoaderIsRefusedWhileOneRuns)
{
    LoaderController loaders(mainThread, notifier);
    // The first loader waits for the main thread, which serves it only below.
    ASSERT_TRUE(loaders.start(loader()));
    EXPECT_FALSE(loaders.start(loader()));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Quillbarrow: A recalculation is already running."});
    mainThread.serveUntil([&] { return !loaders.running(); });
    EXPECT_EQ(view.button, (std::vector<std::string>{"Wait...", "Wait...", "Close"}));
    EXPECT_TRUE(loaders.start(loader()));
    loaders.stopAndWait();
}

TEST_F(LoadStockTableTest, AfterTheRecalculationTheBackgroundWorkerStaysStopped)
{
    dm->StartBackGroundLoad();
    ASSERT_TRUE(dm->bBackgroundLoading());
    runLoader();
    EXPECT_FALSE(dm->bBackgroundLoading());
    EXPECT_EQ(windows.workersEnded, 1);
    EXPECT_EQ(view.button, (std::vector<std::string>{"Wait...", "Wait...", "Close"}));
    EXPECT_EQ(undatedLines(), (std::vector<std::string>{"Calculating...Please wait", "Complete"}));
}

TEST_F(LoadStockTableTest, AMainDatabaseStillLockedEndsTheLoaderWithCloseAndRestartsTheWorker)
{
    Database::setBusyTimeout(std::chrono::milliseconds(20));
    Database other(data / kMainDatabaseFile);
    Transaction lock(other);
    runLoader();
    Database::setBusyTimeout(std::chrono::seconds(10));
    EXPECT_TRUE(dm->bBackgroundLoading());
    EXPECT_EQ(view.button, std::vector<std::string>{"Close"});
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("OpenQuillDb CopyFile Error: ")) << shown[0];
    // The error text runs on into a second line.
    const std::vector<std::string> lines = undatedLines();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "LoadStockTable::OpenQuillDb Error");
    EXPECT_TRUE((lines[1] + lines[2].substr(1)).ends_with("database is locked - Loading Aborted"));
}

TEST_F(LoadStockTableTest, EveryStockEndsAsItsFullRecalculationLeavesItWithTheStateFileForItsTable)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 400);
    const std::span<const PriceFileRow> all(days);
    const std::string held = addPricedStock("HELD", all);
    const std::string pending = addPricedStock("PEND", all.first(330));
    ASSERT_TRUE(recalculate(pending));
    receive("20240101120000.rvb", "PEND", all.subspan(330));
    const std::string reference = addPricedStock("REF", all);
    ASSERT_TRUE(recalculate(reference));

    runLoader(3);
    EXPECT_TRUE(messages().empty());
    ASSERT_TRUE(recalculate(reference));
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / "20240101120000.rvb"));
    for (const std::string &key : {held, pending}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(std::filesystem::exists(filesOf(key).qb));
        EXPECT_EQ(mainPfoField(key, "CALCD").toText(), "0");
        EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days.back().date);
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
        EXPECT_EQ(summaryColumns(key), summaryColumns(reference));
        // The .tdf is what the full recalculation of the stock writes as its .qb.
        const std::vector<std::uint8_t> tdf = fileBytes(filesOf(key).tdf);
        EXPECT_EQ(tdf, fileBytes(filesOf(reference).qb));
        ASSERT_TRUE(recalculate(key));
        EXPECT_EQ(fileBytes(filesOf(key).qb), tdf);
        expectSameAs(reference, key);
    }
}

// A pending list that ends inside its second entry: the days of the first go into the table, the
// list is kept aside and the stock's received day is the last day the table holds (for an empty
// table, the first day of the list's states), so that the next download asks for the rest again;
// nothing stays queued behind the damage.
TEST_F(LoadStockTableTest, AListThatStopsEarlyIsSetAsideAndItsDaysAskedForAgain)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string key = stockWithListCutShort(all);
    const StockFiles files = filesOf(key);
    const std::vector<std::uint8_t> before = fileBytes(files.tdf);
    const std::string reference = addPricedStock("REF", all.first(50));
    ASSERT_TRUE(recalculate(reference));
    const std::string empty = addPricedStock("NONE", {});
    {
        TechniqueParameters parameters;
        LoadAdvancedSelection(registry, parameters);
        const std::vector<std::uint8_t> states = encodeStateFile(static_cast<float>(days[0].date),
                                                                 0.0f,
                                                                 TechniqueSet(parameters));
        std::ofstream(filesOf(empty).tdf, std::ios::binary)
            .write(reinterpret_cast<const char *>(states.data()),
                   static_cast<std::streamsize>(states.size()));
    }
    receive("none.rvb", "NONE", all.first(10));
    std::filesystem::resize_file(filesOf(empty).tdf,
                                 std::filesystem::file_size(filesOf(empty).tdf) - 6);
    notifier.clear();
    // No box waits for the user while a stock is held: each finds both stocks free.
    std::vector<bool> free;
    notifier.onShow = [&](const RecordingNotifier::Message &) {
        for (const std::string &held : {key, empty})
            free.push_back(FileLock::tryLock(data / kStockLockDirectory / (held + ".lck"),
                                             FileLock::Kind::Exclusive)
                               .has_value());
    };

    runLoader(2);
    notifier.onShow = nullptr;
    EXPECT_EQ(free, std::vector<bool>(8, true));
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "File Read Error: Unexpected eof");
    EXPECT_NE(shown[1].find("kept as " + files.tdf.string() + ".bad"), std::string::npos)
        << shown[1];
    EXPECT_EQ(mainPfoField(empty, "RECDATE").toFloat(), days[0].date);
    EXPECT_EQ(mainPfoField(empty, "DAY1").toFloat(), days[0].date);
    EXPECT_EQ(fileBytes(std::filesystem::path(files.tdf.string() + ".bad")), before);
    EXPECT_EQ(fileBytes(files.tdf), fileBytes(filesOf(reference).tdf));
    EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days[49].date);
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days[49].date);
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_EQ(undatedLines().back(), "Complete with errors...");
    ASSERT_TRUE(recalculate(reference));
    ASSERT_TRUE(recalculate(key));
    expectSameAs(reference, key);
}

// A crash of the recalculation after a stock's pending list was set aside, before its .tdf drops the
// list, or before or after the other stocks' rows are saved and copied back: the stock's received day
// is moved back already, so the next start and a download from that day on (the day the table holds
// last comes again, corrected, not doubled) give the stock every day once.
TEST_F(LoadStockTableTest, ACrashAfterAListWasSetAsideStillHasItsLostDaysAskedForAgain)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", all);
    const struct
    {
        const char *abbrev;
        const char *point;
    } cases[] = {
        {"CUTA", "total recalculation: rows not saved"},
        {"CUTB", "loader: changes saved, not copied back"},
        {"CUTC", "total recalculation: received day moved"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.point);
        const std::string key = addPricedStock(c.abbrev, all.first(40));
        ASSERT_TRUE(recalculate(key));
        // Two entries of ten days each, the second cut short.
        StockFixture::receive(key, all.subspan(40), 10, key + ".rvb");
        setReceivedDay(key, days.back().date);
        const StockFiles files = filesOf(key);
        std::filesystem::resize_file(files.tdf, std::filesystem::file_size(files.tdf) - 6);
        ASSERT_TRUE(dieAt(c.point, 1, [](TQuillbarrowDataModule &module) {
            const auto loader = std::make_shared<LoadStockTable>(module, nullptr, "", false, false);
            loader->iThreads = 2;
            loader->Execute({});
        }));
        EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days[49].date);
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days[49].date);

        // The next start brings the stock up to date (a list still in place is set aside again),
        // then a download brings the days from its received day on.
        update(key);
        const double received = mainPfoField(key, "RECDATE").toFloat();
        const auto asked = std::find_if(days.begin(), days.end(), [&](const PriceFileRow &day) {
            return day.date >= received;
        });
        StockFixture::receive(key,
                              all.subspan(static_cast<std::size_t>(asked - days.begin())),
                              11,
                              key + "-again.rvb");
        update(key);
        ASSERT_TRUE(recalculate(reference));
        expectSameAs(reference, key);
    }
}

// A stock whose received day cannot be moved back (its row left the main stock list during the run)
// keeps its pending list, and the queue keeps the received files the list needs.
TEST_F(LoadStockTableTest, AListSetAsideWhoseDayCannotBeMovedBackStaysWithItsReceivedFiles)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 60);
    const std::string key = stockWithListCutShort(days);
    const StockFiles files = filesOf(key);
    const std::vector<std::uint8_t> list = fileBytes(files.tdf);
    view.onWait = [&] { db().exec("DELETE FROM mainPFO WHERE ABBREVPFO = '" + key + "'"); };
    notifier.clear();

    runLoader();
    // One box for the list, saying that it stays: none says the day was moved back.
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "File Read Error: Unexpected eof");
    EXPECT_TRUE(shown[1].starts_with("Receive File Read Error: The pending list of " + key
                                     + " could not be read to its end."))
        << shown[1];
    EXPECT_NE(shown[1].find("Its Day1 could not be moved back (Exception type DatabaseError"),
              std::string::npos)
        << shown[1];
    EXPECT_TRUE(shown[1].ends_with("so the pending list stays in " + files.tdf.string() + "."))
        << shown[1];
    EXPECT_EQ(fileBytes(files.tdf), list);
    EXPECT_TRUE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(std::filesystem::exists(data / "two.rvb"));
    EXPECT_EQ(undatedLines().back(), "Complete with errors...");
}

// Another connection takes the main database once the row and the received day of a stock whose
// pending list was set aside are saved, until the rows are copied back: the stock's day was saved, so
// its list leaves the .tdf, the one box about it says that its Day1 was moved back, and the copy back
// keeps that day; the other stocks' rows are not saved, which the log and a box say, and the queue
// stays.
std::filesystem::path blockedDatabase;
std::unique_ptr<Database> blocker;
void blockAfterTheEarlySave(std::string_view point)
{
    if (point == "total recalculation: received day moved") {
        blocker = std::make_unique<Database>(blockedDatabase);
        blocker->exec("BEGIN IMMEDIATE");
    } else if (point == "loader: changes saved, not copied back") {
        blocker.reset();
    }
}

TEST_F(LoadStockTableTest, AListSetAsideWhoseDayWasSavedLeavesTheTdfThoughTheDatabaseIsBusyAfter)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string key = stockWithListCutShort(all);
    const StockFiles files = filesOf(key);
    const std::vector<std::uint8_t> list = fileBytes(files.tdf);
    const std::string other = addPricedStock("OTHER", all);
    const std::string otherRow = rows("SELECT * FROM mainPFO WHERE ABBREVPFO = '" + other + "'");
    notifier.clear();

    blockedDatabase = data / kMainDatabaseFile;
    Database::setBusyTimeout(std::chrono::milliseconds(20));
    setFaultHook(blockAfterTheEarlySave);
    runLoader();
    setFaultHook(nullptr);
    blocker.reset();
    Database::setBusyTimeout(std::chrono::seconds(10));

    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "File Read Error: Unexpected eof");
    EXPECT_TRUE(shown[1].ends_with("Its Day1 was moved back so that the next download asks for the "
                                   "other days again."))
        << shown[1];
    EXPECT_TRUE(shown[2].starts_with("LoadStockTable RecalculateTechniques Error: The recalculated "
                                     "stocks could not be stored"))
        << shown[2];
    EXPECT_TRUE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_EQ(fileBytes(std::filesystem::path(files.tdf.string() + ".bad")), list);
    EXPECT_NE(fileBytes(files.tdf), list);
    EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days[49].date);
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days[49].date);
    const std::vector<std::string> lines = undatedLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Save Changes - Unknown error"), lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "Complete with errors...");
    EXPECT_EQ(rows("SELECT * FROM mainPFO WHERE ABBREVPFO = '" + other + "'"), otherRow);
}

// A pending day that the stock's table refuses is told in the loader's log, in the loader's words.
TEST_F(LoadStockTableTest, APendingDayThatCannotBeAppendedIsToldInTheLoadersWords)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 50);
    const std::string key = addPricedStock("REF", std::span(days).first(40));
    ASSERT_TRUE(recalculate(key));
    receive("one.rvb", "REF", std::span(days).subspan(40));
    dm->Stock1.Close();
    test::refuseWrites(filesOf(key).table, "BEFORE INSERT");
    notifier.clear();
    runLoader();
    const std::vector<std::string> lines = undatedLines();
    const auto said = std::find(lines.begin(),
                                lines.end(),
                                "ReadTdfFile AppendRecord Exception type DatabaseError");
    ASSERT_NE(said, lines.end());
    ASSERT_NE(said + 1, lines.end());
    EXPECT_TRUE(said[1].starts_with("Error: ")) << said[1];
    for (const std::string &shown : messages())
        EXPECT_FALSE(shown.starts_with("ReadTdfFile")) << shown;
    EXPECT_EQ(tableRows(key).size(), 40u);
    // The list that stopped at the day is set aside, which a box says: the run ends with errors.
    EXPECT_EQ(lines.back(), "Complete with errors...") << testing::PrintToString(messages());
}

// The other program told to go on once a thread of the recalculation waits for the stock it holds.
test::OtherProgram *holdingProgram = nullptr;
void tellTheHolder(std::string_view point)
{
    if (point == "stock lock: waiting for its holder")
        holdingProgram->say();
}

// Another program holds a stock that a thread of the recalculation comes to, and needs the main
// database's write lock before it lets the stock go (to store the stock's summary, say): the
// recalculation holds no write lock while its threads wait, so the other program writes, lets go, and
// the stock is recalculated as the others are.
TEST_F(LoadStockTableTest, ItsThreadsWaitForAStockWithoutTheMainDatabasesWriteLockHeld)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 200);
    for (const char *abbrev : {"A", "B", "C"})
        addPricedStock(abbrev, days);
    test::OtherProgram other([&](test::OtherProgram &self) {
        MainThread itsMainThread;
        StockLocks locks(itsMainThread, data);
        const StockLocks::Held held = locks.lock("BASX");
        self.say();
        if (!self.hear()) // told that the recalculation waits for the stock
            return 2;
        Database main(data / kMainDatabaseFile);
        return test::takeWriteLock(main) == "taken" ? 0 : 3;
    });
    ASSERT_TRUE(other.hear());
    holdingProgram = &other;
    setFaultHook(tellTheHolder);
    runLoader(2);
    setFaultHook(nullptr);
    EXPECT_EQ(other.wait(), 0);
    EXPECT_TRUE(messages().empty()) << messages().front();
    for (const char *key : {"BASX", "CASX"})
        EXPECT_EQ(fileBytes(filesOf(key).tdf), fileBytes(filesOf("AASX").tdf)) << key;
}

// A stock that another program holds past the busy timeout keeps its row and pending list, and the
// queue stays for the background worker; the other stocks are recalculated, the box names it and the
// run ends with errors.
TEST_F(LoadStockTableTest, AStockHeldThroughTheRecalculationKeepsItsWorkAndTheQueue)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 200);
    const std::span<const PriceFileRow> all(days);
    const std::string done = addPricedStock("DONE", all);
    const std::string held = addPricedStock("HELD", all.first(180));
    ASSERT_TRUE(recalculate(held));
    receive("20240101120000.rvb", "HELD", all.subspan(180));
    const std::vector<std::uint8_t> list = fileBytes(filesOf(held).tdf);
    const std::string row = rows("SELECT * FROM mainPFO WHERE ABBREVPFO = '" + held + "'");
    test::OtherProgram other(test::holdingStock(data, held));
    ASSERT_TRUE(other.hear());
    notifier.clear();
    {
        const test::ShortBusyTimeout shortWait;
        runLoader(2);
    }
    other.say();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(undatedLines().back(), "Complete with errors...");
    EXPECT_EQ(
        messages(),
        std::vector<std::string>{
            "LoadStockTable RecalculateTechniques 4 Error: " + filesOf(held).table.string()
            + " Exception type StockHeld returned error message: The stock HELDASX is held by "
              "another program (waited 20 ms). Its days stay pending and the queue stays for "
              "the background worker."});
    EXPECT_EQ(fileBytes(filesOf(held).tdf), list);
    EXPECT_EQ(rows("SELECT * FROM mainPFO WHERE ABBREVPFO = '" + held + "'"), row);
    EXPECT_TRUE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(std::filesystem::exists(data / "20240101120000.rvb"));
    EXPECT_TRUE(std::filesystem::exists(filesOf(done).tdf));
    EXPECT_EQ(mainPfoField(done, "DAY1").toFloat(), days.back().date);
}

// Another program takes the main database's write lock as the recalculated rows are to be stored,
// and keeps it past the busy timeout: no row is stored, a box says so, the run ends "Complete with
// errors..." and the queue stays with its received file; the stock list keeps its earlier summaries,
// not marked calculated (nothing is copied back). The next run stores every row and lets the queue go.
test::OtherProgram *writeLocker = nullptr;
void takeWritesWhenTheWorkersEnd(std::string_view point)
{
    if (writeLocker
        && (point == "total recalculation: workers ended"
            || point == "loader: changes saved, not copied back")) {
        writeLocker->say();
        writeLocker->hear();
    }
}

TEST_F(LoadStockTableTest, RowsThatCannotBeStoredFailTheRunAndKeepTheQueue)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 120);
    const std::string key = addPricedStock("JBH", std::span(days).first(100));
    ASSERT_TRUE(recalculate(key));
    receive("20240101120001.rvb", "JBH", std::span(days).subspan(100));
    addPricedStock("ANZ", days);
    db().exec("UPDATE mainPFO SET fMa1Short = -7, CALCD = 0");
    const std::string before = rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO");
    db().exec("UPDATE mainPFO SET CALCD = 1");
    notifier.clear();
    {
        test::OtherProgram other([&](test::OtherProgram &self) {
            if (!self.hear())
                return 2;
            Database main(data / kMainDatabaseFile);
            main.exec("BEGIN IMMEDIATE");
            self.say();
            if (!self.hear())
                return 3;
            main.exec("ROLLBACK");
            self.say();
            return 0;
        });
        writeLocker = &other;
        const test::ShortBusyTimeout shortWait;
        setFaultHook(takeWritesWhenTheWorkersEnd);
        const std::shared_ptr<LoadStockTable> run = runLoader(2);
        setFaultHook(nullptr);
        writeLocker = nullptr;
        EXPECT_EQ(other.wait(), 0);
        EXPECT_FALSE(run->recalculated.complete);
    }
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("LoadStockTable RecalculateTechniques Error: The "
                                          "recalculated stocks could not be stored: Exception type "
                                          "DatabaseBusy"))
        << messages()[0];
    EXPECT_EQ(undatedLines().back(), "Complete with errors...");
    EXPECT_EQ(rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO"), before);
    EXPECT_TRUE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(std::filesystem::exists(data / "20240101120001.rvb"));

    notifier.clear();
    EXPECT_TRUE(runLoader(2)->recalculated.complete);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(undatedLines().back(), "Complete");
    EXPECT_NE(mainPfoField(key, "fMa1Short").toFloat(), -7);
    EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
}

// Another connection takes the main database's write lock once the loader has stored its rows, and
// keeps it past the busy timeout while they are to be copied back into the stock list.
void blockTheCopyBack(std::string_view point)
{
    if (point == "loader: changes saved, not copied back") {
        blocker = std::make_unique<Database>(blockedDatabase);
        blocker->exec("BEGIN IMMEDIATE");
    }
}

// A copy back that another program keeps from the stock list is an error of the run, told before its
// last line; the stock list keeps its earlier summary, not marked calculated.
TEST_F(LoadStockTableTest, AStockListHeldAtTheCopyBackFailsTheRunAndMarksNoStaleSummaryCalculated)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 100);
    const std::string key = addPricedStock("JBH", days);
    ASSERT_TRUE(recalculate(key));
    db().exec("UPDATE mainPFO SET fMa1Short = -7"); // the summary the run replaces
    ASSERT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
    const test::ShortBusyTimeout shortWait;
    restart(); // the data module's connection, which copies the rows back, waits briefly too
    notifier.clear();
    std::vector<std::size_t> linesAtBoxes;
    notifier.onShow = [&](const RecordingNotifier::Message &) {
        linesAtBoxes.push_back(view.lines.size());
    };

    blockedDatabase = data / kMainDatabaseFile;
    setFaultHook(blockTheCopyBack);
    const std::shared_ptr<LoadStockTable> run = runLoader();
    setFaultHook(nullptr);
    blocker.reset();
    notifier.onShow = nullptr;

    EXPECT_FALSE(run->recalculated.complete);
    ASSERT_EQ(messages().size(), 1u) << testing::PrintToString(messages());
    EXPECT_TRUE(messages()[0].starts_with("QuillbarrowDataModule::ResynchTables BatchMove: Exception "
                                          "type DatabaseBusy"))
        << messages()[0];
    EXPECT_EQ(linesAtBoxes, std::vector<std::size_t>{view.lines.size() - 1});
    EXPECT_EQ(undatedLines().back(), "Complete with errors...");
    EXPECT_EQ(mainPfoField(key, "fMa1Short").toFloat(), -7);
    EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 0);
}

// A queue that cannot be read is kept aside as the background worker keeps it (under a name of its
// own when one is kept already), named in the log and in a box, and the run ends with errors.
TEST_F(LoadStockTableTest, ADamagedQueueIsKeptAsideNamedAndFailsTheRun)
{
    const std::string damaged("gone.rvb\0\0\0\0\0\0\0\0\0x", 18);
    std::ofstream(data / kQueueFileName, std::ios::binary) << damaged;
    std::ofstream(data / "activerec.fil.bad") << "kept before";
    notifier.clear();

    const std::shared_ptr<LoadStockTable> run = runLoader();
    EXPECT_FALSE(run->recalculated.complete);
    const std::filesystem::path kept = data / "activerec.fil.bad2";
    EXPECT_EQ(messages(),
              std::vector<std::string>{"LoadStockTable RecalculateTechniques 1 Error: Kept the "
                                       "damaged activerec.fil as "
                                       + kept.string()});
    const std::vector<std::string> lines = undatedLines();
    EXPECT_NE(std::find(lines.begin(),
                        lines.end(),
                        "activerec.fil cannot be read at offset 17; it is kept aside"),
              lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "Complete with errors...");
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_EQ(fileBytes(kept), std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
    EXPECT_EQ(fileBytes(data / "activerec.fil.bad"),
              std::vector<std::uint8_t>({'k', 'e', 'p', 't', ' ', 'b', 'e', 'f', 'o', 'r', 'e'}));
}

TEST_F(LoadStockTableTest, OneThreadAndSeveralLeaveTheSameFilesAndRows)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 300);
    std::vector<std::string> keys;
    for (const char *abbrev : {"A", "B", "C", "D", "E"})
        keys.push_back(addPricedStock(abbrev, std::span(days).first(200 + 20 * keys.size())));
    std::vector<std::vector<std::uint8_t>> files;
    std::vector<std::string> rowsAfter;
    for (unsigned threads : {1u, 4u}) {
        runLoader(threads);
        std::vector<std::vector<std::uint8_t>> made;
        for (const std::string &key : keys)
            made.push_back(fileBytes(filesOf(key).tdf));
        rowsAfter.push_back(rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO"));
        if (files.empty())
            files = made;
        else
            EXPECT_EQ(made, files);
    }
    EXPECT_EQ(rowsAfter[0], rowsAfter[1]);
    EXPECT_EQ(view.progress,
              (std::vector<std::string>{
                  "range 0..5", "1", "2", "3", "4", "5", "range 0..5", "1", "2", "3", "4", "5"}));
}

TEST_F(LoadStockTableTest, AStockWithoutTableOrStateFileGetsAnEmptyTableAndTheResetStates)
{
    addStock("NEWCO", "ZZ", "", 0, 45000);
    db().exec("UPDATE mainPFO SET CALCD = 1, DAY1 = 44000 WHERE ABBREVPFO = 'ZZNEWCO'");
    runLoader();
    const StockFiles files = stockFilesOf(*stockFilePath(data, "NEWCO", "ZZNEWCO", ".qb"),
                                          "ZZNEWCO");
    EXPECT_TRUE(std::filesystem::exists(files.table));
    const std::vector<std::uint8_t> tdf = fileBytes(files.tdf);
    TechniqueParameters parameters;
    LoadAdvancedSelection(registry, parameters);
    EXPECT_EQ(tdf, encodeStateFile(kNoDate, 0, TechniqueSet(parameters)));
    EXPECT_EQ(mainPfoField("ZZNEWCO", "CALCD").toText(), "0");
    EXPECT_EQ(mainPfoField("ZZNEWCO", "RECDATE").toFloat(), 45000);
    EXPECT_EQ(mainPfoField("ZZNEWCO", "DAY1").toFloat(), 44000);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(undatedLines().back(), "Complete");
}

// A stock whose table cannot be made (its list's directory is taken by a file) and one whose table is
// no database: each keeps its row, a box names its table, the other stocks are recalculated and the run
// ends with errors.
TEST_F(LoadStockTableTest, ATableThatCannotBeMadeOrOpenedFailsItsStockAndTheRun)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 50);
    addStock("NEWCO", "ZZ", "", 0, 45000);
    std::ofstream(data / "NEWCO") << "not a directory";
    const std::string damaged = addPricedStock("BAD", days);
    const std::string done = addPricedStock("DONE", days);
    dm->Stock1.Close();
    for (const char *side : {"", "-wal", "-shm"})
        std::filesystem::remove(filesOf(damaged).table.string() + side);
    std::ofstream(filesOf(damaged).table) << std::string(4096, 'x');
    db().exec("UPDATE mainPFO SET CALCD = 1");
    notifier.clear();

    const std::shared_ptr<LoadStockTable> run = runLoader(2);
    EXPECT_FALSE(run->recalculated.complete);
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u) << testing::PrintToString(shown);
    const std::string caption = "LoadStockTable RecalculateTechniques 4 Error: ";
    EXPECT_TRUE(shown[0].starts_with(caption + filesOf(damaged).table.string() + " ")) << shown[0];
    const std::filesystem::path notMade = filesOf("ZZNEWCO", "NEWCO").table;
    EXPECT_EQ(shown[1],
              caption + notMade.string() + " Exception type FileError returned error message: "
                  + notMade.string() + " could not be made");
    EXPECT_EQ(mainPfoField(damaged, "CALCD").toText(), "1");
    EXPECT_EQ(mainPfoField("ZZNEWCO", "CALCD").toText(), "1");
    EXPECT_EQ(mainPfoField(done, "CALCD").toText(), "0");
    const std::vector<std::string> lines = undatedLines();
    EXPECT_NE(std::find_if(lines.begin(),
                           lines.end(),
                           [](const std::string &line) {
                               return line.starts_with("CreateStockTable Exception type ");
                           }),
              lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "Complete with errors...");
}

TEST_F(LoadStockTableTest, TheTraceHoldsTheNamedStocksDaysAndIsNotMadeWithoutIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/CPU.csv", 50);
    const std::string traced = addPricedStock("CPU", days);
    addPricedStock("OTHER", days);
    const std::filesystem::path trace = data / kRecalculationTraceFile;
    runLoader(2);
    EXPECT_FALSE(std::filesystem::exists(trace));
    ASSERT_TRUE(writeInKey(registry, kProductKey, true, [&] {
        registry.WriteString(kRecalculationTraceSetting, traced);
    }));
    runLoader(2);
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The reset state before the first day, then the state after each day.
    EXPECT_EQ(lines.size(), days.size() + 1);
}

TEST_F(LoadStockTableTest, TheQueueGoesAfterACompleteRunAndStaysAfterAStop)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 120);
    ASSERT_TRUE(recalculate(addPricedStock("JBH", std::span(days).first(100))));
    receive("20240101120001.rvb", "JBH", std::span(days).subspan(100));
    // A second entry whose file is missing.
    queueReceivedFile(data, "two.rvb");
    const std::string rowBefore = rows("SELECT * FROM mainPFO");

    runLoader(1, true);
    EXPECT_TRUE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(std::filesystem::exists(data / "20240101120001.rvb"));
    EXPECT_EQ(rows("SELECT * FROM mainPFO"), rowBefore);
    EXPECT_EQ(undatedLines().back(), "Complete");

    runLoader(1);
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / "20240101120001.rvb"));
    EXPECT_EQ(mainPfoField("JBHASX", "DAY1").toFloat(), days.back().date);
}

// Once every pending list was followed the queue goes, and with it the received files of downloads
// that nothing refers to; whatever else a damaged queue names stays.
TEST_F(LoadStockTableTest, TheQueueTakesOnlyReceivedFilesAlongWhenItGoes)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 30);
    const std::string key = addPricedStock("JBH", days);
    dm->Stock1.Close();
    std::ofstream(data / "20240101120002.rvb") << "left";
    std::ofstream(data / "pfo.rcv") << "dialled";
    const std::vector<std::filesystem::path> kept = {data / kMainDatabaseFile,
                                                     data / kMasterStockFile,
                                                     filesOf(key).table,
                                                     data / "pfo.rcv"};
    std::vector<std::uintmax_t> sizes;
    for (const std::filesystem::path &file : kept)
        sizes.push_back(std::filesystem::file_size(file));
    {
        const FileLock lock = lockQueue(data);
        writeQueue(data,
                   {{std::string(kMainDatabaseFile), 0, 0},
                    {std::string(kMasterStockFile), 0, 0},
                    {"ASX/" + key + ".db", 0, 0},
                    {"pfo.rcv", 0, 0},
                    {"20240101120002.rvb", 0, 0}});
    }
    runLoader(1);
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / "20240101120002.rvb"));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_TRUE(std::filesystem::exists(kept[i])) << kept[i];
        EXPECT_GE(std::filesystem::file_size(kept[i]), sizes[i]) << kept[i];
    }
    EXPECT_EQ(tableRows(key).size(), days.size());
    EXPECT_TRUE(messages().empty());
}

TEST_F(LoadStockTableTest, AReceivedFileGivesAnEmptyStockListItsRowsAndTheFirstTimeMessage)
{
    const auto loader = std::make_shared<LoadStockTable>(*dm,
                                                         &view,
                                                         saveReceivedFile(),
                                                         false,
                                                         false);
    loader->Execute({});
    EXPECT_TRUE(loader->bLoaded);
    EXPECT_EQ(undatedLines().back(), "Complete...");
    // The rows the load wrote stay after the stock list is taken back.
    EXPECT_EQ(rows("SELECT ABBREVPFO, DAY1 FROM mainPFO"), "BHPASX,45355;");
    EXPECT_EQ(view.button, (std::vector<std::string>{"Wait...", "Wait...", "Close"}));
    EXPECT_TRUE(dm->bBackgroundLoading());
    ASSERT_FALSE(messages().empty());
    EXPECT_TRUE(messages().back().starts_with(
        "Select an Exchange or Portfolio to view a list of Stocks: "));
}

TEST_F(LoadStockTableTest, WhatTheMainThreadChangesWhileAReceivedFileLoadsStays)
{
    // The load writes the stock list itself; a change the main thread makes before the loader ends
    // (here at its second "Wait...", after the load) is not undone when the loader hands back.
    view.onWait = [&] {
        if (view.button.size() == 2)
            dm->mainDatabase().exec("UPDATE mainPFO SET DAY1 = 45000, CALCD = 1");
    };
    const auto loader = std::make_shared<LoadStockTable>(*dm,
                                                         &view,
                                                         saveReceivedFile(),
                                                         false,
                                                         false);
    loader->Execute({});
    EXPECT_TRUE(loader->bLoaded);
    EXPECT_EQ(rows("SELECT ABBREVPFO, DAY1, CALCD FROM mainPFO"), "BHPASX,45000,1;");
}

} // namespace
} // namespace qb
