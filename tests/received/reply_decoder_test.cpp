// The reply decoder on a real data module: a running background worker stopped first, the header's
// rules, the catalogue into PFOList and mainPFO (new stocks, a keyed merge that writes only what
// changed, group names kept), its failures, and the same rows, queue and log however the reply is cut
// into blocks.
#include <gtest/gtest.h>

#include "database/data_version.h"
#include "database/schema.h"
#include "decoder_support.h"
#include "platform/database.h"
#include "replies/reply_script.h"

namespace qb {
namespace {

using replies::ReplyBuilder;
using Lines = std::vector<std::string>;

class ReplyDecoderTest : public test::DecoderFixture
{
public:
    // The rows the statements of a decode wrote, in order ("U key" for an edit, "I key" for a new row,
    // "P code" for a service row).
    void recordWrites()
    {
        db().exec("CREATE TEMP TABLE writes(what TEXT);"
                  "CREATE TEMP TRIGGER stockEdited AFTER UPDATE ON main.mainPFO BEGIN "
                  "INSERT INTO writes VALUES('U ' || new.ABBREVPFO); END;"
                  "CREATE TEMP TRIGGER stockAdded AFTER INSERT ON main.mainPFO BEGIN "
                  "INSERT INTO writes VALUES('I ' || new.ABBREVPFO); END;"
                  "CREATE TEMP TRIGGER serviceWritten AFTER UPDATE ON main.PFOList BEGIN "
                  "INSERT INTO writes VALUES('P ' || new.CODE); END;");
    }
    std::string writes()
    {
        const std::string w = rows("SELECT what FROM writes ORDER BY rowid");
        db().exec("DELETE FROM writes");
        return w;
    }
    // A stock row as the catalogue leaves it.
    void addCatalogueStock(const std::string &abbrev,
                           const std::string &description,
                           std::uint32_t groupWord,
                           DayNumber updated,
                           const std::string &code = "NZSE")
    {
        addStock(code, abbrev, description);
        for (int i = 0; i < 32; ++i)
            db().exec("UPDATE mainPFO SET BIT" + std::to_string(i + 1) + " = "
                      + std::to_string((groupWord >> i) & 1u) + ", UPDATED = "
                      + std::to_string(updated) + " WHERE ABBREVPFO = '" + abbrev + code + "'");
    }
    const DayNumber today = clock.today();
};

// 2024-03-05 less 180 days, a whole day, as SQLite writes a real.
const std::string kDay1 = "45176.0";

std::string bits(std::uint32_t word)
{
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += (word >> i) & 1u ? '1' : '0';
    return text;
}

TEST_F(ReplyDecoderTest, TheHeaderStoresTheAccountAndClearsTheProgramsLists)
{
    struct Case
    {
        std::string script;
        std::int32_t storedBefore;
        Lines lines;
        bool stopped;
        std::int32_t storedAfter;
        bool listsKept;
    };
    const Case cases[] = {
        {"version 65\naccount 9", 0, {"Unable to read old version"}, true, 0, true},
        {"version 122\naccount 9", 0, {"Unable to read old version"}, true, 0, true},
        {"version 5\naccount 0\nmessage \"Your subscription has ended\"",
         0,
         {"Your subscription has ended"},
         true,
         0,
         true},
        {"version 5\naccount 42", 0, {}, false, 42, false},
        {"version 5\naccount 42", 7, {}, false, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        db().exec("DELETE FROM PFOList WHERE SERVICE = -2");
        addList(20, "STOP", ServiceKind::UserPortfolio, "Stop Loss");
        addList(21, "START", ServiceKind::UserPortfolio, "Start Gain");
        ASSERT_TRUE(SetAccountId(registry, c.storedBefore));
        host.lines.clear();
        EXPECT_EQ(decode(replies::buildReply(c.script).bytes()), c.stopped);
        EXPECT_EQ(host.lines, c.lines);
        EXPECT_EQ(GetAccountId(registry), c.storedAfter);
        EXPECT_EQ(rows("SELECT CODE FROM PFOList WHERE SERVICE = -2 ORDER BY CODE"),
                  c.listsKept ? "START;STOP;" : "");
        if (!c.stopped) {
            EXPECT_EQ(decoder.dNewStockDay1, clock.today() - 180);
            EXPECT_EQ(decoder.iUpdateState, ReplyDecoder::QUILL_UPDATE_STOCKVALUES);
        }
    }
}

TEST_F(ReplyDecoderTest, AnEmptyFirstBlockIsLoggedAndTheNextOneDecodedAsTheHeader)
{
    const ReplyBuilder reply = replies::buildReply("version 5\naccount 3");
    EXPECT_FALSE(decode(reply.bytes(), {{}, reply.bytes()}));
    EXPECT_EQ(host.lines, Lines{"Error - Zero Length Data Received"});
    EXPECT_EQ(GetAccountId(registry), 3);
}

TEST_F(ReplyDecoderTest, NewStocksGoIntoAnEmptyStockListWithTheirGroupBits)
{
    ReplyBuilder reply;
    reply.header(5, 1)
        .service("NZSE", 1, "New Zealand", test::groupNames({"Banks"}), 45355.0f)
        .stock("AIR", "Air New Zealand", 0x80000001)
        .stock("FBU", "Fletcher Building", 2)
        .endStockList()
        .service("ASX", 2, "Australia", test::groupNames(), 45354.0f)
        .endStockList()
        .endCatalogue()
        .endPrices();
    EXPECT_FALSE(decode(reply.bytes()));

    const std::string updated = "45356.0"; // the day of the clock, as SQLite writes a real
    EXPECT_EQ(stockRows(),
              "AIRNZSE,NZSE,AIR,Air New Zealand," + kDay1 + "," + updated + "," + bits(0x80000001)
                  + ";FBUNZSE,NZSE,FBU,Fletcher Building," + kDay1 + "," + updated + "," + bits(2)
                  + ";");
    EXPECT_EQ(rows("SELECT PFOINDEX, CODE, SERVICE, DESCRIP, RECEIVED, DESCBIT1, DESCBIT2 FROM "
                   "PFOList WHERE SERVICE > 0 ORDER BY PFOINDEX"),
              "1,ASX,2,Australia,45354,NULL,NULL;2,NZSE,1,New Zealand,45355,Banks,NULL;");
    EXPECT_EQ(host.lines, (Lines{"Loading NZSE Descriptions", "Loading ASX Descriptions"}));
    // The bar by first letter ('A' 1, 'F' 6), at its end after each list.
    EXPECT_EQ(host.progress, (Lines{"range 0..26", "1", "6", "26", "range 0..26", "26"}));
    // The received file is queued once the catalogue is read.
    const std::string name = receivedFile.filename().string();
    std::vector<std::uint8_t> queue(name.begin(), name.end());
    queue.resize(queue.size() + 10, 0);
    EXPECT_EQ(queueBytes(), queue);
    // The data module's cursor sees the new rows.
    EXPECT_TRUE(dm->MainPFOTable.Locate("ABBREVPFO", {Value("FBUNZSE")}));
}

TEST_F(ReplyDecoderTest, TheMergeWritesOnlyWhatChanged)
{
    addCatalogueStock("AIR", "Air New Zealand", 1, today);
    addCatalogueStock("FBU", "Fletcher", 2, today);
    addCatalogueStock("OLD", "Gone", 4, today - 10);
    addCatalogueStock("TEL", "Telecom", 8, today - 1);
    db().exec(
        "UPDATE PFOList SET DESCBIT1 = 'Old one', DESCBIT12 = 'Old twelve' WHERE SERVICE = 1");
    recordWrites();

    ReplyBuilder reply;
    const std::string longName(60, 'x');
    reply.header(5, 1)
        .service("NZSE", 1, "New Zealand", test::groupNames({"Banks"}), 45355.0f)
        .stock("AIR", "Air New Zealand", 1) // unchanged
        .stock("ABC", "New, between", 0)    // new, before every row
        .stock("FBU", "Fletcher", 3)        // one bit more
        .stock("TEL", "Telecom", 8)         // listed again on a later day
        .stock("ZZZ", longName, 0)          // new, after every row
        .endStockList()
        .endCatalogue()
        .endPrices();
    EXPECT_FALSE(decode(reply.bytes()));
    EXPECT_EQ(writes(), "I ABCNZSE;U FBUNZSE;U TELNZSE;I ZZZNZSE;P NZSE;");
    EXPECT_EQ(rows(
                  "SELECT ABBREVPFO, DESCRIP, UPDATED, BIT1, BIT2 FROM mainPFO ORDER BY ABBREVPFO"),
              "ABCNZSE,New, between,45356,0,0;AIRNZSE,Air New Zealand,45356,1,0;FBUNZSE,Fletcher,"
              "45356,1,1;OLDNZSE,Gone,45346,0,0;TELNZSE,Telecom,45356,0,0;ZZZNZSE,"
                  + longName.substr(0, 50) + ",45356,0,0;");
    // An empty group name keeps the stored one.
    EXPECT_EQ(rows("SELECT DESCBIT1, DESCBIT12 FROM PFOList WHERE SERVICE = 1"),
              "Banks,Old twelve;");

    // The same reply again writes nothing at all, also where a key is the start of another.
    EXPECT_FALSE(decode(reply.bytes()));
    EXPECT_EQ(writes(), "");
    EXPECT_EQ(host.lines, (Lines{"Loading NZSE Descriptions", "Loading NZSE Descriptions"}));
}

TEST_F(ReplyDecoderTest, AKeyThatStartsAnotherKeyIsMergedByItsWholeKey)
{
    // ABNZSE and ABCNZSE: the keys differ only after the abbreviation of the shorter one.
    const ReplyBuilder reply = replies::buildReply("version 5\naccount 1\n"
                                                   "service \"NZSE\" 1 \"NZ\" 20240304\n"
                                                   "stock \"AB\" \"Ab\" 00000001\n"
                                                   "stock \"ABC\" \"Abc\" 00000002\n");
    EXPECT_FALSE(decode(reply.bytes()));
    recordWrites();
    host.lines.clear();
    EXPECT_FALSE(decode(reply.bytes()));
    EXPECT_EQ(writes(), "");
    EXPECT_EQ(host.lines, Lines{"Loading NZSE Descriptions"});
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "ABCNZSE;ABNZSE;");
}

TEST_F(ReplyDecoderTest, AServiceUnderANewCodeKeepsItsRow)
{
    const ReplyBuilder reply = replies::buildReply("version 5\naccount 1\n"
                                                   "service \"NZX\" 1 \"NZ Exchange\" 20240304\n"
                                                   "stock \"AIR\" \"Air\" 00000000\n");
    EXPECT_FALSE(decode(reply.bytes()));
    EXPECT_EQ(rows("SELECT PFOINDEX, CODE, DESCRIP FROM PFOList WHERE SERVICE = 1"),
              "2,NZX,NZ Exchange;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE FROM mainPFO"), "AIRNZX,NZX;");
}

TEST_F(ReplyDecoderTest, FailuresStopDecodingAndKeepWhatWasWritten)
{
    struct Case
    {
        std::string name;
        std::string script;
        std::function<void()> setUp;
        Lines lines; // after "Loading NZSE Descriptions"
        std::string stocks;
    };
    const std::string start = "version 5\naccount 1\nservice \"NZSE\" 1 \"NZ\" 20240304\n";
    const Case cases[] = {
        {"a CODE too long",
         start + "stock \"AIR\" \"Air\" 0\nservice \"ABCDEFGHIJK\" 2 \"\" 20240304\n",
         [] {},
         {"TInternetDownload::UpdateDataWithRxBuffer Exception type FormatError",
          "Error (20) Received text longer than 10 characters"},
         "AIRNZSE;"},
        {"a service numbered like the delisted stocks' list",
         start + "stock \"AIR\" \"Air\" 0\nservice \"ZZ\" 0 \"\" 20240304\n",
         [] {},
         {"TInternetDownload::UpdateDataWithRxBuffer Exception type FormatError",
          "Error (21) Received service number 0 is not a data service"},
         "AIRNZSE;"},
        {"a control character in an ABBREV",
         start + "stock \"AIR\" \"Air\" 0\nstock \"B\\x01\" \"\" 0\n",
         [] {},
         {"TInternetDownload::UpdateDataWithRxBuffer Exception type FormatError",
          "Error (30) Received text with a control character"},
         "AIRNZSE;"},
        {"a reply that ends inside a group word",
         start + "stock \"AIR\" \"Air\" 0\nraw 42000000",
         [] {},
         {"TInternetDownload::UpdateDataWithRxBuffer Exception type FormatError",
          "Error (32) Unexpected end of file."},
         "AIRNZSE;"},
        {"a new stock after every row whose key is taken",
         start + "stock \"AIR\" \"Air\" 0\n",
         [this] {
             addStock("XX", "AIR");
             db().exec("UPDATE mainPFO SET ABBREVPFO = 'AIRNZSE'");
         },
         {"Error: ", "TInternetDownload::AddReceivedMainPfo Insert 1 KeyViolation"},
         "AIRNZSE;"},
        {"a new stock before a row whose key is taken",
         start + "stock \"AIR\" \"Air\" 0\n",
         [this] {
             addStock("XX", "AIR");
             db().exec("UPDATE mainPFO SET ABBREVPFO = 'AIRNZSE'");
             addStock("NZSE", "BBB");
         },
         {"Error: ", "AIRNZSE TInternetDownload::AddReceivedMainPfo Insert 2 KeyViolation"},
         "AIRNZSE;BBBNZSE;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("DELETE FROM mainPFO");
        std::filesystem::remove(data / "activerec.fil");
        std::filesystem::remove_all(data / "NZSE"); // the state files the price data writes
        host.lines.clear();
        c.setUp();
        EXPECT_TRUE(decode(replies::buildReply(c.script).bytes()));
        ASSERT_EQ(host.lines.size(), c.lines.size() + 1);
        EXPECT_EQ(host.lines[0], "Loading NZSE Descriptions");
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(host.lines[i + 1].substr(0, c.lines[i].size()), c.lines[i]);
        EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), c.stocks);
        EXPECT_FALSE(std::filesystem::exists(data / "activerec.fil")); // not queued
    }
}

TEST_F(ReplyDecoderTest, AReceivedFileOutsideTheDataDirectoryIsNotQueued)
{
    test::TempDir elsewhere;
    decoder.sReceivedFileName = (elsewhere / "reply.rvb").string();
    EXPECT_TRUE(decode(replies::buildReply("version 5\naccount 1").bytes()));
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[0], "TInternetDownload::UpdateDataWithRxBuffer Exception type FileError");
    // Refused before anything is taken from it: it could not be recorded as not taken in whole.
    EXPECT_TRUE(host.lines[1].starts_with("Error (0) " + decoder.sReceivedFileName
                                          + " does not lie in the data directory"))
        << host.lines[1];
    EXPECT_EQ(GetAccountId(registry), 0);
    EXPECT_FALSE(std::filesystem::exists(data / "activerec.fil"));
}

// A data module whose background worker runs until it is stopped, as after the program's start.
class DownloadStartTest : public test::ModuleFixture
{
public:
    DownloadStartTest()
    {
        hooks = &windows;
        restart();
    }
    ~DownloadStartTest() override { dm.reset(); } // before the hooks it calls

    test::RecordingModuleHooks windows;
};

TEST_F(DownloadStartTest, ARunningWorkerIsStoppedAndWaitedForBeforeTheReply)
{
    ASSERT_TRUE(dm->bBackgroundLoading());
    test::RecordingHost host;
    ReplyDecoder decoder(*dm, host);
    decoder.CreateTechniques();
    // The worker has ended, so the catalogue and the queue are the download's alone.
    EXPECT_EQ(windows.workersEnded, 1);
    EXPECT_FALSE(dm->bBackgroundLoading());
    decoder.FreeTechniques();
}

// Everything a decode leaves, for comparing decodes of one reply cut in different ways.
struct DecodeOutcome
{
    std::string stocks, services;
    std::vector<std::uint8_t> queue;
    Lines lines, progress;
    bool stopped = false;
    bool operator==(const DecodeOutcome &) const = default;
};

class SplitInvarianceTest : public ReplyDecoderTest
{
public:
    SplitInvarianceTest()
    {
        // Hundreds of decodes: no waits for the disk.
        db().exec("PRAGMA synchronous = OFF; CREATE TEMP TABLE seeded AS SELECT * FROM PFOList");
    }
    DecodeOutcome decodeFromScratch(const std::vector<std::uint8_t> &reply,
                                    const replies::Blocks &blocks)
    {
        db().exec(
            "DELETE FROM mainPFO; DELETE FROM PFOList; INSERT INTO PFOList SELECT * FROM seeded");
        std::filesystem::remove(data / "activerec.fil");
        std::filesystem::remove_all(data / "NZSE"); // the state files the price data writes
        host = {};
        DecodeOutcome o;
        o.stopped = decode(reply, blocks);
        o.stocks = stockRows();
        o.services = serviceRows();
        o.queue = queueBytes();
        o.lines = host.lines;
        o.progress = host.progress;
        return o;
    }
};

TEST_F(SplitInvarianceTest, ASmallReplyCutAtEveryOffset)
{
    ReplyBuilder reply;
    // Group names on both sides of the 12th, two services, a price entry after the catalogue.
    reply.header(5, 1)
        .service("NZSE",
                 1,
                 "NZ",
                 test::groupNames({"Bk", "", "", "", "", "", "", "", "", "", "", "12", "13"}),
                 45355.0f)
        .stock("AIR", "Air", 0x80000001)
        .stock("FBU", "Fb", 2)
        .endStockList()
        .service("ASX", 2, "AU", test::groupNames({"Mi"}), 45354.0f)
        .stock("BHP", "Bhp", 1)
        .endStockList()
        .endCatalogue()
        .priceSection(1)
        .prices("AIR", std::vector<replies::DayRecord>(1, {45355.0f, 1, 1, 1, 1, 1}))
        .endPriceSection()
        .endPrices();
    const std::vector<std::uint8_t> &bytes = reply.bytes();
    const DecodeOutcome whole = decodeFromScratch(bytes, {bytes});
    ASSERT_FALSE(whole.stopped);
    ASSERT_EQ(whole.lines.size(), 3u); // the two catalogue entries and the price section
    for (std::size_t at = 1; at < bytes.size(); ++at)
        ASSERT_EQ(decodeFromScratch(bytes, replies::cutAt(bytes, {at})), whole) << "cut at " << at;
    EXPECT_EQ(decodeFromScratch(bytes, replies::cutEvery(bytes, 1)), whole);
}

TEST_F(SplitInvarianceTest, ALargeCatalogueCutAtRandom)
{
    ReplyBuilder reply;
    reply.header(5, 1).service("NZSE", 1, "New Zealand", test::groupNames({"Banks"}), 45355.0f);
    for (int i = 0; i < 2000; ++i) {
        const std::string abbrev = {char('A' + i / 100 % 26),
                                    char('A' + i / 10 % 10),
                                    char('A' + i % 10)};
        reply.stock(abbrev, "Stock " + abbrev, static_cast<std::uint32_t>(i * 2654435761u));
    }
    reply.endStockList().endCatalogue().endPrices();
    const std::vector<std::uint8_t> &bytes = reply.bytes();
    const DecodeOutcome whole = decodeFromScratch(bytes, {bytes});
    ASSERT_FALSE(whole.stopped);
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
        ASSERT_EQ(decodeFromScratch(bytes, replies::cutRandomly(bytes, seed, 1021)), whole)
            << "seed " << seed;
}

} // namespace
} // namespace qb
