// The stock view's price export: which file each node writes and which stocks it holds, a file
// replaced by the next export of its list, a No that keeps the old file, names made safe inside the
// data directory, and the failures that leave no success box.
#include "maintenance/price_export.h"

#include <gtest/gtest.h>

#include "analysis/stock_files.h"
#include "exchange_fixture_support.h"
#include "platform/database.h"

namespace qb::test {
namespace {

const DayNumber kExported5March2001 = dayNumberFromDate(2001, 3, 5);

class PriceExportTest : public ExchangeFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        db().exec("UPDATE PFOList SET DESCBIT1 = 'Miners' WHERE CODE = 'ASX'");
        addList(2, "P001", -2, "../x");
        // Added out of key order; the exports write them in key order.
        addPricedStock("DEF", "3, 3, 3, 3, 100");
        addPricedStock("ABC", "1.5, 1.25, 2, 1.75, 12000");
        db().exec("UPDATE mainPFO SET BIT1 = 1 WHERE ABBREVPFO = 'DEFASX'");
        addContent("P001", "ABCASX");
    }
    // The stock with one row of 5 March 2001: open, low, high, close, volume.
    void addPricedStock(const std::string &abbrev, const std::string &prices)
    {
        addStock("ASX", abbrev, abbrev + " Ltd");
        const std::filesystem::path table = *stockFilePath(data, "ASX", abbrev + "ASX", ".db");
        ASSERT_TRUE(dm->CreateStockTable(table.string()));
        dm->Stock1.Close();
        std::string insert = "INSERT INTO data (STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) VALUES (";
        insert += std::to_string(static_cast<int>(kExported5March2001));
        insert += ", " + prices + ")";
        Database(table).exec(insert);
    }
    std::optional<std::string> exportAnswering(Answer answer, const PriceExportTarget &target)
    {
        notifier.clear();
        notifier.script({answer});
        return ExporttoCSVfile(*dm, target, true, [&](const std::string &s) {
            loaded.push_back(s);
        });
    }
    static PriceExportTarget stock(const std::string &key)
    {
        return {PriceExportTarget::Kind::Stock, key, 0, 0};
    }
    static PriceExportTarget all() { return {PriceExportTarget::Kind::All, "", 0, 0}; }
    static PriceExportTarget list(std::int64_t pfoIndex, int group)
    {
        return {PriceExportTarget::Kind::List, "", pfoIndex, group};
    }
    std::string path(const std::string &name) const { return (data / name).string(); }

    std::vector<std::string> loaded;
    const std::string abcRow = "ABC,20010305,1.5,1.25,2,1.75,12000\r\n";
    const std::string defRow = "DEF,20010305,3,3,3,3,100\r\n";
};

TEST_F(PriceExportTest, AStockReplacesItsListsFileAndNoKeepsIt)
{
    EXPECT_EQ(exportAnswering(Answer::Yes, stock("ABCASX")), path("ASX.csv"));
    EXPECT_EQ(fileText(data / "ASX.csv"), abcRow);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Export to CSV File: Would you like to copy all data to a csv file for the stock "
                  "ABCASX ABC Ltd",
                  "Successful Completion: " + path("ASX.csv") + " loaded with data from ABCASX"}));
    EXPECT_TRUE(loaded.empty());

    EXPECT_EQ(exportAnswering(Answer::No, stock("DEFASX")), std::nullopt);
    EXPECT_EQ(fileText(data / "ASX.csv"), abcRow);
    EXPECT_EQ(messages().size(), 1u);

    EXPECT_TRUE(exportAnswering(Answer::Yes, stock("DEFASX")));
    EXPECT_EQ(fileText(data / "ASX.csv"), defRow);
}

TEST_F(PriceExportTest, EachNodeWritesItsOwnFileOfItsStocksInKeyOrder)
{
    struct Case
    {
        PriceExportTarget target;
        const char *file, *question;
        std::string rows;
    } cases[] = {
        {all(), "Stocks.csv", "all stocks. (this will take some time)", abcRow + defRow},
        {list(1, 0), "Australia.csv", "all stocks for the portfolio Australia", abcRow + defRow},
        {list(1, 1), "Miners.csv", "all stocks for the portfolio Miners", defRow},
        // A list's name cannot lead out of the data directory.
        {list(2, 0), "..%2Fx.csv", "all stocks for the portfolio ../x", abcRow},
    };
    for (const Case &c : cases) {
        loaded.clear();
        EXPECT_EQ(exportAnswering(Answer::Yes, c.target), path(c.file));
        EXPECT_EQ(fileText(data / c.file), c.rows) << c.file;
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{
                      std::string("Export to CSV File: Would you like to copy all data for ")
                          + c.question,
                      "Successful Completion: " + path(c.file) + " loaded with data"}));
        EXPECT_FALSE(loaded.empty());
        EXPECT_EQ(loaded.front(), c.rows == defRow ? "Loading DEFASX" : "Loading ABCASX");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.csv"));
}

// A failed export leaves the file it would replace as it was: the rows go to "<file>.part", which
// takes the file's place only once every stock is in it.
TEST_F(PriceExportTest, FailuresAreReportedWithoutSuccessAndKeepTheOldFile)
{
    std::filesystem::create_directory(data / "ASX.csv");
    std::filesystem::remove(*stockFilePath(data, "ASX", "DEFASX", ".db"));
    const std::string kept = "KEPT,20000101,1,1,1,1,1\r\n";
    writeFile("data/Stocks.csv", kept);
    struct Case
    {
        PriceExportTarget target;
        std::vector<std::string> messages;
    } cases[] = {
        {stock("XYZASX"), {"Error Locating Code: XYZASX could not be located in MainPFOTable."}},
        {list(9, 0), {"ExporttoCSVfile1Click: 9 - unable to locate pfoindex in Mainpfotable"}},
        {stock("ABCASX"),
         {"Export to CSV File: Would you like to copy all data to a csv file for the stock ABCASX "
          "ABC Ltd",
          "ExporttoCSVfile1Click: Exception type FileError returned error message: Unable to "
          "rename "
              + path("ASX.csv.part") + " to " + path("ASX.csv") + ": Is a directory"}},
        // The stock without a table stops the export after the rows written before it.
        {all(),
         {"Export to CSV File: Would you like to copy all data for all stocks. (this will take "
          "some time)",
          "ExporttoCSVfile: Exception type FileError returned error message: Table does not "
          "exist: "
              + stockFilePath(data, "ASX", "DEFASX", ".db")->string()}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(exportAnswering(Answer::Yes, c.target), std::nullopt);
        EXPECT_EQ(messages(), c.messages);
    }
    EXPECT_EQ(fileText(data / "Stocks.csv"), kept);
    EXPECT_FALSE(std::filesystem::exists(data / "Stocks.csv.part"));
    EXPECT_FALSE(std::filesystem::exists(data / "ASX.csv.part"));
}

} // namespace
} // namespace qb::test
