// The Internet Download's Connect course against the test data server over loopback TCP: the received
// file, the queue and the pending lists, the request each choice writes, the declined question, the
// failures and the break; the server address file and the received files' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "database/registry_keys.h"
#include "database/settings_records.h"
#include "link/download_choice.h"
#include "link/internet_address.h"
#include "link/internet_download.h"
#include "link_support.h"
#include "other_program.h"
#include "platform/access_support.h"
#include "platform/fault_point.h"
#include "platform/query.h"
#include "platform/registry.h"
#include "received/decoder_support.h"
#include "received/queue_file.h"
#include "received/received_files.h"
#include "request.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

Bytes receivedBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool contains(const Bytes &haystack, const std::string &needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end())
           != haystack.end();
}

// The window's controls as the course leaves them.
class TestWindow final : public test::LinkTestWindow<InternetDownloadWindow>
{
public:
    void showDownloading() override { state = "downloading"; }
    void hideCsvBox() override { csvBoxShown = false; }
    bool makeCsvFile() const override { return csv; }
    void showReceivedBlock(std::uint32_t block) override
    {
        lastBlock = block;
        if (onBlock)
            onBlock(block);
    }
    void showProgressBar() override { progressBarShown = true; }
    void setProgressRange(int, int) override {}
    void setProgressPosition(int) override {}

    bool csv = false, csvBoxShown = true, progressBarShown = false;
    std::uint32_t lastBlock = 0;
    std::function<void(std::uint32_t)> onBlock;
};

qbserver::ServerOptions marketOptions()
{
    qbserver::ServerOptions options;
    // Each service names three groups; stock i belongs to the groups of the bits of i % 8.
    options.market = {qbserver::syntheticService(1, "NZSE", 12, 20),
                      qbserver::syntheticService(2, "ASX", 5, 10)};
    options.maxData = 200; // a reply of many blocks
    return options;
}

class InternetDownloadTest : public test::ModuleFixture
{
public:
    InternetDownloadTest()
    {
        hooks = &recordedHooks;
        restart();
        recordedHooks.calls.clear(); // the worker of the start
    }

    // One Connect against a server with these options; true after "Download complete".
    bool connect(qbserver::ServerOptions options,
                 int row = 0,
                 int group = 0,
                 bool gridHasRows = true,
                 LinkTimeouts timeouts = test::kTestTimeouts)
    {
        test::InProcessServer server(std::move(options));
        InternetDownloadCourse course(*dm, window, timeouts);
        course.ServerPort = server.port();
        const bool complete = course.Button1Click(row, group, gridHasRows);
        received = course.ReceivedFileName;
        report = server.report();
        return complete;
    }

    // The stocks the last request named, as ABBREVPFO keys.
    std::set<std::string> requestedStocks() const
    {
        std::set<std::string> keys;
        const auto request = std::get<qbserver::DownloadRequest>(
            qbserver::parseRequest(report.request));
        for (const auto &list : request.lists)
            for (const auto &stock : list.stocks)
                keys.insert(stock.abbrev + (list.service == 1 ? "NZSE" : "ASX"));
        return keys;
    }

    std::set<std::string> gridStocks(const DownloadChoice &choice) const
    {
        std::set<std::string> keys;
        for (const DownloadGridRow &row : choice.gridRows())
            keys.insert(row.abbrevPfo);
        return keys;
    }

    test::RecordingModuleHooks recordedHooks;
    TestWindow window;
    std::string received;
    qbserver::SessionReport report;
};

TEST_F(InternetDownloadTest, AReplyIsStoredDecodedQueuedAndHandedToTheWorker)
{
    const qbserver::ServerOptions options = marketOptions();
    ASSERT_TRUE(connect(options));
    EXPECT_EQ(window.texts().front(), "Zipping request...");
    EXPECT_EQ(window.texts().back(), "Download complete");
    EXPECT_EQ(window.state, "done");
    EXPECT_FALSE(window.csvBoxShown);
    EXPECT_TRUE(window.progressBarShown);
    EXPECT_GT(window.lastBlock, 1u);
    EXPECT_EQ(window.topIndex, -1); // a complete download leaves the log where it is

    // The received file holds the reply's data bytes, under a name of the download's time.
    EXPECT_EQ(std::filesystem::path(received), data / "20240305120000.rvb");
    EXPECT_EQ(receivedBytes(received), qbserver::replyForRequest(options, report.request).bytes);
    // The queue and the new stocks' pending lists name it; the worker was started again.
    EXPECT_TRUE(contains(receivedBytes(data / "activerec.fil"), "20240305120000.rvb"));
    EXPECT_TRUE(contains(receivedBytes(data / "NZSE" / "S0000NZSE.tdf"), "20240305120000.rvb"));
    EXPECT_EQ(std::count(recordedHooks.calls.begin(), recordedHooks.calls.end(), "start worker"), 1);
    EXPECT_EQ(receivedBytes(data / "inet.dat"),
              (Bytes{'1', '2', '7', '.', '0', '.', '0', '.', '1', 0}));

    // The blocks decoded as they arrived leave the rows that the reply decoded whole leaves.
    const std::string stocks = rows(
        "SELECT ABBREVPFO, PFOCODE, DESCRIP, BIT1, BIT2 FROM mainPFO ORDER BY 1");
    const std::string services = rows(
        "SELECT CODE, SERVICE, DESCRIP, DESCBIT1, DESCBIT2 FROM PFOList ORDER BY 1");
    db().exec("DELETE FROM mainPFO");
    test::RecordingHost host;
    ReplyDecoder whole(*dm, host);
    whole.sReceivedFileName = received;
    whole.CreateTechniques();
    const Bytes reply = receivedBytes(received);
    const std::span<const std::uint8_t> blocks[] = {reply};
    EXPECT_FALSE(decodeBlocks(whole, blocks));
    whole.FreeTechniques();
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, DESCRIP, BIT1, BIT2 FROM mainPFO ORDER BY 1"),
              stocks);
    EXPECT_EQ(rows("SELECT CODE, SERVICE, DESCRIP, DESCBIT1, DESCBIT2 FROM PFOList ORDER BY 1"),
              services);

    // A second download at the same second takes a new name and keeps the first file.
    const Bytes first = receivedBytes(received);
    ASSERT_TRUE(connect(options));
    EXPECT_EQ(std::filesystem::path(received), data / "20240305120000-2.rvb");
    EXPECT_EQ(receivedBytes(data / "20240305120000.rvb"), first);
    EXPECT_TRUE(contains(receivedBytes(data / "activerec.fil"), "20240305120000-2.rvb"));
}

// The received file is in the account of what received files owe the tables before its first block is
// decoded, so that a download killed at any point leaves it to be taken in again; the record goes
// once the decode has gone through the price data.
TEST_F(InternetDownloadTest, TheReceivedFileIsRecordedBeforeItsFirstBlockIsDecoded)
{
    static Database *main = nullptr;
    static std::vector<std::string> *recorded = nullptr;
    std::vector<std::string> seen;
    main = &db();
    recorded = &seen;
    setFaultHook([](std::string_view point) {
        if (point == "download: block written" && recorded->empty())
            recorded->push_back(
                test::queryRows(*main, "SELECT ABBREVPFO, RECEIVED FROM WaitingEntries"));
    });
    const bool complete = connect(marketOptions());
    setFaultHook(nullptr);
    ASSERT_TRUE(complete);
    EXPECT_EQ(seen, std::vector<std::string>{",20240305120000.rvb;"});
    EXPECT_EQ(rows("SELECT * FROM WaitingEntries"), "");
}

TEST_F(InternetDownloadTest, TheRequestHoldsTheStocksOfTheGrid)
{
    ASSERT_TRUE(connect(marketOptions())); // the catalogue: 12 NZSE and 5 ASX stocks
    addList(90, "P001", -1, "Empty portfolio");
    addList(91, "P002", -1, "Two stocks");
    addContent("P002", "S0000NZSE");
    addContent("P002", "S0001ASX");
    const struct
    {
        std::string list; // "" for all stocks
        int groupNumber;
        std::string address;
        std::size_t stocks; // requested; 0: checked apart
    } cases[] = {{"", 0, "127.0.0.1", 17},
                 {"NZSE", 0, "localhost", 12},
                 {"NZSE", 2, "127.0.0.1", 0 /* checked below */},
                 {"ASX", 0, "localhost", 5},
                 {"P002", 0, "127.0.0.1", 2},
                 {"P001", 0, "127.0.0.1", 17}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list + " group " + std::to_string(c.groupNumber) + " at " + c.address);
        DownloadChoice choice(*dm);
        if (!c.list.empty()) {
            const std::vector<ListRow> lists = readListRows(db());
            const auto row = std::find_if(lists.begin(),
                                          lists.end(),
                                          [&](const ListRow &l) { return l.code == c.list; })
                             - lists.begin() + 1;
            choice.chooseItem(choice.itemOfRow(static_cast<int>(row)).value());
            for (std::size_t i = 0; i < choice.groupChoices().size(); ++i)
                if (choice.groupChoices()[i].number == c.groupNumber)
                    choice.chooseGroup(static_cast<int>(i));
        }
        window.address = c.address;
        ASSERT_TRUE(connect(marketOptions(),
                            choice.SelectedRow,
                            choice.narrowingGroup(),
                            choice.gridHasRows()));
        // An empty grid asks for every stock of every service.
        EXPECT_EQ(requestedStocks(),
                  gridStocks(choice.gridHasRows() ? choice : DownloadChoice(*dm)));
        if (c.stocks > 0) {
            EXPECT_EQ(requestedStocks().size(), c.stocks);
        }
        if (c.groupNumber == 2) {
            EXPECT_EQ(requestedStocks(), [&] {
                std::set<std::string> keys;
                Query q(db(), "SELECT ABBREVPFO FROM mainPFO WHERE PFOCODE = 'NZSE' AND BIT2 <> 0");
                for (q.Open(); !q.Eof(); q.Next())
                    keys.insert(q.Fields(0).toText());
                return keys;
            }());
            EXPECT_LT(requestedStocks().size(), 12u);
        }
    }
}

TEST_F(InternetDownloadTest, DecliningTheQuestionWritesNothingAndRestartsTheWorker)
{
    notifier.script({Answer::Cancel});
    window.lines = {"an old line"};
    test::InProcessServer server(marketOptions()); // never connected to
    InternetDownloadCourse course(*dm, window);
    EXPECT_FALSE(course.Button1Click(0, 0, true));
    EXPECT_TRUE(window.lines.empty());
    EXPECT_EQ(window.state, "done");
    EXPECT_TRUE(window.csvBoxShown);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Internet Download");
    EXPECT_EQ(notifier.messages()[0].text,
              "Please connect to the internet and click 'Ok' when the connection is established");
    EXPECT_FALSE(std::filesystem::exists(data / "quill.tx"));
    EXPECT_FALSE(std::filesystem::exists(data / "inet.dat"));
    EXPECT_EQ(recordedHooks.calls, Lines{"start worker"});
}

TEST_F(InternetDownloadTest, FailuresEndWithErrorsAndTheLogScrolled)
{
    qbserver::ServerOptions silent = marketOptions();
    silent.faults = {qbserver::parseFault("no-first-byte")};
    const LinkTimeouts shortWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(100)};
    EXPECT_FALSE(connect(silent, 0, 0, true, shortWaits));
    EXPECT_EQ(messages(),
              (Lines{"Internet Download: Please connect to the internet and click 'Ok' when the "
                     "connection is established",
                     "Wait for Data Error: The Quillbarrow server failed to receive the first "
                     "character."}));
    Lines texts = window.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "The Quillbarrow server is not responding quickly enough");
    EXPECT_EQ(texts.back(), "Complete with errors...");
    EXPECT_EQ(window.topIndex, texts.size() >= 10 ? static_cast<int>(texts.size()) - 8 : 0);
    EXPECT_TRUE(std::filesystem::path(received).empty()); // no reply: no received file

    // The user's break after the second block ends the reception.
    InternetDownloadCourse *running = nullptr;
    window.onBlock = [&](std::uint32_t block) {
        if (block == 2)
            running->RequestBreak();
    };
    {
        test::InProcessServer server(marketOptions());
        InternetDownloadCourse course(*dm, window);
        running = &course;
        course.ServerPort = server.port();
        EXPECT_FALSE(course.Button1Click(0, 0, true));
        server.report();
    }
    texts = window.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "User break..."), texts.end());
    EXPECT_EQ(texts.back(), "Complete with errors...");
    EXPECT_EQ(window.lastBlock, 2u);

    // A server message stops the decoder: the reply arrived whole, the download failed.
    qbserver::ServerOptions closed;
    closed.reply.message = "Your account is closed";
    window.onBlock = {};
    EXPECT_FALSE(connect(closed));
    texts = window.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Your account is closed"), texts.end());
    EXPECT_EQ(texts.back(), "Complete with errors...");
}

// A reply whose day records are whole but one of which cannot be a trading day: the other days are
// taken, the record is named in the log, and the download ends with errors.
TEST_F(InternetDownloadTest, ADamagedDayRecordEndsTheDownloadWithErrors)
{
    replies::ReplyBuilder reply;
    reply.header(5, 1).service("ASX", 2, "Australia", {}, 45350).stock("BHP", "BHP", 1);
    reply.endStockList().endCatalogue().priceSection(2);
    const std::vector<DayRecord> days = {{45352, 40, 40.5f, 39.5f, 41, 100},
                                         {45353, 40, 40.5f, 41.5f, 41, 100}, // low above high
                                         {45354, 40, 40.5f, 39.5f, 41, 100}};
    reply.prices("BHP", days);
    reply.endPriceSection().endPrices();
    qbserver::ServerOptions options;
    options.fixedReply = qbserver::ReplyContent{reply.bytes(), {}};
    EXPECT_FALSE(connect(options));
    const Lines texts = window.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Damaged day record 2 of BHPASX"), texts.end());
    EXPECT_EQ(texts.back(), "Complete with errors...");
    EXPECT_EQ(rows("SELECT DAY1 FROM mainPFO WHERE ABBREVPFO = 'BHPASX'"), "45352;");
    EXPECT_TRUE(contains(receivedBytes(data / "ASX" / "BHPASX.tdf"), "20240305120000.rvb"));
}

// Another program holds the queue's lock past the busy timeout: the download gives up on making its
// received file at the bound, says why, and shows its box; nothing is received or queued.
TEST_F(InternetDownloadTest, ADownloadBesideAHeldQueueEndsAndSaysWhy)
{
    test::OtherProgram other(test::holdingFileLock(data / kQueueLockFile));
    ASSERT_TRUE(other.hear());
    {
        const test::ShortBusyTimeout shortWait;
        EXPECT_FALSE(connect(marketOptions()));
    }
    other.say();
    EXPECT_EQ(other.wait(), 0);
    const Lines texts = window.texts();
    EXPECT_NE(std::find(texts.begin(),
                        texts.end(),
                        "Unable to make the received file: Exception type QueueHeld returned error "
                        "message: The queue of received files is held by another program (waited "
                        "20 ms)"),
              texts.end())
        << testing::PrintToString(texts);
    EXPECT_EQ(texts.back(), "Complete with errors...");
    EXPECT_EQ(messages().back(), "File Open Error: Unable to open receive file");
    EXPECT_FALSE(std::filesystem::exists(data / kQueueFileName));
}

TEST_F(InternetDownloadTest, ReceivedFilesNeverTakeAnExistingName)
{
    const DayNumber now = dayNumberFromDateTime({2026, 12, 15}, {4, 5, 6, 0});
    std::ofstream(data / "20261215040506.rvb") << "kept";
    std::ofstream(data / "20261215040506-2.rvb") << "kept";
    std::string name;
    const UniqueFile file = CreateReceivedFile(data, now, name);
    ASSERT_TRUE(file);
    EXPECT_EQ(name, (data / "20261215040506-3.rvb").string());
    // Named as the worker's clean-up knows a download's received files.
    EXPECT_TRUE(isReceivedFileName(std::filesystem::path(name).filename().string()));
    EXPECT_EQ(receivedBytes(data / "20261215040506.rvb"), (Bytes{'k', 'e', 'p', 't'}));
    EXPECT_FALSE(CreateReceivedFile(data / "missing", now, name));
    EXPECT_EQ(name, (data / "missing" / "20261215040506.rvb").string());
}

TEST_F(InternetDownloadTest, TheAddressFile)
{
    const std::filesystem::path file = data / "inet.dat";
    // No file: the default server, no box; the setting names another.
    EXPECT_EQ(LoadInternetAddress(*dm), "localhost");
    registry.OpenKey(kProductKey, true);
    registry.WriteString("DefaultServer", "data.example.org");
    registry.CloseKey();
    EXPECT_EQ(LoadInternetAddress(*dm), "data.example.org");
    EXPECT_TRUE(notifier.messages().empty());

    SaveInternetAddress(*dm, "10.1.2.3");
    EXPECT_EQ(LoadInternetAddress(*dm), "10.1.2.3");

    const std::string longest(255, 'a');
    const struct
    {
        std::string bytes;
        std::string address; // "" and a box: not read
    } cases[] = {{std::string("host\0rest", 9), "host"},
                 {longest + '\0', longest},
                 {longest + "b" + '\0', ""},
                 {"no end", ""},
                 {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        notifier.clear();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(LoadInternetAddress(*dm), c.address);
        EXPECT_EQ(messages(),
                  c.address.empty()
                      ? Lines{"Error Loading inet.dat: Unable to load internet address."}
                      : Lines{});
    }

    // A read error has its own box.
    notifier.clear();
    test::FailingReads failing({'h', 'o', 's', 't', 0}, 2);
    std::string buffer = "old";
    EXPECT_FALSE(ReadAddressString(failing.file(), buffer, notifier));
    EXPECT_EQ(buffer, "");
    EXPECT_EQ(messages(), Lines{"Error Reading String: Watch for NZSE dialling errors!!!!"});
}

} // namespace
} // namespace qb
