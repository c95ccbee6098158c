// Table deletion: each command's tables, the worker waited for, the windows released where the command
// says, one box for a table that stays, the end of the program, and the next start that makes the
// tables again and brings the transactions back from Trans.xml.
#include <gtest/gtest.h>

#include "database/schema.h"
#include "module_fixture_support.h"

namespace qb {
namespace {

class TableDeletionTest : public test::ModuleFixture
{
protected:
    TableDeletionTest()
    {
        // The recorder is set before restart() so it is already in place when the module is set up
        // there.
        hooks = &windows;
        restart();
    }
    // Lists which of the seven tables still exist, always in this order; the expected lists below
    // are written in the same order because EXPECT_EQ compares the vectors element by element.
    std::vector<std::string> tablesLeft()
    {
        std::vector<std::string> left;
        for (const char *t : {"Trans", "PFOList", "mainPFO", "PFO", "Stock", "livePFO", "sms"}) {
            if (tableExists(db(), t))
                left.emplace_back(t);
        }
        return left;
    }
    test::RecordingModuleHooks windows;
};

TEST_F(TableDeletionTest, EachCommandDeletesItsTablesAndEndsTheProgram)
{
    using Tables = std::vector<std::string>;
    struct Case
    {
        const char *name;
        // A pointer to a member command, called through dm.get()->* so one loop covers all seven
        // commands.
        void (TQuillbarrowDataModule::*command)();
        Tables left;
        // Whether "release windows" comes before "end"; only the sms case expects the end alone.
        bool windowsReleased;
    };
    const std::vector<Case> cases = {
        {"stock",
         &TQuillbarrowDataModule::DeleteStockTable,
         {"Trans", "PFOList", "mainPFO", "PFO", "livePFO", "sms"},
         true},
        {"mainpfo",
         &TQuillbarrowDataModule::DeleteMainPfoTable,
         {"Trans", "PFOList", "PFO", "Stock", "livePFO", "sms"},
         true},
        {"sms",
         &TQuillbarrowDataModule::DeleteSmsTable,
         {"Trans", "PFOList", "mainPFO", "PFO", "Stock", "livePFO"},
         false},
        {"trans",
         &TQuillbarrowDataModule::DeleteTransactionTable,
         {"PFOList", "mainPFO", "PFO", "Stock", "livePFO", "sms"},
         true},
        {"pfo",
         &TQuillbarrowDataModule::DeletePortfolioContentsTable,
         {"Trans", "PFOList", "mainPFO", "Stock", "livePFO", "sms"},
         true},
        {"pfolist",
         &TQuillbarrowDataModule::DeletePortfolioListTable,
         {"Trans", "mainPFO", "PFO", "Stock", "livePFO", "sms"},
         true},
        {"all", &TQuillbarrowDataModule::DeleteAllTables, {"livePFO", "sms"}, true},
    };
    for (const Case &c : cases) {
        // Each case starts from a restart that makes the tables again; the recorder is cleared
        // after it so only the command's own calls and ended workers are counted.
        restart();
        windows.calls.clear();
        windows.workersEnded = 0;
        (dm.get()->*c.command)();
        EXPECT_EQ(tablesLeft(), c.left) << c.name;
        EXPECT_EQ(windows.workersEnded, 1) << c.name; // stopped and waited for
        const Tables asked = c.windowsReleased ? Tables{"release windows", "end"} : Tables{"end"};
        EXPECT_EQ(windows.calls, asked) << c.name;
        EXPECT_TRUE(notifier.messages().empty()) << c.name;
        // The transaction table is closed after every command, including the ones that leave Trans
        // in place.
        EXPECT_FALSE(dm->TransactionTable.Active()) << c.name;
    }
}

TEST_F(TableDeletionTest, ATableThatStaysIsReportedAndTheOthersGo)
{
    // A stock and a transaction of 10 at 2.0 are saved to Trans.xml before the deletion, so the
    // next start has something to restore.
    addStock("ASX", "BHP");
    addTransaction("BHPASX", "B", dayNumberFromDate(2022, 5, 6), 10, 2.0);
    std::string table = "Trans.db", xml = "Trans.xml";
    dm->MakeDataPath(table);
    dm->MakeDataPath(xml);
    ASSERT_TRUE(dm->SaveTransTable(table, xml));
    // PFO is held in a form no table deletion removes.
    db().exec("DROP TABLE PFO; CREATE VIEW PFO AS SELECT 1 AS PFO");
    windows.calls.clear();
    dm->DeleteAllTables();
    // Only the pfo table is reported; the other tables on the command's list still go.
    EXPECT_EQ(messages(), std::vector<std::string>{"Table Deletion Error: Unable to delete pfo.db"});
    EXPECT_EQ(tablesLeft(), (std::vector<std::string>{"livePFO", "sms"}));
    EXPECT_EQ(rows("SELECT type FROM sqlite_master WHERE name = 'PFO'"), "view;");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"release windows", "end"}));

    // With the view gone, the next start can make PFO as a table again.
    db().exec("DROP VIEW PFO");
    notifier.clear();
    restart();
    EXPECT_EQ(tablesLeft().size(), 7u);
    // The restore works the amount out again: 10 bought at 2.0 gives -20.
    EXPECT_EQ(rows("SELECT ABBREVPFO, QUANTITY, EFFB4TAX FROM Trans"), "BHPASX,10,-20;");
    EXPECT_EQ(rowCount(db(), "PFOList"), 3); // seeded again
    // The stock list is empty after the deletion: the holdings of the restored stock cannot be
    // worked out.
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Transaction Table Locate Error: Unable to locate  BHPASX in mainpfo."});
}

TEST_F(TableDeletionTest, AListTableHeldByAnotherProgramStaysAndTheProgramStillEnds)
{
    // The module's connection is made while the busy timeout is 50 ms, so the deletion does not
    // wait long on the held lock; the 10-second timeout is back before the second connection
    // opens.
    Database::setBusyTimeout(std::chrono::milliseconds(50));
    restart();
    Database::setBusyTimeout(std::chrono::seconds(10));
    Database other(data / kMainDatabaseFile);
    // An open transaction on a second connection to the same file keeps PFOList from being
    // dropped.
    Transaction held(other);
    windows.calls.clear();
    dm->DeletePortfolioListTable();
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Table Deletion Error: Unable to delete pfolist.db"});
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"release windows", "end"}));
    held.rollback();
    // After the rollback the table is still there as seen from the other connection.
    EXPECT_TRUE(tableExists(other, "PFOList"));
}

} // namespace
} // namespace qb
