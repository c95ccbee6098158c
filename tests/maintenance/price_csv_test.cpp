// The price CSV files: the export's rows and price texts, and the import of files with a title row:
// columns, line ends, dates, the gap rule, the upsert, RECDATE and PRICE, the boxes of rows that
// cannot be read, and the stock it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <span>

#include "analysis/stock_files.h"
#include "analysis/stock_price_table.h"
#include "exchange_fixture_support.h"
#include "maintenance/price_csv_file.h"
#include "platform/binary_io.h"
#include "platform/database.h"
#include "platform/table.h"

namespace qb::test {
namespace {

// The base day of the import cases: day(d) gives the day number d days after it.
const DayNumber k5March2001 = dayNumberFromDate(2001, 3, 5);

struct ImportCase
{
    // Shown through SCOPED_TRACE, so a failing case names itself.
    const char *name;
    std::string file;
    std::string rows; // day offsets from 5 March 2001, as text
    // In the form made by counts(): "appended N updated N unchanged N skipped N".
    std::string counts;
    // The box texts expected from this case, in order.
    std::vector<std::string> messages;
};

class PriceCsvTest : public ExchangeFixture
{
protected:
    // Each file into a new stock of its own: the counts, the stock's rows, the boxes; the stock is
    // recalculated whatever the file held.
    void expectImports(std::span<const ImportCase> cases)
    {
        // Each case gets a new stock (S1, S2, ...), so rows one case leaves behind never meet the
        // next case's file.
        for (const ImportCase &c : cases) {
            SCOPED_TRACE(c.name);
            const std::string abbrev = "S" + std::to_string(++stocksMade_);
            addStock("ASX", abbrev);
            // Cleared for each case, so the boxes compared are only those this case raised.
            notifier.clear();
            EXPECT_EQ(counts(import(abbrev + "ASX", c.file)), c.counts);
            EXPECT_EQ(tableRows(abbrev + "ASX"), c.rows);
            EXPECT_EQ(messages(), c.messages);
            // CALCD must be 1 even for a file from which nothing was imported.
            EXPECT_EQ(rows("SELECT CALCD FROM mainPFO WHERE ABBREVPFO = '" + abbrev + "ASX'"), "1;");
        }
    }
    std::filesystem::path tableOf(const std::string &key) const
    {
        return *stockFilePath(data, "ASX", key, ".db");
    }
    // The stock's table rows in date order: date, open, low, high, close, volume.
    std::string tableRows(const std::string &key)
    {
        // "no table" sets a stock whose table was never made apart from one whose table is empty,
        // which gives "".
        if (!std::filesystem::exists(tableOf(key)))
            return "no table";
        Database stock(tableOf(key));
        return queryRows(
            stock, "SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM data ORDER BY STKDATE");
    }
    PriceCsvImport import(const std::string &key, const std::string &text)
    {
        // Every call rewrites the same import.csv in the test directory.
        return ReadCSVFile(*dm, key, writeFile("import.csv", text).string());
    }
    static std::string counts(const PriceCsvImport &i)
    {
        return "appended " + std::to_string(i.appended) + " updated " + std::to_string(i.updated)
               + " unchanged " + std::to_string(i.unchanged) + " skipped "
               + std::to_string(i.skipped);
    }
    // Day numbers are stored whole, so day(1) is the day number of the day after the base, as
    // text.
    static std::string day(int d) { return std::to_string(static_cast<int>(k5March2001) + d); }

private:
    int stocksMade_ = 0;
};

TEST_F(PriceCsvTest, ExportWritesThePricesToSevenDigitsAndEndsRowsWithCrLf)
{
    addStock("ASX", "ABC");
    const std::filesystem::path table = tableOf("ABCASX");
    // CreateStockTable leaves the table open in Stock1, which is closed here before the test opens
    // the file itself.
    ASSERT_TRUE(dm->CreateStockTable(table.string()));
    dm->Stock1.Close();
    Database stock(table);
    // The rows test the number forms: plain values; more than seven significant digits, a large
    // and a tiny value with a NULL volume; and a negative open with a text volume. The NULL volume
    // and the text volume are both written as 0.
    stock.exec("INSERT INTO data (STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) VALUES"
               "("
               + day(0)
               + ", 1.5, 1.25, 2, 1.75, 12000),"
                 "("
               + day(1)
               + ", 12.345678, 123456789, 0.00005, 0, NULL),"
                 "("
               + day(2) + ", -0.5, 10000000, 9999999, 0.0001, 'lots')");
    Table prices;
    prices.setFile(table);
    prices.Open();
    const std::filesystem::path out = dir / "out.csv";
    {
        // UniqueFile closes the stream when the block ends, so the file is complete before
        // fileText reads it.
        const UniqueFile file = openFile(out, "wb");
        ASSERT_TRUE(AddToCSVFile(*dm, file.get(), prices, "ABC"));
        // The first call writes from the current row to the end, so all three rows are written and
        // the table is left at Eof.
        EXPECT_TRUE(prices.Eof());
        prices.First(); // a second call on the same stream adds rows, here with an empty prefix
        // MoveBy(2) from the first row reaches the third, so the second call adds only that row.
        prices.MoveBy(2);
        ASSERT_TRUE(AddToCSVFile(*dm, file.get(), prices, ""));
    }
    // Worked forms: 12.345678 becomes 12.34568 and 123456789 becomes 1.234568E8 (seven significant
    // digits); 0.00005 becomes 5E-5; 10000000 becomes 1E7 while 9999999 stays whole.
    EXPECT_EQ(fileText(out),
              "ABC,20010305,1.5,1.25,2,1.75,12000\r\n"
              "ABC,20010306,12.34568,1.234568E8,5E-5,0,0\r\n"
              "ABC,20010307,-0.5,1E7,9999999,0.0001,0\r\n"
              ",20010307,-0.5,1E7,9999999,0.0001,0\r\n");
    EXPECT_TRUE(notifier.messages().empty());

    prices.First();
    const UniqueFile readOnly = openFile(out, "rb");
    // The stream is open for reading only, so writing the first row fails; the box names that row
    // by its date.
    EXPECT_FALSE(AddToCSVFile(*dm, readOnly.get(), prices, "ABC"));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"AddToCSVFile: Exception type FileError returned error "
                                       "message: Unable to write the row of 20010305"});
}

TEST_F(PriceCsvTest, RealRowsAreImportedOnceAndTheStockRecalculated)
{
    addStock("ASX", "BHP", "BHP Group", 39.0, k5March2001);
    const std::string file = std::string(QB_TEST_DATA_DIR) + "/csv/bhp_dec2019.csv";
    EXPECT_EQ(counts(ReadCSVFile(*dm, "BHPASX", file)),
              "appended 8 updated 0 unchanged 0 skipped 0");
    EXPECT_TRUE(notifier.messages().empty());
    // The file's first day. The last row's day is first + 11, and the expected RECDATE is set by
    // that row.
    const int first = static_cast<int>(dayNumberFromDate(2019, 12, 16));
    const std::string table = tableRows("BHPASX");
    EXPECT_TRUE(table.starts_with(std::to_string(first) + ",39.5,39.48,40.11,39.99,6509445;"
                                  + std::to_string(first + 1) + ",40,40,40.39,40.2,4720836;"))
        << table;
    EXPECT_TRUE(table.ends_with(std::to_string(first + 11) + ",39.53,39.45,39.75,39.64,3164723;"))
        << table;
    // RECDATE becomes the last day imported and PRICE that day's close; CALCD shows the stock was
    // recalculated.
    EXPECT_EQ(rows("SELECT RECDATE, PRICE, CALCD FROM mainPFO WHERE ABBREVPFO = 'BHPASX'"),
              std::to_string(first + 11) + ",39.64,1;");
    // A ".qb" beside the table is a further sign that the recalculation ran.
    EXPECT_TRUE(std::filesystem::exists(
        stockFilesOf(*stockFilePath(data, "ASX", "BHPASX", ".qb"), "BHPASX").qb));

    // Again: nothing changes. With one close changed, only that row is written.
    Database(tableOf("BHPASX")).exec("UPDATE data SET MA1SHORT = -7");
    // MA1SHORT was just changed in every row, yet all eight rows count as unchanged, so a
    // difference in that column alone does not make a row updated.
    EXPECT_EQ(counts(ReadCSVFile(*dm, "BHPASX", file)),
              "appended 0 updated 0 unchanged 8 skipped 0");
    std::string changed = fileText(file);
    // Replaces the first "39.64" in the file; only that row updates, and PRICE follows it to
    // 39.66, so it belongs to the last day.
    changed.replace(changed.find("39.64"), 5, "39.66");
    EXPECT_EQ(counts(import("BHPASX", changed)), "appended 0 updated 1 unchanged 7 skipped 0");
    EXPECT_EQ(rows("SELECT PRICE FROM mainPFO WHERE ABBREVPFO = 'BHPASX'"), "39.66;");
}

TEST_F(PriceCsvTest, ColumnsLineEndsDatesAndGapsFollowTheFile)
{
    const std::string d0 = day(0), d1 = day(1);
    // Worked from the expectations: with both Close and Adj Close, the later-named column supplies
    // the close (2.5, not 2); an open, low or high that is missing is filled from the close and
    // the volume becomes 0. In the quoted case, "1.5", 1e39 and 1200.0 are all set aside, which
    // gives d0 with 2,2,2,2,0. A blank row is skipped, but it gets a box only when the date column
    // is not the first.
    const ImportCase cases[] = {
        {"columns in any order, the later close wins",
         "Volume,Date,Close,Adj Close,Open\r\n1200,05/03/2001,2,2.5,1.5\r\n",
         d0 + ",1.5,1.5,2.5,2.5,1200;",
         "appended 1 updated 0 unchanged 0 skipped 0",
         {}},
        {"a close alone fills the gaps",
         "Date,Close\r\n5/3/2001,1.75\r\n",
         d0 + ",1.75,1.75,1.75,1.75,0;",
         "appended 1 updated 0 unchanged 0 skipped 0",
         {}},
        {"no close above 0",
         "Date,Close,Open\r\n05/03/2001,0,1\r\n06/03/2001,-1,1\r\n07/03/2001,,1\r\n",
         "",
         "appended 0 updated 0 unchanged 0 skipped 3",
         {}},
        {"LF only, ISO dates, a time of day dropped",
         "Date,Close\n2001-03-05,1\n2001-03-06 10:30,2\n",
         d0 + ",1,1,1,1,0;" + d1 + ",2,2,2,2,0;",
         "appended 2 updated 0 unchanged 0 skipped 0",
         {}},
        {"lone CR, no end on the last row",
         "Date,Close\r05/03/2001,1\r06/03/2001,2",
         d0 + ",1,1,1,1,0;" + d1 + ",2,2,2,2,0;",
         "appended 2 updated 0 unchanged 0 skipped 0",
         {}},
        {"a blank row with the date first",
         "Date,Close\r\n05/03/2001,1\r\n\r\n06/03/2001,2\r\n",
         d0 + ",1,1,1,1,0;" + d1 + ",2,2,2,2,0;",
         "appended 2 updated 0 unchanged 0 skipped 1",
         {}},
        {"a blank row with the date later",
         "Close,Date\r\n1,05/03/2001\r\n\r\n2,06/03/2001\r\n",
         d0 + ",1,1,1,1,0;" + d1 + ",2,2,2,2,0;",
         "appended 2 updated 0 unchanged 0 skipped 1",
         {"Read CSV File: Exception type FormatError returned error message: Row 3 has no field 2 "
          "for its date"}},
        {"quotes and numbers that are none, volumes beyond 32 bits",
         "Date,Open,High,Close,Volume\r\n05/03/2001,\"1.5\",1e39,2,1200.0\r\n\"06/03/"
         "2001\",1,1,1,1\r\n"
         "07/03/2001,1,1,1,3000000000\r\n08/03/2001,1,1,1,99999999999999999999\r\n",
         d0 + ",2,2,2,2,0;",
         "appended 1 updated 0 unchanged 0 skipped 3",
         {"Read CSV File: Exception type ConvertError returned error message: '\"06/03/2001\"' is "
          "not a valid date",
          "Read CSV File: Exception type FormatError returned error message: Row 4: the volume is "
          "negative or not a 32-bit whole number",
          "Read CSV File: Exception type FormatError returned error message: Row 5: the volume is "
          "negative or not a 32-bit whole number"}},
        {"a day twice: the later row wins",
         "Date,Close\r\n05/03/2001,1\r\n05/03/2001,2\r\n",
         d0 + ",2,2,2,2,0;",
         "appended 1 updated 1 unchanged 0 skipped 0",
         {}},
        {"an exported file has no title row",
         "ABC,20010305,1.5,1.25,2,1.75,12000\r\nABC,20010306,1,1,1,1,1\r\n",
         "",
         "appended 0 updated 0 unchanged 0 skipped 0",
         {"Read Csv File: No Date in Title (or First) row"}},
        {"a title row alone",
         "Date,Close\r\n",
         "",
         "appended 0 updated 0 unchanged 0 skipped 0",
         {"Read CSV File: Nothing was imported: the file holds only its title row"}},
        {"an empty file",
         "",
         "",
         "appended 0 updated 0 unchanged 0 skipped 0",
         {"Read CSV File: Nothing was imported: the file is empty"}},
        {"no close column",
         "Date,Open,Adj\r\n05/03/2001,1,2\r\n06/03/2001,1,2\r\n",
         "",
         "appended 0 updated 0 unchanged 0 skipped 2",
         {"Read CSV File: Nothing was imported: the title row names no Close column"}},
    };
    expectImports(cases);
}

TEST_F(PriceCsvTest, ThreeRowsInErrorAreShownThenOneBoxForTheRest)
{
    addStock("ASX", "BHP");
    // Five rows have bad dates. The first three get a box each, and the other two are counted
    // together in one closing box; the one good row is appended.
    const PriceCsvImport imported = import("BHPASX",
                                           "Close,Date\r\n1,x\r\n1,v\r\n1,y\r\n1,z\r\n2,06/03/"
                                           "2001\r\n1,w\r\n");
    EXPECT_EQ(counts(imported), "appended 1 updated 0 unchanged 0 skipped 5");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Read CSV File: Exception type ConvertError returned error message: 'x' is not a "
                  "valid date",
                  "Read CSV File: Exception type ConvertError returned error message: 'v' is not a "
                  "valid date",
                  "Read CSV File: Exception type ConvertError returned error message: 'y' is not a "
                  "valid date",
                  "Read CSV File: 2 further rows could not be read and were skipped."}));
}

TEST_F(PriceCsvTest, DaysNoMarketHadAreShownByTheirRowAndNotStored)
{
    addStock("ASX", "BHP", "", 5.0, k5March2001);
    const PriceCsvImport imported
        = import("BHPASX",
                 "Date,Open,Low,High,Close,Volume\r\n"
                 "31/12/9999,1,1,1,1,1\r\n"    // row 2: a date no market had
                 "06/03/2001,1,3,2,2,1\r\n"    // row 3: the low above the high
                 "07/03/2001,1,1,2,2,-5\r\n"   // row 4: a negative volume
                 "08/03/2001,-1,1,2,2,5\r\n"   // row 5: a negative open
                 "09/03/2001,,,,0.00004,1\r\n" // a close that rounds to 0: skipped without a box
                 "12/03/2001,,,,0.00006,1\r\n" // rounds to 0.0001: kept
                 "13/03/2001,1,1.00004,1.00001,1,9\r\n"); // a low above the high until rounded
    // Seven rows, five skipped: four with boxes (three shown, the fourth counted in the closing
    // box) and the 0.00004 close without one. Prices are rounded to four places before they are
    // checked, so 0.00006 is kept as 0.0001, and low 1.00004 and high 1.00001 both become 1, which
    // passes.
    EXPECT_EQ(counts(imported), "appended 2 updated 0 unchanged 0 skipped 5");
    EXPECT_EQ(tableRows("BHPASX"),
              day(7) + ",0.0001,0.0001,0.0001,0.0001,1;" + day(8) + ",1,1,1,1,9;");
    const std::string box = "Read CSV File: Exception type FormatError returned error message: ";
    EXPECT_EQ(messages(),
              (std::vector<std::string>{box + "Row 2: the date is not between 1900 and 2100",
                                        box + "Row 3: the low is above the high",
                                        box
                                            + "Row 4: the volume is negative or not a 32-bit "
                                              "whole number",
                                        "Read CSV File: 1 further rows could not be read and were "
                                        "skipped."}));
    // The latest day taken becomes RECDATE, not the refused 9999.
    EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO"), day(8) + ",1;");
}

TEST_F(PriceCsvTest, ARowWithATimeOfDayBelongsToItsDay)
{
    addStock("ASX", "BHP");
    // The time of day is dropped: the 10:00 row is stored under the base day itself.
    EXPECT_EQ(counts(import("BHPASX", "Date,Close\r\n05/03/2001 10:00,1\r\n06/03/2001,2\r\n")),
              "appended 2 updated 0 unchanged 0 skipped 0");
    // The same days again with and without times: the rows of the days are rewritten, the later of
    // two rows of a day wins.
    EXPECT_EQ(counts(import("BHPASX",
                            "Date,Close\r\n05/03/2001,3\r\n05/03/2001 16:30,4\r\n06/03/2001 "
                            "09:00,2\r\n")),
              "appended 0 updated 2 unchanged 1 skipped 0");
    // The second file is counted row by row against the table as it stands: day 0 updates from 1
    // to 3 and then from 3 to 4, making two updates; day 1's close of 2 is unchanged.
    EXPECT_EQ(tableRows("BHPASX"), day(0) + ",4,4,4,4,0;" + day(1) + ",2,2,2,2,0;");
    // RECDATE stays on the latest day, day 1.
    EXPECT_EQ(rows("SELECT RECDATE FROM mainPFO"), day(1) + ";");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PriceCsvTest, ARowThatIsNoTextEndsTheReading)
{
    const std::string d0 = day(0), d1 = day(1);
    // In each case the bad row is counted as skipped and nothing after it is read, so the valid
    // 07/03 or 08/03 row that follows is never stored.
    const ImportCase cases[] = {
        {"a row longer than 64 KiB",
         "Date,Close\r\n05/03/2001,1\r\n06/03/2001," + std::string(70000, '1')
             + "\r\n07/03/2001,3\r\n",
         d0 + ",1,1,1,1,0;",
         "appended 1 updated 0 unchanged 0 skipped 1",
         {"Read CSV File: Exception type FormatError returned error message: Row 3 is longer than "
          "65536 bytes; the file is read no further"}},
        {"a NUL byte",
         "Date,Close\r\n05/03/2001,1\r\n06/03/2001,2\r\n07/03/" + std::string(1, '\0')
             + "2001,3\r\n08/03/2001,4\r\n",
         d0 + ",1,1,1,1,0;" + d1 + ",2,2,2,2,0;",
         "appended 2 updated 0 unchanged 0 skipped 1",
         {"Read CSV File: Exception type FormatError returned error message: Row 4 holds a NUL "
          "byte, which no text file holds; the file is read no further"}},
        {"zeros only",
         std::string(200000, '\0'),
         "",
         "appended 0 updated 0 unchanged 0 skipped 1",
         {"Read CSV File: Exception type FormatError returned error message: Row 1 holds a NUL "
          "byte, which no text file holds; the file is read no further"}},
    };
    expectImports(cases);
}

TEST_F(PriceCsvTest, TheNamedStocksOwnTableIsWrittenAndNoOther)
{
    addStock("ASX", "AAA");
    addStock("ASX", "BBB");
    // Opens BBB's table in Stock1, so importing into AAA must write to AAA's table and leave BBB's
    // empty.
    ASSERT_TRUE(
        dm->AddToStock1IfReqd("BBBASX", stockFilePath(data, "ASX", "BBBASX", ".qb")->string()));
    EXPECT_EQ(counts(import("AAAASX", "Date,Close\r\n05/03/2001,1\r\n")),
              "appended 1 updated 0 unchanged 0 skipped 0");
    EXPECT_EQ(tableRows("BBBASX"), "");
    EXPECT_EQ(tableRows("AAAASX"), day(0) + ",1,1,1,1,0;");

    // A stock that the main stock list does not hold: nothing is read, no table is made.
    notifier.clear();
    // An unknown key reads nothing and makes no table.
    EXPECT_EQ(counts(import("XYZASX", "Date,Close\r\n05/03/2001,1\r\n")),
              "appended 0 updated 0 unchanged 0 skipped 0");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Read CSV File: Unable to locate XYZASX in main portfolio"});
    EXPECT_EQ(tableRows("XYZASX"), "no table");

    // A file that does not open is named; the stock is recalculated all the same.
    notifier.clear();
    // CALCD is reset to 0 here, so the 1 afterwards shows the recalculation ran even though the
    // file never opened.
    db().exec("UPDATE mainPFO SET CALCD = 0");
    const std::string missing = (dir / "missing.csv").string();
    ReadCSVFile(*dm, "AAAASX", missing);
    EXPECT_EQ(messages(), std::vector<std::string>{"File Open Error: " + missing});
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO WHERE ABBREVPFO = 'AAAASX'"), "1;");
}

TEST_F(PriceCsvTest, RecDateMovesOnlyForwardAndADayOnItSetsThePrice)
{
    // The stock starts with PRICE 5 and RECDATE one day after the base.
    addStock("ASX", "BHP", "", 5.0, k5March2001 + 1);
    // The table holds the day received last (a recalculation moves RECDATE back to the table's last
    // day where the table lacks it, so that the day is asked for again).
    ASSERT_TRUE(dm->CreateStockTable(tableOf("BHPASX").string()));
    dm->Stock1.Close();
    Database(tableOf("BHPASX"))
        .exec("INSERT INTO data (STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME) VALUES (" + day(1)
              + ", 5, 5, 5, 5, 100)");
    import("BHPASX", "Date,Close\r\n05/03/2001,1\r\n");
    // A day before RECDATE changes neither RECDATE nor PRICE.
    EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO"), day(1) + ",5;");
    import("BHPASX", "Date,Close\r\n06/03/2001,2\r\n05/03/2001,1\r\n");
    // The RECDATE's own day sets PRICE to its close, 2; the earlier row after it does not undo
    // that.
    EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO"), day(1) + ",2;");
    import("BHPASX", "Date,Close\r\n07/03/2001,3.25\r\n07/03/2001,3.5\r\n");
    // A later day moves RECDATE forward, and the later of that day's two rows gives PRICE 3.5.
    EXPECT_EQ(rows("SELECT RECDATE, PRICE FROM mainPFO"), day(2) + ",3.5;");
}

// Calls importPriceCsv directly on a bare price table, with no data module around it.
TEST(PriceCsvImport, CutOrDamagedFilesAreReadWithoutHarm)
{
    TempDir dir;
    const std::filesystem::path table = dir / "prices.db";
    createStockPriceFile(table);
    Database db(table);
    // The text mixes CRLF, lone CR and LF line ends with two date forms, so the cuts and damaged
    // bytes land in each of them.
    const std::string whole
        = "Date,Open,Low,High,Close,Volume\r\n05/03/2001,1.5,1.25,2,1.75,12000\r\n"
          "2001-03-06,1,1,1,1,1\r06/03/2001,2,2,2,2,2\n";
    auto importBytes = [&](const std::string &bytes) {
        const std::filesystem::path file = dir / "cut.csv";
        std::ofstream(file, std::ios::binary) << bytes;
        const UniqueFile stream = openFile(file, "rb");
        return importPriceCsv(db, stream.get(), LocaleFormat{}, 2024);
    };
    // Every prefix from empty to whole, so cuts fall inside numbers, dates and line ends.
    for (std::size_t length = 0; length <= whole.size(); ++length)
        importBytes(whole.substr(0, length));
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        // Each byte in turn becomes either a NUL or 0xFF, alternating by position.
        damaged[at] = at % 2 == 0 ? '\0' : '\xff';
        importBytes(damaged);
    }
    // Whatever each run read, no row with a missing close or a close at or below 0 was stored;
    // otherwise the runs need only return.
    EXPECT_EQ(queryRows(db, "SELECT COUNT(*) FROM data WHERE CLOSE <= 0 OR CLOSE IS NULL"), "0;");
}

} // namespace
} // namespace qb::test
