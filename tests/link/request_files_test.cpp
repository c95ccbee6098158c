// The request files: the download request for all stocks, a service, a group and a portfolio (with
// -1.0 for the services a narrowed request holds nothing of), the records closed between items, the
// SMS upload request whose fields continue in the next record, the test request "com2x.rcv" from
// the main stock list's current row, and the failures, after which the file still ends with a whole
// last record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/data_version.h"
#include "database/module_fixture_support.h"
#include "database/schema.h"
#include "link/block_encoding.h"
#include "link/request_files.h"
#include "link_support.h"
#include "platform/query.h"
#include "request.h"

namespace qb {
namespace {

// One record of a request file, with its last byte split off as the terminator.
struct StoredRecord
{
    std::vector<std::uint8_t> data; // without the terminator
    std::uint8_t terminator = 0;
};

// The records of a request file (L counts the terminator), checked as the link reads them.
std::vector<StoredRecord> requestRecords(const std::filesystem::path &path)
{
    const UniqueFile file = openFile(path, "rb");
    EXPECT_TRUE(file);
    if (!file)
        return {};
    RequestFileReader reader(file.get());
    RecordBuffer record;
    std::vector<StoredRecord> records;
    for (;;) {
        // Stops at End. Any other result is a failure, and the records read so far are returned
        // rather than looping on a broken file. The zero-length check keeps length() - 1 from
        // wrapping when an empty record would be split.
        const auto result = reader.next(record);
        if (result == RequestFileReader::Result::End)
            return records;
        EXPECT_EQ(result, RequestFileReader::Result::Record);
        if (result != RequestFileReader::Result::Record || record.length() == 0)
            return records;
        records.push_back({{record.data(), record.data() + record.length() - 1},
                           record.data()[record.length() - 1]});
    }
}

// The test request's records: L, the L bytes, then the terminator.
std::vector<StoredRecord> testRequestRecords(const std::filesystem::path &path)
{
    const UniqueFile file = openFile(path, "rb");
    EXPECT_TRUE(file);
    std::vector<StoredRecord> records;
    std::uint8_t word[2];
    while (file && std::fread(word, 1, 2, file.get()) == 2) {
        StoredRecord &r = records.emplace_back();
        // The length word is little-endian: bytes 0x0E 0x03 give 0x030E = 782 data bytes. The loop
        // ends once fewer than two bytes remain, and a file that did not open gives no records.
        r.data.resize(static_cast<std::size_t>(word[0] | (word[1] << 8)));
        EXPECT_EQ(std::fread(r.data.data(), 1, r.data.size(), file.get()), r.data.size());
        EXPECT_EQ(std::fread(&r.terminator, 1, 1, file.get()), 1u);
    }
    return records;
}

std::vector<std::uint8_t> contentOf(const std::vector<StoredRecord> &records)
{
    // Terminators are dropped, so the parser sees one continuous stream. This matters where an SMS
    // field continues in the next record.
    std::vector<std::uint8_t> content;
    for (const StoredRecord &r : records)
        content.insert(content.end(), r.data.begin(), r.data.end());
    return content;
}

// Every record but the last ends with 0, the last with 255.
void expectTerminators(const std::vector<StoredRecord> &records)
{
    // ASSERT in a void helper returns early, so the terminator loop never runs on no records. The
    // message names the record 1-based.
    ASSERT_FALSE(records.empty());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].terminator, i + 1 == records.size() ? 255 : 0) << "record " << i + 1;
}

class RequestFilesTest : public test::ModuleFixture
{
public:
    // Account 4711 and the RECEIVED days of ASX and NZSE appear in every expected request. ASX is
    // service 2 with 45300.5, and NZSE is service 1 with 45310.25.
    RequestFilesTest()
    {
        SetAccountId(registry, 4711);
        db().exec("UPDATE PFOList SET RECEIVED = 45300.5 WHERE CODE = 'ASX'");
        db().exec("UPDATE PFOList SET RECEIVED = 45310.25 WHERE CODE = 'NZSE'");
    }

    void setDay1(const std::string &abbrevPfo, DayNumber day)
    {
        // ABBREVPFO is the abbreviation followed by the list code, e.g. "AIRNZSE".
        Statement(db(), "UPDATE mainPFO SET DAY1 = :d WHERE ABBREVPFO = :k")
            .bind(":d", Value(day))
            .bind(":k", Value(abbrevPfo))
            .run();
    }
    // The 1-based row of the list in the data module's order.
    int rowOf(const std::string &code)
    {
        // Row numbers must match the data module's list order, or a request would name the wrong
        // list. A failed lookup returns 0, which the writer takes as all stocks.
        Query rows(db(), "SELECT CODE FROM PFOList ORDER BY CODE COLLATE NOCASE, PFOINDEX");
        rows.Open();
        for (int row = 1; !rows.Eof(); rows.Next(), ++row)
            if (rows.Fields(0).toText() == code)
                return row;
        ADD_FAILURE() << "no list " << code;
        return 0;
    }
    // Writes the download request and parses it as the test data server does.
    qbserver::DownloadRequest download(int row, int group = 0)
    {
        // std::get throws if the parser yields a request of another kind.
        EXPECT_TRUE(WriteRequestFile(*dm, request, row, group))
            << testing::PrintToString(messages());
        records = requestRecords(request);
        expectTerminators(records);
        return std::get<qbserver::DownloadRequest>(qbserver::parseRequest(contentOf(records)));
    }

    std::filesystem::path request = data / kRequestFile;
    std::vector<StoredRecord> records;
};

using Services = std::vector<std::pair<int, float>>;
using Lists = std::vector<std::pair<int, std::vector<std::pair<std::string, float>>>>;

Services servicesOf(const qbserver::DownloadRequest &r)
{
    Services out;
    for (const auto &s : r.services)
        out.emplace_back(s.number, s.received);
    return out;
}
Lists listsOf(const qbserver::DownloadRequest &r)
{
    Lists out;
    for (const auto &l : r.lists) {
        auto &list = out.emplace_back(l.service, std::vector<std::pair<std::string, float>>{});
        for (const auto &s : l.stocks)
            list.second.emplace_back(s.abbrev, s.day1);
    }
    return out;
}

TEST_F(RequestFilesTest, AllStocksWithNoStockIsOneRecordOfServicesOnly)
{
    ASSERT_TRUE(WriteRequestFile(*dm, request, 0, 0));
    records = requestRecords(request);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].terminator, 255);
    // ASX before NZSE: the list table's order by code.
    EXPECT_EQ(records[0].data,
              test::downloadRequestFor(4711, {{2, 45300.5f}, {1, 45310.25f}}).bytes());
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(RequestFilesTest, StocksGoByListCodeAndAbbrevWithTheirDay1)
{
    // P001 is a portfolio holding NZSE's AIR and the delisted OLD. OI, an other-investments list,
    // holds HOUSE. All stocks takes only the two data services' stocks, so OLD and HOUSE stay out.
    // Within NZSE, AIR precedes WHS.
    addList(10, "P001", ServiceKind::UserPortfolio);
    addList(11, "OI", ServiceKind::OtherInvestments);
    addList(12, "1ZNZSE", ServiceKind::Delisted);
    addStock("NZSE", "WHS");
    addStock("NZSE", "AIR");
    addStock("ASX", "BHP");
    addStock("1ZNZSE", "OLD");
    addStock("OI", "HOUSE");
    addContent("P001", "AIRNZSE");
    addContent("P001", "OLD1ZNZSE");
    setDay1("AIRNZSE", 45000.75);
    setDay1("BHPASX", 45100); // WHSNZSE has no DAY1: it goes as 0.0

    struct Case
    {
        const char *name;
        std::string code; // empty: all stocks
        int group;
        Services services;
        Lists lists;
    };
    const std::vector<Case> cases = {
        {"all stocks: the data services' stocks only",
         "",
         0,
         {{2, 45300.5f}, {1, 45310.25f}},
         {{2, {{"BHP", 45100.0f}}}, {1, {{"AIR", 45000.75f}, {"WHS", 0.0f}}}}},
        {"one service",
         "NZSE",
         0,
         {{2, -1.0f}, {1, 45310.25f}},
         {{1, {{"AIR", 45000.75f}, {"WHS", 0.0f}}}}},
        {"a portfolio: its stocks under their own lists, groups ignored",
         "P001",
         3,
         {{2, -1.0f}, {1, 45310.25f}},
         {{0, {{"OLD", 0.0f}}}, {1, {{"AIR", 45000.75f}}}}},
        {"an empty portfolio", "OI", 0, {{2, -1.0f}, {1, -1.0f}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty code stands for row 0, the request for all stocks.
        const auto r = download(c.code.empty() ? 0 : rowOf(c.code), c.group);
        EXPECT_EQ(r.account, 4711);
        EXPECT_EQ(servicesOf(r), c.services);
        EXPECT_EQ(listsOf(r), c.lists);
    }
}

TEST_F(RequestFilesTest, AGroupNarrowsAServiceToItsStocks)
{
    addStock("ASX", "AAA");
    addStock("ASX", "BBB");
    addStock("ASX", "CCC");
    // Group 3 selects the rows with BIT3 set, so AAA and CCC go and BBB, flagged only in BIT2,
    // does not. NZSE has nothing in the request and so shows -1.0.
    db().exec("UPDATE mainPFO SET BIT3 = 1 WHERE ABBREV IN ('AAA', 'CCC')");
    db().exec("UPDATE mainPFO SET BIT2 = 1 WHERE ABBREV = 'BBB'");
    const auto r = download(rowOf("ASX"), 3);
    EXPECT_EQ(servicesOf(r), (Services{{2, 45300.5f}, {1, -1.0f}}));
    EXPECT_EQ(listsOf(r), (Lists{{2, {{"AAA", 0.0f}, {"CCC", 0.0f}}}}));
}

TEST_F(RequestFilesTest, ARecordClosesBeforeTheItemThatWouldFillIt)
{
    // Header 6 + two services 10 + 0 + list 0 and SERVICE = 19 bytes, then 9 bytes a stock: 111
    // stocks fill the first record to 1018 data bytes.
    Transaction t(db());
    // Names run "S000" to "S199", so text order matches number order. Each stock is 4 characters,
    // a 0 and a 4-byte DAY1, making 9 bytes. 19 + 111 × 9 = 1018 data bytes, plus the terminator
    // gives 1019. The other 89 stocks take 801 of the second record's 802 data bytes. One
    // transaction keeps the 200 inserts together.
    for (int i = 0; i < 200; ++i)
        addStock("NZSE", std::to_string(1000 + i).replace(0, 1, "S"));
    t.commit();
    const auto r = download(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].data.size() + 1, 1019u);
    EXPECT_EQ(records[1].data.size() + 1, 803u);
    ASSERT_EQ(r.lists.size(), 1u);
    EXPECT_EQ(r.lists[0].stocks.size(), 200u);
    // The sorted list's index 111 is S111. It opens the second record, so no stock is split across
    // the two records.
    EXPECT_EQ(r.lists[0].stocks[111].abbrev, "S111"); // the first of the second record
    // The second record starts with that stock: no item is split.
    EXPECT_EQ(std::string(records[1].data.begin(), records[1].data.begin() + 5),
              std::string("S111\0", 5));
}

TEST_F(RequestFilesTest, FailuresAreReportedAndTheFileStillEndsWithAWholeLastRecord)
{
    struct Case
    {
        const char *name;
        std::function<void(RequestFilesTest &)> setUp;
        // A negative row is resolved after setUp runs, because each case recreates P001.
        int row; // -1: the portfolio P001's row
        int group;
        std::string message; // caption: the start of the text
    };
    const std::vector<Case> cases = {
        {"a portfolio stock of a list that is gone",
         [](RequestFilesTest &t) {
             t.addStock("GONE", "XYZ");
             t.addContent("P001", "XYZGONE");
             t.addStock("ASX", "BHP");
             t.addContent("P001", "BHPASX");
         },
         -1,
         0,
         "Error: Unable to locate requested pfocode"},
        {"a group that names no column",
         [](RequestFilesTest &) {},
         2,
         33,
         "Error: Exception type FormatError returned error message: Group 33"},
        {"a row the list table does not have",
         [](RequestFilesTest &) {},
         9,
         0,
         "Error: Exception type FormatError returned error message: The list table has no row 9"},
        {"an abbreviation longer than a record",
         [](RequestFilesTest &t) { t.addStock("ASX", std::string(1100, 'A')); },
         0,
         0,
         "Error: Exception type FormatError returned error message: An item of 1105 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each starts from no stocks, no portfolio contents and a
        // freshly added P001.
        db().exec("DELETE FROM mainPFO");
        db().exec("DELETE FROM PFO");
        db().exec("DELETE FROM PFOList WHERE CODE = 'P001'");
        addList(10, "P001", ServiceKind::UserPortfolio);
        notifier.clear();
        c.setUp(*this);
        EXPECT_FALSE(WriteRequestFile(*dm, request, c.row < 0 ? rowOf("P001") : c.row, c.group));
        ASSERT_EQ(notifier.messages().size(), 1u);
        // rfind with position 0 is a starts-with test: the message must begin with the case's
        // text. The file is checked even though the write failed.
        EXPECT_EQ(messages()[0].rfind(c.message, 0), 0u) << messages()[0];
        records = requestRecords(request);
        expectTerminators(records);
    }

    notifier.clear();
    // The directory does not exist, so opening the file fails before anything is written.
    EXPECT_FALSE(WriteRequestFile(*dm, data / "no such directory" / kRequestFile, 0, 0));
    EXPECT_EQ(messages(), std::vector<std::string>{"Error: Unable to open zip file"});
}

// ---- SMS upload request ----

class SmsRequestTest : public RequestFilesTest
{
public:
    void addAlert(std::int32_t id,
                  const std::string &abbrev,
                  const std::string &phone,
                  DayNumber expire,
                  double startGain,
                  double stopLoss,
                  int status)
    {
        // Every alert is on list NZSE, service 1, with ABBREVPFO built as the abbreviation plus
        // "NZSE".
        Statement(
            db(),
            "INSERT INTO sms(UNIQUEID, ABBREVPFO, ABBREV, PFOCODE, SERVICE, SMSPHONE, EXPIRE, "
            "STARTGAIN, STOPLOSS, STATUSCODE) VALUES(:i, :k, :a, 'NZSE', 1, :p, :e, :g, :l, "
            ":s)")
            .bind(":i", Value(id))
            .bind(":k", Value(abbrev + "NZSE"))
            .bind(":a", Value(abbrev))
            .bind(":p", Value(phone))
            .bind(":e", Value(expire))
            .bind(":g", Value(startGain))
            .bind(":l", Value(stopLoss))
            .bind(":s", Value(status))
            .run();
    }
    bool write()
    {
        Query alerts(db(), "SELECT * FROM sms ORDER BY UNIQUEID");
        alerts.Open();
        // Were the writer to begin at the query's current row, it would write no alerts from here.
        alerts.Last(); // the writer walks from the first row whatever the query stands on
        const bool ok = SmsDataToFile(*dm, request, alerts);
        records = requestRecords(request);
        expectTerminators(records);
        return ok;
    }
};

TEST_F(SmsRequestTest, AlertsGoFieldByFieldAndAFieldThatDoesNotFitOpensTheNextRecord)
{
    // Header 7 bytes; each alert 4 + 5 + 1 + 4 + phone + 1 + 16 bytes: 231 with a phone of 200
    // digits. Four alerts and the fifth's first four fields fill 945 bytes: its phone no longer fits.
    for (int i = 1; i <= 4; ++i)
        addAlert(i, "AIR", std::string(200, '1'), 45400, 1.25, 0.5, 0);
    // Each alert is 4 + 5 + 1 + 4 + 200 + 1 + 16 = 231 bytes. The header plus four alerts is 7 +
    // 924 = 931, and the fifth's first four fields add 14, giving 945. The second record starts
    // with the fifth phone's first digit '2', so the phone is not split.
    addAlert(5, "WHS", std::string(200, '2'), 45401.5, 0, 2.75, 4);
    ASSERT_TRUE(write());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].data.size(), 945u);
    EXPECT_EQ(records[1].data.size(), 201u + 16 + 1); // its phone, the four numbers, the final 0
    EXPECT_EQ(records[1].data[0], '2');

    const auto r = std::get<qbserver::SmsRequest>(qbserver::parseRequest(contentOf(records)));
    EXPECT_EQ(r.account, 4711);
    ASSERT_EQ(r.alerts.size(), 5u);
    const auto &second = r.alerts[4];
    EXPECT_EQ(second.abbrev, "WHS");
    EXPECT_EQ(second.listCode, "NZSE");
    EXPECT_EQ(second.service, 1);
    EXPECT_EQ(second.uniqueId, 5);
    EXPECT_EQ(second.phone, std::string(200, '2'));
    EXPECT_EQ(second.expire, 45401.5f);
    EXPECT_EQ(second.stopLoss, 2.75f);
    EXPECT_EQ(second.statusCode, 4);
    EXPECT_EQ(r.alerts[0].startGain, 1.25f);
}

TEST_F(SmsRequestTest, NoAlertsAndAPhoneLongerThanARecord)
{
    // With no alerts the request is a single 8-byte record. A phone of 1100 digits cannot fit any
    // record, so the write fails with one message, and the file still ends properly.
    ASSERT_TRUE(write());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].data, (std::vector<std::uint8_t>{0x67, 0x12, 0, 0, 0x2B, 0, 254, 0}));

    addAlert(1, "AIR", std::string(1100, '1'), 45400, 0, 0, 0);
    EXPECT_FALSE(write());
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "SmsDataToFile Error 1");
}

// ---- test request file ----

class TestRequestTest : public RequestFilesTest
{
public:
    // The destructor detaches the sink so the data module is not left pointing at a destroyed log.
    TestRequestTest() { dm->ProgressListBox = &log; }
    ~TestRequestTest() override { dm->ProgressListBox = nullptr; }

    // The log's lines joined again (a line is split at 60 characters).
    std::string logText() const
    {
        // Lines are joined with no separator, because the log splits a line in the middle of its
        // text.
        std::string text;
        for (const std::string &line : log.lines)
            text += line;
        return text;
    }

    std::filesystem::path testFile = data / kTestRequestFile;
    RecordingProgressSink log;
};

TEST_F(TestRequestTest, HeaderThenStocksFromTheCurrentRow)
{
    // 10:47:59.9996 rounds to 10:48 before hours and minutes are taken.
    db().exec("UPDATE PFOList SET RECEIVED = 45310 + (10 * 3600 + 47 * 60 + 59.9996) / 86400.0 "
              "WHERE SERVICE = 1");
    Transaction t(db());
    // The names STK100 to STK229 each take a 13-byte entry: 7 bytes of name and its 0, then 6 of
    // date and time.
    for (int i = 0; i < 130; ++i)
        addStock("NZSE", std::to_string(100 + i).insert(0, "STK")); // entries of 6 + 7 bytes
    t.commit();
    // DAY1 of 45351.75 is 2024-02-29 18:00. The entry carries it as year 0x07E8, month 2, day 29
    // and 0x0438 = 1080 minutes.
    setDay1("STK100NZSE", dayNumberFromDate(2024, 2, 29) + 0.75);
    dm->MainPFOTable.First();
    // The writer begins at the main table's current row, so this makes STK100 the first entry.
    ASSERT_TRUE(dm->MainPFOTable.Locate("ABBREVPFO", {Value("STK100NZSE")}));

    EXPECT_TRUE(WriteTestRequestFile(*dm, testFile));
    const auto r = testRequestRecords(testFile);
    ASSERT_EQ(r.size(), 3u);
    // 2024-01-19 10:48 (45310): year 2024 & 0xFF = 0xE8.
    EXPECT_EQ(r[0].data,
              (std::vector<std::uint8_t>{0x67, 0x12, 0, 0, 1, 21, 0xE8, 1, 19, 648 & 0xFF, 648 >> 8}));
    EXPECT_EQ(r[0].terminator, 255);
    // A record takes entries while L + 6 + 8 stays below 1022: 78 entries of 13 bytes.
    EXPECT_EQ(r[1].data.size(), 78u * 13);
    EXPECT_EQ(r[1].terminator, 0);
    // 78 entries leave 52 of the 130 for the last record.
    EXPECT_EQ(r[2].data.size(), 52u * 13);
    EXPECT_EQ(r[2].terminator, 255);
    EXPECT_EQ(std::vector<std::uint8_t>(r[1].data.begin(), r[1].data.begin() + 13),
              (std::vector<std::uint8_t>{
                  'S', 'T', 'K', '1', '0', '0', 0, 0xE8, 0x07, 2, 29, 0x38, 0x04}));
    EXPECT_NE(logText().find("Last Update to portfolio 19/01/2024 10:48"), std::string::npos)
        << logText();

    // From the current row: the stocks after the 100th.
    dm->MainPFOTable.First();
    // Moving 100 rows from the first leaves 30 stocks, which fit one record after the header.
    dm->MainPFOTable.MoveBy(100);
    EXPECT_TRUE(WriteTestRequestFile(*dm, testFile));
    const auto rest = testRequestRecords(testFile);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[1].data.size(), 30u * 13);
}

TEST_F(TestRequestTest, NothingLeftMissingServiceAndNoFile)
{
    // Without service 1's list, the main table holds no stocks. The header then carries day 0, and
    // an empty record with terminator 255 ends the file.
    db().exec("DELETE FROM PFOList WHERE SERVICE = 1");
    EXPECT_TRUE(dm->MainPFOTable.Eof());
    EXPECT_TRUE(WriteTestRequestFile(*dm, testFile));
    const auto r = testRequestRecords(testFile);
    ASSERT_EQ(r.size(), 2u);
    // Day 0: 1899-12-30 00:00, year 1899 & 0xFF = 0x6B.
    EXPECT_EQ(r[0].data, (std::vector<std::uint8_t>{0x67, 0x12, 0, 0, 1, 21, 0x6B, 12, 30, 0, 0}));
    EXPECT_TRUE(r[1].data.empty());
    EXPECT_EQ(r[1].terminator, 255);
    EXPECT_NE(logText().find("Unable to find Service 1"), std::string::npos);
    EXPECT_EQ(logText().find("Last Update"), std::string::npos);

    log.lines.clear();
    const auto nowhere = data / "no such directory" / kTestRequestFile;
    // The failure is reported in the log, naming the path, and the write returns false.
    EXPECT_FALSE(WriteTestRequestFile(*dm, nowhere));
    EXPECT_NE(logText().find("Unable to open file " + nowhere.string()), std::string::npos);
}

} // namespace
} // namespace qb
