// The data module's start-up: first and second start, aliases, damaged tables and files set aside,
// the mainPFO upgrade, the restore of lost transactions, and its path and progress helpers.
#include "database/data_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "analysis/stock_price_table.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "module_fixture_support.h"
#include "platform/access_support.h"
#include "platform/aliases.h"
#include "platform/database_repair.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Records each hook call, in order, as a word in `calls`, so a test can check what start-up asked
// of its hooks.
class RecordingHooks : public DataModuleHooks
{
public:
    // A worker that waits for its stop; the main thread reads calls only after it has been waited for.
    WorkerController::Body BackgroundLoadWorker(TQuillbarrowDataModule &) override
    {
        // Recorded on the calling thread when the data module asks for the worker's body, not when
        // the worker thread begins.
        calls.push_back("start");
        // The body polls its stop token every millisecond, so it ends only through a stop request
        // from the data module.
        return [this](std::stop_token stop, std::uint64_t) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Pushed from the worker thread after the stop is seen, so it is the last entry only
            // once the worker has been waited for.
            calls.push_back("stop");
        };
    }
    // Counted by the parameter tests to tell whether start-up showed the upgrade window.
    void ShowVersionUpgrade(TQuillbarrowDataModule &) override
    {
        calls.push_back("version upgrade");
    }
    std::vector<std::string> calls;
};

// Each test gets a fresh temporary directory; the registry, notifier, clocks, main thread and
// hooks outlive every data module that start() makes, so a later start sees the files and registry
// entries an earlier one left.
class DataModuleTest : public ::testing::Test
{
protected:
    DataModuleTest() { std::filesystem::create_directories(data); }

    // Builds a data module on the fixture's environment and runs its whole start-up; a test that
    // drops the result destroys that module at once, which is how a test restarts.
    std::unique_ptr<TQuillbarrowDataModule> start()
    {
        auto dm = std::make_unique<TQuillbarrowDataModule>(
            DataModuleEnvironment{data, notifier, clock, registry, mainThread, {}, &hooks});
        dm->QuillbarrowDataModuleCreate();
        return dm;
    }
    // True only when a whole start-log line equals `line` exactly; a line that merely contains it
    // does not count.
    bool logged(const TQuillbarrowDataModule &dm, const std::string &line)
    {
        const auto &log = dm.startLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // Rows come back as comma-separated columns, each row ended by ';', with NULL written as
    // "NULL", as the expected strings below show.
    std::string rows(Database &db, const std::string &sql) { return test::queryRows(db, sql); }

    test::TempDir dir;
    std::filesystem::path data = dir / "data";
    Registry registry{dir / "registry.db"};
    RecordingNotifier notifier;
    // Noon on 5 March 2024; the date part is what gives the set-aside names their "20240305"
    // suffix.
    FixedClock clock{dayNumberFromDate(2024, 3, 5) + 0.5};
    MainThread mainThread;
    RecordingHooks hooks;
};

TEST_F(DataModuleTest, FirstStartCreatesEverythingAndTheNextMakesTheServiceDirectories)
{
    {
        auto dm = start();
        EXPECT_TRUE(notifier.messages().empty());
        EXPECT_TRUE(std::filesystem::exists(data / "mast.db"));
        // Each of the seven tables must exist and must be logged as created, not opened, on the
        // first start.
        for (const char *table : {"Trans", "PFOList", "mainPFO", "PFO", "Stock", "livePFO", "sms"}) {
            EXPECT_TRUE(tableExists(*dm->QuillbarrowDb, table)) << table;
            EXPECT_TRUE(logged(*dm, std::string("created table ") + table)) << table;
        }
        EXPECT_EQ(rows(*dm->QuillbarrowDb,
                       "SELECT CODE, DESCRIP, SERVICE FROM PFOList ORDER BY PFOINDEX"),
                  "ASX,Australian Stock Exchange,2;NZSE,New Zealand Stock "
                  "Exchange,1;ZDELISTED,Delisted Stocks,0;");
        // The data directory's own alias is written on the first start, but the exchange rows are
        // seeded only after the alias walk, so their aliases and directories wait for the next
        // start.
        EXPECT_EQ(Aliases(registry).find("Quillbarrow"), data.string());
        EXPECT_FALSE(Aliases(registry).exists("ASX")); // the walk ran before the seed rows
        EXPECT_FALSE(std::filesystem::exists(data / "ASX"));
        // The product key lives under the local-machine root, so the root is switched before the
        // check.
        registry.setRootKey(RootKey::LocalMachine);
        EXPECT_TRUE(registry.KeyExists(kProductKey));
        EXPECT_EQ(hooks.calls, std::vector<std::string>{"start"});
        // The state after construction: the tables open on their orders.
        EXPECT_EQ(dm->PFOListTable.indexName(), "PFOListCode");
        EXPECT_EQ(dm->PortfolioContents.indexName(), "PFOMasterAbbrevPfoIndex");
        // No progress list is attached until a caller sets one, so progress lines go nowhere by
        // default.
        EXPECT_EQ(dm->ProgressListBox, nullptr);
    }
    // Cleared so the second start's hook calls can be counted on their own.
    hooks.calls.clear();
    auto dm = start();
    EXPECT_TRUE(notifier.messages().empty());
    // The second start's walk now sees the seeded rows and makes a directory and alias for each,
    // including the delisted row whose SERVICE is 0.
    for (const char *code : {"ASX", "NZSE", "ZDELISTED"}) {
        EXPECT_TRUE(std::filesystem::is_directory(data / code)) << code;
        EXPECT_EQ(Aliases(registry).find(code), (data / code).string());
    }
    EXPECT_TRUE(logged(*dm, "opened table mainPFO"));
    EXPECT_TRUE(logged(*dm, "opened table Trans"));
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"start"});
    // Still three rows: the seed rows are not inserted a second time.
    EXPECT_EQ(rowCount(*dm->QuillbarrowDb, "PFOList"), 3); // seeded once
}

// Rows with a negative SERVICE get neither an alias nor a directory; a code holding a path
// separator is encoded, so its directory cannot land outside the data directory.
TEST_F(DataModuleTest, OnlyServiceRowsGetAliasesAndDirectoriesStayInside)
{
    start();
    {
        // Written straight into the file behind the module's back; the one statement is rebound
        // and run once per row.
        Database db(data / "Quillbarrow.db");
        Statement s(db, "INSERT INTO PFOList(CODE, SERVICE) VALUES(:c, :s)");
        for (auto [code, service] : std::vector<std::pair<const char *, int>>{{"JSE", 3},
                                                                              {"P001", -2},
                                                                              {"SEL1", -3},
                                                                              {"OINV", -4},
                                                                              {"../evil", 4}})
            s.bind(":c", Value(code)).bind(":s", Value(service)).run();
    }
    // Set before the start to show that start-up does not overwrite an alias that already exists.
    Aliases(registry).add("Quillbarrow", "/elsewhere");
    start();
    EXPECT_TRUE(std::filesystem::is_directory(data / "JSE"));
    for (const char *code : {"P001", "SEL1", "OINV"}) {
        EXPECT_FALSE(Aliases(registry).exists(code)) << code;
        EXPECT_FALSE(std::filesystem::exists(data / code)) << code;
    }
    // The '/' becomes "%2F", so "../evil" names a directory inside the data directory rather than
    // one beside it.
    EXPECT_EQ(Aliases(registry).find("../evil"), (data / "..%2Fevil").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
    EXPECT_EQ(Aliases(registry).find("Quillbarrow"),
              "/elsewhere"); // an existing alias keeps its path
}

// Whatever the live portfolio table held when the module closed, the next start empties it.
TEST_F(DataModuleTest, LivePortfolioTableIsEmptyAfterEveryStart)
{
    {
        auto dm = start();
        dm->LivePortfolioTable.Append();
        dm->LivePortfolioTable.FieldByName("ABBREVPFO").setString("BHPASX");
        dm->LivePortfolioTable.Post();
    }
    auto dm = start();
    EXPECT_EQ(dm->LivePortfolioTable.RecordCount(), 0);
}

TEST_F(DataModuleTest, DamagedTableIsReportedAndKeptAside)
{
    start();
    {
        Database db(data / "Quillbarrow.db");
        // PFO without the index the data module orders it by: it does not open.
        TableDef old = pfoTableDef();
        old.indexes.pop_back();
        createTable(db, old);
        Statement(db, "INSERT INTO PFO(PFO, ABBREVPFO) VALUES('P001', 'BHPASX')").run();
    }
    auto dm = start();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Database Table Error");
    // The damaged table is renamed with "_damaged_" and the clock's date, so its rows stay
    // readable.
    EXPECT_NE(notifier.messages()[0].text.find("kept as PFO_damaged_20240305"), std::string::npos);
    EXPECT_EQ(rows(*dm->QuillbarrowDb, "SELECT PFO, ABBREVPFO FROM PFO_damaged_20240305"),
              "P001,BHPASX;");
    // A fresh PFO is created with the current definition, which is why the contents table opens
    // empty.
    EXPECT_EQ(readTableDef(*dm->QuillbarrowDb, "PFO"), pfoTableDef());
    EXPECT_EQ(dm->PortfolioContents.RecordCount(), 0);
}

// 4096 bytes of 'x' carry no database header, so the connection fails and the whole file is
// treated as damaged.
TEST_F(DataModuleTest, DamagedDatabaseFileIsKeptAside)
{
    {
        std::ofstream junk(data / "Quillbarrow.db");
        junk << std::string(4096, 'x');
    }
    auto dm = start();
    ASSERT_FALSE(notifier.messages().empty());
    EXPECT_EQ(notifier.messages()[0].caption, "Database Connection Error");
    // The bad file is kept at its full size under a dated name, and a new database is built and
    // seeded in its place.
    EXPECT_TRUE(std::filesystem::exists(data / "Quillbarrow-damaged-20240305.db"));
    EXPECT_EQ(std::filesystem::file_size(data / "Quillbarrow-damaged-20240305.db"), 4096u);
    EXPECT_EQ(rowCount(*dm->QuillbarrowDb, "PFOList"), 3);
}

// Overwrites one page of a database file with zeros: the first page of `pageType` ("leaf",
// "internal") that the table or index `object` uses, from the middle of its pages.
void zeroPage(const std::filesystem::path &file,
              const std::string &object,
              const std::string &pageType)
{
    std::int64_t page = 0, pageSize = 0;
    {
        Database db(file);
        // A truncating checkpoint moves every page out of the write-ahead log into the main file;
        // without it a newer copy of the page in the log could hide the zeroed one.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        Statement
            pages(db, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY pageno");
        pages.bind(1, Value(object)).bind(2, Value(pageType));
        std::vector<std::int64_t> found;
        while (pages.step())
            found.push_back(pages.columnInteger(0));
        ASSERT_FALSE(found.empty()) << object << " " << pageType;
        // The middle entry: with 9 pages found it takes found[4], so pages before and after it
        // stay intact.
        page = found[found.size() / 2];
        Statement size(db, "PRAGMA page_size");
        size.step();
        pageSize = size.columnInteger(0);
    }
    // Opened for both reading and writing so the file is not truncated, as opening for output
    // alone would do.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    // Page numbers start at 1, so with 4096-byte pages page 3 starts at byte 8192.
    out.seekp((page - 1) * pageSize);
    const std::string zeros(static_cast<std::size_t>(pageSize), '\0');
    out.write(zeros.data(), pageSize);
}

TEST_F(DataModuleTest, DamageInsideTheDatabaseIsFoundAtStartAndRebuiltFromWhatCanBeRead)
{
    // rowsLost tells whether the zeroed page holds table rows, which are gone, or only index
    // entries, which can be rebuilt from the rows.
    struct Case
    {
        const char *name;
        std::string object, pageType;
        bool rowsLost;
    } cases[] = {
        {"a page of mainPFO's primary index", "mainPFO~P~", "leaf", false},
        {"a page of an index of Trans", "Trans~S~TransactionPfoAbbrevIndex", "leaf", false},
        {"a page of mainPFO's rows", "mainPFO", "leaf", true},
        {"a page of the portfolio contents", "PFO", "leaf", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty data directory, so one case's damage cannot reach the
        // next.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        start();
        {
            // The rows of the three tables interleaved, as a user adds them; the values fit their
            // columns as stored.
            Database db(data / kMainDatabaseFile);
            // All 1200 inserts in one transaction; the three statements are rebound for each
            // stock.
            Transaction t(db);
            Statement
                stock(db, "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, DESCRIP) VALUES(?1, 'ASX', ?2)");
            Statement held(db, "INSERT INTO PFO(PFO, ABBREVPFO) VALUES('P001', ?1)");
            Statement bought(db, "INSERT INTO Trans(ABBREVPFO, TRANSTYPE) VALUES(?1, 'B')");
            for (int i = 0; i < 400; ++i) {
                // Keys run from S1000ASX to S1399ASX; the first and last are checked after the
                // damage.
                const std::string key = std::string("S") + std::to_string(1000 + i) + "ASX";
                stock.bind(1, Value(key))
                    .bind(2, Value("a description of some length for stock " + key))
                    .run();
                held.bind(1, Value(key)).run();
                bought.bind(1, Value(key)).run();
            }
            t.commit();
        }
        zeroPage(data / kMainDatabaseFile, c.object, c.pageType);
        notifier.clear();
        auto dm = start();
        ASSERT_EQ(notifier.messages().size(), 1u);
        EXPECT_EQ(notifier.messages()[0].caption, "Database Table Error");
        const std::string &text = notifier.messages()[0].text;
        EXPECT_NE(text.find("kept as Quillbarrow-damaged-20240305.db"), std::string::npos) << text;
        // The wording depends on the damage: only lost rows bring "rows could be read", while
        // index damage alone brings "its indexes were rebuilt".
        EXPECT_NE(text.find(c.rowsLost ? "rows could be read" : "its indexes were rebuilt"),
                  std::string::npos)
            << text;
        // An empty result from the quick check means the rebuilt file shows no damage.
        EXPECT_TRUE(quickCheck(*dm->QuillbarrowDb).empty());
        // The table is the object's name up to its first '~', so
        // "Trans~S~TransactionPfoAbbrevIndex" gives "Trans" and a plain table name is kept whole.
        const std::string table = c.object.substr(0, c.object.find('~'));
        const std::int64_t kept = rowCount(*dm->QuillbarrowDb, table);
        // One middle page holds some rows of 400 but far fewer than 100, hence the bounds.
        if (c.rowsLost) {
            // Only the rows of the damaged page: those before it and after it are kept.
            EXPECT_LT(kept, 400);
            EXPECT_GT(kept, 300);
            // Both row-losing cases damage mainPFO or PFO, so Trans must keep every row.
            EXPECT_EQ(rowCount(*dm->QuillbarrowDb, kTransTable), 400);
        } else {
            EXPECT_EQ(kept, 400);
        }
        // The first and last keys lie on pages away from the middle one, so both survive in either
        // case.
        EXPECT_EQ(rows(*dm->QuillbarrowDb,
                       "SELECT count(*) FROM " + table
                           + " WHERE ABBREVPFO IN ('S1000ASX', 'S1399ASX')"),
                  "2;");
        EXPECT_TRUE(std::filesystem::exists(data / "Quillbarrow-damaged-20240305.db"));
        EXPECT_TRUE(
            logged(*dm, "rebuilt damaged database, kept as Quillbarrow-damaged-20240305.db"));
        // The module is released before the restart so the file is closed; the following start
        // must report nothing, since the rebuilt file passes.
        dm.reset();
        notifier.clear();
        start();
        EXPECT_TRUE(notifier.messages().empty());
    }
}

TEST_F(DataModuleTest, AnEmptyDatabaseFileIsReportedWhereDataWasExpected)
{
    // A first start that died before its database held anything: nothing to report.
    std::ofstream(data / kMainDatabaseFile).close();
    // A zero-byte file in a data directory holding nothing else counts as an unfinished first
    // start and is built over silently.
    start();
    EXPECT_TRUE(notifier.messages().empty());
    // A data directory in use whose database file was emptied.
    start();
    // The database is emptied after a normal start, so this time data was expected and its loss is
    // reported.
    std::filesystem::resize_file(data / kMainDatabaseFile, 0);
    notifier.clear();
    auto dm = start();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Database Connection Error");
    EXPECT_NE(notifier.messages()[0].text.find("is empty (0 bytes)"), std::string::npos);
    // After the report a new database is built and seeded.
    EXPECT_EQ(rowCount(*dm->QuillbarrowDb, kPfoListTable), 3);
}

// Each way of spoiling the price-table template must lead start-up to remove and rebuild it
// without a message, leaving it able to make a new stock table.
TEST_F(DataModuleTest, APriceTableTemplateThatCannotServeIsMadeAgain)
{
    const std::filesystem::path master = data / kMasterStockFile;
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
    } cases[] = {
        {"not a database", [&] { std::ofstream(master) << std::string(5000, 'x'); }},
        {"a damaged page", [&] { zeroPage(master, kFileTableName, "leaf"); }},
        {"rows in it",
         [&] {
             Database db(master);
             db.exec("INSERT INTO data(STKDATE, CLOSE) VALUES(45000, 1.5)");
         }},
        {"another layout",
         [&] {
             Database db(master);
             db.exec("ALTER TABLE data DROP COLUMN BOLONG");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // The log and shared-memory files are removed first, so the spoiled main file is all that
        // start-up finds.
        for (const char *suffix : {"-wal", "-shm"})
            std::filesystem::remove(master.string() + suffix);
        c.spoil();
        notifier.clear();
        auto dm = start();
        EXPECT_TRUE(notifier.messages().empty());
        // rfind with position 0 tests that the first start-log line begins with the removal
        // notice.
        EXPECT_EQ(dm->startLog().front().rfind("removed mast.db to make it again", 0), 0u)
            << dm->startLog().front();
        Database db(master);
        EXPECT_EQ(readTableDef(db, kFileTableName), stockPriceTableDef());
        EXPECT_EQ(rowCount(db, kFileTableName), 0);
        // The rebuilt template must serve to create a fresh stock table.
        EXPECT_TRUE(dm->CreateStockTable((data / "ASX" / "NEWASX.db").string()));
    }
}

// A database that another program holds locked, or that cannot be read, is not damaged: start-up says
// why and stops, and "Quillbarrow.db" stays where it is with everything in it.
TEST_F(DataModuleTest, ADatabaseOutOfReachIsLeftInPlaceAndStartUpStops)
{
    start();
    const std::filesystem::path file = data / kMainDatabaseFile;
    // No file with "damaged" in its name may appear, and the file must still open with its three
    // seeded rows.
    auto expectLeftInPlace = [&] {
        for (const auto &entry : std::filesystem::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos);
        Database db(file);
        EXPECT_EQ(rowCount(db, kPfoListTable), 3);
    };
    // A stopped start-up has no database open and gives one connection error that says why and
    // that the file was left as it was.
    auto expectStopped = [](const TQuillbarrowDataModule &dm,
                            const RecordingNotifier &messages,
                            const std::string &reason) {
        EXPECT_TRUE(dm.startUpStopped());
        EXPECT_FALSE(dm.QuillbarrowDb);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].caption, "Database Connection Error");
        EXPECT_NE(messages.messages()[0].text.find(reason), std::string::npos)
            << messages.messages()[0].text;
        EXPECT_NE(messages.messages()[0].text.find("left as it was"), std::string::npos);
    };
    {
        const test::ShortBusyTimeout shortWait;
        Database holder(file);
        // The holder keeps an exclusive lock on the file for the whole block, so the module's
        // start cannot get in.
        test::holdExclusively(holder);
        notifier.clear();
        hooks.calls.clear();
        auto dm = start();
        expectStopped(*dm, notifier, "database is locked");
        // Start-up stops before it asks for a worker body.
        EXPECT_TRUE(hooks.calls.empty()); // no worker started
    }
    expectLeftInPlace();

    // With every permission removed, the file is opened from an unprivileged process, where the
    // denial takes effect; that run has its own registry, notifier and main thread.
    test::openToEveryone(dir.path());
    std::filesystem::permissions(file, std::filesystem::perms::none);
    test::runUnprivileged([&] {
        Registry ownRegistry(dir / "unprivileged-registry.db");
        RecordingNotifier messages;
        MainThread thread;
        TQuillbarrowDataModule dm(DataModuleEnvironment{data, messages, clock, ownRegistry, thread});
        dm.QuillbarrowDataModuleCreate();
        expectStopped(dm, messages, "Permission denied");
    });
    // Owner read and write are given back so the file can be opened for the last check.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read
                                     | std::filesystem::perms::owner_write);
    expectLeftInPlace();
}

// The current mainPFO layout without four of its fields, which start-up takes as the layout from
// before the upgrade.
TableDef oldMainPfoDef()
{
    TableDef old = mainPfoTableDef();
    std::erase_if(old.fields, [](const FieldDef &f) {
        return f.name == "fBoHShort" || f.name == "fBoLShort" || f.name == "fMaeShort"
               || f.name == "iBbLong";
    });
    return old;
}

TEST_F(DataModuleTest, VersionFourUpgradeKeepsTheStockList)
{
    start();
    {
        Database db(data / "Quillbarrow.db");
        createTable(db, oldMainPfoDef());
        // The one statement is run twice with a different key, so both stocks carry the same
        // values.
        Statement s(db,
                    "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, PRICE, CALCD, BIT3, iRsiShort, "
                    "fBoLLong, iBoShort, "
                    "fMaeLong) VALUES(:a, 'ASX', 1.25, 1, 1, 66, 2.5, 7, 9)");
        s.bind(":a", Value("BHPASX")).run();
        s.bind(":a", Value("ANZASX")).run();
        // The transactions are regenerated first: one of a stock the list does not have goes.
        Statement(db,
                  "INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE, QUANTITY) VALUES(45000, "
                  "'BHPASX', 'B', 10), (45000, 'GONEASX', 'B', 10)")
            .run();
    }
    notifier.clear();
    auto dm = start();
    // Three information messages: the upgrade notice, the regeneration of transactions, then the
    // closing notice.
    ASSERT_EQ(notifier.messages().size(), 3u);
    for (const auto &m : notifier.messages())
        EXPECT_EQ(m.kind, MessageKind::Information);
    EXPECT_EQ(notifier.messages()[0].caption, "Welcome to the Version 4 Upgrade");
    EXPECT_EQ(notifier.messages()[0].text.substr(0, 46),
              "Your Transactions and Portfolios are about to ");
    EXPECT_EQ(notifier.messages()[1].caption, "Regenerating Transactions");
    EXPECT_EQ(notifier.messages()[2].caption, "Welcome to the Version 4 Upgrade");
    EXPECT_EQ(notifier.messages()[2].text.substr(0, 53),
              "Your Transactions and Portfolios have been upgraded. ");
    // The transaction of GONEASX, a stock not in the list, is gone after regeneration.
    EXPECT_EQ(rows(*dm->QuillbarrowDb, "SELECT ABBREVPFO FROM Trans"), "BHPASX;");
    EXPECT_EQ(readTableDef(*dm->QuillbarrowDb, "mainPFO"), mainPfoTableDef());
    // Shared columns carried; new and not-carried columns empty.
    EXPECT_EQ(
        rows(*dm->QuillbarrowDb,
             "SELECT ABBREVPFO, PRICE, CALCD, BIT3, BIT4, iRsiShort, fBoLLong, fBoHShort, "
             "iBoShort, fMaeLong "
             "FROM mainPFO ORDER BY ABBREVPFO"),
        "ANZASX,1.25,1,1,NULL,66,2.5,NULL,NULL,NULL;BHPASX,1.25,1,1,NULL,66,2.5,NULL,NULL,NULL;");
    EXPECT_EQ(dm->MainPFOTable.RecordCount(), 2);
    notifier.clear();
    start();
    EXPECT_TRUE(notifier.messages().empty()); // the current layout shows nothing
}

// With Trans dropped the regeneration message is missing, so only two messages come, and the
// transactions are restored from the XML file after the upgrade.
TEST_F(DataModuleTest, UpgradeWithoutTransactionsRestoresThemAfterwards)
{
    start();
    {
        Database db(data / "Quillbarrow.db");
        createTable(db, oldMainPfoDef());
        Statement(db, "INSERT INTO mainPFO(ABBREVPFO) VALUES('BHPASX')").run();
        dropTable(db, "Trans");
    }
    std::ofstream(data / "Trans.xml")
        << "<Quillbarrow><Transaction><DATE>2023-02-01</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
           "<TRANSTYPE>B</TRANSTYPE></Transaction></Quillbarrow>";
    notifier.clear();
    auto dm = start();
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[1].text.substr(0, 53),
              "Your Transactions and Portfolios have been upgraded. ");
    EXPECT_EQ(readTableDef(*dm->QuillbarrowDb, "mainPFO"), mainPfoTableDef());
    EXPECT_EQ(rows(*dm->QuillbarrowDb, "SELECT ABBREVPFO FROM Trans"), "BHPASX;");
}

TEST_F(DataModuleTest, FailedUpgradeLeavesTheStockListAsItWas)
{
    start();
    {
        Database db(data / "Quillbarrow.db");
        TableDef old = oldMainPfoDef();
        old.indexes.clear(); // an old table whose key does not hold: the rebuild cannot keep both rows
        createTable(db, old);
        // Two rows with one key: the rebuilt table's key refuses the second, so the rebuild fails.
        Statement(db, "INSERT INTO mainPFO(ABBREVPFO, PRICE) VALUES('BHPASX', 1), ('BHPASX', 2)")
            .run();
    }
    notifier.clear();
    auto dm = start();
    ASSERT_EQ(notifier.messages().size(), 3u);
    // The transaction step still reports success before the mainPFO rebuild fails.
    EXPECT_EQ(notifier.messages()[1].text, "Successful Completion"); // the transactions
    EXPECT_EQ(notifier.messages()[2].kind, MessageKind::Error);      // no "have been upgraded"
    // Both old rows remain and the temporary table is removed.
    EXPECT_EQ(rowCount(*dm->QuillbarrowDb, "mainPFO"), 2);
    EXPECT_FALSE(tableExists(*dm->QuillbarrowDb, "TempmainPFO"));
}

TEST_F(DataModuleTest, MissingTransactionsAreRestoredFromTheXmlFile)
{
    start();
    {
        Database db(data / "Quillbarrow.db");
        dropTable(db, "Trans");
    }
    auto dm = start();
    EXPECT_TRUE(notifier.messages().empty()); // no file: nothing restored, nothing shown
    EXPECT_EQ(dm->TransactionTable.RecordCount(), 0);
    dm.reset();
    {
        Database db(data / "Quillbarrow.db");
        dropTable(db, "Trans");
        Statement(db,
                  "INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV) VALUES('BHPASX', 'ASX', 'BHP')")
            .run();
    }
    std::ofstream(data / "Trans.xml")
        << "<Quillbarrow><Transaction><DATE>2023-02-01</DATE><ABBREVPFO>BHPASX</ABBREVPFO>"
           "<TRANSTYPE>B</TRANSTYPE><QUANTITY>100</QUANTITY><UNITPRICE>40</UNITPRICE>"
           "</Transaction></Quillbarrow>";
    dm = start();
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_TRUE(logged(*dm, "restored table Trans from " + (data / "Trans.xml").string()));
    // EFFB4TAX is worked out on restore: a buy of 100 at 40 gives -4000.
    EXPECT_EQ(rows(*dm->QuillbarrowDb, "SELECT ABBREVPFO, QUANTITY, EFFB4TAX FROM Trans"),
              "BHPASX,100,-4000;");
    // The stock's quantity in mainPFO is brought into line with the restored transactions.
    EXPECT_EQ(rows(*dm->QuillbarrowDb, "SELECT QUANTITY FROM mainPFO"), "100;"); // reconciled
    EXPECT_EQ(dm->TransactionTable.indexFieldNames(), "ABBREVPFO;TRNDATE");
    // Destroying the module stops the worker and waits for it, so "stop" is the last call
    // recorded.
    dm->QuillbarrowDataModuleDestroy();
    EXPECT_EQ(hooks.calls.back(), "stop");
}

TEST_F(DataModuleTest, TechniqueParametersAreBroughtUpToTheCurrentVersion)
{
    // Reads the byte size of the stored parameter record under the local-machine settings key.
    auto settingsSize = [&] {
        registry.setRootKey(RootKey::LocalMachine);
        registry.OpenKey(kSettingsKey, true);
        const int size = registry.GetDataSize("AdvancedSelection");
        registry.CloseKey();
        return size;
    };
    // No account: the stored parameters or the defaults are written back at every start, no window.
    start();
    // 312 bytes are written even when no account exists.
    EXPECT_EQ(settingsSize(), 312);
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "version upgrade"), 0);
    // An account with an older settings version: the window and the migration run once.
    registry.setRootKey(RootKey::LocalMachine);
    // An account Id and a settings Version of 4.0 make the stored settings older than the current
    // ones.
    registry.OpenKey(kProductKey, true);
    registry.WriteInteger("Id", 1234);
    registry.WriteFloat("Version", 4.0);
    registry.CloseKey();
    hooks.calls.clear();
    start();
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "version upgrade"), 1);
    EXPECT_EQ(settingsSize(), 312);
    hooks.calls.clear();
    // The migration recorded the current version, so a third start neither shows the window nor
    // migrates again.
    start();
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "version upgrade"), 0);
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(DataModuleTest, AnUnreadableParameterRecordIsReportedOnceAndTheDefaultsTakeItsPlace)
{
    const TechniqueParameters defaults;
    const TechniqueParameters::Bytes bytes = defaults.toBytes();
    std::vector<std::uint8_t> zeroPeriod(bytes.begin(), bytes.end());
    // The first four bytes hold a period; zero breaks the parameter rules although the size is
    // right.
    zeroPeriod[0] = zeroPeriod[1] = zeroPeriod[2] = zeroPeriod[3] = 0; // a period no rule allows
    // Two bad records: 311 bytes of 7, one byte short of the 312 written, and the defaults with a
    // zero period.
    for (const std::vector<std::uint8_t> &stored : {std::vector<std::uint8_t>(311, 7), zeroPeriod}) {
        start();
        registry.setRootKey(RootKey::LocalMachine);
        registry.OpenKey(kSettingsKey, true);
        registry.WriteBinaryData("AdvancedSelection", stored.data(), stored.size());
        registry.CloseKey();
        notifier.clear();
        start();
        ASSERT_EQ(notifier.messages().size(), 1u);
        EXPECT_EQ(notifier.messages()[0].caption, "Technique Parameters");
        TechniqueParameters read;
        // After the reporting start, the stored record reads back as the defaults, which were
        // written in its place, so the next start is quiet.
        EXPECT_TRUE(LoadAdvancedSelection(registry, read));
        EXPECT_EQ(read, defaults);
        notifier.clear();
        start();
        EXPECT_TRUE(notifier.messages().empty());
    }
}

TEST_F(DataModuleTest, MakeDataPathAndLogProgress)
{
    auto dm = start();
    std::string name = "Trans.xml";
    dm->MakeDataPath(name);
    // A relative name gets the data directory and "/" in front; an absolute one is left unchanged.
    EXPECT_EQ(name, data.string() + "/Trans.xml");
    dm->MakeDataPath(name);
    EXPECT_EQ(name, data.string() + "/Trans.xml"); // already absolute
    std::string sub = "ASX/BHPASX.qb";
    dm->MakeDataPath(sub);
    EXPECT_EQ(sub, data.string() + "/ASX/BHPASX.qb");

    // With no progress list attached the line is dropped.
    dm->LogProgress("nothing happens without a list");
    RecordingProgressSink sink;
    dm->ProgressListBox = &sink;
    // At midnight only the date leads the line, so its width is fixed for the lengths worked out
    // below.
    clock.set(dayNumberFromDate(2024, 3, 5)); // midnight: the date alone
    dm->LogProgress("short");
    ASSERT_EQ(sink.lines.size(), 1u);
    // "short" is 5 characters, so what precedes it in the line is the dated prefix's width.
    const std::size_t dated = sink.lines[0].size() - 5; // the date and the blank in front
    // A dated line longer than 60 characters is split: 64 gives an item of 60 and one of 4.
    dm->LogProgress(std::string(59 - dated, 'a'));      // a dated line of 59 characters: one item
    EXPECT_EQ(sink.lines.size(), 2u);
    dm->LogProgress(std::string(60 - dated, 'b') + "tail"); // 64 characters: two items
    ASSERT_EQ(sink.lines.size(), 4u);
    EXPECT_EQ(sink.lines[2].size(), 60u);
    EXPECT_EQ(sink.lines[3], "tail");
}

TEST_F(DataModuleTest, CheckDeadlineRunsOnTheMonotonicClockAlone)
{
    using namespace std::chrono_literals;
    ManualMonotonicClock monotonic;
    // No hooks and a manual monotonic clock, with no start-up run; only the monotonic clock can
    // end the wait.
    TQuillbarrowDataModule dm(
        DataModuleEnvironment{data, notifier, clock, registry, mainThread, {}, nullptr, &monotonic});
    // Neither call reports a passed deadline while the monotonic clock stands still.
    EXPECT_FALSE(dm.CheckDeadline(1, 0));
    EXPECT_FALSE(dm.CheckDeadline(0, 0));
    clock.advance(1.0); // the local time jumps a day on: no wait ends for it
    EXPECT_FALSE(dm.CheckDeadline(0, 0));
    // Moving the monotonic clock on by one second and one nanosecond makes the same call report
    // true.
    monotonic.advance(1s + 1ns);
    EXPECT_TRUE(dm.CheckDeadline(0, 0));
}

TEST_F(DataModuleTest, GroupWordSetsTheBits)
{
    auto dm = start();
    auto &t = dm->MainPFOTable;
    struct Case
    {
        std::uint32_t word;
        std::vector<int> set;
    };
    // 5 is binary 101, setting BIT1 and BIT3 (BIT1 being the lowest bit); 0x80000000 sets BIT32
    // alone; 0 sets none.
    for (const Case &c : {Case{5, {1, 3}}, Case{0x80000000u, {32}}, Case{0, {}}}) {
        t.Append();
        // The word as its key gives each appended row a distinct ABBREVPFO.
        t.FieldByName("ABBREVPFO").setString(std::to_string(c.word));
        // Called between Append and Post, so the bits land on the new row.
        dm->SetMainPfoGroupBits(c.word);
        t.Post();
        for (int i = 1; i <= 32; ++i) {
            const bool expected = std::find(c.set.begin(), c.set.end(), i) != c.set.end();
            EXPECT_EQ(t.FieldByName("BIT" + std::to_string(i)).asBool(), expected)
                << c.word << " BIT" << i;
            // Bits that are clear are written as false, never left NULL.
            EXPECT_FALSE(t.FieldByName("BIT" + std::to_string(i)).isNull());
        }
    }
}

} // namespace
} // namespace qb
