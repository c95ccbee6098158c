// Portfolios and groups: codes of new lists, contents (a moved stock's lines under its key), STOP and
// START, the deletes and the links they clear, and the repair of the list after a key violation.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "database/schema.h"
#include "module_fixture_support.h"

namespace qb {
namespace {

using NewList = bool (TQuillbarrowDataModule::*)(std::string &, const std::string &);

// Each test gets a fresh module with no hooks and the steady clock.
class PortfoliosTest : public test::ModuleFixture
{};

TEST_F(PortfoliosTest, NewCodesFollowTheLastListBelowServiceZeroAndSkipCodesInUse)
{
    // name labels the trace, setUp adds rows before the call, and code is the code the new list
    // must get.
    struct Case
    {
        const char *name;
        std::function<void(PortfoliosTest &)> setUp;
        const char *code;
    };
    // The next code is P plus one more than the highest PFOINDEX among lists below service zero,
    // padded to three digits. Index 9 gives P010, and index 999 gives P1000 with no cap. With no
    // such list, the result is P001.
    const std::vector<Case> cases = {
        {"only the services", [](PortfoliosTest &) {}, "P001"},
        {"last list at 9",
         [](PortfoliosTest &t) { t.addList(9, "P004", ServiceKind::UserPortfolio); },
         "P010"},
        {"last list at 999",
         [](PortfoliosTest &t) { t.addList(999, "P050", ServiceKind::SelectionPortfolio); },
         "P1000"},
        {"PFOINDEX, not codes or count",
         [](PortfoliosTest &t) {
             // QQQ at index 4 is below zero too, but the highest index, 9, decides, giving P010
             // whatever the codes or the number of lists.
             t.addList(4, "QQQ", ServiceKind::OtherInvestments);
             t.addList(9, "P002", ServiceKind::UserPortfolio);
             t.addList(12, "JSE", 3); // a service: not a source of codes
         },
         "P010"},
        {"code held by a list",
         [](PortfoliosTest &t) {
             t.addList(4,
                       "p010",
                       ServiceKind::UserPortfolio); // list codes compare without letter case
             t.addList(9, "P004", ServiceKind::UserPortfolio);
         },
         "P011"},
        {"code still named by contents and transactions",
         [](PortfoliosTest &t) {
             // P010 is named by a PFO row and P011 by a transaction's AUXPFOCODE. No list holds
             // either, yet both are skipped and P012 is used.
             t.addList(9, "P004", ServiceKind::UserPortfolio);
             t.addStock("ASX", "BHP");
             t.addContent("P010", "BHPASX");
             t.addTransaction("BHPASX", "B", 45000, 10, 1.0, 0, "P011");
         },
         "P012"},
    };
    // Every case runs for each of the three list kinds, and the new row must carry that kind's
    // SERVICE.
    const std::vector<std::pair<NewList, std::int32_t>> kinds
        = {{&TQuillbarrowDataModule::NewPortfolio, ServiceKind::UserPortfolio},
           {&TQuillbarrowDataModule::NewSelectionPortfolio, ServiceKind::SelectionPortfolio},
           {&TQuillbarrowDataModule::NewOtherInvestmentPortfolio, ServiceKind::OtherInvestments}};
    for (const Case &c : cases) {
        for (const auto &[make, service] : kinds) {
            SCOPED_TRACE(std::string(c.name) + ", service " + std::to_string(service));
            // Lists with SERVICE 0 to 2 survive, so the services stay. The other lists, contents,
            // transactions and stocks are cleared, so no earlier iteration's list or code changes
            // which code comes next.
            db().exec("DELETE FROM PFOList WHERE SERVICE < 0 OR SERVICE > 2");
            db().exec("DELETE FROM PFO");
            db().exec("DELETE FROM Trans");
            db().exec("DELETE FROM mainPFO");
            c.setUp(*this);
            // Starting from a non-empty value shows that the call writes the code rather than
            // leaving it as found.
            std::string code = "unset";
            EXPECT_TRUE(((*dm).*make)(code, "New list"));
            EXPECT_EQ(code, c.code);
            // The new list takes the highest PFOINDEX, so the last row by PFOINDEX is the one just
            // made.
            EXPECT_EQ(
                rows("SELECT CODE, DESCRIP, SERVICE FROM PFOList ORDER BY PFOINDEX DESC LIMIT 1"),
                std::string(c.code) + ",New list," + std::to_string(service) + ";");
        }
    }
    // No case, for any kind, may have shown a message.
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PortfoliosTest, StocksAreAddedAsOftenAsAskedButStopAndStartOnce)
{
    addStock("ASX", "BHP");
    addStock("NZSE", "FPH");
    std::string code;
    ASSERT_TRUE(dm->NewPortfolio(code, "Mine"));
    // The same key added twice gives two lines, each call returning 0.
    EXPECT_EQ(dm->NewPortfolioAbbrev(code, "BHPASX"), 0);
    EXPECT_EQ(dm->NewPortfolioAbbrev(code, "BHPASX"), 0);
    // Takes list code and abbreviation apart and stores the same kind of line, here under key
    // FPHNZSE.
    EXPECT_EQ(dm->AppendPortfolioAbbrev(code, "NZSE", "FPH"), 0);
    // An unknown key returns 2, adds no line and shows one message with the key as its caption.
    EXPECT_EQ(dm->NewPortfolioAbbrev(code, "XYZASX"), 2);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"XYZASX: NewPortfolioAbbrev - Unable to locate Abbrevpfo"});
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREV, ABBREVPFO FROM PFO ORDER BY \"INDEX\""),
              "P001,ASX,BHP,BHPASX;P001,ASX,BHP,BHPASX;P001,NZSE,FPH,FPHNZSE;");

    // Clearing here means the later message check counts only what the STOP and START calls
    // produce.
    notifier.clear();
    // Each stock is asked for twice, yet the rows below show one STOP or START line per stock, and
    // each call for a known stock returns false.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(dm->AddToStopLossPortfolio("BHPASX"));
        EXPECT_FALSE(dm->AddToStopLossPortfolio("FPHNZSE"));
        EXPECT_FALSE(dm->AddToStartGainPortfolio("BHPASX"));
    }
    // The message it shows is the NewPortfolioAbbrev one for the unknown key.
    EXPECT_TRUE(dm->AddToStartGainPortfolio("XYZASX")); // not stored: no such stock
    // STOP and START are made as lists on first use, with service -2, STOP first because it was
    // asked for first.
    EXPECT_EQ(rows("SELECT CODE, DESCRIP, SERVICE FROM PFOList WHERE CODE IN ('STOP', 'START') "
                   "ORDER BY PFOINDEX"),
              "STOP,Stop Loss,-2;START,Start Gain,-2;");
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO WHERE PFO <> 'P001' ORDER BY \"INDEX\""),
              "STOP,BHPASX;STOP,FPHNZSE;START,BHPASX;");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"XYZASX: NewPortfolioAbbrev - Unable to locate Abbrevpfo"});

    // Deleting STOP returns 1 and takes its lines with it; START and P001 keep theirs.
    EXPECT_EQ(dm->DeleteStopLossPortfolio(), 1);
    EXPECT_EQ(rows("SELECT DISTINCT PFO FROM PFO ORDER BY PFO"), "P001;START;");
    EXPECT_EQ(dm->DeleteStartGainPortfolio(), 1);
    // After both deletes, only the user list P001 remains below service zero.
    EXPECT_EQ(rows("SELECT CODE FROM PFOList WHERE SERVICE < 0"), "P001;");
}

// A moved stock keeps its abbreviation with its blanks ("AB ") under the key its delisted list gives it
// (AB2ZASX): its portfolio lines carry that key, by whichever way they are added, so that the
// regeneration of the transactions finds them and adds none.
TEST_F(PortfoliosTest, AMovedStocksLinesCarryItsKey)
{
    addList(9, "2ZASX", 0, "ASX delisted");
    // addStock would build the key "AB 2ZASX" from these parts, so the row is inserted by hand
    // under AB2ZASX.
    db().exec("INSERT INTO mainPFO(ABBREVPFO, PFOCODE, ABBREV) VALUES('AB2ZASX', '2ZASX', 'AB ')");
    std::string code;
    ASSERT_TRUE(dm->NewPortfolio(code, "Mine"));
    EXPECT_EQ(dm->NewPortfolioAbbrev(code, "AB2ZASX"), 0);
    // Appending by list code and padded abbreviation must find the same key, AB2ZASX, as the
    // expected lines show.
    EXPECT_EQ(dm->AppendPortfolioAbbrev(code, "2ZASX", "AB "), 0);
    addTransaction("AB2ZASX", "B", dayNumberFromDate(2024, 2, 1), 100, 2.0, 0, code);
    const std::string lines = "P001,2ZASX,AB ,AB2ZASX;P001,2ZASX,AB ,AB2ZASX;";
    EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREV, ABBREVPFO FROM PFO ORDER BY \"INDEX\""), lines);
    // A second regeneration must also find the lines, add none and leave them unchanged.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(dm->RegenerateTransactions().reAdded, 0);
        EXPECT_EQ(rows("SELECT PFO, PFOCODE, ABBREV, ABBREVPFO FROM PFO ORDER BY \"INDEX\""), lines);
    }
    // Each run shows one completion message, two in all.
    EXPECT_EQ(messages(),
              std::vector<std::string>(2, "Regenerating Transactions: Successful Completion"));
}

class PortfolioDeletesTest : public PortfoliosTest
{
protected:
    // The services hold PFOINDEX 1 to 3, so mine lands at 4 with code P001, and other follows
    // index 4. mine holds both stocks, other only BHPASX, and each line gets a transaction linked
    // to its portfolio.
    PortfolioDeletesTest()
    {
        addStock("ASX", "BHP");
        addStock("ASX", "ANZ");
        EXPECT_TRUE(dm->NewPortfolio(mine, "Mine"));
        EXPECT_TRUE(dm->NewPortfolio(other, "Other")); // P005: codes follow PFOINDEX
        for (const char *key : {"BHPASX", "ANZASX"})
            dm->NewPortfolioAbbrev(mine, key);
        dm->NewPortfolioAbbrev(other, "BHPASX");
        addTransaction("BHPASX", "B", 45000, 100, 2.0, 0, mine);
        addTransaction("BHPASX", "B", 45001, 100, 2.0, 0, other);
        addTransaction("ANZASX", "B", 45002, 100, 2.0, 0, mine);
    }
    // Each transaction's key and linked portfolio, in insertion order: BHP to mine, BHP to other,
    // ANZ to mine.
    std::string links()
    {
        return rows("SELECT ABBREVPFO, AUXPFOCODE FROM Trans ORDER BY \"INDEX\"");
    }
    std::string mine, other;
};

TEST_F(PortfolioDeletesTest, RemovingAStockClearsOnlyItsLinksToThatPortfolio)
{
    // Only the first transaction loses its link; BHP to P005 and ANZ to P001 stay.
    EXPECT_TRUE(dm->DeleteAbbrevPfo(mine, "BHPASX"));
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO ORDER BY \"INDEX\""), "P001,ANZASX;P005,BHPASX;");
    EXPECT_EQ(links(), "BHPASX,;BHPASX,P005;ANZASX,P001;");
    EXPECT_EQ(dm->PortfolioContents.RecordCount(), 2); // the data module's cursor sees the change
}

TEST_F(PortfolioDeletesTest, DeletingAPortfolioKeepsItsStocksAndTransactions)
{
    // mine's list row, its contents and its links go, while the stocks in mainPFO stay.
    EXPECT_EQ(dm->DeletePortfolio(mine, 0), 1);
    EXPECT_EQ(rows("SELECT CODE FROM PFOList WHERE SERVICE < 0"), "P005;");
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO"), "P005,BHPASX;");
    EXPECT_EQ(links(), "BHPASX,;BHPASX,P005;ANZASX,;");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "ANZASX;BHPASX;");
    EXPECT_FALSE(dm->PFOListTable.Locate("CODE", {Value(mine)}));
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PortfolioDeletesTest, DestructionDeletesOnlyTheSearchResults)
{
    std::string a, b, oi;
    ASSERT_TRUE(dm->NewSelectionPortfolio(a, "Search 1"));
    ASSERT_TRUE(dm->NewSelectionPortfolio(b, "Search 2"));
    ASSERT_TRUE(dm->NewOtherInvestmentPortfolio(oi, "Houses"));
    dm->NewPortfolioAbbrev(a, "BHPASX");
    dm->NewPortfolioAbbrev(b, "ANZASX");
    addTransaction("ANZASX", "S", 45003, 50, 3.0, 0, b);
    // The destroy handler drops both selection lists and their lines and clears the ANZ link to b.
    // The user lists and the other-investment list, service -4, stay.
    dm->QuillbarrowDataModuleDestroy();
    EXPECT_EQ(rows("SELECT CODE, SERVICE FROM PFOList WHERE SERVICE < 0 ORDER BY PFOINDEX"),
              mine + ",-2;" + other + ",-2;" + oi + ",-4;");
    EXPECT_EQ(rows("SELECT DISTINCT PFO FROM PFO ORDER BY PFO"), mine + ";" + other + ";");
    // The fourth transaction, the one linked to b, is left with an empty link.
    EXPECT_EQ(links(), "BHPASX,P001;BHPASX,P005;ANZASX,P001;ANZASX,;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PortfolioDeletesTest, DeletingAnOtherInvestmentPortfolioDeletesItsInvestmentsEverywhere)
{
    std::string houses;
    ASSERT_TRUE(dm->NewOtherInvestmentPortfolio(houses, "Houses"));
    for (const char *abbrev : {"FLAT", "BACH", "CAR"})
        addStock("OINV", abbrev);
    dm->NewPortfolioAbbrev(houses, "FLATOINV");
    dm->NewPortfolioAbbrev(houses, "BACHOINV");
    dm->NewPortfolioAbbrev(houses, "BHPASX"); // a listed stock put into the list only leaves it
    dm->NewPortfolioAbbrev(mine, "FLATOINV");
    // FLAT has a transaction linked to mine, and CAR has one though it is never put in houses.
    addTransaction("FLATOINV", "B", 45000, 1, 500000, 0, mine);
    addTransaction("CAROINV", "B", 45000, 1, 20000);
    for (const char *key : {"FLATOINV", "CAROINV"}) {
        // Price and live rows for FLAT and CAR, to show that only those of stocks in houses go.
        Statement(db(), "INSERT INTO Stock(ABBREVPFO, STKDATE, CLOSE) VALUES(:k, 45000, 1)")
            .bind(":k", Value(key))
            .run();
        Statement(db(), "INSERT INTO livePFO(ABBREVPFO) VALUES(:k)").bind(":k", Value(key)).run();
    }
    for (const char *list : {"OINV", "ASX"})
        std::filesystem::create_directories(data / list);
    // An empty file per extension for each stock, in its list's folder, so the test can see which
    // are removed.
    for (const char *key : {"FLATOINV", "BACHOINV", "CAROINV", "BHPASX"})
        for (std::string_view extension : kStockFileExtensions)
            std::ofstream(*stockFilePath(data,
                                         std::string(key).ends_with("OINV") ? "OINV" : "ASX",
                                         key,
                                         extension));
    // FLAT gets a real price file so Stock1 can open it; the test then checks it is closed after
    // the delete.
    createStockPriceFile(data / "OINV" / "FLATOINV.db");
    dm->Stock1.setFile(data / "OINV" / "FLATOINV.db"); // the stock on show
    dm->Stock1.Open();

    // FLAT and BACH, the investments in houses, go from mainPFO, Stock, livePFO, Trans and PFO,
    // including mine's line, and from disk. CAR, never in houses, and BHP, a listed stock, stay.
    EXPECT_EQ(dm->DeleteOIPortfolio(houses), 1);
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "ANZASX;BHPASX;CAROINV;");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM Stock"), "CAROINV;");
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM livePFO"), "CAROINV;");
    EXPECT_EQ(rows("SELECT DISTINCT ABBREVPFO FROM Trans ORDER BY ABBREVPFO"),
              "ANZASX;BHPASX;CAROINV;");
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO ORDER BY \"INDEX\""),
              "P001,BHPASX;P001,ANZASX;P005,BHPASX;");
    EXPECT_FALSE(dm->PFOListTable.Locate("CODE", {Value(houses)}));
    EXPECT_FALSE(dm->Stock1.Active());
    for (std::string_view extension : kStockFileExtensions) {
        for (const char *gone : {"FLATOINV", "BACHOINV"})
            EXPECT_FALSE(std::filesystem::exists(*stockFilePath(data, "OINV", gone, extension)))
                << gone << extension;
        EXPECT_TRUE(std::filesystem::exists(*stockFilePath(data, "OINV", "CAROINV", extension)))
            << extension;
        EXPECT_TRUE(std::filesystem::exists(*stockFilePath(data, "ASX", "BHPASX", extension)))
            << extension;
    }
    // The module's cursor on mainPFO sees the three remaining stocks.
    EXPECT_EQ(dm->MainPFOTable.RecordCount(), 3);
}

// The repair of NewSelectionPortfolio, with the list in this stored order:
//   ASX, NZSE, ZDELISTED (services), P002 "Growth", STOP, P001 "Income", P009 "Houses" (other investments)
// and contents and links for each, plus contents and a link of a list that no longer exists ("P003").
class PortfolioRepairTest : public PortfoliosTest
{
protected:
    PortfolioRepairTest()
    {
        // Extra columns on a service row, checked after the rebuild to show they are carried over.
        db().exec("UPDATE PFOList SET DESCBIT1 = 'Banks', D2PARENT = 1 WHERE CODE = 'ASX'");
        // User lists at PFOINDEX 4 to 7, stored out of code order, with STOP among them.
        addList(4, "P002", ServiceKind::UserPortfolio, "Growth");
        addList(5, "STOP", ServiceKind::UserPortfolio, "Stop Loss");
        addList(6, "P001", ServiceKind::UserPortfolio, "Income");
        addList(7, "P009", ServiceKind::OtherInvestments, "Houses");
        for (const char *abbrev : {"AAA", "BBB", "CCC", "DDD"})
            addStock("ASX", abbrev);
        addStock("OINV", "FLAT");
        // P003 gets a content line and a transaction but has no list.
        const std::vector<std::pair<const char *, const char *>> contents = {{"P002", "AAAASX"},
                                                                             {"P001", "BBBASX"},
                                                                             {"STOP", "CCCASX"},
                                                                             {"P009", "FLATOINV"},
                                                                             {"P003", "DDDASX"}};
        for (const auto &[code, key] : contents) {
            addContent(code, key);
            addTransaction(key, "B", 45000, 10, 1.0, 0, code);
        }
    }
    // A unique index that the program does not define: a new list with a name already used breaks it.
    void addStrayUniqueIndex()
    {
        db().exec("CREATE UNIQUE INDEX stray_descrip ON PFOList(DESCRIP)");
    }
    std::string lists()
    {
        return rows("SELECT PFOINDEX, CODE, DESCRIP, SERVICE FROM PFOList ORDER BY PFOINDEX");
    }
    std::string contents() { return rows("SELECT PFO, ABBREVPFO FROM PFO ORDER BY ABBREVPFO"); }
    std::string links()
    {
        return rows("SELECT ABBREVPFO, AUXPFOCODE FROM Trans ORDER BY ABBREVPFO");
    }
};

TEST_F(PortfolioRepairTest, RegeneratedIndexesLetTheNewListIn)
{
    // An index whose entries were made for another column: only its regeneration lets "ASX" in as a name.
    dm.reset();
    {
        // The module is gone, so this raw connection is the only one editing the file.
        Database raw(data / "Quillbarrow.db");
        // The index is built over CODE, then its stored SQL is rewritten to DESCRIP. Its entries
        // still hold codes, so ASX already sits in it.
        raw.exec("CREATE UNIQUE INDEX damaged ON PFOList(CODE)");
        raw.exec("PRAGMA writable_schema = ON");
        raw.exec("UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX damaged ON PFOList(DESCRIP)' "
                 "WHERE name = 'damaged'");
        raw.exec("PRAGMA writable_schema = OFF");
    }
    // Restart opens the file with the mismatched index.
    restart();
    const std::string before = lists();
    std::string code;
    // No description is ASX, but the stale entries hold the code ASX, so only a regeneration of
    // the indexes lets this through.
    EXPECT_TRUE(dm->NewSelectionPortfolio(code, "ASX"));
    // The last list index, 7, gives P008.
    EXPECT_EQ(code, "P008");
    EXPECT_EQ(lists(), before + "8,P008,ASX,-3;");
    EXPECT_EQ(rows("PRAGMA integrity_check"), "ok;");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PortfolioRepairTest, RebuildRenumbersTheListsAndTheirLinksFollow)
{
    addStrayUniqueIndex();
    std::string code;
    // Growth is already a description, so the stray index refuses the insert and the rebuild runs.
    EXPECT_TRUE(dm->NewSelectionPortfolio(code, "Growth"));
    // Renumbered in stored order from P001; STOP keeps its code; P003 is skipped because contents and a
    // link still carry it. P002 and P001 swap: each list keeps its own stocks.
    EXPECT_EQ(code, "P005");
    EXPECT_EQ(
        lists(),
        "1,ASX,Australian Stock Exchange,2;2,NZSE,New Zealand Stock "
        "Exchange,1;3,ZDELISTED,Delisted Stocks,0;"
        "4,P001,Growth,-2;5,STOP,Stop Loss,-2;6,P002,Income,-2;7,P004,Houses,-4;8,P005,Growth,-3;");
    // Contents follow their lists: AAA moves with Growth from P002 to P001, and FLAT moves with
    // Houses from P009 to P004, while the P003 line stays.
    EXPECT_EQ(contents(), "P001,AAAASX;P002,BBBASX;STOP,CCCASX;P003,DDDASX;P004,FLATOINV;");
    EXPECT_EQ(links(), "AAAASX,P001;BBBASX,P002;CCCASX,STOP;DDDASX,P003;FLATOINV,P004;");
    // The service row's extra columns survive the rebuild.
    EXPECT_EQ(rows("SELECT DESCBIT1, D2PARENT FROM PFOList WHERE CODE = 'ASX'"), "Banks,1;");
    EXPECT_TRUE(notifier.messages().empty());
    // The data module's cursors stand on the rebuilt list, and the next code is a free one.
    EXPECT_TRUE(dm->PFOListTable.Locate("CODE", {Value("P004")}));
    EXPECT_EQ(dm->PFOListTable.FieldByName("DESCRIP").asString(), "Houses");
    ASSERT_TRUE(dm->NewPortfolio(code, "Growth")); // the stray index went with the old table
    // The last index, 8, gives P009, which is free now that Houses moved to P004.
    EXPECT_EQ(code, "P009");
    EXPECT_EQ(rows("SELECT count(*) FROM PFO WHERE PFO = 'P009'"), "0;");
}

TEST_F(PortfolioRepairTest, AFailedRebuildLeavesEverythingAsItWas)
{
    addStrayUniqueIndex();
    // The trigger refuses any change to PFO.PFO, so renaming the contents fails part way through
    // the rebuild.
    db().exec("CREATE TRIGGER refuse BEFORE UPDATE OF PFO ON PFO BEGIN SELECT RAISE(ABORT, "
              "'renaming refused'); END");
    const std::string before = lists() + contents() + links();
    std::string code;
    EXPECT_FALSE(dm->NewSelectionPortfolio(code, "Growth"));
    // Lists, contents and links are exactly as they were before the call.
    EXPECT_EQ(lists() + contents() + links(), before);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Error Creating And Fixing New Portfolio P004");
    // The text carries the trigger's message.
    EXPECT_NE(notifier.messages()[0].text.find("renaming refused"), std::string::npos);
    // The cursor still sees seven lists and the old code P009.
    EXPECT_EQ(dm->PFOListTable.RecordCount(), 7);
    EXPECT_TRUE(dm->PFOListTable.Locate("CODE", {Value("P009")}));
}

TEST_F(PortfolioRepairTest, OnlySearchResultsAreRepaired)
{
    addStrayUniqueIndex();
    const std::string before = lists();
    std::string code;
    // A user list with a used description fails without repair, yet the code P008 is still written
    // out.
    EXPECT_FALSE(dm->NewPortfolio(code, "Income"));
    EXPECT_EQ(code, "P008");
    EXPECT_EQ(lists(), before);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Error Creating New Portfolio P008");
    // The message text starts with the KeyViolation prefix.
    EXPECT_EQ(notifier.messages()[0]
                  .text.rfind("Exception type KeyViolation returned error message: ", 0),
              0u);
}

} // namespace
} // namespace qb
