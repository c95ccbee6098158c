// The background worker on real files: its walk over the queue (what each kind of entry and received
// file leaves behind, the resume position of a stop and the run that continues from it), the way each
// stock is brought up to date (a decoded download of new days included), the days that waited for
// held stocks and the received files taken in again (in the order their replies came, a later reply's
// day never replaced by an earlier one's, the row's received day never past a day left out), and its
// error counter and log.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

#include "analysis/pending_list.h"
#include "analysis/stock_files.h"
#include "database/data_module_moves.h"
#include "database/loader_view.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_fixture_support.h"
#include "database/stock_move.h"
#include "database/waiting_entries.h"
#include "decoder_support.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/day_number.h"
#include "platform/fault_point.h"
#include "platform/table_def.h"
#include "received/background_worker.h"
#include "received/file_taken_in_again.h"
#include "received/load_stock_table.h"
#include "received/queue_file.h"
#include "received/received_files.h"
#include "replies/reply_builder.h"

namespace qb {
namespace {

using test::fileBytes;

// The service number of the ASX list a new data module holds.
constexpr std::int8_t kAsx = 2;

void save(const std::filesystem::path &file, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string fileText(const std::filesystem::path &file)
{
    const std::vector<std::uint8_t> bytes = fileBytes(file);
    return {bytes.begin(), bytes.end()};
}

// A loader's window that keeps its lines.
class LinesView final : public LoaderView
{
public:
    bool LoaderViewShown() const override { return true; }
    void AddLoaderLine(const std::string &line) override { lines.push_back(line); }
    void SetLoaderProgressRange(int, int) override {}
    void SetLoaderProgress(int) override {}
    void SetWaitButton() override {}
    void SetCloseButton() override {}
    std::vector<std::string> lines;
};

// The days as a later reply sends them after the service corrected the close of one of them.
std::vector<PriceFileRow> withCorrectedClose(std::vector<PriceFileRow> days, std::size_t corrected)
{
    PriceFileRow &day = days[corrected];
    day.close = day.close == day.high ? day.low : day.high;
    return days;
}

// The name a download gives the received file it makes at 12:00:n on 1 January 2024.
std::string rvb(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "202401011200%02d.rvb", n);
    return name;
}

class BackgroundWorkerTest : public test::StockFixture
{
protected:
    struct Receipt
    {
        std::string abbrev;
        std::span<const PriceFileRow> days;
    };
    // A reply of the ASX service (service 2) carrying the days, saved as the received file and queued;
    // each stock's entries appended to its pending list, as the decoder leaves them. The price
    // entries' offsets.
    std::vector<replies::PriceEntry> receive(const std::string &file,
                                             const std::vector<Receipt> &receipts)
    {
        const std::vector<replies::PriceEntry> entries = saveReply(file, receipts);
        for (const replies::PriceEntry &entry : entries)
            if (entry.count > 0)
                appendPendingEntry(filesOf(entry.abbrev + "ASX").tdf,
                                   data,
                                   data / file,
                                   static_cast<std::int32_t>(entry.offset));
        for (const Receipt &r : receipts)
            markReceived(r.abbrev + "ASX");
        queueReceivedFile(data, file);
        return entries;
    }
    // The reply alone, saved as the received file; its price entries' offsets.
    std::vector<replies::PriceEntry> saveReply(const std::string &file,
                                               const std::vector<Receipt> &receipts)
    {
        replies::ReplyBuilder reply;
        reply.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
        for (const Receipt &r : receipts)
            reply.stock(r.abbrev, "", 0);
        reply.endStockList().endCatalogue().priceSection(kAsx);
        for (const Receipt &r : receipts) {
            std::vector<DayRecord> days;
            for (const PriceFileRow &day : r.days)
                days.push_back(receivedDay(day));
            if (days.empty())
                reply.entry(r.abbrev, 0, days);
            else
                reply.prices(r.abbrev, days);
        }
        reply.endPriceSection().endPrices();
        save(data / file, reply.bytes());
        return reply.entries();
    }

    // One run of the worker on this thread; "<key> <way taken>" per stock. The stop is requested
    // after stopAfter stocks. The lines of the queue entries it dropped are kept in dropped.
    std::vector<std::string> run(int stopAfter = -1)
    {
        BackgroundLoad worker(*dm);
        std::stop_source stop;
        std::vector<std::string> seen;
        worker.onStock = [&](const std::string &key, WorkerStockPath path) {
            seen.push_back(key + " " + workerStockPathText(path));
            if (static_cast<int>(seen.size()) == stopAfter)
                stop.request_stop();
        };
        dropped.clear();
        worker.onEntryDropped = [&](const std::string &line) { dropped.push_back(line); };
        worker.Execute(stop.get_token());
        return seen;
    }
    std::vector<std::string> dropped;

    // Decodes the received file in a child process with a data module of its own, which dies at the
    // fault point's hit-th pass (as under a kill); the test's data module is closed meanwhile. With
    // thenDelist, the check of the stocks the catalogue no longer lists follows, as after a download.
    // False when the child did not die there.
    bool decodeDyingAt(std::string_view point,
                       int hit,
                       const std::string &file,
                       bool thenDelist = false)
    {
        return dieAt(point, hit, [&](TQuillbarrowDataModule &module) {
            decodeSaved(module, file, thenDelist);
        });
    }
    // Decodes the received file as a download does, on the data module given; true when decoding
    // stopped.
    bool decodeSaved(TQuillbarrowDataModule &module, const std::string &file, bool thenDelist)
    {
        test::RecordingHost host;
        ReplyDecoder decoder(module, host);
        decoder.sReceivedFileName = (data / file).string();
        decoder.CreateTechniques();
        const std::vector<std::uint8_t> bytes = fileBytes(data / file);
        const std::span<const std::uint8_t> whole(bytes);
        const bool stopped = decodeBlocks(decoder, std::span(&whole, 1));
        if (thenDelist)
            decoder.CheckForDelistedStocks(openFile(data / file, "rb").get());
        return stopped;
    }
    // The body of another program that decodes the received file with a data module of its own, as a
    // download there does (holding the file in use), and ends with 0 when decoding did not stop. It
    // says when it first starts to wait for a stock that another holder keeps; with dieThere it then
    // waits to hear and dies there, as under a kill.
    std::function<int(test::OtherProgram &)> decodingInAnotherProgram(const std::string &file,
                                                                      bool dieThere)
    {
        return [this, file, dieThere](test::OtherProgram &self) {
            const FileLock inUse = holdReceivedFile(data / file);
            decodingProgram = &self;
            dieAtItsWait = dieThere;
            setFaultHook(&waitsForAHeldStock);
            Registry ownRegistry(dir / "registry.db");
            RecordingNotifier messages;
            TQuillbarrowDataModule module(
                DataModuleEnvironment{data, messages, clock, ownRegistry, mainThread});
            return decodeSaved(module, file, true) ? 1 : 0;
        };
    }
    static inline test::OtherProgram *decodingProgram = nullptr;
    static inline bool dieAtItsWait = false;
    static void waitsForAHeldStock(std::string_view point)
    {
        if (!decodingProgram || point != "stock lock: waiting for its holder")
            return;
        test::OtherProgram &self = *std::exchange(decodingProgram, nullptr);
        self.say();
        if (dieAtItsWait) {
            self.hear();
            ::kill(::getpid(), SIGKILL);
        }
    }

    // Decodes a reply of new days for the stocks as a download does, into the received file.
    void download(const std::string &file, const std::vector<Receipt> &receipts)
    {
        replies::ReplyBuilder reply;
        reply.header(5, 1).endCatalogue();
        decodeDownload(file, pricesOf(reply, receipts), false);
    }
    // The reply's price data: the stocks' days under ASX.
    static replies::ReplyBuilder &pricesOf(replies::ReplyBuilder &reply,
                                           const std::vector<Receipt> &receipts)
    {
        reply.priceSection(kAsx);
        for (const Receipt &r : receipts) {
            std::vector<DayRecord> records;
            for (const PriceFileRow &day : r.days)
                records.push_back(receivedDay(day));
            reply.prices(r.abbrev, records);
        }
        return reply.endPriceSection().endPrices();
    }
    // Decodes the reply as a download does, into the received file; with `after`, then the check of
    // the stocks its catalogue no longer lists and the reconciliation. The download's log.
    std::vector<std::string> decodeDownload(const std::string &file,
                                            const replies::ReplyBuilder &reply,
                                            bool after)
    {
        save(data / file, reply.bytes());
        test::RecordingHost host;
        ReplyDecoder decoder(*dm, host);
        decoder.sReceivedFileName = (data / file).string();
        decoder.CreateTechniques();
        const std::span<const std::uint8_t> whole(reply.bytes());
        EXPECT_FALSE(decodeBlocks(decoder, std::span(&whole, 1)));
        decoder.FreeTechniques();
        if (after) {
            const UniqueFile received = openFile(data / file, "rb");
            EXPECT_TRUE(decoder.CheckForDelistedStocks(received.get()));
            EXPECT_TRUE(decoder.ReconcileTransactions());
        }
        return host.lines;
    }

    // The stock holds the first 30 of the 40 days (calculated, or without saved states) and the rest
    // waits in two received files of 5 days each; its pending list, whose states start from the 31st
    // day, is cut short inside the second entry. Its key.
    std::string stockWithListCutShort(const std::string &abbrev,
                                      std::span<const PriceFileRow> days,
                                      bool fromSavedStates)
    {
        const std::string key = stockWithTwoEntries(abbrev, days, fromSavedStates);
        const std::filesystem::path tdf = filesOf(key).tdf;
        std::filesystem::resize_file(tdf, std::filesystem::file_size(tdf) - 2);
        return key;
    }
    // The same with the list whole; the second received file's entries.
    std::string stockWithTwoEntries(const std::string &abbrev,
                                    std::span<const PriceFileRow> days,
                                    bool fromSavedStates,
                                    std::vector<replies::PriceEntry> *secondEntries = nullptr)
    {
        const std::string key = addPricedStock(abbrev, days.first(30));
        if (fromSavedStates) {
            EXPECT_TRUE(recalculate(key));
        }
        TechniqueParameters parameters;
        LoadAdvancedSelection(registry, parameters);
        const StockFiles files = filesOf(key);
        save(files.tdf,
             encodeStateFile(static_cast<float>(days[30].date), 0.0f, TechniqueSet(parameters)));
        receive(abbrev + "1.rvb", {{abbrev, days.subspan(30, 5)}});
        const std::vector<replies::PriceEntry> second = receive(abbrev + "2.rvb",
                                                                {{abbrev, days.subspan(35, 5)}});
        if (secondEntries)
            *secondEntries = second;
        dm->Stock1.Close();
        return key;
    }

    // REF holding all the days and the stocks holding the first `held` of them, each calculated in
    // full; REF's key.
    std::string calculatedStocks(std::span<const PriceFileRow> days,
                                 const std::vector<std::string> &abbrevs,
                                 std::size_t held)
    {
        const std::string reference = addPricedStock("REF", days);
        EXPECT_TRUE(recalculate(reference));
        for (const std::string &abbrev : abbrevs)
            EXPECT_TRUE(recalculate(addPricedStock(abbrev, days.first(held))));
        dm->Stock1.Close();
        return reference;
    }

    // One run of the worker on a thread of its own, as the program runs it, while this thread serves
    // its calls into the main thread; "<key> <way taken>" per stock, and the run's error count.
    std::vector<std::string> runOnItsOwnThread(int *errors = nullptr)
    {
        BackgroundLoad worker(*dm);
        std::vector<std::string> seen;
        worker.onStock = [&](const std::string &key, WorkerStockPath path) {
            seen.push_back(key + " " + workerStockPathText(path));
        };
        std::atomic<bool> ended{false};
        std::jthread thread([&] {
            worker.Execute(std::stop_source().get_token());
            ended = true;
            mainThread.notify();
        });
        mainThread.serveUntil([&] { return ended.load(); });
        thread.join();
        if (errors)
            *errors = worker.iErrorCount;
        return seen;
    }

    std::vector<QueueEntry> queue()
    {
        std::vector<QueueEntry> entries;
        EXPECT_EQ(readQueue(data / kQueueFileName, entries), QueueRead::Read);
        return entries;
    }
    std::string log() { return fileText(data / kBackgroundLogFile); }
};

TEST_F(BackgroundWorkerTest, AStopAfterAnyStockAndASecondRunEqualOneUninterruptedRun)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    for (int stopAfter : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "stop after " << stopAfter << " stocks");
        const std::string tag = std::to_string(stopAfter);
        std::vector<std::string> keys;
        std::vector<Receipt> receipts;
        for (const char *abbrev : {"A", "B", "C"}) {
            // Each stock holds a different part of the history, and receives the rest of it.
            const std::size_t held = 200 + 20 * keys.size();
            const std::string name = std::string(abbrev).append(tag);
            keys.push_back(addPricedStock(name, all.first(held)));
            ASSERT_TRUE(recalculate(keys.back()));
            receipts.push_back({name, all.subspan(held)});
        }
        const std::string file = rvb(stopAfter);
        const std::vector<replies::PriceEntry> entries = receive(file, receipts);
        std::vector<std::string> expected;
        for (const std::string &key : keys)
            expected.push_back(key + " incremental");

        if (stopAfter > 0) {
            const std::vector<std::string> first = run(stopAfter);
            EXPECT_EQ(first, std::vector(expected.begin(), expected.begin() + stopAfter));
            // The entry as stored, the service and the offset of the next stock's ABBREV.
            const std::vector<QueueEntry> stopped = {
                {file, kAsx, static_cast<std::int32_t>(entries[stopAfter].offset)}};
            EXPECT_EQ(queue(), stopped);
            EXPECT_TRUE(std::filesystem::exists(data / file));
            expected.erase(expected.begin(), expected.begin() + stopAfter);
        }
        EXPECT_EQ(run(), expected);
        EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
        EXPECT_FALSE(std::filesystem::exists(data / file));
        for (const std::string &key : keys)
            expectSameAs(reference, key);
        EXPECT_TRUE(notifier.messages().empty());
    }
}

// The program's worker, started by the data module at start-up: on its own thread, reaching the main
// stock list only through the main thread.
class WorkerHooks final : public DataModuleHooks
{
public:
    WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &dm) override
    {
        return BackgroundLoad::body(dm);
    }
};

TEST_F(BackgroundWorkerTest, TheDataModuleStartsTheWorkerOnAThreadOfItsOwn)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/RIO.csv", 250);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    std::vector<Receipt> receipts;
    for (const char *abbrev : {"A", "B"}) {
        ASSERT_TRUE(recalculate(addPricedStock(abbrev, std::span(days).first(180))));
        receipts.push_back({abbrev, std::span(days).subspan(180)});
    }
    receive("rec.rvb", receipts);
    WorkerHooks worker;
    hooks = &worker;
    restart();
    ASSERT_TRUE(dm->bBackgroundLoading());
    mainThread.serveUntil([&] { return !dm->bBackgroundLoading(); });
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    for (const char *abbrev : {"AASX", "BASX"})
        expectSameAs(reference, abbrev);
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(BackgroundWorkerTest, ADownloadOfNewDaysThenTheWorkerEqualAFullRecalculation)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 400);
    const TechniqueParameters daily = test::dailyUnits();
    const std::size_t midWeek = test::midWeekSplit(days, 300);
    struct Case
    {
        const char *name;
        TechniqueParameters parameters;
        std::size_t held;
    } cases[] = {{"daily units", daily, 300}, {"default units, cut inside a week", {}, midWeek}};
    test::RecordingHost host;
    ReplyDecoder decoder(*dm, host);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveAdvancedSelection(registry, c.parameters));
        const std::string tag = std::to_string(n++);
        const std::string reference = addPricedStock(std::string("R").append(tag), days);
        ASSERT_TRUE(recalculate(reference));
        const std::string abbrev = std::string("D").append(tag);
        const std::string key = addPricedStock(abbrev, std::span(days).first(c.held));
        ASSERT_TRUE(recalculate(key));

        std::vector<DayRecord> records;
        for (const PriceFileRow &day : std::span(days).subspan(c.held))
            records.push_back(receivedDay(day));
        replies::ReplyBuilder reply;
        reply.header(5, 1).endCatalogue().priceSection(kAsx).prices(abbrev, records);
        reply.endPriceSection().endPrices();
        const std::string file = std::string("rec").append(tag).append(".rvb");
        save(data / file, reply.bytes());
        decoder.sReceivedFileName = (data / file).string();
        decoder.CreateTechniques();
        const std::span<const std::uint8_t> whole(reply.bytes());
        ASSERT_FALSE(decodeBlocks(decoder, std::span(&whole, 1)));
        decoder.FreeTechniques();
        ASSERT_EQ(queue().size(), 1u);
        // The new days wait in the pending list for the worker.
        EXPECT_EQ(tableRows(key).size(), c.held);
        EXPECT_EQ(run(), std::vector<std::string>{key + " incremental"});
        EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
        expectSameAs(reference, key);
    }
}

TEST_F(BackgroundWorkerTest, ADownloadKilledAfterAStocksListGrewLeavesEveryListForTheWorker)
{
    // Two calculated stocks receive new days in one reply block; the download dies after the first
    // or the second stock's pending list grew, before the block's writes to the main database were
    // committed, so both stay marked calculated. The worker brings each stock whose list grew up to
    // date all the same, and takes the file in again for one not reached.
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    for (const int hit : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "killed after stock " << hit);
        const std::string tag = std::to_string(hit);
        std::vector<std::string> keys;
        replies::ReplyBuilder reply;
        reply.header(5, 1).endCatalogue().priceSection(kAsx);
        for (const char *abbrev : {"A", "B"}) {
            const std::string name = std::string(abbrev).append(tag);
            keys.push_back(addPricedStock(name, all.first(250)));
            ASSERT_TRUE(recalculate(keys.back()));
            std::vector<DayRecord> records;
            for (const PriceFileRow &day : all.subspan(250))
                records.push_back(receivedDay(day));
            reply.prices(name, records);
        }
        reply.endPriceSection().endPrices();
        const std::string file = std::string("rec").append(tag).append(".rvb");
        save(data / file, reply.bytes());
        ASSERT_TRUE(decodeDyingAt("decoder: pending list written", hit, file));

        std::vector<std::string> expected = {keys[0] + " incremental"};
        expected.push_back(keys[1] + (hit == 2 ? " incremental" : " skipped"));
        EXPECT_EQ(run(), expected);
        expectSameAs(reference, keys[0]);
        expectSameAs(reference, keys[1]);
        if (hit == 1) {
            EXPECT_EQ(mainPfoField(keys[1], "RECDATE").toFloat(), days.back().date);
        }
        EXPECT_TRUE(notifier.messages().empty());
    }
}

TEST_F(BackgroundWorkerTest, AStopBetweenQueueEntriesLeavesTheRestQueued)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 60);
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        const std::string abbrev = std::string("S").append(std::to_string(i));
        ASSERT_TRUE(recalculate(addPricedStock(abbrev, days)));
        files.push_back(rvb(i));
        receive(files.back(), {{abbrev, {}}}); // an entry without days: nothing pending
    }
    EXPECT_EQ(run(2),
              (std::vector<std::string>{"S0ASX marked calculated", "S1ASX marked calculated"}));
    std::vector<QueueEntry> left;
    for (int i = 2; i < 5; ++i)
        left.push_back({files[i], 0, 0});
    EXPECT_EQ(queue(), left);
    EXPECT_FALSE(std::filesystem::exists(data / files[1]));
    EXPECT_TRUE(std::filesystem::exists(data / files[2]));
}

TEST_F(BackgroundWorkerTest, WhatEachKindOfQueueEntryLeaves)
{
    std::vector<DayRecord> day = {{45000, 1, 1, 1, 1, 100}};
    const std::string r = rvb(1);
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> received; // the received file r; none when empty
        std::vector<QueueEntry> queue;
        bool queueStays; // the queue file is there afterwards, unchanged
        const char *logged;
        bool dropped; // the entry is dropped before its work is done, said in the line logged
    };
    // No pending list points into any of these files: each goes once its entry has left the queue.
    const Case cases[] = {
        {"an empty queue", {}, {}, true, "", false},
        {"a missing received file", {}, {{r, 0, 0}}, false, "does not exist", true},
        {"a name leading outside the data directory",
         {},
         {{"../" + r, 0, 0}},
         false,
         "names no received file in the data directory",
         true},
        {"a server message",
         replies::ReplyBuilder().serverMessage(5, "Closed for the holidays").bytes(),
         {{r, 0, 0}},
         false,
         "Closed for the holidays",
         false},
        {"an old version", {'D', 1, 0, 0, 0}, {{r, 0, 0}}, false, "Unable to read old version", true},
        {"a catalogue cut short",
         replies::ReplyBuilder().header(5, 1).service("ASX", kAsx, "Australia", {}, 45000).bytes(),
         {{r, 0, 0}},
         false,
         "at offset",
         true},
        {"an ABBREV of 20 characters",
         replies::ReplyBuilder()
             .header(5, 1)
             .endCatalogue()
             .priceSection(kAsx)
             .prices("ABCDEFGHIJKLMNOPQRST", day)
             .bytes(),
         {{r, 0, 0}},
         false,
         "ReadStringFromFile exceeded max string size",
         true},
        {"an unknown service",
         replies::ReplyBuilder()
             .header(5, 1)
             .endCatalogue()
             .priceSection(7)
             .prices("BHP", day)
             .endPriceSection()
             .endPrices()
             .bytes(),
         {{r, 0, 0}},
         false,
         "Unable to find Service 7",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data / kBackgroundLogFile);
        if (!c.received.empty())
            save(data / r, c.received);
        const std::vector<std::uint8_t> queued = encodeQueue(c.queue);
        save(data / kQueueFileName, queued);
        EXPECT_TRUE(run().empty());
        EXPECT_EQ(std::filesystem::exists(data / kQueueFileName), c.queueStays);
        if (c.queueStays) {
            EXPECT_EQ(fileBytes(data / kQueueFileName), queued);
        }
        EXPECT_FALSE(std::filesystem::exists(data / r));
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        if (c.dropped) {
            ASSERT_EQ(dropped.size(), 1u);
            EXPECT_TRUE(dropped[0].starts_with("Dropped the queue entry " + c.queue[0].name + ": "))
                << dropped[0];
            EXPECT_NE(dropped[0].find(c.logged), std::string::npos) << dropped[0];
            EXPECT_NE(log().find(dropped[0]), std::string::npos) << log();
        } else {
            EXPECT_TRUE(dropped.empty());
        }
    }
    // A damaged queue: the entries before the damage are worked through, the file is kept aside.
    std::vector<std::uint8_t> damaged = encodeQueue({{"gone.rvb", 0, 0}});
    damaged.back() = 'x';
    save(data / kQueueFileName, damaged);
    EXPECT_TRUE(run().empty());
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_EQ(fileBytes(data / "activerec.fil.bad"), damaged);
    EXPECT_NE(log().find("activerec.fil cannot be read at offset 17"), std::string::npos);
    EXPECT_TRUE(notifier.messages().empty());
    // Without a queue the run ends at once.
    std::filesystem::remove(data / kQueueFileName);
    EXPECT_TRUE(run().empty());
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
}

TEST_F(BackgroundWorkerTest, ADamagedQueueDeletesNothingButReceivedFiles)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 30);
    const std::string key = addPricedStock("ANZ", days);
    ASSERT_TRUE(recalculate(key));
    dm->Stock1.Close();
    const std::filesystem::path outside = dir / "outside";
    std::filesystem::create_directories(outside);
    save(outside / rvb(1), {1, 2, 3});
    std::filesystem::create_symlink(outside / rvb(1), data / rvb(1));
    std::filesystem::create_directory_symlink(outside, data / "linked");
    const std::filesystem::path kept[] = {data / kMainDatabaseFile,
                                          data / kMasterStockFile,
                                          filesOf(key).table,
                                          filesOf(key).tdf,
                                          data / "ASX",
                                          data / rvb(1),
                                          outside / rvb(1)};
    std::vector<std::vector<std::uint8_t>> before;
    for (const std::filesystem::path &file : kept)
        before.push_back(std::filesystem::is_directory(file) ? std::vector<std::uint8_t>{}
                                                             : fileBytes(file));
    // Read as replies these files are "old versions" or fail at once: a walk counted them done.
    save(data / kQueueFileName,
         encodeQueue({{std::string(kMainDatabaseFile), 0, 0},
                      {std::string(kMasterStockFile), 0, 0},
                      {"ASX/" + key + ".db", 0, 0},
                      {"ASX/" + key + ".tdf", 0, 0},
                      {"ASX", 0, 0},
                      {rvb(1), 0, 0},
                      {"linked/" + rvb(1), 0, 0},
                      {(outside / rvb(1)).string(), 0, 0}}));
    EXPECT_TRUE(run().empty());
    for (std::size_t i = 0; i < std::size(kept); ++i) {
        SCOPED_TRACE(kept[i].string());
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept[i])));
        if (!before[i].empty()) {
            EXPECT_EQ(fileBytes(kept[i]), before[i]);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    const std::string text = log();
    for (const std::string &name :
         {"ASX/" + key + ".db", std::string("ASX"), rvb(1), "linked/" + rvb(1)})
        EXPECT_NE(text.find("Dropped the queue entry " + name + ": it names no received file"),
                  std::string::npos)
            << name << "\n"
            << text;
    // The program's own tables still open as they were.
    restart();
    EXPECT_EQ(tableRows(key).size(), days.size());
}

// Received files go once nothing refers to them any more, also those that an earlier run or a failed
// or killed download left behind (at start-up, without a queue, too); never one that a queue entry
// names, that a stock's pending list, or a copy of one set aside, points into or that a download or a
// loader holds, nor a file that is not a download's received file.
TEST_F(BackgroundWorkerTest, ReceivedFilesThatNothingRefersToAreRemoved)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 40);
    const std::span<const PriceFileRow> all(days);
    // The pending list of ANZ points into rvb(2), which is not queued: ANZ is not walked.
    const std::string waiting = addPricedStock("ANZ", all.first(30));
    ASSERT_TRUE(recalculate(waiting));
    receive(rvb(2), {{"ANZ", all.subspan(30)}});
    // The lists of SET and SEU were set aside (SEU's second copy; its first does not read) and their
    // .tdf files written anew: the copies name rvb(8) and rvb(9), from which their days can be had.
    for (const auto &[abbrev, file] : {std::pair{"SET", rvb(8)}, std::pair{"SEU", rvb(9)}}) {
        const std::string key = addPricedStock(abbrev, all.first(30));
        ASSERT_TRUE(recalculate(key));
        receive(file, {{abbrev, all.subspan(30)}});
        if (key == "SEUASX")
            save(filesOf(key).tdf.string() + ".bad", {1});
        EXPECT_TRUE(isPendingListAside(keepPendingListAside(filesOf(key).tdf)));
        std::filesystem::remove(filesOf(key).tdf);
    }
    std::filesystem::remove(data / kQueueFileName);
    // A download cut inside its price data after CUT's entry: CUT's days wait in its pending list.
    const std::string cut = addPricedStock("CUT", all.first(30));
    ASSERT_TRUE(recalculate(cut));
    std::vector<DayRecord> records;
    for (const PriceFileRow &day : all.subspan(30))
        records.push_back(receivedDay(day));
    replies::ReplyBuilder reply;
    reply.header(5, 1).endCatalogue().priceSection(kAsx).prices("CUT", records);
    reply.prices("XYZ", records);
    std::vector<std::uint8_t> partial = reply.bytes();
    partial.resize(partial.size() - 30);
    save(data / rvb(6), partial);
    appendPendingEntry(filesOf(cut).tdf,
                       data,
                       data / rvb(6),
                       static_cast<std::int32_t>(reply.entries()[0].offset));
    markReceived(cut);
    queueReceivedFile(data, rvb(6));

    save(data / rvb(1), {1, 2, 3}); // left by a download that died before its catalogue ended
    save(data / rvb(3), {1, 2, 3}); // being written by a download
    const FileLock inUse = holdReceivedFile(data / rvb(3));
    std::filesystem::create_directory(data / rvb(5));
    for (const char *other : {"pfo.rcv", "notes.rvb", "2024010112000.rvb"})
        save(data / other, {1});

    EXPECT_EQ(run(), std::vector<std::string>{cut + " incremental"});
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(6)));
    for (const std::string &stays : {rvb(2),
                                     rvb(3),
                                     rvb(5),
                                     rvb(8),
                                     rvb(9),
                                     std::string("pfo.rcv"),
                                     std::string("notes.rvb"),
                                     std::string("2024010112000.rvb")})
        EXPECT_TRUE(std::filesystem::exists(data / stays)) << stays;
    const std::string text = log();
    EXPECT_NE(text.find("Deleted " + (data / rvb(1)).string()
                        + ": a received file that no queue entry or pending list refers to"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Deleted " + (data / rvb(6)).string()), std::string::npos) << text;
    EXPECT_EQ(tableRows(cut).size(), days.size());

    // At start-up, without a queue: what is left is removed, what a list points into stays.
    save(data / rvb(7), {1, 2, 3});
    EXPECT_TRUE(run().empty());
    EXPECT_FALSE(std::filesystem::exists(data / rvb(7)));
    EXPECT_TRUE(std::filesystem::exists(data / rvb(2)));
    EXPECT_NE(log().find("Deleted " + (data / rvb(7)).string()), std::string::npos);
    EXPECT_TRUE(notifier.messages().empty());
}

// Another process decodes a reply while the worker runs and queues its file (under the queue's lock):
// the worker's rewrite of the queue at the end of its run keeps that entry.
TEST_F(BackgroundWorkerTest, AnEntryQueuedByAnotherProcessWhileTheWorkerRunsSurvivesItsRewrite)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/ANZ.csv", 40);
    const std::span<const PriceFileRow> all(days);
    const std::string key = addPricedStock("ANZ", all.first(30));
    ASSERT_TRUE(recalculate(key));
    receive(rvb(1), {{"ANZ", all.subspan(30)}});
    save(data / rvb(2), {1, 2, 3});

    BackgroundLoad worker(*dm);
    int queuedByOther = -1;
    worker.onStock = [&](const std::string &, WorkerStockPath) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                ::_exit(queueReceivedFile(data, rvb(2)).added ? 0 : 1);
            } catch (...) {
                ::_exit(2);
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        queuedByOther = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    worker.Execute(std::stop_source().get_token());
    EXPECT_EQ(queuedByOther, 0);
    EXPECT_EQ(queue(), (std::vector<QueueEntry>{{rvb(2), 0, 0}}));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    EXPECT_TRUE(std::filesystem::exists(data / rvb(2)));
}

// Another program (a download) holds a stock when the worker comes to it, and adds an entry to its
// pending list: the worker waits for the stock, serving the main thread's calls meanwhile, then brings
// in the days of both entries. None is lost, and the stock ends as a full recalculation leaves it.
TEST_F(BackgroundWorkerTest, TheWorkerWaitsForAStockAnotherProgramHoldsAndLosesNoneOfItsDays)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string key = addPricedStock("BHP", all.first(250));
    ASSERT_TRUE(recalculate(key));
    receive(rvb(1), {{"BHP", all.subspan(250, 30)}});
    const std::int32_t secondEntry = static_cast<std::int32_t>(
        saveReply(rvb(2), {{"BHP", all.subspan(280)}}).front().offset);
    const std::filesystem::path tdf = filesOf(key).tdf;
    test::OtherProgram other(test::holdingStock(data, key, [&] {
        appendPendingEntry(tdf, data, data / rvb(2), secondEntry);
        return queueReceivedFile(data, rvb(2)).added ? 0 : 3;
    }));
    ASSERT_TRUE(other.hear());

    // A call into the main thread, served only while the worker waits for the stock: it tells the
    // other program to go on.
    bool servedWhileWaiting = false;
    test::MainThreadCall call(dm->mainThread(), [&] {
        servedWhileWaiting = true;
        other.say();
    });
    const test::StockLockWaits waits;
    EXPECT_EQ(run(), std::vector<std::string>{key + " incremental"});
    EXPECT_EQ(waits.count(), 1);
    call.finish();
    EXPECT_TRUE(servedWhileWaiting);
    EXPECT_EQ(other.wait(), 0);
    // The received file the other program queued: nothing is left to do for the stock.
    EXPECT_EQ(run(), std::vector<std::string>{key + " skipped"});
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    expectSameAs(reference, key);
    EXPECT_TRUE(notifier.messages().empty());
}

// The steps of a wait for a stock on the worker's thread, taken at the fault points of the stocks'
// locks: once the worker waits for this program's holder (the main thread), the main thread lets go;
// once it has, the other program takes the stock; once the worker waits for that program, it lets go.
struct WaitSteps
{
    static void step(std::string_view point)
    {
        if (point == "stock lock: waiting for its holder") {
            mainThread->post([] { mainThreadsHold->reset(); });
        } else if (point == "stock lock: let go within this program") {
            other->say();
            if (!other->hear())
                return;
        } else if (point == "stock lock: waiting for another program") {
            other->say();
        } else {
            return;
        }
        points.emplace_back(point);
    }
    static inline MainThread *mainThread = nullptr;
    static inline std::optional<StockLocks::Held> *mainThreadsHold = nullptr;
    static inline test::OtherProgram *other = nullptr;
    static inline std::vector<std::string> points; // passed, on the worker's thread
};

// The worker on its own thread meets a stock that this program's main thread holds and then another
// program: it waits for the one, then for the other, and brings the stock up to date once both let go.
TEST_F(BackgroundWorkerTest, TheWorkersThreadWaitsForThisProgramsHolderThenAnotherProgramsAndGoesOn)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 280);
    const std::string reference = calculatedStocks(days, {"A", "B", "C"}, 250);
    const std::span<const PriceFileRow> rest = std::span(days).subspan(250);
    receive(rvb(1), {{"A", rest}, {"B", rest}, {"C", rest}});
    // Forked before this program takes the stock, so that it shares no lock of this program's.
    test::OtherProgram other([&](test::OtherProgram &self) {
        if (!self.hear()) // told to take the stock
            return 2;
        MainThread itsMainThread;
        StockLocks locks(itsMainThread, data);
        const StockLocks::Held held = locks.lock("BASX");
        self.say();
        return self.hear() ? 0 : 3; // told to let go
    });
    std::optional<StockLocks::Held> hold = dm->stockLocks().lock("BASX");
    WaitSteps::mainThread = &mainThread;
    WaitSteps::mainThreadsHold = &hold;
    WaitSteps::other = &other;
    WaitSteps::points.clear();
    setFaultHook(&WaitSteps::step);
    const std::vector<std::string> seen = runOnItsOwnThread();
    setFaultHook(nullptr);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"AASX incremental", "BASX incremental", "CASX incremental"}));
    EXPECT_EQ(WaitSteps::points,
              (std::vector<std::string>{"stock lock: waiting for its holder",
                                        "stock lock: let go within this program",
                                        "stock lock: waiting for another program"}));
    EXPECT_EQ(other.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    for (const char *key : {"AASX", "BASX", "CASX"})
        expectSameAs(reference, key);
    EXPECT_TRUE(notifier.messages().empty());
}

// Another program holds a stock through the worker's run on its own thread (a short busy timeout):
// the worker gives up on it once, names it, and brings the other stocks up to date; both received
// files stay queued and the stock's pending list and table as they were. Once the other program let
// go, the next run brings the stock up to date.
TEST_F(BackgroundWorkerTest, TheWorkersThreadGivesUpOnAStockAnotherProgramHoldsAndKeepsItsWork)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(days, {"A", "B", "C"}, 250);
    receive(rvb(1),
            {{"A", all.subspan(250, 30)}, {"B", all.subspan(250, 30)}, {"C", all.subspan(250, 30)}});
    receive(rvb(2), {{"A", all.subspan(280)}, {"B", all.subspan(280)}, {"C", all.subspan(280)}});
    const std::vector<std::uint8_t> listOfB = fileBytes(filesOf("BASX").tdf);
    const std::string rowOfB = rows("SELECT * FROM mainPFO WHERE ABBREVPFO = 'BASX'");
    test::OtherProgram other(test::holdingStock(data, "BASX"));
    ASSERT_TRUE(other.hear());
    {
        const test::ShortBusyTimeout shortWait;
        const test::StockLockWaits waits;
        int errors = 0;
        EXPECT_EQ(runOnItsOwnThread(&errors),
                  (std::vector<std::string>{"AASX incremental",
                                            "BASX held",
                                            "CASX incremental",
                                            "AASX skipped",
                                            "BASX held",
                                            "CASX skipped"}));
        EXPECT_EQ(waits.count(), 1);
        EXPECT_EQ(errors, 1);
    }
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "BackgroundLoad::OpenStock1");
    EXPECT_EQ(
        notifier.messages()[0].text,
        "Exception type StockHeld returned error message: The stock BASX is held by another "
        "program (waited 20 ms). Its days wait for the next run, and its received file stays "
        "queued.");
    EXPECT_EQ(queue(), (std::vector<QueueEntry>{{rvb(1), 0, 0}, {rvb(2), 0, 0}}));
    EXPECT_EQ(fileBytes(filesOf("BASX").tdf), listOfB);
    EXPECT_EQ(tableRows("BASX").size(), 250u);
    EXPECT_EQ(rows("SELECT * FROM mainPFO WHERE ABBREVPFO = 'BASX'"), rowOfB);
    for (const char *key : {"AASX", "CASX"})
        expectSameAs(reference, key);

    other.say();
    EXPECT_EQ(other.wait(), 0);
    notifier.clear();
    EXPECT_EQ(runOnItsOwnThread(),
              (std::vector<std::string>{"AASX skipped",
                                        "BASX incremental",
                                        "CASX skipped",
                                        "AASX skipped",
                                        "BASX skipped",
                                        "CASX skipped"}));
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(2)));
    expectSameAs(reference, "BASX");
    EXPECT_TRUE(notifier.messages().empty());
}

// A stock whose price table another connection holds busy through the worker's run fails: its days
// stay in its pending list and its received file stays queued. The next download and worker bring
// them in, with the new days.
TEST_F(BackgroundWorkerTest, AStockThatFailsStaysQueuedAndTheNextWalkBringsItsDaysIn)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string a = addPricedStock("A", all.first(250));
    const std::string b = addPricedStock("B", all.first(250));
    ASSERT_TRUE(recalculate(a));
    ASSERT_TRUE(recalculate(b));
    dm->Stock1.Close();
    receive(rvb(1), {{"A", all.subspan(250, 30)}, {"B", all.subspan(250, 30)}});
    const std::vector<std::uint8_t> listOfB = fileBytes(filesOf(b).tdf);
    {
        Database::setBusyTimeout(std::chrono::milliseconds(50));
        Database busy(filesOf(b).table);
        busy.exec("BEGIN EXCLUSIVE");
        EXPECT_EQ(run(), (std::vector<std::string>{a + " incremental", b + " failed"}));
        busy.exec("ROLLBACK");
        Database::setBusyTimeout(std::chrono::seconds(10));
    }
    EXPECT_FALSE(messages().empty());
    EXPECT_EQ(queue(), (std::vector<QueueEntry>{{rvb(1), 0, 0}}));
    EXPECT_TRUE(std::filesystem::exists(data / rvb(1)));
    EXPECT_EQ(fileBytes(filesOf(b).tdf), listOfB);
    EXPECT_EQ(tableRows(b).size(), 250u);
    EXPECT_EQ(mainPfoField(b, "CALCD").toInteger(), 0);
    EXPECT_NE(log().find(rvb(1) + " stays queued: 1 of its stocks"), std::string::npos) << log();

    notifier.clear();
    download(rvb(2), {{"A", all.subspan(280)}, {"B", all.subspan(280)}});
    EXPECT_EQ(run(),
              (std::vector<std::string>{a + " incremental",
                                        b + " incremental",
                                        a + " skipped",
                                        b + " skipped"}));
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(2)));
    expectSameAs(reference, a);
    expectSameAs(reference, b);
    EXPECT_TRUE(notifier.messages().empty());
}

// A reply whose price data holds entries of a stock that the stock list does not hold (two: a history
// longer than one entry takes): the worker brings the listed stocks up to date, says once that the share
// is unknown and makes nothing for it, and the received file finishes in that one run. The next run has
// nothing to do and says nothing.
TEST_F(BackgroundWorkerTest, EntriesOfAStockTheListDoesNotHoldAreDroppedAndTheFileFinishes)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"ANZ", "BHP"}, 250);

    replies::ReplyBuilder reply;
    reply.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
    reply.stock("ANZ", "", 0).stock("BHP", "", 0).endStockList().endCatalogue();
    pricesOf(reply, {{"ANZ", all.subspan(250)}, {"BHP", all.subspan(250)}, {"ZZZ", all.first(130)}});
    const std::vector<std::string> said = decodeDownload(rvb(1), reply, true);
    EXPECT_EQ(std::count(said.begin(), said.end(), "Unknown share ZZZASX"), 2) << said.size();

    EXPECT_EQ(run(),
              (std::vector<std::string>{"ANZASX incremental",
                                        "BHPASX incremental",
                                        "ZZZASX unlisted",
                                        "ZZZASX unlisted"}));
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    for (const std::string_view extension : kStockFileExtensions)
        EXPECT_FALSE(std::filesystem::exists(data / "ASX" / ("ZZZASX" + std::string(extension))))
            << extension;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM mainPFO WHERE ABBREV = 'ZZZ'"), "0;");
    expectSameAs(reference, "ANZASX");
    expectSameAs(reference, "BHPASX");
    EXPECT_TRUE(notifier.messages().empty());
    const std::string logged = log();
    EXPECT_NE(logged.find("Unknown share ZZZASX"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Unknown share ZZZASX"), logged.rfind("Unknown share ZZZASX")) << logged;

    EXPECT_EQ(run(), std::vector<std::string>{});
    EXPECT_EQ(log(), logged);
    EXPECT_TRUE(notifier.messages().empty());
}

// A stock that a reply's catalogue no longer lists, with new days in that reply: the download moves it
// to the service's delisted list with its table, state files, transactions and portfolio line, and
// says so; the worker then brings its new days in there, and the received file finishes.
TEST_F(BackgroundWorkerTest, AStockTheCatalogueDropsKeepsItsHistoryInTheDelistedList)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"ANZ", "BHP", "WOW"}, 250);
    addList(30, "P001", -2, "Mine");
    addContent("P001", "BHPASX");
    addTransaction("BHPASX", "B", days[100].date, 1000, 4.5, 20, "P001");

    replies::ReplyBuilder reply;
    reply.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
    reply.stock("ANZ", "", 0).stock("REF", "", 0).stock("WOW", "", 0);
    reply.endStockList().endCatalogue();
    const std::span<const PriceFileRow> newDays = all.subspan(250);
    pricesOf(reply, {{"ANZ", newDays}, {"BHP", newDays}, {"WOW", newDays}});
    const std::vector<std::string> said = decodeDownload(rvb(1), reply, true);
    EXPECT_EQ(std::count(said.begin(), said.end(), "Transferring BHPASX to ZDELISTED"), 1);

    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, CALCD FROM mainPFO WHERE ABBREV = 'BHP'"),
              "BHP2ZASX,2ZASX,0;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, QUANTITY FROM Trans"), "BHP2ZASX,2ZASX,1000;");
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREVPFO FROM PFO"), "P001,2ZASX,BHP2ZASX;");
    EXPECT_EQ(rows("SELECT QUANTITY FROM mainPFO WHERE ABBREVPFO = 'BHP2ZASX'"), "1000;");
    EXPECT_EQ(rows("SELECT DESCRIP, SERVICE FROM PFOList WHERE CODE = '2ZASX'"),
              "Delisted Australia,0;");
    for (const std::string_view extension : kStockFileExtensions)
        EXPECT_FALSE(std::filesystem::exists(data / "ASX" / ("BHPASX" + std::string(extension))))
            << extension;
    EXPECT_EQ(tableRows("BHP2ZASX", "2ZASX").size(), 250u); // its days, under its new key

    EXPECT_EQ(run(),
              (std::vector<std::string>{"ANZASX incremental",
                                        "BHP2ZASX incremental",
                                        "WOWASX incremental"}));
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    EXPECT_EQ(tableRows("BHP2ZASX", "2ZASX"), tableRows(reference));
    EXPECT_EQ(fileBytes(filesOf("BHP2ZASX", "2ZASX").qb), fileBytes(filesOf(reference).qb));
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO WHERE ABBREVPFO = 'BHP2ZASX'"), "1;");
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_EQ(run(), std::vector<std::string>{});
}

// A code delisted, listed again and delisted again: the second move merges the new stock's days into
// the delisted history (its day where both have one, and the days still waiting in its pending list),
// recalculates the whole, and leaves one row, whose summary is its table's, with the transactions and
// one portfolio line of both.
TEST_F(BackgroundWorkerTest, AStockDelistedAgainJoinsItsDelistedHistory)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 300);
    const std::span<const PriceFileRow> all(days);
    calculatedStocks(all, {"ANZ", "BHP"}, 200);
    addList(30, "P001", -2, "Mine");
    addContent("P001", "BHPASX");
    addTransaction("BHPASX", "B", days[100].date, 1000, 4.5, 20, "P001");
    const auto catalogue = [](replies::ReplyBuilder &reply, bool withBhp) {
        reply.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
        reply.stock("ANZ", "", 0);
        if (withBhp)
            reply.stock("BHP", "", 0);
        reply.stock("REF", "", 0).endStockList().endCatalogue();
    };
    // Dropped: it moves with its 200 days.
    replies::ReplyBuilder first;
    catalogue(first, false);
    decodeDownload(rvb(1), pricesOf(first, {}), true);
    ASSERT_EQ(tableRows("BHP2ZASX", "2ZASX").size(), 200u);

    // Listed again, with a history of its own from the 151st day, whose first 50 days differ from the
    // delisted table's.
    std::vector<PriceFileRow> listedAgain(all.begin() + 150, all.end());
    for (std::size_t i = 0; i < 50; ++i)
        for (double *price : {&listedAgain[i].open,
                              &listedAgain[i].low,
                              &listedAgain[i].high,
                              &listedAgain[i].close})
            *price = std::round((*price + 0.01) * 10000) / 10000; // as the table stores it
    const std::span<const PriceFileRow> again(listedAgain);
    replies::ReplyBuilder second;
    catalogue(second, true);
    decodeDownload(rvb(2), pricesOf(second, {{"BHP", again.first(140)}}), true);
    run();
    addContent("P001", "BHPASX");
    addTransaction("BHPASX", "B", listedAgain[20].date, 500, 4.6, 20, "P001");

    // Dropped again, its last ten days still waiting in its pending list.
    replies::ReplyBuilder third;
    catalogue(third, false);
    const std::vector<std::string> said = decodeDownload(rvb(3),
                                                         pricesOf(third,
                                                                  {{"BHP", again.subspan(140)}}),
                                                         true);
    EXPECT_NE(std::find(said.begin(), said.end(), "Transferring BHPASX to ZDELISTED"), said.end());
    EXPECT_NE(std::find(said.begin(),
                        said.end(),
                        "Merged BHPASX into BHP2ZASX, which the list held already: 90 days added, "
                        "50 days of the same dates replaced by BHPASX's, 290 days in all"),
              said.end());

    std::vector<PriceFileRow> merged(all.begin(), all.begin() + 150);
    merged.insert(merged.end(), listedAgain.begin(), listedAgain.end());
    TechniqueParameters parameters;
    LoadAdvancedSelection(registry, parameters);
    expectTable("BHP2ZASX", merged, test::expectedColumns(parameters, merged), "2ZASX");
    expectSummary("BHP2ZASX", parameters, merged);
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM mainPFO WHERE ABBREV = 'BHP'"),
              "BHP2ZASX,1500;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY FROM Trans ORDER BY QUANTITY"),
              "BHP2ZASX,500;BHP2ZASX,1000;");
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO, QUANTITY FROM PFO"), "P001,BHP2ZASX,1500;");
    for (const std::string_view extension : kStockFileExtensions)
        EXPECT_FALSE(std::filesystem::exists(data / "ASX" / ("BHPASX" + std::string(extension))))
            << extension;
    EXPECT_TRUE(notifier.messages().empty());

    // The worker finds it calculated, and the received files finish.
    for (const std::string &way : run())
        EXPECT_NE(way.find("ASX"), std::string::npos) << way;
    EXPECT_EQ(tableRows("BHP2ZASX", "2ZASX").size(), merged.size());
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
}

// A download killed at any step of the move of a stock its catalogue drops: the next start finishes
// the move, and every day of the stock is in sight under its new key, as an uninterrupted move leaves
// it (for a stock the delisted list held already, merged and recalculated).
TEST_F(BackgroundWorkerTest, AMoveKilledAtAnyStepIsFinishedAtTheNextStart)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 200);
    const std::span<const PriceFileRow> all(days);
    TechniqueParameters parameters;
    LoadAdvancedSelection(registry, parameters);
    struct Case
    {
        const char *point;
        int hit;
        bool merge; // the delisted list holds the first 120 days of the stock already
    };
    const Case cases[] = {{"delisting: move recorded", 1, false},
                          {"delisting: file moved", 1, false}, // its table
                          {"delisting: file moved", 2, false}, // its pending list
                          {"delisting: rows moved", 1, false},
                          {"delisting: move recorded", 1, true},
                          {"delisting: days merged", 1, true},
                          {"delisting: file moved", 1, true}, // its pending list
                          {"delisting: rows moved", 1, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.point) + " " + std::to_string(c.hit) + (c.merge ? " merge" : ""));
        const std::string abbrev = "S" + std::to_string(n++);
        const std::string key = abbrev + "ASX", moved = abbrev + "2ZASX";
        std::span<const PriceFileRow> stockDays = all;
        if (c.merge) {
            EXPECT_TRUE(recalculate(addPricedStock(abbrev, all.first(120))));
            StockMoveSite site = stockMoveSiteOf(*dm, [](const std::string &) {});
            ASSERT_EQ(moveToDelistedList(site, key, {"2ZASX", "Delisted Australia", "ASX"}).result,
                      StockMove::Result::Moved);
            db().exec("UPDATE mainPFO SET STOPLOSS = 3.5, SLDATE = 40000 WHERE ABBREVPFO = '"
                      + moved + "'");
            stockDays = all.subspan(100);
        }
        EXPECT_TRUE(recalculate(addPricedStock(abbrev, stockDays)));
        dm->Stock1.Close();
        addTransaction(key, "B", days[150].date, 100, 4.5);
        const std::vector<std::vector<Value>> table = tableRows(key);
        const std::vector<std::uint8_t> states = fileBytes(filesOf(key).qb);

        replies::ReplyBuilder reply;
        reply.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
        reply.stock("ZZ", "", 0).endStockList().endCatalogue().endPrices();
        save(data / rvb(n), reply.bytes());
        ASSERT_TRUE(decodeDyingAt(c.point, c.hit, rvb(n), true));

        EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE FROM mainPFO WHERE ABBREV = '" + abbrev + "'"),
                  moved + ",2ZASX;");
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans WHERE ABBREVPFO LIKE '" + abbrev + "%'"),
                  moved + ";");
        for (const std::string_view extension : kStockFileExtensions)
            EXPECT_FALSE(std::filesystem::exists(data / "ASX" / (key + std::string(extension))))
                << extension;
        if (c.merge) {
            std::vector<PriceFileRow> merged(all.begin(), all.begin() + 100);
            merged.insert(merged.end(), stockDays.begin(), stockDays.end());
            expectTable(moved, merged, test::expectedColumns(parameters, merged), "2ZASX");
            expectSummary(moved, parameters, merged);
            // The merged row keeps the delisted stock's level and shows the merged history's last
            // day.
            EXPECT_EQ(rows("SELECT STOPLOSS, SLDATE, PRICE, RECDATE FROM mainPFO WHERE ABBREVPFO = '"
                           + moved + "'"),
                      rows("SELECT 3.5, 40000, " + std::to_string(all.back().close) + ", "
                           + std::to_string(all.back().date)));
        } else {
            EXPECT_EQ(tableRows(moved, "2ZASX"), table);
            EXPECT_EQ(fileBytes(filesOf(moved, "2ZASX").qb), states);
        }
        EXPECT_EQ(rows("SELECT COUNT(*) FROM StockMoves"), "0;"); // no move is left
        EXPECT_TRUE(notifier.messages().empty());
    }
}

// A reply of the ASX service that lists the stocks named (in key order), with the day records of the
// stocks given.
replies::ReplyBuilder listingRecords(
    const std::vector<std::string> &listed,
    const std::vector<std::pair<std::string, std::vector<DayRecord>>> &stocks)
{
    replies::ReplyBuilder reply;
    reply.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
    for (const std::string &abbrev : listed)
        reply.stock(abbrev, "", 0);
    reply.endStockList().endCatalogue().priceSection(kAsx);
    for (const auto &[abbrev, records] : stocks)
        reply.prices(abbrev, records);
    reply.endPriceSection().endPrices();
    return reply;
}

std::vector<DayRecord> records(std::span<const PriceFileRow> days)
{
    std::vector<DayRecord> records;
    for (const PriceFileRow &day : days)
        records.push_back(receivedDay(day));
    return records;
}

// The same with the days of the stocks given.
replies::ReplyBuilder listing(
    const std::vector<std::string> &listed,
    const std::vector<std::pair<std::string, std::span<const PriceFileRow>>> &stocks)
{
    std::vector<std::pair<std::string, std::vector<DayRecord>>> received;
    for (const auto &[abbrev, days] : stocks)
        received.emplace_back(abbrev, records(days));
    return listingRecords(listed, received);
}

// A reply of the ASX service that lists REF alone, with the days of the stocks.
replies::ReplyBuilder dropping(
    const std::vector<std::pair<std::string, std::span<const PriceFileRow>>> &stocks)
{
    return listing({"REF"}, stocks);
}

// Two replies whose catalogues both drop a stock, taken in the other order (a saved reply loaded
// late): the later one moves the stock to its delisted list, and the earlier one's days go to it
// there, by a download and by a loaded file alike, also for a stock whose abbreviation ends in a
// blank (its delisted key has none). The stock ends with every day of both, as one recalculation of
// them all leaves it.
TEST_F(BackgroundWorkerTest, AnEarlierReplyTakenAfterALaterOneGivesItsDaysToTheMovedStock)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    struct Case
    {
        const char *abbrev, *moved;
        bool loaded;
    };
    const Case cases[] = {{"AMC", "AMC2ZASX", false},
                          {"AMD", "AMD2ZASX", true},
                          {"AME ", "AME2ZASX", false},
                          {"AMF ", "AMF2ZASX", true}};
    const std::string reference = calculatedStocks(all, {"AMC", "AMD", "AME ", "AMF "}, 230);
    int n = 0;
    for (const Case &c : cases) {
        const bool loaded = c.loaded;
        const std::string abbrev = c.abbrev, moved = c.moved;
        SCOPED_TRACE(abbrev + (loaded ? " loaded" : " downloaded"));
        const std::string earlier = rvb(++n), later = rvb(++n);
        const replies::ReplyBuilder replies[] = {dropping({{abbrev, all.subspan(245)}}),
                                                 dropping({{abbrev, all.subspan(230, 15)}})};
        for (const std::string &file : {later, earlier}) {
            const replies::ReplyBuilder &reply = replies[file == later ? 0 : 1];
            if (loaded) {
                save(data / file, reply.bytes());
                LoadStockTable load(*dm, nullptr, (data / file).string(), false, false);
                load.Execute({});
                EXPECT_TRUE(load.bLoaded) << file;
            } else {
                for (const std::string &line : decodeDownload(file, reply, true))
                    EXPECT_EQ(line.find("Unknown share"), std::string::npos) << line;
            }
        }
        run();
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO WHERE ABBREV = '" + abbrev + "'"),
                  moved + ";");
        EXPECT_EQ(tableRows(moved, "2ZASX"), tableRows(reference));
        EXPECT_EQ(mainPfoField(moved, "CALCD").toInteger(), 1);
        EXPECT_FALSE(std::filesystem::exists(filesOf(abbrev + "ASX").tdf));
    }
    EXPECT_EQ(log().find("Unknown share"), std::string::npos) << log();
    EXPECT_TRUE(notifier.messages().empty());
}

// Another program moves a stock to its delisted list while a download waits for the stock: once the
// download has the stock's lock it finds the stock again, under its delisted key, and its days go
// there; nothing is left under the old key, and the worker, or the stock view's update of the stock,
// brings the days in (also for a stock whose abbreviation ends in a blank: its delisted key has none).
test::OtherProgram *mover = nullptr;
void moveWhileTheDownloadWaits(std::string_view point)
{
    if (mover && point == "stock lock: waiting for its holder") {
        mover->say();
        mover->hear();
    }
}

TEST_F(BackgroundWorkerTest, ADownloadFindsAStockMovedWhileItWaitedUnderItsNewKey)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    struct Case
    {
        const char *abbrev, *moved;
        bool byTheWorker; // else by the stock view
    };
    const Case cases[] = {{"AMC", "AMC2ZASX", true}, {"AMD ", "AMD2ZASX", false}};
    const std::string reference = calculatedStocks(all, {"AMC", "AMD "}, 230);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.abbrev);
        const std::string key = c.abbrev + std::string("ASX");
        {
            test::OtherProgram other(
                test::movingToDelistedList(data,
                                           dir / "registry.db",
                                           key,
                                           {"2ZASX", "Delisted Australia", "ASX"}));
            ASSERT_TRUE(other.hear());
            mover = &other;
            setFaultHook(moveWhileTheDownloadWaits);
            const std::vector<std::string> said
                = decodeDownload(rvb(++n), dropping({{c.abbrev, all.subspan(230)}}), false);
            setFaultHook(nullptr);
            mover = nullptr;
            EXPECT_EQ(other.wait(), 0);
            EXPECT_EQ(said,
                      (std::vector<std::string>{"Loading ASX Descriptions", "Loading ASX stocks"}));
        }
        for (const std::string_view extension : kStockFileExtensions)
            EXPECT_FALSE(std::filesystem::exists(data / "ASX" / (key + std::string(extension))))
                << extension;
        EXPECT_EQ(mainPfoField(c.moved, "DAY1").toFloat(), days.back().date);
        if (c.byTheWorker)
            EXPECT_EQ(run(), std::vector<std::string>{c.moved + std::string(" incremental")});
        else
            EXPECT_EQ(update(c.moved, "2ZASX"), UpdatePath::Incremental);
        EXPECT_EQ(tableRows(c.moved, "2ZASX"), tableRows(reference));
    }
    run();
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(notifier.messages().empty());
}

// A code listed again before the worker ran: the entry of the earlier reply that the moved stock's
// pending list points to goes to the moved stock, not to the new listing (also for a stock whose
// abbreviation ends in a blank: its delisted key has none).
TEST_F(BackgroundWorkerTest, AnEntryGoesToTheMovedStockWhoseListPointsToItThoughItsCodeIsListedAgain)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"API", "APJ "}, 230);
    int n = 0;
    for (const std::string abbrev : {"API", "APJ "}) {
        SCOPED_TRACE(abbrev);
        const std::string key = abbrev + "ASX", moved = abbrev.substr(0, 3) + "2ZASX";
        const std::string ofAbbrev = "SELECT ABBREVPFO FROM mainPFO WHERE ABBREV = '" + abbrev
                                     + "' ORDER BY ABBREVPFO";
        decodeDownload(rvb(++n), dropping({{abbrev, all.subspan(230)}}), true);
        ASSERT_EQ(rows(ofAbbrev), moved + ";");
        replies::ReplyBuilder again;
        again.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
        again.stock(abbrev, "", 0).stock("REF", "", 0).endStockList().endCatalogue().endPrices();
        decodeDownload(rvb(++n), again, true);
        ASSERT_EQ(rows(ofAbbrev),
                  std::min(moved, key) + ";" + std::max(moved, key) + ";"); // by key
        const std::string listedAgain = rows("SELECT * FROM mainPFO WHERE ABBREVPFO = '" + key
                                             + "'");

        EXPECT_EQ(run(), std::vector<std::string>{moved + " incremental"});
        EXPECT_EQ(tableRows(moved, "2ZASX"), tableRows(reference));
        EXPECT_EQ(rows("SELECT * FROM mainPFO WHERE ABBREVPFO = '" + key + "'"), listedAgain);
        EXPECT_FALSE(std::filesystem::exists(filesOf(key).tdf));
        EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    }
}

// An earlier reply's days arrive for a stock already moved to its delisted list while another program
// holds it past the busy timeout: no download asks for a delisted stock's days again, so they wait for
// the worker, which says so. A run while the stock is still held keeps them for the next; a total
// recalculation that empties the queue keeps their received file; the run after the holder let go
// brings them in (again after a kill once they were written), and then the file goes.
TEST_F(BackgroundWorkerTest, DaysForAMovedStockAnotherProgramHoldsWaitForTheWorker)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"AMC"}, 230);
    decodeDownload(rvb(1), dropping({{"AMC", all.subspan(245)}}), true);
    run();
    ASSERT_EQ(tableRows("AMC2ZASX", "2ZASX").size(), 245u);
    const std::string waiting = "SELECT ABBREVPFO, RECEIVED FROM WaitingEntries";

    test::OtherProgram other(test::holdingStock(data, "AMC2ZASX"));
    ASSERT_TRUE(other.hear());
    {
        const test::ShortBusyTimeout shortWait;
        const std::vector<std::string> said
            = decodeDownload(rvb(2), dropping({{"AMC", all.subspan(230, 15)}}), true);
        EXPECT_NE(std::find(said.begin(),
                            said.end(),
                            "The stock AMC2ZASX is held by another program (waited 20 ms): its "
                            "days wait in "
                                + (data / rvb(2)).string()
                                + " for the background worker, which brings them in once the "
                                  "stock is free"),
                  said.end())
            << testing::PrintToString(said);
        EXPECT_EQ(rows(waiting), "AMC2ZASX," + rvb(2) + ";");
        // Held through the walk of the queue, then by the entries waiting for it alone.
        run();
        std::filesystem::remove(data / kQueueFileName);
        run();
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      "BackgroundLoad::OpenStock1: Exception type StockHeld returned error "
                      "message: The stock AMC2ZASX is held by another program (waited 20 ms). Its "
                      "days wait for the next run, and its received file stays queued.",
                      "BackgroundLoad Waiting Days Error: Exception type StockHeld returned error "
                      "message: The stock AMC2ZASX is held by another program (waited 20 ms). The "
                      "days waiting for it stay for the next run."}));
        EXPECT_TRUE(std::filesystem::exists(data / rvb(2)));
    }
    other.say();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(rows(waiting), "AMC2ZASX," + rvb(2) + ";");
    notifier.clear();
    LoadStockTable load(*dm, nullptr, "", false, false);
    load.Execute({});
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(std::filesystem::exists(data / rvb(2)));

    // A worker killed once the days are written leaves their record: the next run takes them again.
    ASSERT_TRUE(dieAt("waiting days: written", 1, [](TQuillbarrowDataModule &module) {
        BackgroundLoad(module).Execute({});
    }));
    EXPECT_EQ(rows(waiting), "AMC2ZASX," + rvb(2) + ";");
    run();
    EXPECT_EQ(tableRows("AMC2ZASX", "2ZASX"), tableRows(reference));
    EXPECT_EQ(mainPfoField("AMC2ZASX", "RECDATE").toFloat(), days.back().date);
    EXPECT_EQ(mainPfoField("AMC2ZASX", "CALCD").toInteger(), 1);
    EXPECT_EQ(rows(waiting), "");
    EXPECT_FALSE(std::filesystem::exists(data / rvb(2)));
    EXPECT_NE(log().find("Brought in the days that waited for AMC2ZASX"), std::string::npos);
    EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
}

// The days of a listed stock that another program held through a download wait for the worker, which
// the program runs after every download: a run while the stock is still held keeps them, the run after
// it is let go brings them in, and when the next download drops the stock first, they follow it to
// its delisted list. New days, and an earlier reply's older days (which no later download asks for),
// alike.
TEST_F(BackgroundWorkerTest, DaysOfAListedStockAnotherProgramHeldWaitForTheWorker)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    struct Case
    {
        const char *abbrev;
        bool olderDays;     // a later reply's days were taken first
        bool droppedFirst;  // the next download drops the stock before the worker runs free
    };
    const Case cases[] = {{"AMC", false, false},
                          {"AMD", false, true},
                          {"APA", true, false},
                          {"APB", true, true}};
    const std::string reference = calculatedStocks(all, {"AMC", "AMD", "APA", "APB"}, 230);
    const std::string waiting = "SELECT ABBREVPFO, RECEIVED FROM WaitingEntries";
    const std::vector<std::string> everyStock{"AMC", "AMD", "APA", "APB", "REF"};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.abbrev);
        const std::string abbrev = c.abbrev, key = abbrev + "ASX";
        if (c.olderDays) {
            decodeDownload(rvb(++n), listing(everyStock, {{abbrev, all.subspan(245)}}), true);
            run();
        }
        const std::string held = rvb(++n);
        {
            test::OtherProgram other(test::holdingStock(data, key));
            ASSERT_TRUE(other.hear());
            const test::ShortBusyTimeout shortWait;
            decodeDownload(held,
                           listing(everyStock, {{abbrev, all.subspan(230, c.olderDays ? 15 : 30)}}),
                           true);
            ASSERT_EQ(rows(waiting), key + "," + held + ";");
            run();
            EXPECT_EQ(rows(waiting), key + "," + held + ";");
            other.say();
            EXPECT_EQ(other.wait(), 0);
        }
        std::string owner = key, list = "ASX";
        if (c.droppedFirst) {
            std::vector<std::string> listed = everyStock;
            std::erase(listed, abbrev);
            decodeDownload(rvb(++n), listing(listed, {}), true);
            owner = abbrev + "2ZASX";
            list = "2ZASX";
            EXPECT_EQ(rows(waiting), owner + "," + held + ";");
        }
        notifier.clear();
        run();
        EXPECT_EQ(tableRows(owner, list), tableRows(reference));
        EXPECT_EQ(mainPfoField(owner, "RECDATE").toFloat(), days.back().date);
        EXPECT_EQ(mainPfoField(owner, "PRICE").toFloat(), days.back().close);
        EXPECT_EQ(rows(waiting), "");
        EXPECT_FALSE(std::filesystem::exists(data / held));
        EXPECT_NE(log().find("Brought in the days that waited for " + owner), std::string::npos);
        EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
    }
}

// Each entry waiting for a stock is taken on its own: of three that wait for a held stock, one whose
// received file is cut short, or whose offset names no block of the stock, is named and set aside with
// its file kept, and is not taken again; the other two come in, and only they are said to.
TEST_F(BackgroundWorkerTest, AnEntryThatCannotBeReadCostsOnlyItsOwnDays)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    TechniqueParameters parameters;
    LoadAdvancedSelection(registry, parameters);
    enum class Damage { CutFile, WrongOffset };
    int n = 0;
    for (const Damage damage : {Damage::CutFile, Damage::WrongOffset}) {
        const std::string abbrev = damage == Damage::CutFile ? "AMC" : "AMD";
        const std::string moved = abbrev + "2ZASX";
        SCOPED_TRACE(abbrev);
        EXPECT_TRUE(recalculate(addPricedStock(abbrev, all.first(230))));
        dm->Stock1.Close();
        decodeDownload(rvb(++n), dropping({}), true);
        ASSERT_EQ(rows("SELECT ABBREVPFO FROM mainPFO WHERE ABBREV = '" + abbrev + "'"),
                  moved + ";");
        std::vector<std::string> files;
        {
            test::OtherProgram other(test::holdingStock(data, moved));
            ASSERT_TRUE(other.hear());
            const test::ShortBusyTimeout shortWait;
            for (int i = 0; i < 3; ++i) {
                files.push_back(rvb(++n));
                decodeDownload(files.back(), dropping({{abbrev, all.subspan(230 + 10 * i, 10)}}), true);
            }
            other.say();
            EXPECT_EQ(other.wait(), 0);
        }
        const std::string first = rows("SELECT ENTRYOFFSET FROM WaitingEntries WHERE RECEIVED = '"
                                       + files[0] + "'");
        const std::int32_t offset = std::stoi(first);
        if (damage == Damage::CutFile)
            std::filesystem::resize_file(data / files[0], offset + 3);
        else
            db().exec("UPDATE WaitingEntries SET ENTRYOFFSET = 3 WHERE RECEIVED = '" + files[0]
                      + "'");
        const std::string damaged = rows("SELECT ENTRYOFFSET FROM WaitingEntries WHERE RECEIVED = '"
                                         + files[0] + "'");
        notifier.clear();
        std::vector<std::string> said;
        int errors = 0;
        {
            BackgroundLoad worker(*dm);
            worker.onWaitingDays = [&](const std::string &line) { said.push_back(line); };
            worker.Execute({});
            errors = worker.iErrorCount;
        }
        EXPECT_EQ(said,
                  (std::vector<std::string>{
                      "Brought in the days of 2 of the 3 entries that waited for " + moved,
                      "Set aside the entry of " + moved + " at offset "
                          + damaged.substr(0, damaged.size() - 1) + " of " + files[0]
                          + ": its days cannot all be read; the file is kept, so that they can "
                            "still be brought in by hand"}));
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(notifier.messages().size(), 1u) << testing::PrintToString(messages());
        std::vector<PriceFileRow> taken(all.begin(), all.begin() + 230);
        taken.insert(taken.end(), all.begin() + 240, all.end());
        expectTable(moved, taken, test::expectedColumns(parameters, taken), "2ZASX");
        EXPECT_EQ(rows("SELECT RECEIVED, SETASIDE FROM WaitingEntries"), files[0] + ",1;");
        EXPECT_TRUE(std::filesystem::exists(data / files[0]));
        EXPECT_FALSE(std::filesystem::exists(data / files[1]));
        EXPECT_FALSE(std::filesystem::exists(data / files[2]));

        // Set aside, it is not taken again, and its file stays.
        notifier.clear();
        said.clear();
        BackgroundLoad again(*dm);
        again.onWaitingDays = [&](const std::string &line) { said.push_back(line); };
        again.Execute({});
        EXPECT_TRUE(said.empty()) << testing::PrintToString(said);
        EXPECT_EQ(again.iErrorCount, 0);
        EXPECT_TRUE(std::filesystem::exists(data / files[0]));
        db().exec("DELETE FROM WaitingEntries");
    }
}

// A decode killed while it waits for a stock another program holds has queued its received file but
// taken in neither that stock's days nor those of the stocks after it: the next start's worker takes
// the file in again, the stocks after it at once, the held one once it is free (after the next
// download dropped it, in its delisted list), and only then does the file go.
TEST_F(BackgroundWorkerTest, AReplyWhoseDecodeWasKilledIsTakenInAgain)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"AMC", "AMD"}, 230);
    const std::string waiting = "SELECT ABBREVPFO, RECEIVED FROM WaitingEntries";
    save(data / rvb(1),
         dropping({{"AMC", all.subspan(230)}, {"AMD", all.subspan(230)}}).bytes());
    {
        test::OtherProgram other(test::holdingStock(data, "AMCASX"));
        ASSERT_TRUE(other.hear());
        ASSERT_TRUE(decodeDyingAt("stock lock: waiting for its holder", 1, rvb(1)));
        EXPECT_EQ(rows(waiting), "," + rvb(1) + ";");
        const test::ShortBusyTimeout shortWait;
        const std::vector<std::string> seen = run();
        EXPECT_EQ(tableRows("AMDASX"), tableRows(reference));
        EXPECT_EQ(rows(waiting), "AMCASX," + rvb(1) + ";");
        EXPECT_TRUE(std::filesystem::exists(data / rvb(1)));
        other.say();
        EXPECT_EQ(other.wait(), 0);
    }
    decodeDownload(rvb(2), dropping({}), true);
    notifier.clear();
    run();
    EXPECT_EQ(tableRows("AMC2ZASX", "2ZASX"), tableRows(reference));
    EXPECT_EQ(tableRows("AMD2ZASX", "2ZASX"), tableRows(reference));
    EXPECT_EQ(rows(waiting), "");
    EXPECT_FALSE(std::filesystem::exists(data / rvb(1)));
    EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
}

// A stock's days go into its table in the order their replies came. Reply A's days wait for the
// worker (another program held the stock, or A's decode was killed while it waited for it); reply B,
// later, sends the same days with one corrected, as a service corrects a stored day. B's days wait
// behind A's, and the worker brings A's in first: the stock ends with B's correction and every day.
TEST_F(BackgroundWorkerTest, DaysTakenInLateNeverUndoALaterReply)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::vector<PriceFileRow> corrected = withCorrectedClose(days, 250);
    const std::span<const PriceFileRow> first(days), later(corrected);
    enum class Delay { Held, DecodeKilled };
    const std::string reference = calculatedStocks(later, {"AMC", "AMD"}, 230);
    const std::string waiting = "SELECT ABBREVPFO FROM WaitingEntries";
    int n = 0;
    for (const Delay delay : {Delay::Held, Delay::DecodeKilled}) {
        const std::string abbrev = delay == Delay::Held ? "AMC" : "AMD", key = abbrev + "ASX";
        SCOPED_TRACE(abbrev);
        const std::string a = rvb(++n), b = rvb(++n);
        {
            test::OtherProgram other(test::holdingStock(data, key));
            ASSERT_TRUE(other.hear());
            const test::ShortBusyTimeout shortWait;
            const replies::ReplyBuilder replyA = listing({"AMC", "AMD", "REF"},
                                                         {{abbrev, first.subspan(230)}});
            if (delay == Delay::Held) {
                decodeDownload(a, replyA, true);
                ASSERT_EQ(rows(waiting), key + ";");
            } else {
                save(data / a, replyA.bytes());
                ASSERT_TRUE(decodeDyingAt("stock lock: waiting for its holder", 1, a));
                ASSERT_EQ(rows(waiting), ";"); // the decode of A, not ended
            }
            other.say();
            EXPECT_EQ(other.wait(), 0);
        }
        const std::vector<std::string> said
            = decodeDownload(b, listing({"AMC", "AMD", "REF"}, {{abbrev, later.subspan(230)}}), true);
        EXPECT_NE(std::find(said.begin(),
                            said.end(),
                            key + ": days of an earlier reply wait for it, and its days wait in "
                                + (data / b).string()
                                + " behind them for the background worker, which brings them in "
                                  "in the order they came"),
                  said.end())
            << testing::PrintToString(said);
        EXPECT_EQ(rows(waiting), key + ";" + key + ";");
        notifier.clear();
        run();
        EXPECT_EQ(tableRows(key), tableRows(reference));
        EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days.back().date);
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
        EXPECT_EQ(mainPfoField(key, "PRICE").toFloat(), days.back().close);
        EXPECT_EQ(rows(waiting), "");
        EXPECT_FALSE(std::filesystem::exists(data / a));
        EXPECT_FALSE(std::filesystem::exists(data / b));
        EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
    }
}

// A received file that two takers take in again one after the other: the worker of one program read
// reply A as not taken in whole, and before its take a decoder of another program, decoding reply B,
// took A in first. The second take finds A taken and records nothing, so that A's entry keeps its
// place before B's, which waits behind it, and B's correction stands; once A's days are in and its
// file is gone, a take finds it taken too.
TEST_F(BackgroundWorkerTest, AFileTakenInAgainTwiceKeepsItsPlace)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::vector<PriceFileRow> corrected = withCorrectedClose(days, 250);
    const std::span<const PriceFileRow> first(days), later(corrected);
    const std::string reference = calculatedStocks(later, {"AMC"}, 230);
    const std::string a = rvb(1), b = rvb(2);
    save(data / a, listing({"AMC", "REF"}, {{"AMC", first.subspan(230)}}).bytes());
    ASSERT_TRUE(decodeDyingAt("decoder: received file recorded", 1, a));
    ASSERT_EQ(unfinishedDecodes(db()), std::vector<std::string>{a}); // as the worker reads them
    decodeDownload(b, listing({"AMC", "REF"}, {{"AMC", later.subspan(230)}}), true);
    const std::string arrivals = "SELECT ABBREVPFO, RECEIVED, ARRIVAL FROM WaitingEntries ORDER BY "
                                 "ARRIVAL";
    const std::string inOrder = "AMCASX," + a + ",1;AMCASX," + b + ",2;";
    ASSERT_EQ(rows(arrivals), inOrder);

    std::vector<std::string> logged;
    const auto log = [&](const std::string &line) { logged.push_back(line); };
    EXPECT_EQ(takeReceivedFileInAgain(db(), data, a, log).outcome,
              FileTakenInAgain::Outcome::TakenByAnother);
    EXPECT_EQ(rows(arrivals), inOrder);
    run();
    EXPECT_EQ(tableRows("AMCASX"), tableRows(reference));
    EXPECT_EQ(rows(arrivals), "");
    EXPECT_FALSE(std::filesystem::exists(data / a));
    EXPECT_EQ(takeReceivedFileInAgain(db(), data, a, log).outcome,
              FileTakenInAgain::Outcome::TakenByAnother);
    EXPECT_TRUE(logged.empty()) << testing::PrintToString(logged);
    EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
}

// A download stopped before its price data left a received file with no price entries: the next
// decode takes it in again and says that it had none, and nothing waits for the worker.
TEST_F(BackgroundWorkerTest, AFileTakenInAgainWithoutPriceEntriesOwesNothing)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"AMC"}, 40);
    const std::string a = rvb(1);
    replies::ReplyBuilder catalogue;
    catalogue.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
    catalogue.stock("AMC", "", 0).stock("REF", "", 0).endStockList().endCatalogue();
    save(data / a, catalogue.bytes());
    ASSERT_TRUE(decodeDyingAt("decoder: received file recorded", 1, a));
    const std::vector<std::string> said = decodeDownload(rvb(2),
                                                         listing({"AMC", "REF"},
                                                                 {{"AMC", all.subspan(40)}}),
                                                         true);
    EXPECT_NE(std::find(said.begin(),
                        said.end(),
                        a + " was not taken in whole: it has no price entries"),
              said.end())
        << testing::PrintToString(said);
    EXPECT_EQ(std::count_if(said.begin(),
                            said.end(),
                            [](const std::string &line) { return line.find("wait") != line.npos; }),
              0)
        << testing::PrintToString(said);
    EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
    run();
    EXPECT_EQ(tableRows("AMCASX"), tableRows(reference));
}

// A received file is in the account of what it owes the tables from before anything is taken from
// it until its decode has gone through its price data. Reply A drops AMC and carries its last 30
// days, the only copy of them: a decode killed just after the file is recorded, or once it is queued
// within the catalogue's uncommitted rows, or one that could not record the entry of AMC, which
// another program held, leaves the file to be taken in again. The next start's worker, and a reply
// that no longer lists AMC, bring every day to it in its delisted list.
TEST_F(BackgroundWorkerTest, AReceivedFileIsInTheAccountFromBeforeAnythingIsTakenFromIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    enum class Stop { KilledOnceRecorded, KilledOnceQueued, EntryNotRecorded };
    const std::string reference = calculatedStocks(all, {"AMC", "AMD", "AME"}, 230);
    int n = 0;
    for (const Stop stop : {Stop::KilledOnceRecorded, Stop::KilledOnceQueued, Stop::EntryNotRecorded}) {
        const std::string abbrev = stop == Stop::KilledOnceRecorded ? "AMC"
                                   : stop == Stop::KilledOnceQueued ? "AMD"
                                                                    : "AME";
        SCOPED_TRACE(abbrev);
        const std::string a = rvb(++n);
        std::vector<std::string> others{"AMC", "AMD", "AME", "REF"};
        std::erase(others, abbrev);
        const replies::ReplyBuilder replyA = listing(others, {{abbrev, all.subspan(230)}});
        save(data / a, replyA.bytes());
        if (stop == Stop::EntryNotRecorded) {
            db().exec("CREATE TRIGGER refused BEFORE INSERT ON WaitingEntries WHEN NEW.ABBREVPFO "
                      "<> '' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
            test::OtherProgram other(test::holdingStock(data, abbrev + "ASX"));
            ASSERT_TRUE(other.hear());
            const test::ShortBusyTimeout shortWait;
            decodeDownload(a, replyA, true);
            other.say();
            EXPECT_EQ(other.wait(), 0);
            db().exec("DROP TRIGGER refused");
        } else {
            ASSERT_TRUE(decodeDyingAt(stop == Stop::KilledOnceRecorded
                                          ? "decoder: received file recorded"
                                          : "decoder: received file queued",
                                      1,
                                      a));
        }
        EXPECT_EQ(rows("SELECT ABBREVPFO, RECEIVED FROM WaitingEntries"), "," + a + ";");
        run();
        decodeDownload(rvb(++n), listing(others, {}), true);
        run();
        const std::string moved = abbrev + "2ZASX";
        EXPECT_EQ(tableRows(moved, "2ZASX"), tableRows(reference));
        EXPECT_EQ(mainPfoField(moved, "RECDATE").toFloat(), days.back().date);
        EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
        EXPECT_FALSE(std::filesystem::exists(data / a));
    }
}

// Once a stock's waiting days are in, its row shows its table's last day, DAY1 with it, whatever step
// a kill stopped: a worker killed once it set the row from the days, before they were committed, leaves
// a row that shows days its table lacks, as pending days do; a decode killed once it wrote the stock's
// pending list and before its row leaves the row on an earlier day and price. The next start's worker
// brings the days in and sets the row as the run without the kill does.
TEST_F(BackgroundWorkerTest, AStocksRowFollowsItsTableAfterAKill)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    enum class Kill { WorkerTookTheRow, DecoderWroteThePendingList };
    const std::string reference = calculatedStocks(all, {"AMC", "AMD"}, 230);
    int n = 0;
    for (const Kill kill : {Kill::WorkerTookTheRow, Kill::DecoderWroteThePendingList}) {
        const std::string abbrev = kill == Kill::WorkerTookTheRow ? "AMC" : "AMD";
        const std::string key = abbrev + "ASX";
        SCOPED_TRACE(abbrev);
        const std::string file = rvb(++n);
        const replies::ReplyBuilder reply = listing({"AMC", "AMD", "REF"},
                                                    {{abbrev, all.subspan(230)}});
        if (kill == Kill::WorkerTookTheRow) {
            {
                test::OtherProgram other(test::holdingStock(data, key));
                ASSERT_TRUE(other.hear());
                const test::ShortBusyTimeout shortWait;
                decodeDownload(file, reply, true);
                other.say();
                EXPECT_EQ(other.wait(), 0);
            }
            ASSERT_TRUE(dieAt("waiting days: row taken", 1, [](TQuillbarrowDataModule &module) {
                BackgroundLoad(module).Execute({});
            }));
            ASSERT_EQ(mainPfoField(key, "RECDATE").toFloat(), days.back().date);
            ASSERT_EQ(tableRows(key).size(), 230u);
        } else {
            save(data / file, reply.bytes());
            ASSERT_TRUE(decodeDyingAt("decoder: pending list written", 1, file));
            ASSERT_NE(mainPfoField(key, "RECDATE").toFloat(), days.back().date);
        }
        run();
        EXPECT_EQ(tableRows(key), tableRows(reference));
        EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days.back().date);
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), days.back().date);
        EXPECT_EQ(mainPfoField(key, "PRICE").toFloat(), days.back().close);
        EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
    }
}

// Days that another program held through a download leave RECDATE and DAY1 on their last day once the
// worker brings them in, as the decoder leaves the row of a stock nothing held (AME), so that the next
// download asks from there; a DAY1 that the user moved back before RECDATE, to have those days sent
// again, stays for the next download's decode.
TEST_F(BackgroundWorkerTest, DaysBroughtInLateSetDay1AsTheDecodersDoUnlessTheUserMovedItBack)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days), newDays = all.subspan(230);
    calculatedStocks(all, {"AMC", "AMD", "AME"}, 230);
    const double movedBack = days[200].date;
    db().exec("UPDATE mainPFO SET DAY1 = " + std::to_string(movedBack)
              + " WHERE ABBREVPFO = 'AMDASX'");
    {
        test::OtherProgram amc(test::holdingStock(data, "AMCASX"));
        test::OtherProgram amd(test::holdingStock(data, "AMDASX"));
        ASSERT_TRUE(amc.hear());
        ASSERT_TRUE(amd.hear());
        const test::ShortBusyTimeout shortWait;
        decodeDownload(rvb(1),
                       listing({"AMC", "AMD", "AME", "REF"},
                               {{"AMC", newDays}, {"AMD", newDays}, {"AME", newDays}}),
                       true);
        amc.say();
        amd.say();
        EXPECT_EQ(amc.wait(), 0);
        EXPECT_EQ(amd.wait(), 0);
    }
    const std::string last = std::to_string(static_cast<int>(days.back().date));
    const std::string received = "SELECT ABBREVPFO, RECDATE, DAY1 FROM mainPFO WHERE ABBREVPFO IN "
                                 "('AMCASX', 'AMDASX', 'AMEASX') ORDER BY ABBREVPFO";
    ASSERT_NE(mainPfoField("AMCASX", "RECDATE").toFloat(), days.back().date);
    run();
    EXPECT_EQ(rows(received),
              "AMCASX," + last + "," + last + ";AMDASX," + last + ","
                  + std::to_string(static_cast<int>(movedBack)) + ";AMEASX," + last + "," + last
                  + ";");
    EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
}

// A day record that cannot be a trading day (its low above its high) is left out of a reply of days
// 230 to 249, and the row's received day stays before it, so that the next download asks for it
// again, whichever path brings the reply in: a free decode (AMC, and AMF, whose first record is the
// damaged one: its row stays as it was), the worker for a stock another program held through the
// decode (AMD and AMG, whose rows end as theirs), and the worker for a later reply's days that another
// program held, after the update of the first reply's pending list left the day out (AME). The next
// download, from each stock's DAY1, brings the day: every stock ends with all the days, as REF holds.
TEST_F(BackgroundWorkerTest, ADayLeftOutIsAskedForAgainWhicheverPathBringsItsReplyIn)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const struct
    {
        std::string abbrev;
        std::size_t damaged, dayBefore; // of the days
        bool heldThroughTheReply, laterReplyHeld;
        std::size_t receivedAfter; // RECDATE's day once the worker ran
    } stocks[] = {
        {"AMC", 231, 230, false, false, 230},
        {"AMD", 231, 230, true, false, 230},
        {"AME", 231, 230, false, true, 259},
        {"AMF", 230, 229, false, false, 229},
        {"AMG", 230, 229, true, false, 229},
    };
    std::vector<std::string> listed{"REF"};
    for (const auto &stock : stocks)
        listed.push_back(stock.abbrev);
    const std::string reference = calculatedStocks(all,
                                                   std::vector(listed.begin() + 1, listed.end()),
                                                   230);
    const auto key = [](const std::string &abbrev) { return abbrev + "ASX"; };
    const auto whileHeld = [&](bool laterReply, const std::function<void()> &decode) {
        std::vector<std::unique_ptr<test::OtherProgram>> holders;
        for (const auto &stock : stocks)
            if (laterReply ? stock.laterReplyHeld : stock.heldThroughTheReply) {
                holders.push_back(std::make_unique<test::OtherProgram>(
                    test::holdingStock(data, key(stock.abbrev))));
                ASSERT_TRUE(holders.back()->hear());
            }
        {
            const test::ShortBusyTimeout shortWait;
            decode();
        }
        for (const auto &holder : holders) {
            holder->say();
            EXPECT_EQ(holder->wait(), 0);
        }
    };
    std::vector<std::pair<std::string, std::vector<DayRecord>>> first;
    for (const auto &stock : stocks) {
        std::vector<DayRecord> received = records(all.subspan(230, 20));
        received[stock.damaged - 230].low = received[stock.damaged - 230].high * 2;
        first.emplace_back(stock.abbrev, received);
    }
    whileHeld(false, [&] { decodeDownload(rvb(1), listingRecords(listed, first), true); });
    run();
    whileHeld(true, [&] {
        decodeDownload(rvb(2), listing(listed, {{"AME", all.subspan(250)}}), true);
    });
    run();
    for (const auto &stock : stocks) {
        SCOPED_TRACE(stock.abbrev);
        EXPECT_EQ(mainPfoField(key(stock.abbrev), "RECDATE").toFloat(),
                  days[stock.receivedAfter].date);
        EXPECT_EQ(mainPfoField(key(stock.abbrev), "DAY1").toFloat(), days[stock.dayBefore].date);
    }

    // The next download, from each stock's DAY1.
    std::vector<std::pair<std::string, std::span<const PriceFileRow>>> fromDay1;
    for (const auto &stock : stocks) {
        const double day1 = mainPfoField(key(stock.abbrev), "DAY1").toFloat();
        std::size_t from = 0;
        while (days[from].date < day1)
            ++from;
        fromDay1.emplace_back(stock.abbrev, all.subspan(from));
    }
    decodeDownload(rvb(3), listing(listed, fromDay1), true);
    run();
    for (const auto &stock : stocks) {
        SCOPED_TRACE(stock.abbrev);
        EXPECT_EQ(tableRows(key(stock.abbrev)), tableRows(reference));
        EXPECT_EQ(mainPfoField(key(stock.abbrev), "DAY1").toFloat(), days.back().date);
    }
    EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
}

// A stock that a reply's catalogue lists for the first time takes its days through the worker when
// another program held it through the decode, and its row ends as a free decode of the same reply
// leaves its twin's (NWA): RECDATE and DAY1 on its last day, not on the day 180 days back from which
// the catalogue asked for it; also when a worker dies once it set the row, before the days were
// committed, and the next one brings them in again.
TEST_F(BackgroundWorkerTest, ANewStocksFirstDaysThroughTheWorkerSetItsRowAsAFreeDecodeDoes)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 60);
    const std::span<const PriceFileRow> all(days);
    // The catalogue asks for the new stocks from 180 days back: before the first day.
    clock.set(days.back().date + 1);
    const std::string row = "SELECT RECDATE, DAY1, PRICE FROM mainPFO WHERE ABBREVPFO = ";
    int n = 0;
    for (const bool workerDies : {false, true}) {
        SCOPED_TRACE(workerDies ? "the worker dies once it set the row" : "held");
        const std::string twin = workerDies ? "NWB" : "NWA", held = workerDies ? "NXB" : "NXA";
        {
            test::OtherProgram other(test::holdingStock(data, held + "ASX"));
            ASSERT_TRUE(other.hear());
            const test::ShortBusyTimeout shortWait;
            decodeDownload(rvb(++n), listing({twin, held}, {{twin, all}, {held, all}}), true);
            other.say();
            EXPECT_EQ(other.wait(), 0);
        }
        ASSERT_TRUE(mainPfoField(held + "ASX", "RECDATE").isNull());
        if (workerDies) {
            ASSERT_TRUE(dieAt("waiting days: row taken", 1, [](TQuillbarrowDataModule &module) {
                BackgroundLoad(module).Execute({});
            }));
        }
        run();
        EXPECT_EQ(rows(row + "'" + held + "ASX'"), rows(row + "'" + twin + "ASX'"));
        EXPECT_EQ(mainPfoField(held + "ASX", "DAY1").toFloat(), days.back().date);
        EXPECT_EQ(tableRows(held + "ASX"), tableRows(twin + "ASX"));
    }
}

// A stock's day that a later reply sent is never replaced by an earlier reply's, whatever holds the
// earlier reply's received file and however the two decodes overlap. Reply B, later, corrects the
// close of day 250 of the days reply A sends:
// - A's decode died while it waited for a held AMC, and B is decoded while another program holds A's
//   file (its worker taking it in again, say);
// - A's decode, in another program, waits for a held AAD when B is decoded here, and then goes on to
//   AMD;
// - A's decode, in another program, took AAE's and AME's days and waits for a held APE when B is
//   decoded here; it then dies, and the worker takes A in again, the entries it took included.
// The stock B corrected ends with B's close and every day once, as REF holds them; A's other stocks
// with all their days.
TEST_F(BackgroundWorkerTest, AnEarlierReplyNeverReplacesALaterOnesDayWhateverHoldsItsFile)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::vector<PriceFileRow> corrected = withCorrectedClose(days, 250);
    const std::span<const PriceFileRow> first(days), later(corrected);
    const std::vector<std::string> listed{"AAD", "AAE", "AMC", "AMD", "AME", "APE", "REF"};
    const std::string reference = calculatedStocks(later,
                                                   {"AMC", "AAD", "AMD", "AAE", "AME", "APE"},
                                                   230);
    enum class Overlap { FileHeld, DecodesAtOnce, DecodeDiesAfterTakingTheDay };
    const struct
    {
        Overlap overlap;
        std::vector<std::string> sentByA;
        std::string correctedByB, heldDuringA;
    } cases[] = {
        {Overlap::FileHeld, {"AMC"}, "AMC", "AMC"},
        {Overlap::DecodesAtOnce, {"AAD", "AMD"}, "AMD", "AAD"},
        {Overlap::DecodeDiesAfterTakingTheDay, {"AAE", "AME", "APE"}, "AME", "APE"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.correctedByB);
        const std::string a = rvb(++n), b = rvb(++n);
        std::vector<std::pair<std::string, std::span<const PriceFileRow>>> sent;
        for (const std::string &abbrev : c.sentByA)
            sent.emplace_back(abbrev, first.subspan(230));
        save(data / a, listing(listed, sent).bytes());
        const replies::ReplyBuilder replyB = listing(listed, {{c.correctedByB, later.subspan(230)}});
        if (c.overlap == Overlap::FileHeld) {
            {
                test::OtherProgram holder(test::holdingStock(data, c.heldDuringA + "ASX"));
                ASSERT_TRUE(holder.hear());
                ASSERT_TRUE(decodeDyingAt("stock lock: waiting for its holder", 1, a));
                holder.say();
                EXPECT_EQ(holder.wait(), 0);
            }
            test::OtherProgram fileHolder(test::holdingFileLock(data / a));
            ASSERT_TRUE(fileHolder.hear());
            decodeDownload(b, replyB, true);
            fileHolder.say();
            EXPECT_EQ(fileHolder.wait(), 0);
        } else {
            const bool dies = c.overlap == Overlap::DecodeDiesAfterTakingTheDay;
            test::OtherProgram holder(test::holdingStock(data, c.heldDuringA + "ASX"));
            ASSERT_TRUE(holder.hear());
            test::OtherProgram decodeA(decodingInAnotherProgram(a, dies));
            ASSERT_TRUE(decodeA.hear()); // it waits for the held stock
            decodeDownload(b, replyB, true);
            if (dies)
                decodeA.say(); // it dies
            holder.say();
            EXPECT_EQ(holder.wait(), 0);
            EXPECT_EQ(decodeA.wait(), dies ? -1 : 0);
        }
        notifier.clear();
        run();
        const std::string key = c.correctedByB + "ASX";
        EXPECT_EQ(tableRows(key), tableRows(reference));
        EXPECT_EQ(mainPfoField(key, "PRICE").toFloat(), days.back().close);
        for (const std::string &abbrev : c.sentByA)
            EXPECT_EQ(tableRows(abbrev + "ASX").size(), days.size()) << abbrev;
        EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
        EXPECT_TRUE(notifier.messages().empty()) << testing::PrintToString(messages());
    }
}

// A received file taken in again looks each entry's stock up under its write transaction: a move of
// the stock to its delisted list by another program, which commits while the take waits for the
// write lock, leaves the entry under the stock's key in the delisted list, where its days go.
TEST_F(BackgroundWorkerTest, AFileTakenInAgainFindsAStockAnotherProgramMovedMeanwhile)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 60);
    const std::span<const PriceFileRow> all(days);
    calculatedStocks(all, {"AMC"}, 40);
    addList(40, "2ZASX", ServiceKind::Delisted, "Delisted Australia");
    const std::string a = rvb(1);
    save(data / a, listing({"AMC", "REF"}, {{"AMC", all.subspan(40)}}).bytes());
    ASSERT_TRUE(decodeDyingAt("decoder: received file recorded", 1, a));
    test::OtherProgram mover([this](test::OtherProgram &self) {
        Database main(data / kMainDatabaseFile);
        Transaction moving(main);
        main.exec("UPDATE mainPFO SET ABBREVPFO = 'AMC2ZASX', PFOCODE = '2ZASX' WHERE ABBREVPFO = "
                  "'AMCASX'");
        self.say();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        moving.commit();
        return 0;
    });
    ASSERT_TRUE(mover.hear());
    EXPECT_EQ(takeReceivedFileInAgain(db(), data, a, [](const std::string &) {}).outcome,
              FileTakenInAgain::Outcome::Taken);
    EXPECT_EQ(mover.wait(), 0);
    EXPECT_EQ(rows("SELECT ABBREVPFO, RECEIVED FROM WaitingEntries"), "AMC2ZASX," + a + ";");
}

// Days that another program held through a download fill the STOP and START lists when the worker
// brings them in, as the decoder's do when nothing holds the stock: AMC's stop-loss level lies just
// above the lowest low of its new days, its start-gain level just below their highest high.
TEST_F(BackgroundWorkerTest, DaysBroughtInLateFillTheStopAndStartListsAsTheDecodersDo)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::span<const PriceFileRow> newDays = all.subspan(230);
    float lowest = newDays.front().low, highest = newDays.front().high;
    for (const PriceFileRow &day : newDays) {
        lowest = std::min(lowest, static_cast<float>(day.low));
        highest = std::max(highest, static_cast<float>(day.high));
    }
    calculatedStocks(all, {"AMC"}, 230);
    db().exec("UPDATE mainPFO SET STOPLOSS = " + std::to_string(lowest + 0.01) + ", STARTGAIN = "
              + std::to_string(highest - 0.01) + " WHERE ABBREVPFO = 'AMCASX'");
    const std::string lists = "SELECT PFO FROM PFO WHERE ABBREVPFO = 'AMCASX' ORDER BY PFO";
    const replies::ReplyBuilder reply = listing({"AMC", "REF"}, {{"AMC", newDays}});
    decodeDownload(rvb(1), reply, true);
    EXPECT_EQ(rows(lists), "START;STOP;");
    run();

    {
        test::OtherProgram other(test::holdingStock(data, "AMCASX"));
        ASSERT_TRUE(other.hear());
        const test::ShortBusyTimeout shortWait;
        decodeDownload(rvb(2), reply, true);
        EXPECT_EQ(rows(lists), "");
        other.say();
        EXPECT_EQ(other.wait(), 0);
    }
    run();
    EXPECT_EQ(rows(lists), "START;STOP;");
    EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
}

// Another program holds the queue's lock past the busy timeout: the worker, a download, the loading
// of a received file and the total recalculation each give up at the bound and say that another
// program holds the queue (the loader's two jobs end with errors); the queue stays as it was, with its
// received file, and once the lock is let go the worker brings the queued days in.
TEST_F(BackgroundWorkerTest, AWaitForTheQueueEndsAndSaysThatAnotherProgramHoldsIt)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/BHP.csv", 60);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = calculatedStocks(all, {"A"}, 40);
    receive(rvb(1), {{"A", all.subspan(40)}});
    const std::vector<std::uint8_t> queued = fileBytes(data / kQueueFileName);
    replies::ReplyBuilder catalogue;
    catalogue.header(5, 1).service("ASX", kAsx, "Australia", {}, 45000);
    catalogue.stock("A", "", 0).stock("REF", "", 0).endStockList().endCatalogue().endPrices();
    LinesView view; // the loader's lines, undated
    const struct
    {
        const char *name;
        std::function<std::string()> said; // everything it said
        const char *lastLine;              // the loader's; none for the others
    } cases[] = {
        {"worker",
         [&] {
             EXPECT_EQ(run(), std::vector<std::string>{});
             return log();
         },
         nullptr},
        {"download",
         [&] {
             save(data / rvb(2), catalogue.bytes());
             test::RecordingHost host;
             ReplyDecoder decoder(*dm, host);
             decoder.sReceivedFileName = (data / rvb(2)).string();
             decoder.CreateTechniques();
             const std::span<const std::uint8_t> whole(catalogue.bytes());
             EXPECT_TRUE(decodeBlocks(decoder, std::span(&whole, 1)));
             return testing::PrintToString(host.lines);
         },
         nullptr},
        {"loaded file",
         [&] {
             save(data / rvb(3), catalogue.bytes());
             LoadStockTable load(*dm, &view, (data / rvb(3)).string(), false, false);
             load.bDatedLines = false;
             load.Execute({});
             EXPECT_FALSE(load.bLoaded);
             return testing::PrintToString(view.lines);
         },
         "Complete with errors..."},
        {"total recalculation",
         [&] {
             LoadStockTable load(*dm, &view, "", false, false);
             load.bDatedLines = false;
             load.Execute({});
             EXPECT_FALSE(load.recalculated.complete);
             return testing::PrintToString(messages());
         },
         "Complete with errors..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notifier.clear();
        view.lines.clear();
        test::OtherProgram other(test::holdingFileLock(data / kQueueLockFile));
        ASSERT_TRUE(other.hear());
        std::string said;
        {
            const test::ShortBusyTimeout shortWait;
            said = c.said();
        }
        other.say();
        EXPECT_EQ(other.wait(), 0);
        // (The loader's lines are cut after 60 characters.)
        for (const char *words : {"Exception type QueueHeld",
                                  "The queue of received files is held by another progra",
                                  "waited 20 ms"})
            EXPECT_NE(said.find(words), std::string::npos) << said;
        if (c.lastLine) {
            ASSERT_FALSE(view.lines.empty());
            EXPECT_EQ(view.lines.back(), c.lastLine);
        }
        EXPECT_EQ(fileBytes(data / kQueueFileName), queued);
        EXPECT_TRUE(std::filesystem::exists(data / rvb(1)));
    }
    notifier.clear();
    run();
    EXPECT_EQ(tableRows("AASX"), tableRows(reference));
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(BackgroundWorkerTest, TheWayEachStockIsBroughtUpToDate)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/WOW.csv", 260);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    BackgroundLoad worker(*dm);
    ASSERT_TRUE(worker.OpenQuillDb());
    worker.CreateTechniques();
    const auto update = [&](const std::string &abbrev) { return worker.OpenStock1(abbrev, {"ASX"}); };

    // Calculated, with saved states: nothing is opened.
    const std::string done = addPricedStock("DONE", days);
    ASSERT_TRUE(recalculate(done));
    const std::vector<std::uint8_t> tdf = fileBytes(filesOf(done).tdf);
    std::filesystem::remove(filesOf(done).table);
    EXPECT_EQ(update("DONE"), WorkerStockPath::Skipped);
    EXPECT_FALSE(std::filesystem::exists(filesOf(done).table));
    EXPECT_EQ(fileBytes(filesOf(done).tdf), tdf);

    // Saved states and nothing pending, or no .tdf: the stock becomes calculated with the summary of
    // its states (the one a download overwrote, or one a crash kept from being stored), and a missing
    // .tdf is written level with the .qb.
    for (const char *abbrev : {"EMPTY", "NOTDF"}) {
        const std::string key = addPricedStock(abbrev, days);
        ASSERT_TRUE(recalculate(key));
        markReceived(key);
        if (std::string(abbrev) == "NOTDF")
            std::filesystem::remove(filesOf(key).tdf);
        EXPECT_EQ(update(abbrev), WorkerStockPath::MarkedCalculated) << abbrev;
        expectSameAs(reference, key);
    }

    // No state files at all: every row is recalculated (not marked calculated over empty columns).
    const std::string fresh = addPricedStock("FRESH", days);
    EXPECT_EQ(update("FRESH"), WorkerStockPath::FullRecalculation);
    expectSameAs(reference, fresh);
    EXPECT_EQ(mainPfoField(fresh, "DAY1").toFloat(), days.back().date);

    // A .tdf of an older version: its pending days are applied before every row is recalculated.
    const std::string old = addPricedStock("OLD", all.first(200));
    ASSERT_TRUE(recalculate(old));
    receive("old.rvb", {{"OLD", all.subspan(200)}});
    {
        std::fstream patch(filesOf(old).tdf, std::ios::in | std::ios::out | std::ios::binary);
        patch.put(4);
    }
    EXPECT_EQ(update("OLD"), WorkerStockPath::FullRecalculation);
    expectSameAs(reference, old);

    // States of other technique parameters: recalculated with the current ones.
    const std::string changed = addPricedStock("CHG", all.first(200));
    ASSERT_TRUE(recalculate(changed));
    receive("chg.rvb", {{"CHG", all.subspan(200)}});
    TechniqueParameters other;
    other.movingAverage1[0].period += 3;
    ASSERT_TRUE(SaveAdvancedSelection(registry, other));
    worker.CreateTechniques();
    const std::string otherReference = addPricedStock("OREF", days);
    ASSERT_TRUE(recalculate(otherReference));
    EXPECT_EQ(update("CHG"), WorkerStockPath::FullRecalculation);
    expectSameAs(otherReference, changed);
    EXPECT_TRUE(notifier.messages().empty());
}

// A stock whose pending list ends inside its last entry, without saved states (a full recalculation)
// or with them (an update): the worker takes the days of the entries before it, keeps the list aside
// and marks the stock calculated over the rows it holds, with its received day moved back to the last
// of them (for an empty table, to the first day of the list's states) so that the next download asks
// for the rest. Its next walk passes the stock by without a report.
TEST_F(BackgroundWorkerTest, AListThatStopsEarlyIsSetAsideAndItsDaysAskedForAgain)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 40);
    const std::span<const PriceFileRow> all(days);
    TechniqueParameters parameters;
    LoadAdvancedSelection(registry, parameters);
    for (const bool fromSavedStates : {false, true})
        for (const std::size_t stored : {30u, 0u}) {
            const std::string abbrev = std::string(fromSavedStates ? "U" : "")
                                       + (stored > 0 ? "PART" : "NONE");
            SCOPED_TRACE(abbrev);
            const std::string key = addPricedStock(abbrev, all.first(stored));
            if (fromSavedStates) {
                ASSERT_TRUE(recalculate(key));
            }
            const StockFiles files = filesOf(key);
            save(files.tdf,
                 encodeStateFile(static_cast<float>(days[stored].date),
                                 0.0f,
                                 TechniqueSet(parameters)));
            // The days of a first entry are read (with stored rows only), the second entry is cut.
            const std::size_t read = stored > 0 ? 5 : 0;
            if (read > 0)
                receive(abbrev + "1.rvb", {{abbrev, all.subspan(stored, read)}});
            receive(abbrev + "2.rvb", {{abbrev, all.subspan(stored + read, 5)}});
            std::filesystem::resize_file(files.tdf, std::filesystem::file_size(files.tdf) - 2);
            const std::vector<std::uint8_t> before = fileBytes(files.tdf);
            setReceivedDay(key, days[stored + read + 4].date);
            notifier.clear();

            BackgroundLoad worker(*dm);
            ASSERT_TRUE(worker.OpenQuillDb());
            worker.CreateTechniques();
            EXPECT_EQ(worker.OpenStock1(abbrev, {"ASX"}),
                      fromSavedStates ? WorkerStockPath::Incremental
                                      : WorkerStockPath::FullRecalculation);
            // In the worker's words: the end came inside the list's first entry, or a later one.
            const std::vector<std::string> shown = messages();
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[0],
                      read > 0 ? "File Read Error: Unexpected eof while reading tdf file for " + key
                               : "Background Load File Read Error: Unexpected eof for tdf file for "
                                     + key);
            EXPECT_NE(shown[1].find("kept as " + files.tdf.string() + ".bad"), std::string::npos)
                << shown[1];
            const std::span<const PriceFileRow> taken = all.first(stored + read);
            expectListSetAside(key, taken, before, taken.empty() ? days[0].date : taken.back().date);
            notifier.clear();
            EXPECT_EQ(worker.OpenStock1(abbrev, {"ASX"}), WorkerStockPath::Skipped);
            EXPECT_TRUE(messages().empty());
        }
}

// Each failure of a stock's update that the worker meets is told in the worker's own words.
TEST_F(BackgroundWorkerTest, AStocksFailuresAreToldInTheWorkersWords)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 40);
    const std::span<const PriceFileRow> all(days);
    const auto refuse = [&](const std::string &key, const std::string &when) {
        test::refuseWrites(filesOf(key).table, when);
    };
    struct Case
    {
        const char *name;
        bool savedStates;
        // Damages the stock (its key, the second received file and that file's entry); the first
        // words shown.
        std::function<std::string(const std::string &, const std::string &, std::int64_t)> damage;
    };
    const Case cases[] = {
        {"the list's start lies past the end of the .tdf",
         false,
         [&](const std::string &key, const std::string &, std::int64_t) {
             std::fstream patch(filesOf(key).tdf, std::ios::in | std::ios::out | std::ios::binary);
             const float past = 1e6f;
             patch.seekp(1);
             patch.write(reinterpret_cast<const char *>(&past), sizeof past);
             return "Background Load File Read Error: Unable to read tdf file for " + key;
         }},
        {"a received file is missing",
         true,
         [&](const std::string &key, const std::string &second, std::int64_t) {
             std::filesystem::remove(data / second);
             return "Background Load File Open Error: " + (data / second).string()
                    + " was not able to be opened for " + key + " because it does not exist";
         }},
        {"a received file does not open",
         true,
         [&](const std::string &key, const std::string &second, std::int64_t) {
             std::filesystem::remove(data / second);
             std::filesystem::create_directory(data / second);
             return "Background Load File Open Error: " + (data / second).string()
                    + " was not able to be opened for " + key + " and it exists!!!";
         }},
        {"the received file ends inside the stock's block",
         true,
         [&](const std::string &key, const std::string &second, std::int64_t offset) {
             std::filesystem::resize_file(data / second, static_cast<std::uintmax_t>(offset) + 30);
             return "Background Load Receive File Read Error: Unexpected eof reading received file "
                    "for "
                    + key;
         }},
        {"the block is another stock's",
         true,
         [&](const std::string &key, const std::string &second, std::int64_t offset) {
             std::fstream patch(data / second, std::ios::in | std::ios::out | std::ios::binary);
             patch.seekp(offset);
             patch.put('X');
             return "Background Load Received File Abbrev does not match AbbrevPfo: X"
                    + key.substr(1, key.size() - 4) + " does not equal " + key;
         }},
        {"a day cannot be appended",
         true,
         [&](const std::string &key, const std::string &, std::int64_t) {
             refuse(key, "BEFORE INSERT");
             return "Background Load Append Record Error: " + key
                    + " Background Load AppendRecord Exception type ";
         }},
        {"a stored day cannot be corrected",
         false,
         [&](const std::string &key, const std::string &, std::int64_t) {
             // The table holds the first received day already, at another close.
             Database table(filesOf(key).table);
             table.exec("INSERT INTO " + quoteName(kFileTableName)
                        + " (STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) VALUES ("
                        + std::to_string(days[30].date) + ", 1, 1, 1, 1, 1)");
             refuse(key, "BEFORE UPDATE OF CLOSE");
             return std::string("Background Load Stock Append Edit Error : Exception type ");
         }},
        {"the rows cannot be recalculated",
         false,
         [&](const std::string &key, const std::string &, std::int64_t) {
             refuse(key, "BEFORE UPDATE OF MA1SHORT");
             return key + " ReCalcDbContents Exception type DatabaseError: Error: ";
         }},
        {"the state files cannot be written",
         false,
         [&](const std::string &key, const std::string &, std::int64_t) {
             std::filesystem::create_directory(filesOf(key).qb.string() + ".part");
             return std::string("Background Load WriteTrendDefaults: Exception type FileError "
                                "returned error message: ");
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string abbrev = "W" + std::to_string(n++);
        std::vector<replies::PriceEntry> second;
        const std::string key = stockWithTwoEntries(abbrev, all, c.savedStates, &second);
        const std::string expected = c.damage(key, abbrev + "2.rvb", second.front().offset);
        notifier.clear();
        BackgroundLoad worker(*dm);
        ASSERT_TRUE(worker.OpenQuillDb());
        worker.CreateTechniques();
        worker.OpenStock1(abbrev, {"ASX"});
        const std::vector<std::string> shown = messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown[0].starts_with(expected)) << shown[0] << "\n" << expected;
    }
}

// A stock whose pending list stops early and whose received day cannot be moved back (its row refuses
// the change): one box says so and that the list stays, which it does; the stock fails.
TEST_F(BackgroundWorkerTest, AListSetAsideWhoseDayCannotBeMovedBackIsReportedOnceAndStays)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 40);
    const std::span<const PriceFileRow> all(days);
    for (const bool fromSavedStates : {false, true}) {
        const std::string abbrev = fromSavedStates ? "GONEU" : "GONEF";
        SCOPED_TRACE(abbrev);
        const std::string key = stockWithListCutShort(abbrev, all, fromSavedStates);
        const StockFiles files = filesOf(key);
        const std::vector<std::uint8_t> list = fileBytes(files.tdf);
        db().exec("CREATE TRIGGER refuse BEFORE UPDATE OF DAY1 ON mainPFO BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END");
        notifier.clear();

        BackgroundLoad worker(*dm);
        ASSERT_TRUE(worker.OpenQuillDb());
        worker.CreateTechniques();
        EXPECT_EQ(worker.OpenStock1(abbrev, {"ASX"}), WorkerStockPath::Failed);
        db().exec("DROP TRIGGER refuse");
        const std::vector<std::string> shown = messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], "File Read Error: Unexpected eof while reading tdf file for " + key);
        EXPECT_NE(shown[1].find("Its Day1 could not be moved back ("), std::string::npos)
            << shown[1];
        EXPECT_TRUE(shown[1].ends_with("so the pending list stays in " + files.tdf.string() + "."))
            << shown[1];
        EXPECT_EQ(fileBytes(files.tdf), list);
    }
}

// The worker's recalculation or update of a stock whose pending list stops early, dying once the state
// files no longer hold that list: the stock's received day was moved back before they were written, so
// after the next walk the days after the stop are still asked for again.
TEST_F(BackgroundWorkerTest, AListSetAsideHasItsDaysAskedForAgainThoughTheWorkerDies)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 40);
    const std::span<const PriceFileRow> all(days);
    TechniqueParameters parameters;
    LoadAdvancedSelection(registry, parameters);
    for (const bool fromSavedStates : {false, true}) {
        const std::string abbrev = fromSavedStates ? "DIEU" : "DIEF";
        SCOPED_TRACE(abbrev);
        const std::string key = stockWithListCutShort(abbrev, all, fromSavedStates);
        setReceivedDay(key, days[39].date);
        const char *point = fromSavedStates ? "update: state files written"
                                            : "recalculation: state files written";
        ASSERT_TRUE(dieAt(point, 1, [&](TQuillbarrowDataModule &module) {
            BackgroundLoad worker(module);
            worker.OpenQuillDb();
            worker.CreateTechniques();
            worker.OpenStock1(abbrev, {"ASX"});
        }));

        BackgroundLoad worker(*dm);
        ASSERT_TRUE(worker.OpenQuillDb());
        worker.CreateTechniques();
        EXPECT_NE(worker.OpenStock1(abbrev, {"ASX"}), WorkerStockPath::Failed);
        const std::span<const PriceFileRow> taken = all.first(35);
        expectTable(key, taken, test::expectedColumns(parameters, taken));
        EXPECT_EQ(mainPfoField(key, "CALCD").toInteger(), 1);
        EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), taken.back().date);
        EXPECT_EQ(mainPfoField(key, "DAY1").toFloat(), taken.back().date);
    }
}

// The download that asks for a set-aside list's days again, from the day the stock's received day was
// moved back to, brings that day once more with the rest: the stored day is looked up, not added
// again, and the stock ends as one holding every day.
TEST_F(BackgroundWorkerTest, DaysAskedForAgainFromTheMovedBackDayAreStoredOnce)
{
    const std::vector<PriceFileRow> days = test::realHistory("asx/JBH.csv", 40);
    const std::span<const PriceFileRow> all(days);
    const std::string reference = addPricedStock("REF", days);
    ASSERT_TRUE(recalculate(reference));
    const std::string key = addPricedStock("AGAIN", all.first(30));
    ASSERT_TRUE(recalculate(key));
    receive("again1.rvb", {{"AGAIN", all.subspan(30, 5)}});
    receive("again2.rvb", {{"AGAIN", all.subspan(35)}});
    std::filesystem::resize_file(filesOf(key).tdf, std::filesystem::file_size(filesOf(key).tdf) - 2);
    setReceivedDay(key, days[39].date);
    {
        BackgroundLoad worker(*dm);
        ASSERT_TRUE(worker.OpenQuillDb());
        worker.CreateTechniques();
        ASSERT_EQ(worker.OpenStock1("AGAIN", {"ASX"}), WorkerStockPath::Incremental);
    }
    ASSERT_EQ(mainPfoField(key, "RECDATE").toFloat(), days[34].date);

    std::vector<DayRecord> records;
    for (const PriceFileRow &day : all.subspan(34))
        records.push_back(receivedDay(day));
    replies::ReplyBuilder reply;
    reply.header(5, 1).endCatalogue().priceSection(kAsx).prices("AGAIN", records);
    reply.endPriceSection().endPrices();
    save(data / "again3.rvb", reply.bytes());
    test::RecordingHost host;
    ReplyDecoder decoder(*dm, host);
    decoder.sReceivedFileName = (data / "again3.rvb").string();
    decoder.CreateTechniques();
    const std::span<const std::uint8_t> whole(reply.bytes());
    ASSERT_FALSE(decodeBlocks(decoder, std::span(&whole, 1)));
    decoder.FreeTechniques();
    notifier.clear();

    EXPECT_NE(update(key), UpdatePath::Failed);
    EXPECT_TRUE(notifier.messages().empty());
    expectSameAs(reference, key);
    EXPECT_EQ(mainPfoField(key, "RECDATE").toFloat(), days[39].date);
}

TEST_F(BackgroundWorkerTest, FourErrorsShowThreeBoxesAndTheNoticeAndLaterOnesAreLogged)
{
    std::ofstream(data / kTraceSwitchFile).put('\n');
    BackgroundLoad worker(*dm);
    EXPECT_TRUE(worker.bTracing);
    for (int i = 1; i <= 5; ++i)
        worker.ReportError("message " + std::to_string(i), "caption " + std::to_string(i));
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{
            "caption 1: message 1",
            "caption 2: message 2",
            "caption 3: message 3",
            "Background Load Major Error: More than three errors occurred in this background "
            "load...Please go to File|Select click on the Settings... button and then ok. This "
            "will recalculate all stocks"}));
    worker.SetDebugPosition(50000);
    const std::string text = log();
    EXPECT_NE(text.find("caption 5\r\n"), std::string::npos);
    EXPECT_NE(text.find("message 5\r\n"), std::string::npos);
    EXPECT_NE(text.find("Debug Position 50000\r\n"), std::string::npos);
}

} // namespace
} // namespace qb
