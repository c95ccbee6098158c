// The work after a download: the stocks a service no longer lists moved to its delisted list (never a
// listed one, whatever the order of the list) with their files, transactions and portfolio lines, as
// the loading of a received file moves them; the walk's failures with their lines and the
// self-correction, and the reconciliation in the download's words with the window's progress bar.
#include <gtest/gtest.h>

#include <fstream>

#include "decoder_support.h"
#include "platform/aliases.h"
#include "platform/query.h"
#include "replies/reply_script.h"

namespace qb {
namespace {

using Lines = std::vector<std::string>;

class AfterDownloadTest : public test::DecoderFixture
{
public:
    // Saves the reply as the received file and runs the delisting check over it.
    bool delist(const std::string &script)
    {
        const std::vector<std::uint8_t> bytes = replies::buildReply(script).bytes();
        std::ofstream(receivedFile, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const UniqueFile file = openFile(receivedFile, "rb");
        return decoder.CheckForDelistedStocks(file.get());
    }
    std::string stocks() { return rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"); }
};

const std::string kHeader = "version 5\naccount 1\n";

std::string listed(const std::string &code,
                   std::int8_t service,
                   const std::vector<std::string> &abbrevs)
{
    std::string script = "service \"" + code + "\" " + std::to_string(service) + " \"\" 20240304\n";
    for (const std::string &abbrev : abbrevs)
        script += "stock \"" + abbrev + "\" \"\" 00000000\n";
    return script;
}

TEST_F(AfterDownloadTest, StocksNoLongerListedBeforeTheLastListedOneMoveToTheDelistedList)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> rows;   // NZSE stocks in mainPFO
        std::vector<std::string> listed; // in the reply, in its order
        std::string left;
        Lines lines;
    };
    const Case cases[] = {
        {"one between",
         {"A", "B", "C", "E"},
         {"A", "C", "E"},
         "ANZSE;B1ZNZSE;CNZSE;ENZSE;XASX;",
         {"Delisting NZSE Stocks", "Transferring BNZSE to ZDELISTED"}},
        {"after the last listed",
         {"A", "C", "D"},
         {"A", "C"},
         "ANZSE;CNZSE;DNZSE;XASX;",
         {"Delisting NZSE Stocks"}},
        // Out of order the walk would take listed stocks for gone ones: none of them goes.
        {"out of order",
         {"A", "B", "C", "E"},
         {"E", "A", "C"},
         "ANZSE;B1ZNZSE;CNZSE;ENZSE;XASX;",
         {"Delisting NZSE Stocks", "Transferring BNZSE to ZDELISTED"}},
        {"a key that starts another",
         {"AB", "ABC", "ABD", "B"},
         {"AB", "ABD"},
         "ABC1ZNZSE;ABDNZSE;ABNZSE;BNZSE;XASX;",
         {"Delisting NZSE Stocks", "Transferring ABCNZSE to ZDELISTED"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("DELETE FROM mainPFO");
        for (const std::string &abbrev : c.rows)
            addStock("NZSE", abbrev);
        addStock("ASX", "X"); // another service's stock is not looked at
        host = {};
        EXPECT_TRUE(delist(kHeader + listed("NZSE", 1, c.listed) + listed("ASX", 2, {})));
        EXPECT_EQ(stocks(), c.left);
        EXPECT_EQ(host.lines, c.lines); // the delisting line once; an empty list says nothing
    }
    EXPECT_EQ(host.progress, (Lines{"range 0..26", "0", "1"})); // the last case's: all 'A's
}

// A stock the catalogue drops takes its price table and state files, its transactions and its
// portfolio line into the delisted list; the stock on show is let go of first.
TEST_F(AfterDownloadTest, AMovedStockTakesItsFilesTransactionsAndPortfolioLines)
{
    for (const char *abbrev : {"A", "B", "D"})
        addStock("NZSE", abbrev);
    addList(30, "P001", -2, "Mine");
    addContent("P001", "BNZSE");
    addTransaction("BNZSE", "B", 45300, 100, 1.0, 0, "P001");
    const std::filesystem::path table = data / "NZSE" / "BNZSE.db";
    ASSERT_TRUE(dm->CreateStockTable(table.string()));
    dm->Stock1.database().exec("INSERT INTO data(STKDATE, CLOSE) VALUES (45300, 1.5)");
    ASSERT_EQ(dm->Stock1.file(), table); // on show
    std::ofstream(data / "NZSE" / "BNZSE.tdf") << "states";

    ASSERT_TRUE(delist(kHeader + listed("NZSE", 1, {"A", "D"})));

    EXPECT_FALSE(dm->Stock1.Active());
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE FROM mainPFO ORDER BY ABBREVPFO"),
              "ANZSE,NZSE;B1ZNZSE,1ZNZSE;DNZSE,NZSE;");
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, AUXPFOCODE FROM Trans"), "B1ZNZSE,1ZNZSE,P001;");
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREVPFO FROM PFO"), "P001,1ZNZSE,B1ZNZSE;");
    EXPECT_EQ(rows("SELECT SERVICE FROM PFOList WHERE CODE = '1ZNZSE'"), "0;");
    EXPECT_EQ(Aliases(registry).find("1ZNZSE"), (data / "1ZNZSE").string());
    for (const char *extension : {".db", ".tdf"})
        EXPECT_FALSE(std::filesystem::exists(data / "NZSE" / (std::string("BNZSE") + extension)));
    {
        Database moved(data / "1ZNZSE" / "B1ZNZSE.db", Database::Mode::ReadOnly);
        EXPECT_EQ(test::queryRows(moved, "SELECT STKDATE, CLOSE FROM data"), "45300,1.5;");
    }
    std::ifstream states(data / "1ZNZSE" / "B1ZNZSE.tdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(states), {}), "states");
    EXPECT_EQ(host.lines, (Lines{"Delisting NZSE Stocks", "Transferring BNZSE to ZDELISTED"}));
}

TEST_F(AfterDownloadTest, NothingToCheckWithoutACatalogue)
{
    addStock("NZSE", "A");
    for (const std::string script :
         {"version 65\naccount 1\n", "version 5\naccount 0\nmessage \"No\"", ""}) {
        EXPECT_TRUE(delist(script)) << script;
        EXPECT_EQ(stocks(), "ANZSE;");
        EXPECT_EQ(host.lines, Lines{});
    }
}

TEST_F(AfterDownloadTest, AFileThatEndsInsideTheCatalogueIsReported)
{
    const std::string service = "service \"NZSE\" 1 \"\" 20240304\n";
    struct Case
    {
        std::string script;
        Lines lines;
    };
    const Case cases[] = {
        {kHeader + "raw 4E5A",
         {"Unexpected end of file.",
          "Error reading cPfoListCode when checking for delisted stocks"}},
        {kHeader + "raw 4E5A534500",
         {"Unexpected eof when reading Service when checking for delisted stocks"}},
        {kHeader + "raw 4E5A53450001414243",
         {"Unexpected end of file.",
          "Error when reading cPfoListDesc when checking for delisted stocks"}},
        {kHeader + "raw 4E5A5345000100" + std::string(20, '0'),
         {"Unexpected end of file.",
          "Error reading PfoList Description when checking for delisted stocks"}},
        {kHeader + "raw 4E5A5345000100" + std::string(64, '0') + "0000",
         {"Unexpected eof when reading Description when checking for delisted stocks"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        host = {};
        EXPECT_FALSE(delist(c.script));
        EXPECT_EQ(host.lines, c.lines);
    }
}

TEST_F(AfterDownloadTest, AStockListThatCannotBeReadEndsWithTheSelfCorrection)
{
    for (const std::string abbrev : {"A", "B", "C"})
        addStock("NZSE", abbrev, "kept");
    // The second stock's group word is cut by the end of the file.
    EXPECT_FALSE(delist(kHeader + listed("NZSE", 1, {"A"}) + "raw 43000000"));
    EXPECT_EQ(host.lines,
              (Lines{"Delisting NZSE Stocks",
                     "Unexpected eof when reading PFO index data.",
                     "Attempting to self correct..."}));
    // Nothing is deleted; mainPFO was rebuilt with every row.
    EXPECT_EQ(rows("SELECT ABBREVPFO, DESCRIP FROM mainPFO ORDER BY ABBREVPFO"),
              "ANZSE,kept;BNZSE,kept;CNZSE,kept;");
    EXPECT_TRUE(dm->MainPFOTable.Active());
}

TEST_F(AfterDownloadTest, AReadErrorInAGroupWordEndsWithTheSelfCorrection)
{
    addStock("NZSE", "B");
    const std::vector<std::uint8_t> bytes
        = replies::buildReply(kHeader + listed("NZSE", 1, {"A", "C"})).bytes();
    const test::FailingReads source(bytes, bytes.size() - 5); // inside C's group word
    ASSERT_NE(source.file(), nullptr);
    EXPECT_FALSE(decoder.CheckForDelistedStocks(source.file()));
    EXPECT_EQ(host.lines,
              (Lines{"Delisting NZSE Stocks",
                     "Error reading Received Index.",
                     "Attempting to self correct..."}));
    EXPECT_EQ(stocks(), "BNZSE;");
}

TEST_F(AfterDownloadTest, TheReconciliationInTheDownloadsWords)
{
    addStock("ASX", "BUY", "", 3.0, clock.today());
    addStock("ASX", "NONE", "", 1.0, clock.today());
    addTransaction("BUYASX", "B", clock.today() - 100, 100, 2.50, 30, "P001");
    addTransaction("BUYASX", "S", clock.today() - 50, 40, 3.00, 20);
    addTransaction("BUYASX", "X", clock.today() - 40, 1, 1.00);
    addList(30, "P001", -2, "Mine");
    addContent("P001", "BUYASX");
    decoder.ReconcileTransactions();
    EXPECT_EQ(rows(
                  "SELECT ABBREVPFO, QUANTITY, BOUGHTFOR, SOLDFOR FROM mainPFO ORDER BY ABBREVPFO"),
              "BUYASX,60,280,100;NONEASX,0,0,0;");
    EXPECT_EQ(rows("SELECT QUANTITY, BOUGHTFOR FROM PFO"), "100,280;");
    EXPECT_EQ(host.lines,
              (Lines{"Recalculating Stock Financial Values",
                     "Unknown transaction type for BUY",
                     "Recalculating Portfolio Financial Values"}));
    EXPECT_EQ(host.progress, (Lines{"range 0..2", "0", "1", "2", "range 0..1", "0", "1"}));

    // The same values as the data module's own pass.
    const std::string afterDownload = rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO")
                                      + rows("SELECT * FROM PFO");
    RecordingProgressSink listBox;
    dm->ReconcileTransactions(listBox);
    EXPECT_EQ(rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO") + rows("SELECT * FROM PFO"),
              afterDownload);
}

} // namespace
} // namespace qb
