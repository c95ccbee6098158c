// Table regeneration: the portfolio list (regenerated in place, or rebuilt with new PFOINDEX when its
// indexes cannot be), the main stock list with its progress, the common price table, the portfolio
// contents, the transactions (stray rows, portfolio links, Trans.xml first), and the deletion of the
// common price table's days between two dates. The worker is stopped for each and started again.
#include <gtest/gtest.h>

#include <fstream>

#include "database/schema.h"
#include "module_fixture_support.h"

namespace qb {
namespace {

// Regeneration tests run with the recorder in place, so each can check how often the worker was
// stopped and started.
class TableRegenerationTest : public test::ModuleFixture
{
protected:
    TableRegenerationTest()
    {
        hooks = &windows;
        restart();
    }
    // Every column of every list, ordered by PFOINDEX, so a change to any field or index shows up
    // in the string compare.
    std::string lists() { return rows("SELECT * FROM PFOList ORDER BY PFOINDEX"); }
    test::RecordingModuleHooks windows;
};

TEST_F(TableRegenerationTest, AHealthyPortfolioListIsLeftAsItWas)
{
    addList(9, "P001", ServiceKind::UserPortfolio, "Mine");
    const std::string before = lists();
    dm->RegeneratePortfolioList();
    EXPECT_EQ(lists(), before);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Regenerating Portfolio List: Successful Completion"});
    // The worker was stopped for it and runs again.
    EXPECT_EQ(windows.workersEnded, 1);
    // Calls are not cleared in this test, so the first "start worker" comes from the restart in
    // the constructor and the second is the start after the regeneration.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"start worker", "start worker"}));
    EXPECT_TRUE(dm->bBackgroundLoading());
}

// A unique index whose entries were made for CODE but which its definition says is on DESCRIP, where
// two lists share a name: it cannot be regenerated.
void damagePortfolioListIndex(const std::filesystem::path &file)
{
    // Opens the file on its own connection; the callers reset the module before this and restart
    // it after.
    Database raw(file);
    // The index builds because the two codes differ.
    raw.exec("CREATE UNIQUE INDEX damaged ON PFOList(CODE)");
    raw.exec("PRAGMA writable_schema = ON");
    // With the schema writable, the index's stored definition is changed to DESCRIP while its
    // entries stay built on CODE; rebuilding it from that definition meets the two lists both
    // described as Same and breaks the unique rule.
    raw.exec("UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX damaged ON PFOList(DESCRIP)' "
             "WHERE name = 'damaged'");
    raw.exec("PRAGMA writable_schema = OFF");
}

TEST_F(TableRegenerationTest, AListWhoseIndexesCannotBeRegeneratedIsRebuiltWithNewPfoIndex)
{
    // Two lists share the description Same, with PFOINDEX 7 and 12, leaving gaps after the three
    // seeded lists.
    addList(7, "P001", ServiceKind::UserPortfolio, "Same");
    addList(12, "P002", ServiceKind::UserPortfolio, "Same");
    // Extra fields are set on P002 so the rebuild is checked to carry more than CODE and DESCRIP.
    db().exec("UPDATE PFOList SET DESCBIT3 = 'Miners', D3PARENT = 2, WORTH = 10.5 WHERE CODE = "
              "'P002'");
    // The module is closed before the file is damaged and started again after, so it opens the
    // damaged schema.
    dm.reset();
    damagePortfolioListIndex(data / "Quillbarrow.db");
    restart();
    // Messages from the start are dropped, so only the regeneration's own are checked.
    notifier.clear();
    std::string before = rows("SELECT CODE, DESCRIP, WORTH, DESCBIT3, SERVICE, D3PARENT FROM "
                              "PFOList ORDER BY PFOINDEX");
    dm->RegeneratePortfolioList();
    EXPECT_TRUE(notifier.messages().empty());
    // The rebuild numbers PFOINDEX from 1 in the old order: the three seeded lists keep 1 to 3,
    // P001 goes from 7 to 4 and P002 from 12 to 5.
    EXPECT_EQ(rows("SELECT PFOINDEX, CODE FROM PFOList ORDER BY PFOINDEX"),
              "1,ASX;2,NZSE;3,ZDELISTED;4,P001;5,P002;");
    EXPECT_EQ(rows("SELECT CODE, DESCRIP, WORTH, DESCBIT3, SERVICE, D3PARENT FROM PFOList ORDER BY "
                   "PFOINDEX"),
              before);
    // The rebuilt table has the schema's own definition, and the file passes the integrity check.
    EXPECT_EQ(readTableDef(db(), "PFOList"), pfoListTableDef());
    EXPECT_EQ(rows("PRAGMA integrity_check"), "ok;");
    // The module's open PFOListTable already sees the new numbers.
    EXPECT_TRUE(dm->PFOListTable.Locate("CODE", {Value("P002")}));
    EXPECT_EQ(dm->PFOListTable.FieldByName("PFOINDEX").asInteger(), 5);
}

TEST_F(TableRegenerationTest, AFailedCopyLeavesTheListAsItWas)
{
    addList(7, "P001", ServiceKind::UserPortfolio, "Same");
    addList(12, "P002", ServiceKind::UserPortfolio, "Same");
    dm.reset();
    damagePortfolioListIndex(data / "Quillbarrow.db");
    restart();
    // A view already holding the scratch table's name makes the copy fail before the list is
    // changed.
    db().exec("CREATE VIEW Temppfolist AS SELECT 1 AS x"); // the scratch copy cannot be made
    notifier.clear();
    const std::string before = lists();
    dm->RegeneratePortfolioList();
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Error Regenerating Portfolio List 0");
    EXPECT_EQ(lists(), before);
    // Three seeded lists and the two added: the table the module holds is still the full old list.
    EXPECT_EQ(dm->PFOListTable.RecordCount(), 5);
}

TEST_F(TableRegenerationTest, TheMainStockListKeepsAllButTheTenColumnsWithProgress)
{
    addStock("ASX", "BHP", "BHP Group", 45.5, 45000);
    addStock("ASX", "ANZ", "ANZ Bank", 25.25, 45001);
    // Sets columns both in and out of the ten that the regeneration clears, so the checks can tell
    // them apart.
    db().exec("UPDATE mainPFO SET fMaeShort = 1, iBbLong = 2, iBoShort = 3, fBbLong = 4, "
              "fBoHShort = 5, iMacdLong = 6, CALCD = 1, BIT7 = 1, UPDATED = 45002");
    // fBoHShort and iMacdLong were set above but are not among the ten, so they must come back as
    // they were.
    const std::string kept = "ABBREVPFO, DESCRIP, PRICE, RECDATE, fBoHShort, iMacdLong, CALCD, "
                             "BIT7, UPDATED";
    const std::string before = rows("SELECT " + kept + " FROM mainPFO ORDER BY ABBREVPFO");
    dm->RegenerateMainPfo();
    EXPECT_EQ(rows("SELECT " + kept + " FROM mainPFO ORDER BY ABBREVPFO"), before);
    // Grouping by all ten columns gives one row only if every stock has the same ten values, and
    // that row must be all NULL.
    EXPECT_EQ(rows("SELECT fMaeShort, fMaeLong, fBbShort, fBbLong, iBoShort, iBoLong, iMaeShort, "
                   "iMaeLong, iBbShort, iBbLong FROM mainPFO GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, "
                   "10"),
              "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL;");
    // The progress bar ends at its maximum and is hidden afterwards.
    EXPECT_EQ(windows.progressBar.barMaximum, 4);
    EXPECT_EQ(windows.progressBar.barPosition, 4);
    EXPECT_FALSE(windows.progressBar.barVisible);
    // The scratch copy is removed once the table is rebuilt.
    EXPECT_FALSE(tableExists(db(), "TempmainPFO"));
    EXPECT_EQ(dm->MainPFOTable.RecordCount(), 2);
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(TableRegenerationTest, StockAndPortfolioContentsAreRegenerated)
{
    addStock("ASX", "BHP");
    addStock("ASX", "ANZ");
    addList(4, "P001", ServiceKind::UserPortfolio);
    addContent("P001", "BHPASX");
    addContent("P001", "ANZASX");
    // BHPASX is deleted and added again, so its INDEX is now higher than ANZASX's.
    db().exec("DELETE FROM PFO WHERE ABBREVPFO = 'BHPASX'");
    addContent("P001", "BHPASX");
    db().exec("UPDATE PFO SET QUANTITY = 5 WHERE ABBREVPFO = 'BHPASX'");
    // One price row for BHPASX, so the regenerated Stock table holds one record.
    db().exec("INSERT INTO Stock(ABBREVPFO, STKDATE, CLOSE) VALUES('BHPASX', 45000, 1.5)");

    dm->RegenerateStock();
    dm->RegeneratePortfolioContents();
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Regenerating Stock: Successful Completion",
                                        "Regenerating Portfolio Contents: Successful Completion"}));
    // INDEX is numbered from 1 again in the old order, and the quantity set on BHPASX is kept.
    EXPECT_EQ(rows("SELECT \"INDEX\", PFO, ABBREVPFO, QUANTITY FROM PFO ORDER BY \"INDEX\""),
              "1,P001,ANZASX,NULL;2,P001,BHPASX,5;");
    EXPECT_EQ(dm->PortfolioContents.indexName(), "PFOMasterAbbrevPfoIndex");
    EXPECT_EQ(dm->PortfolioContents.RecordCount(), 2);
    EXPECT_EQ(dm->StockTable.indexFieldNames(), "ABBREVPFO;STKDATE");
    EXPECT_EQ(dm->StockTable.RecordCount(), 1);
    // One worker stop for each of the two regenerations.
    EXPECT_EQ(windows.workersEnded, 2);
}

TEST_F(TableRegenerationTest, StrayTransactionsGoAndLinksAreRepaired)
{
    addStock("ASX", "BHP");
    addStock("ASX", "ANZ");
    addList(4, "P001", ServiceKind::UserPortfolio);
    addList(5, "P002", ServiceKind::UserPortfolio);
    addContent("P002", "ANZASX");
    const DayNumber day = dayNumberFromDate(2022, 1, 3);
    struct Row
    {
        const char *stock;
        const char *type;
        const char *portfolio;
        bool stays;
    };
    // Each row's comment says what the regeneration does with it; stays tells whether it is still
    // in Trans afterwards.
    const std::vector<Row> table = {
        {"BHPASX", "B", "P001", true}, // put back into P001, which lacks it
        {"BHPASX", "S", "P001", true}, // P001 now holds it: not added twice
        {"BHPASX", " ", "", false},    // a single blank: stray
        {"BHPASX", "", "", true},      // an empty type stays
        {"", "B", "", false},          // no stock
        {"GONEASX", "B", "", false},   // a stock the list does not have
        {"bhpasx", "B", "", false},    // the key matches exactly or not at all
        {"ANZASX", "D", "P009", true}, // a link to no list is cleared
        {"ANZASX", "B", "P002", true}, // a link that holds stays
        {"ANZASX", "B", "p002", true}, // codes match exactly: cleared
    };
    for (const Row &r : table)
        addTransaction(r.stock, r.type, day, 10, 1.0, 0, r.portfolio);
    // A transaction with a NULL stock rather than an empty string; it is one of the five removed.
    db().exec("INSERT INTO Trans(TRNDATE, ABBREVPFO, TRANSTYPE) VALUES(45000, NULL, 'B')");
    // Existing file content, expected to end up in Trans.xml.bak.
    std::ofstream(data / "Trans.xml") << "the file before";

    const TransactionRegeneration done = dm->RegenerateTransactions();
    EXPECT_TRUE(done.done);
    // Five go: the blank type, the empty stock, GONEASX, lower-case bhpasx and the NULL stock. One
    // link is put back into P001 and the two links to no list are cleared.
    EXPECT_EQ(done.removed, 5);
    EXPECT_EQ(done.reAdded, 1);
    EXPECT_EQ(done.cleared, 2);
    EXPECT_EQ(done.kept, 0);
    // The six left are numbered 1 to 6 in their old order, and the cleared links are empty.
    EXPECT_EQ(
        rows("SELECT \"INDEX\", ABBREVPFO, TRANSTYPE, AUXPFOCODE FROM Trans ORDER BY "
             "\"INDEX\""),
        "1,BHPASX,B,P001;2,BHPASX,S,P001;3,BHPASX,,;4,ANZASX,D,;5,ANZASX,B,P002;6,ANZASX,B,;");
    // P001 gains BHPASX after P002's existing ANZASX.
    EXPECT_EQ(rows("SELECT PFO, ABBREVPFO FROM PFO ORDER BY \"INDEX\""), "P002,ANZASX;P001,BHPASX;");
    // Every transaction was written before any went; the file before is kept.
    std::ifstream saved(data / "Trans.xml");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    // GONEASX is one of the removed rows, so finding it in the file shows the file was written
    // before the removal.
    EXPECT_NE(text.find("<ABBREVPFO>GONEASX</ABBREVPFO>"), std::string::npos);
    std::ifstream backup(data / "Trans.xml.bak");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(backup)), {}), "the file before");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Regenerating Transactions: Successful Completion"});
    EXPECT_EQ(dm->TransactionTable.indexFieldNames(), "ABBREVPFO;TRNDATE");
    EXPECT_EQ(dm->TransactionTable.RecordCount(), 6);
}

TEST_F(TableRegenerationTest, AnEmptyStockListKeepsTheTransactionsOfItsMissingStocks)
{
    // With no stock listed, the rows of unknown stocks are kept and counted, while the blank-type
    // row still goes.
    addTransaction("BHPASX", "B", 45000, 10, 1.0);
    addTransaction("ANZASX", "B", 45000, 10, 1.0);
    addTransaction("ANZASX", " ", 45000, 10, 1.0);
    const TransactionRegeneration done = dm->RegenerateTransactions();
    EXPECT_EQ(done.removed, 1);
    EXPECT_EQ(done.kept, 2);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM Trans ORDER BY \"INDEX\""), "BHPASX;ANZASX;");
    EXPECT_EQ(
        messages(),
        (std::vector<std::string>{"Regenerating Transactions: The main stock list is empty: 2 "
                                  "transactions of stocks not in it were kept.",
                                  "Regenerating Transactions: Successful Completion"}));
}

TEST_F(TableRegenerationTest, NothingIsRemovedWhenTrans_xmlCannotBeWrittenFirst)
{
    addStock("ASX", "BHP");
    addTransaction("BHPASX", "B", 45000, 10, 1.0);
    addTransaction("GONEASX", "B", 45000, 10, 1.0);
    // A directory at the file's path makes the write fail, and the rows are left alone, GONEASX
    // included.
    std::filesystem::create_directory(data / "Trans.xml"); // a directory where the file goes
    const TransactionRegeneration done = dm->RegenerateTransactions();
    EXPECT_FALSE(done.done);
    EXPECT_EQ(rows("SELECT \"INDEX\", ABBREVPFO FROM Trans ORDER BY \"INDEX\""),
              "1,BHPASX;2,GONEASX;");
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].caption, "SaveTransTable Error");
    // The save's own error comes first, then the regeneration's.
    EXPECT_EQ(notifier.messages()[1].caption, "Error Regenerating Transactions");
    EXPECT_EQ(dm->TransactionTable.RecordCount(), 2);
}

TEST_F(TableRegenerationTest, DeletingDaysKeepsBothBoundaryDays)
{
    const DayNumber from = dayNumberFromDate(1995, 1, 1), to = dayNumberFromDate(1997, 1, 1);
    // Rows a day either side of each boundary and on each boundary.
    for (DayNumber d : {from - 1, from, from + 1, to - 1, to, to + 1})
        Statement(db(), "INSERT INTO Stock(ABBREVPFO, STKDATE) VALUES('BHPASX', ?1)")
            .bind(1, Value(d))
            .run();
    // Two rows go, from + 1 and to - 1, yet the result is 1; below it is 0 when the table is gone,
    // so it reports success rather than a count.
    EXPECT_EQ(dm->DeleteStockBetweenDates(from, to), 1);
    EXPECT_EQ(rows("SELECT STKDATE FROM Stock ORDER BY STKDATE"),
              std::to_string(int(from - 1)) + ";" + std::to_string(int(from)) + ";"
                  + std::to_string(int(to)) + ";" + std::to_string(int(to + 1)) + ";");
    // Dropping Stock and closing the module's copy makes the next deletion fail.
    db().exec("DROP TABLE Stock");
    dm->StockTable.Close();
    EXPECT_EQ(dm->DeleteStockBetweenDates(from, to), 0);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Stock Deletion Error");
}

} // namespace
} // namespace qb
