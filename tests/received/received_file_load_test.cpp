// Loading a saved received file on a loader's connection: the same tables, state files and queue as a
// download of that reply, but for the day new stocks are asked for from; stocks a service no longer
// lists moved to its delisted list with their files, transactions and portfolio lines, once another
// program lets such a stock go and with the main database free meanwhile; the header's
// old versions and server messages; failures of the catalogue and the price data with their lines; a
// stop request between price entries, and another writer let in between them; files from outside the
// data directory and files queued already.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "database/data_version.h"
#include "database/schema.h"
#include "decoder_support.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/aliases.h"
#include "platform/database.h"
#include "received/loader_steps.h"
#include "received/queue_file.h"
#include "received/received_file_load.h"
#include "replies/reply_script.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;

class RecordingSteps final : public LoaderSteps
{
public:
    void DisplayMessage(const std::string &text) override { lines.push_back(text); }
    void SetupProgress(int maximum) override
    {
        progress.push_back("0.." + std::to_string(maximum));
    }
    void ShowProgress(int position) override
    {
        progress.push_back(std::to_string(position));
        if (onProgress)
            onProgress();
    }
    // A stop is requested once the progress holds this many entries.
    bool Terminated() const override { return progress.size() >= stopAtProgress; }
    Lines lines;
    Lines progress;
    std::size_t stopAtProgress = SIZE_MAX;
    std::function<void()> onProgress; // what runs beside the load while it shows its progress
};

const std::string kReplyHeader = "version 5\naccount 1\n";

std::vector<std::uint8_t> reply(const std::string &script)
{
    return replies::buildReply(script).bytes();
}

void saveReceived(const std::filesystem::path &file, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A service's catalogue entry with its stocks (empty descriptions, no groups).
std::string service(const std::string &code, int number, const std::vector<std::string> &abbrevs)
{
    std::string script = "service \"" + code + "\" " + std::to_string(number)
                         + " \"Exchange\" 20240304\n";
    for (const std::string &abbrev : abbrevs)
        script += "stock \"" + abbrev + "\" \"" + abbrev + " Ltd\" 00000001\n";
    return script;
}

class ReceivedFileLoadTest : public test::DecoderFixture
{
public:
    // Loads the file as the loader does, on a connection of its own to the data directory's database.
    bool loadFile(const std::filesystem::path &file, const std::filesystem::path &dataDirectory)
    {
        Database loaderDb(dataDirectory / kMainDatabaseFile);
        const LoaderConnection
            connection{loaderDb, dataDirectory, registry, notifier, clock, {}, dm->stockLocks()};
        return ReadReceivedFile(connection, file, false, steps);
    }
    bool load(const std::vector<std::uint8_t> &bytes)
    {
        saveReceived(receivedFile, bytes);
        return loadFile(receivedFile, data);
    }
    std::string queue() const
    {
        std::vector<QueueEntry> entries;
        readQueue(data / kQueueFileName, entries);
        std::string text;
        for (const QueueEntry &e : entries)
            text += e.name + ";";
        return text;
    }

    RecordingSteps steps;
};

// Everything a reply leaves behind that the load must leave the same.
struct Outcome
{
    std::string stocks, lists, contents, transactions, queue;
    std::map<std::string, std::vector<std::uint8_t>> stateFiles;
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

Outcome outcomeOf(Database &db, const std::filesystem::path &dataDirectory)
{
    Outcome o;
    o.stocks = test::queryRows(db, "SELECT * FROM mainPFO ORDER BY ABBREVPFO");
    o.lists = test::queryRows(db,
                              "SELECT CODE, DESCRIP, SERVICE, RECEIVED, DESCBIT1, DESCBIT2 FROM "
                              "PFOList ORDER BY CODE");
    o.contents = test::queryRows(db,
                                 "SELECT PFO, PFOCODE, ABBREVPFO, QUANTITY FROM PFO ORDER BY PFO, "
                                 "ABBREVPFO");
    o.transactions = test::queryRows(db, "SELECT ABBREVPFO, QUANTITY FROM Trans ORDER BY \"INDEX\"");
    for (const std::uint8_t byte : bytesOf(dataDirectory / kQueueFileName))
        o.queue += static_cast<char>(byte);
    for (const char *list : {"NZSE", "1ZNZSE"})
        for (const auto &entry : std::filesystem::directory_iterator(dataDirectory / list))
            o.stateFiles[entry.path().filename().string()] = bytesOf(entry.path());
    return o;
}

// A and B with a transaction each; B, which the replies drop, with files of its own; D, which the
// replies drop too, without.
void seed(Database &db, const std::filesystem::path &dataDirectory)
{
    db.exec(
        "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV, DESCRIP, DAY1, STOPLOSS) VALUES"
        "('ANZSE', 'NZSE', 'A', 'old name', 45000, 1.2), ('BNZSE', 'NZSE', 'B', 'gone', 45000, 0), "
        "('DNZSE', 'NZSE', 'D', 'gone too', 45000, 0)");
    db.exec(
        "INSERT INTO Trans(TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, UNITPRICE, QUANTITY, "
        "BOUGHTFOR) VALUES(45300, 'NZSE', 'A', 'ANZSE', 'B', 1.0, 100, 100), "
        "(45301, 'NZSE', 'B', 'BNZSE', 'B', 2.0, 50, 100)");
    std::filesystem::create_directories(dataDirectory / "NZSE");
    for (const char *extension : {".tdf", ".qb"})
        saveReceived(dataDirectory / "NZSE" / (std::string("BNZSE") + extension), {5, 6, 7});
}

TEST_F(ReceivedFileLoadTest, LoadingGivesWhatTheDownloadGivesButTheNewStocksFirstDay)
{
    // A changes its name and has days that hit its stop-loss; B is dropped; C is new with days, E new
    // without; D is dropped, but the price data still brings its days (the server sends what was
    // asked for), which follow it into the delisted list.
    const std::vector<std::uint8_t> bytes = reply(
        kReplyHeader + service("NZSE", 1, {"A", "C", "E"}) + "prices 1\n"
        + "entry \"A\"\nday 20240301 1.3 1.25 1.1 1.4 1000\nday 20240304 1.25 1.3 1.2 "
          "1.35 2000\n"
        + "entry \"C\"\nday 20240304 2 2.1 1.9 2.2 500\n"
        + "entry \"D\"\nday 20240304 3 3.1 2.9 3.2 700\n");
    seed(db(), data);
    ASSERT_FALSE(decode(bytes));
    afterReply();
    const Outcome downloaded = outcomeOf(db(), data);

    // The same reply loaded into another data directory that starts as this one did.
    Registry loadedRegistry{dir / "loaded-registry.db"};
    const std::filesystem::path loaded = dir / "loaded";
    std::filesystem::create_directories(loaded);
    TQuillbarrowDataModule other(
        DataModuleEnvironment{loaded, notifier, clock, loadedRegistry, mainThread});
    other.QuillbarrowDataModuleCreate();
    seed(*other.QuillbarrowDb, loaded);
    Database loaderDb(loaded / kMainDatabaseFile);
    const LoaderConnection
        connection{loaderDb, loaded, loadedRegistry, notifier, clock, {}, other.stockLocks()};
    // From outside its data directory: copied in under its own name first.
    ASSERT_TRUE(ReadReceivedFile(connection, receivedFile, false, steps));
    EXPECT_EQ(bytesOf(loaded / receivedFile.filename()), bytes);

    const auto firstDayOfE = [](Database &db) {
        return test::queryRows(db, "SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'ENZSE'");
    };
    EXPECT_EQ(firstDayOfE(db()), "45176;");     // the clock's 5 March 2024 less 180 days
    EXPECT_EQ(firstDayOfE(loaderDb), "44991;"); // less 365 days, whole days both
    for (Database *db : {&db(), &loaderDb})
        db->exec("UPDATE mainPFO SET DAY1 = NULL WHERE ABBREVPFO = 'ENZSE'");
    const Outcome load = outcomeOf(loaderDb, loaded);
    EXPECT_EQ(load.stocks, outcomeOf(db(), data).stocks);
    EXPECT_EQ(load.lists, downloaded.lists);
    EXPECT_EQ(load.contents, downloaded.contents);
    EXPECT_NE(load.contents.find("STOP,NZSE,ANZSE"), std::string::npos);
    EXPECT_EQ(load.transactions, downloaded.transactions);
    EXPECT_EQ(load.queue, downloaded.queue);
    EXPECT_EQ(load.stateFiles, downloaded.stateFiles);
    EXPECT_EQ(downloaded.stateFiles.count("B1ZNZSE.tdf"), 1u);
    EXPECT_EQ(downloaded.stateFiles.count("D1ZNZSE.tdf"), 1u);
    EXPECT_EQ(std::count(steps.lines.begin(), steps.lines.end(), "Unknown share DNZSE"), 0);
    EXPECT_NE(downloaded.stocks.find("B1ZNZSE"), std::string::npos);
    EXPECT_EQ(downloaded.transactions, "ANZSE,100;B1ZNZSE,50;");
    for (const Lines *said : {&host.lines, &steps.lines})
        EXPECT_EQ(std::count(said->begin(), said->end(), "Transferring BNZSE to ZDELISTED"), 1);
    EXPECT_EQ(steps.lines.front(), "Loading NZSE Descriptions");
    EXPECT_EQ(steps.lines.back(), "Complete...");
    EXPECT_EQ(steps.progress.front(), "0..26");
    EXPECT_EQ(steps.progress[1], "0"); // 'A'
}

TEST_F(ReceivedFileLoadTest, RowsTheWalkPassesOverMoveToTheDelistedList)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> rows;     // NZSE stocks before
        std::vector<std::string> received; // in the file, in its order
        std::string stocks;                // every key after
        Lines moved;                       // the keys named by "Transferring"
    };
    const Case cases[] = {
        {"one passed over", {"A", "B", "D"}, {"A", "D"}, "A1ZNZSE;ANZSE;B1ZNZSE;DNZSE;", {"BNZSE"}},
        {"two passed over",
         {"A", "B", "C", "D"},
         {"A", "D"},
         "A1ZNZSE;ANZSE;B1ZNZSE;C1ZNZSE;DNZSE;",
         {"BNZSE", "CNZSE"}},
        {"after the last received", {"A", "D", "E"}, {"A", "D"}, "A1ZNZSE;ANZSE;DNZSE;ENZSE;", {}},
        {"a new stock between", {"A", "D"}, {"A", "B", "D"}, "A1ZNZSE;ANZSE;BNZSE;DNZSE;", {}},
        {"out of order: the received stay",
         {"A", "B", "D"},
         {"D", "A"},
         "A1ZNZSE;ANZSE;B1ZNZSE;DNZSE;",
         {"BNZSE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("DELETE FROM mainPFO");
        for (const std::string &abbrev : c.rows)
            addStock("NZSE", abbrev);
        // The delisted list holds an "A" already: a later move of ANZSE would meet its key.
        addStock("1ZNZSE", "A");
        steps = {};
        EXPECT_TRUE(load(reply(kReplyHeader + service("NZSE", 1, c.received))));
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), c.stocks);
        Lines moved;
        for (const std::string &line : steps.lines)
            if (line.starts_with("Transferring "))
                moved.push_back(line.substr(13, line.size() - 13 - 13));
        EXPECT_EQ(moved, c.moved);
    }
}

TEST_F(ReceivedFileLoadTest, AMovedStockTakesItsFilesTransactionsAndPortfolioLines)
{
    for (const char *abbrev : {"A", "B", "D"})
        addStock("NZSE", abbrev);
    addContent("P001", "BNZSE");
    addTransaction("BNZSE", "B", 45300, 100, 1.0, 0, "P001");
    std::filesystem::create_directories(data / "NZSE");
    for (const char *extension : {".tdf", ".db"})
        saveReceived(data / "NZSE" / (std::string("BNZSE") + extension), {1, 2, 3});

    ASSERT_TRUE(load(reply(kReplyHeader + service("NZSE", 1, {"A", "D"}))));

    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, DESCRIP FROM mainPFO ORDER BY ABBREVPFO"),
              "ANZSE,NZSE,A Ltd;B1ZNZSE,1ZNZSE,;DNZSE,NZSE,D Ltd;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, AUXPFOCODE FROM Trans"), "B1ZNZSE,1ZNZSE,P001;");
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREVPFO FROM PFO"), "P001,1ZNZSE,B1ZNZSE;");
    EXPECT_EQ(rows("SELECT DESCRIP, SERVICE FROM PFOList WHERE CODE = '1ZNZSE'"),
              "Delisted Exchange,0;");
    for (const char *extension : {".tdf", ".db"}) {
        EXPECT_FALSE(std::filesystem::exists(data / "NZSE" / (std::string("BNZSE") + extension)));
        EXPECT_EQ(bytesOf(data / "1ZNZSE" / (std::string("B1ZNZSE") + extension)),
                  (std::vector<std::uint8_t>{1, 2, 3}));
    }
    EXPECT_EQ(Aliases(registry).find("1ZNZSE"), (data / "1ZNZSE").string());
    EXPECT_NE(std::find(steps.lines.begin(), steps.lines.end(), "Transferring BNZSE to ZDELISTED"),
              steps.lines.end());
}

// A code delisted before and dropped again: one row stays under the delisted key, the moving stock's,
// with the transactions of both.
TEST_F(ReceivedFileLoadTest, AStockTheDelistedListHoldsAlreadyBecomesOneStockThere)
{
    for (const char *abbrev : {"A", "B", "D"})
        addStock("NZSE", abbrev);
    addStock("1ZNZSE", "B", "delisted before");
    addTransaction("B1ZNZSE", "B", 45200, 200, 1.0);
    addTransaction("BNZSE", "B", 45300, 100, 1.0);
    ASSERT_TRUE(load(reply(kReplyHeader + service("NZSE", 1, {"A", "D"}))));
    EXPECT_EQ(rows("SELECT ABBREVPFO, DESCRIP, QUANTITY FROM mainPFO WHERE ABBREV = 'B'"),
              "B1ZNZSE,,300;");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans"), "B1ZNZSE;B1ZNZSE;");
}

// A stock that another program holds is moved once that program lets it go; meanwhile the service's
// rows are committed and the main database is free for other writers, which the holder may be.
TEST_F(ReceivedFileLoadTest, AMoveWaitsForAStockAnotherProgramHoldsWithoutKeepingTheWriteLock)
{
    for (const char *abbrev : {"A", "B", "D"})
        addStock("NZSE", abbrev);
    test::OtherProgram other(test::holdingStock(data, "BNZSE"));
    ASSERT_TRUE(other.hear());
    // A call into the main thread, served only while the load waits for the stock.
    std::string writer, rowsWhileWaiting;
    test::MainThreadCall call(dm->mainThread(), [&] {
        Database main(data / kMainDatabaseFile);
        writer = test::takeWriteLock(main);
        rowsWhileWaiting = test::queryRows(main,
                                           "SELECT ABBREVPFO, DESCRIP FROM mainPFO ORDER BY "
                                           "ABBREVPFO");
        other.say();
    });
    const test::StockLockWaits waits;
    EXPECT_TRUE(load(reply(kReplyHeader + service("NZSE", 1, {"A", "D"}))));
    EXPECT_EQ(waits.count(), 1);
    call.finish();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(writer, "taken");
    EXPECT_EQ(rowsWhileWaiting, "ANZSE,A Ltd;BNZSE,;DNZSE,D Ltd;");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "ANZSE;B1ZNZSE;DNZSE;");
}

// A stock another program holds through the load (a short busy timeout) is passed over and named:
// its days wait for the background worker and its row keeps its received day; the other stocks take
// theirs, and the load ends with errors.
TEST_F(ReceivedFileLoadTest, AStockAnotherProgramHoldsIsPassedOverAndTheLoadEndsWithErrors)
{
    for (const char *abbrev : {"A", "B"})
        addStock("NZSE", abbrev);
    const std::string rowOfB = rows("SELECT RECDATE, DAY1 FROM mainPFO WHERE ABBREVPFO = 'BNZSE'");
    test::OtherProgram other(test::holdingStock(data, "BNZSE"));
    ASSERT_TRUE(other.hear());
    {
        const test::ShortBusyTimeout shortWait;
        EXPECT_FALSE(load(reply(kReplyHeader + service("NZSE", 1, {"A", "B"}) + "prices 1\n"
                                + "entry \"A\"\nday 20240304 2 2.1 1.9 2.2 500\n"
                                + "entry \"B\"\nday 20240304 3 3.1 2.9 3.2 700\n")));
    }
    other.say();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_NE(std::find_if(steps.lines.begin(),
                           steps.lines.end(),
                           [](const std::string &line) {
                               return line.starts_with("The stock BNZSE is held by another "
                                                       "program (waited 20 ms): its days wait in ")
                                      && line.ends_with(" for the background worker, which brings "
                                                        "them in once the stock is free");
                           }),
              steps.lines.end())
        << testing::PrintToString(steps.lines);
    EXPECT_EQ(steps.lines.back(), "Complete with errors...");
    EXPECT_EQ(rows("SELECT RECDATE, DAY1 FROM mainPFO WHERE ABBREVPFO = 'BNZSE'"), rowOfB);
    EXPECT_EQ(rows("SELECT PRICE FROM mainPFO WHERE ABBREVPFO = 'ANZSE'"), "2.1;");
}

TEST_F(ReceivedFileLoadTest, HeadersThatCarryNoData)
{
    struct Case
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Lines lines;
    };
    std::vector<std::uint8_t> cutMessage = reply("version 5\naccount 0\nmessage \"Hello there\"");
    cutMessage.resize(cutMessage.size() - 7); // "Hello" and no NUL
    const Case cases[] = {
        {"old version", reply("version 82\naccount 1\n"), {"Unable to read old version"}},
        {"empty file", {}, {"Unable to read old version"}},
        {"server message",
         reply("version 5\naccount 0\nmessage \"Account closed\""),
         {"Account closed"}},
        {"message cut short", cutMessage, {"Unexpected eof when reading file. Hello"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps = {};
        EXPECT_FALSE(load(c.bytes));
        Lines expected = c.lines;
        expected.push_back("Complete with errors...");
        EXPECT_EQ(steps.lines, expected);
        EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
        EXPECT_EQ(GetAccountId(registry), 0);
    }
}

TEST_F(ReceivedFileLoadTest, TheAccountIsStoredOnlyWhenNoneIs)
{
    ASSERT_TRUE(load(reply("version 5\naccount 77\n")));
    EXPECT_EQ(GetAccountId(registry), 77);
    ASSERT_TRUE(load(reply("version 5\naccount 78\n")));
    EXPECT_EQ(GetAccountId(registry), 77);
}

TEST_F(ReceivedFileLoadTest, AnEmptyCatalogueStillQueuesTheFileAndReadsThePrices)
{
    addStock("ASX", "X");
    const std::vector<std::uint8_t> bytes = reply(kReplyHeader
                                                  + "prices 2\nentry \"X\"\nday 20240304 1 1 1 1 "
                                                    "10\n");
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(queue(), receivedFile.filename().string() + ";");
    EXPECT_EQ(rows("SELECT RECDATE FROM mainPFO"), "45355;"); // 4 March 2024
    // Loaded again: listed once.
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(queue(), receivedFile.filename().string() + ";");
}

TEST_F(ReceivedFileLoadTest, AStopRequestEndsThePriceDataBetweenEntries)
{
    addStock("ASX", "X");
    addStock("ASX", "Y");
    // The range, then X's position: the stop comes while X's entry is taken.
    steps.stopAtProgress = 2;
    EXPECT_FALSE(load(reply(kReplyHeader + "prices 2\nentry \"X\"\nday 20240304 1 1 1 1 10\n"
                            + "entry \"Y\"\nday 20240304 1 1 1 1 10\n")));
    EXPECT_EQ(rows("SELECT ABBREVPFO, RECDATE FROM mainPFO ORDER BY ABBREVPFO"),
              "XASX,45355;YASX,0;");
    // The file stays queued: the background worker takes the entries that were reached.
    EXPECT_EQ(queue(), receivedFile.filename().string() + ";");
    EXPECT_EQ(steps.lines.back(), "Complete with errors...");
}

// Another program's writer gets the main database's write lock between two entries of the price
// data, as beside a download.
TEST_F(ReceivedFileLoadTest, AnotherWriterTakesTheMainDatabaseBetweenTwoEntries)
{
    addStock("ASX", "X");
    addStock("ASX", "Y");
    Database other(data / kMainDatabaseFile);
    Lines tries;
    steps.onProgress = [&] { // at each entry's progress: a position in the price data's range
        const auto range = std::find_if(steps.progress.rbegin(),
                                        steps.progress.rend(),
                                        [](const std::string &p) { return p.starts_with("0.."); });
        if (range != steps.progress.rend() && *range == "0..676")
            tries.push_back(test::takeWriteLock(other));
    };
    EXPECT_TRUE(load(reply(kReplyHeader + "prices 2\nentry \"X\"\nday 20240304 1 1 1 1 10\n"
                           + "entry \"Y\"\nday 20240305 1 1 1 1 10\n")));
    EXPECT_EQ(tries, Lines(2, "taken"));
    EXPECT_EQ(rows("SELECT ABBREVPFO, RECDATE FROM mainPFO ORDER BY ABBREVPFO"),
              "XASX,45355;YASX,45356;");
}

TEST_F(ReceivedFileLoadTest, FailuresEndTheLoadWithTheirLines)
{
    // The stream cut after `keep` bytes (all when 0).
    const auto cut = [](const std::string &script, std::size_t keep) {
        std::vector<std::uint8_t> bytes = reply(script);
        bytes.resize(keep ? keep : bytes.size());
        return bytes;
    };
    struct Case
    {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Lines lines; // the last lines before "Complete with errors..."
        bool queued;
    };
    // Header 9 bytes, the NZSE entry 51, the stock 12 of which the group word is the last 4.
    const Case cases[] = {
        {"a group word cut",
         cut(kReplyHeader + service("NZSE", 1, {"A"}), 9 + 51 + 10),
         {"Unexpected eof when reading PFO index data."},
         false},
        {"a day record cut",
         cut(kReplyHeader + "prices 2\nentry \"X\"\nday 20240304 1 1 1 1 10\n",
             9 + 1 + 1 + 2 + 1 + 20),
         {"Loading ASX stocks", "Unexpected end while reading one days record"},
         true},
        {"an unknown service",
         cut(kReplyHeader + "prices 9\n", 0),
         {"Unable to find Service 9"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data / kQueueFileName);
        db().exec("DELETE FROM mainPFO");
        addStock("ASX", "X");
        steps = {};
        EXPECT_FALSE(load(c.bytes));
        Lines expected = c.lines;
        expected.push_back("Complete with errors...");
        ASSERT_GE(steps.lines.size(), expected.size());
        EXPECT_EQ(Lines(steps.lines.end() - static_cast<std::ptrdiff_t>(expected.size()),
                        steps.lines.end()),
                  expected);
        EXPECT_EQ(std::filesystem::exists(data / kQueueFileName), c.queued);
    }
    EXPECT_EQ(rows("SELECT CODE FROM PFOList WHERE CODE = 'NZSE'"),
              "NZSE;"); // written before its list
}

TEST_F(ReceivedFileLoadTest, AFileWhoseNameIsTakenInTheDataDirectoryIsNotLoaded)
{
    const std::filesystem::path outside = dir / "elsewhere" / receivedFile.filename();
    std::filesystem::create_directories(outside.parent_path());
    saveReceived(outside, reply(kReplyHeader));
    saveReceived(receivedFile, {1, 2, 3});
    EXPECT_FALSE(loadFile(outside, data));
    EXPECT_EQ(steps.lines,
              (Lines{"ReadReceivedFile Exception type FileError",
                     "Error: Unable to copy " + outside.string() + " into the data directory: "
                         + receivedFile.filename().string() + " is taken there",
                     "Complete with errors..."}));
    EXPECT_EQ(bytesOf(receivedFile), (std::vector<std::uint8_t>{1, 2, 3}));
}

} // namespace
} // namespace qb
