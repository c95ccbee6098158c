// The imports of version 1's files: transactions files and the list of all shares (dBASE III), and
// portfolio files (groups of "NZSE" or user portfolios); their header checks and results, and files
// cut or damaged anywhere.
#include <gtest/gtest.h>

#include <fstream>

#include "exchange_fixture_support.h"
#include "maintenance/dbase_file.h"
#include "maintenance/version1_imports.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "version1_files_support.h"

namespace qb::test {
namespace {

// A share of "Main.pf0".
std::string share(std::string code, std::string description, std::string recDate, std::string price)
{
    // The blank first byte is the one the tests replace with '*' to mark a record deleted. The
    // code starts at byte 8, the description at 18, the received date at 197, the fixed 20040101
    // (stored as DAY1) at 209 and the price at 234. That makes 244 bytes in all, the record length
    // the tests give share lists.
    return " " + std::string(7, ' ') + padded(code, 10) + padded(description, 50)
           + std::string(129, ' ') + recDate + "    " + "20040101" + std::string(17, ' ')
           + padded(price, 10);
}

std::string portfolioFile(const std::vector<std::string> &codes)
{
    // The file is a six-byte header followed by 17-byte records, each of seven bytes and a
    // ten-byte code; there is no record count, so the file's length alone ends it.
    std::string out = "HEADER";
    for (const std::string &code : codes)
        out += "1234567" + padded(code, 10);
    return out;
}

// Each helper writes the bytes to a file in the fixture's directory and runs one import on it.
class Version1Test : public ExchangeFixture
{
protected:
    int loadTransactions(const std::string &name, const std::string &bytes)
    {
        const std::string path = writeFile(name, bytes).string();
        // The code is the file name up to its last dot, so AIR.trn loads for AIR.
        return LoadVersion1Transactions(*dm, log, path, name.substr(0, name.rfind('.')));
    }
    std::string trades()
    {
        return rows(
            "SELECT TRNDATE, PFOCODE, ABBREV, ABBREVPFO, TRANSTYPE, QUANTITY, UNITPRICE, "
            "COMM, BOUGHTFOR, SOLDFOR, DIVIDEND, IMPCREDIT, TAXDEDUCTED, EFFB4TAX FROM Trans "
            "ORDER BY \"INDEX\"");
    }
    int loadPortfolio(const std::string &name, const std::string &bytes)
    {
        return LoadVersion1Portfolio(*dm, log, writeFile(name, bytes).string());
    }
    std::string groups(int n)
    {
        // The result is group n's description from NZSE's PFOList row, a blank, and then every
        // stock with BITn set.
        const std::string bit = "BIT" + std::to_string(n);
        return rows("SELECT DESCBIT" + std::to_string(n) + " FROM PFOList WHERE CODE = 'NZSE'")
               + " "
               + rows("SELECT ABBREVPFO FROM mainPFO WHERE " + bit + " = 1 ORDER BY ABBREVPFO");
    }
};

TEST_F(Version1Test, TransactionsTakeTheirTypesAmountsAndDates)
{
    const int may3 = static_cast<int>(dayNumberFromDate(2004, 5, 3));
    // '1' is read as a buy, while 'X' and a lowercase 'b' are read as sells; the blank date, the
    // record deleted with '*' and the price "abc" give no row.
    EXPECT_EQ(loadTransactions("AIR.trn",
                               transactionsFile(
                                   {trade("20040503", 'B', "       100", "2.5", "30"),
                                    trade("20040503", 'S', "100", "  2.5", " 30 "),
                                    trade("20040504", '1', "10", "1", "0"),
                                    trade("20040504", 'X', "10", "1", "0"),
                                    trade("20040504", 'b', "10", "1", "0"),
                                    trade("20040505", 'D', "", "0", "12.5"),
                                    trade("", 'B', "100.0", "1", "5"),
                                    trade("20040505", 'B', "100       ", "1", "5"),
                                    "*" + trade("20040506", 'B', "1", "1", "1").substr(1),
                                    trade("20040507", 'B', "1", "abc", "1")})
                                   .bytes()),
              kVersion1Done);
    const std::string d = std::to_string(may3), e = std::to_string(may3 + 1),
                      f = std::to_string(may3 + 2);
    // Bought-for is quantity times price plus commission, 100 x 2.5 + 30 = 280; sold-for subtracts
    // the commission, 250 - 30 = 220. EFFB4TAX is negative for a buy. A dividend takes its amount,
    // 12.5, from the commission field, with IMPCREDIT and TAXDEDUCTED both 0.
    EXPECT_EQ(trades(),
              d + ",NZSE,AIR,AIRNZSE,B,100,2.5,30,280,NULL,NULL,NULL,NULL,-280;" + d
                  + ",NZSE,AIR,AIRNZSE,S,100,2.5,30,NULL,220,NULL,NULL,NULL,220;" + e
                  + ",NZSE,AIR,AIRNZSE,B,10,1,0,10,NULL,NULL,NULL,NULL,-10;" + e
                  + ",NZSE,AIR,AIRNZSE,S,10,1,0,NULL,10,NULL,NULL,NULL,10;" + e
                  + ",NZSE,AIR,AIRNZSE,S,10,1,0,NULL,10,NULL,NULL,NULL,10;" + f
                  + ",NZSE,AIR,AIRNZSE,D,NULL,NULL,NULL,NULL,NULL,12.5,0,0,12.5;"
                  // Quantities that are not whole numbers with leading blanks count 0.
                  + f + ",NZSE,AIR,AIRNZSE,B,0,1,5,5,NULL,NULL,NULL,NULL,-5;");
    // A blank date is no day a transaction can have.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "Record 7 (30/12/1899): the date is not between 1900 and 2100; skipped",
                  " Error loading transaction data 07/05/2004",
                  "Exception type ConvertError returned error message: 'abc       ' is not a valid "
                  "floating point value",
                  " Loaded Transaction Data with errors"}));
    // pumps counts calls of the log's pump, and the ten records must give at least eight.
    EXPECT_GE(log.pumps, 8);
}

TEST_F(Version1Test, ARecordTheTransTableRefusesIsNamedAndTheOthersAreKept)
{
    addStock("NZSE", "AIR");
    const std::string file = transactionsFile({trade("20040503", 'B', "100", "2.5", "30"),
                                               trade("20040504", 'B', "-100", "2.5", "30"),
                                               trade("20040505", 'S', "100", "-2.5", "30"),
                                               trade("21010101", 'S', "100", "2.5", "30"),
                                               trade("20040506", 'D', "", "-1", "7")})
                                 .bytes();
    // failures counts the records refused for their values.
    int failures = 0;
    EXPECT_EQ(LoadVersion1Transactions(*dm,
                                       log,
                                       writeFile("AIR.trn", file).string(),
                                       "AIR",
                                       &failures),
              kVersion1Done);
    // Three records fail: the negative quantity, the negative unit price and the date in 2101.
    EXPECT_EQ(failures, 3);
    // A dividend stores no unit price: the field's sign does not count.
    EXPECT_EQ(rows("SELECT TRNDATE, TRANSTYPE, QUANTITY, DIVIDEND FROM Trans ORDER BY \"INDEX\""),
              std::to_string(static_cast<int>(dayNumberFromDate(2004, 5, 3))) + ",B,100,NULL;"
                  + std::to_string(static_cast<int>(dayNumberFromDate(2004, 5, 6))) + ",D,NULL,7;");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "Record 2 (04/05/2004): the quantity is negative; skipped",
                  "Record 3 (05/05/2004): the unit price is negative; skipped",
                  "Record 4 (01/01/2101): the date is not between 1900 and 2100; skipped",
                  " Loaded Transaction Data with errors"}));

    // A stock the stock list does not hold takes none.
    log.lines.clear();
    // FBU is not in the stock list, so every record is refused, giving five lines, one per record,
    // plus the closing line.
    EXPECT_EQ(loadTransactions("FBU.trn", file), kVersion1Done);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans WHERE ABBREV = 'FBU'"), "0;");
    EXPECT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[0],
              "Record 1 (03/05/2004): the stock FBUNZSE is not in the stock list; skipped");
}

TEST_F(Version1Test, ARecordIsSkippedOnlyWhileTransHoldsMoreOfItThanTheFileBefore)
{
    const std::string file = transactionsFile({trade("20040503", 'B', "100", "2.5", "30"),
                                               trade("20040503", 'B', "100", "2.5", "30"),
                                               trade("20040503", 'B', "200", "2.5", "30"),
                                               trade("20040503", 'D', "", "0", "7"),
                                               trade("20040503", 'D', "", "0", "8")})
                                 .bytes();
    // Trans already holds a buy of 100 at 2.5 on 3 May for AIR, the same as the file's first
    // record.
    addTransaction("AIRNZSE", "B", dayNumberFromDate(2004, 5, 3), 100, 2.5, 30);
    db().exec("UPDATE Trans SET PFOCODE = 'NZSE', ABBREV = 'AIR'");
    // On the first load, record 1 matches the row already there and is skipped. Record 2 is added
    // because Trans holds only one such buy, and the other records differ and are added.
    EXPECT_EQ(loadTransactions("AIR.trn", file), kVersion1Done);
    // The row there stands for the first record; the second is a trade of its own.
    EXPECT_EQ(rows("SELECT TRANSTYPE, QUANTITY, DIVIDEND FROM Trans ORDER BY \"INDEX\""),
              "B,100,NULL;B,100,NULL;B,200,NULL;D,NULL,7;D,NULL,8;");
    // The second load finds each record held as many times as the file has it, so the count stays
    // at 5.
    EXPECT_EQ(loadTransactions("AIR.trn", file), kVersion1Done);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "5;");
}

struct HeaderCase
{
    const char *name;
    std::string bytes;
    int result;
    std::vector<std::string> log;
};

TEST_F(Version1Test, HeadersThatAreNotOfTheirKindAreRefused)
{
    DbaseFile endless = transactionsFile({});
    // The header end is 14 instead of the 13 that bytes() writes by default.
    endless.headerEnd = 14;
    DbaseFile shortRecords = transactionsFile({});
    // This is one byte short of the 47 that a transactions record needs.
    shortRecords.recordLength = 46;
    const std::string whole = transactionsFile({trade("20040503", 'B', "1", "1", "1")}).bytes();
    // A share list's CODE and PRICE fields, a header without descriptors and a header cut at 40
    // bytes are all refused as the wrong type; only a wrong header end has a result of its own.
    const HeaderCase cases[] = {
        {"a share list",
         DbaseFile{{"CODE", "PRICE"}, 244, {}}.bytes(),
         kVersion1WrongType,
         {" Transaction File of wrong type!!"}},
        {"header end", endless.bytes(), kVersion1HeaderEnd, {"Header End != 0x000D"}},
        {"records too short for the fields",
         shortRecords.bytes(),
         kVersion1WrongType,
         {" Transaction File of wrong type!!"}},
        {"no field descriptor",
         DbaseFile{{}, 47, {}}.bytes(),
         kVersion1WrongType,
         {" Transaction File of wrong type!!"}},
        {"cut in the header",
         whole.substr(0, 40),
         kVersion1WrongType,
         {" Transaction File of wrong type!!"}},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        EXPECT_EQ(loadTransactions("AIR.trn", c.bytes), c.result);
        EXPECT_EQ(log.lines, c.log);
    }
    log.lines.clear();
    const std::string noDot = writeFile("AIR", whole).string();
    // A path with no dot gives no code: it is logged and returns kVersion1NoCode.
    EXPECT_EQ(LoadVersion1Transactions(*dm, log, noDot, "AIR"), kVersion1NoCode);
    // A missing file returns kVersion1Done and writes no log line.
    EXPECT_EQ(LoadVersion1Transactions(*dm, log, (dir / "missing.trn").string(), "X"),
              kVersion1Done);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Unable to compute trn filename " + noDot});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "0;");

    log.lines.clear();
    const std::string trn = writeFile("x.trn", whole).string();
    // A transactions file passed to the share-list import is refused after its opening line.
    EXPECT_EQ(LoadVersion1MainPfo(*dm, log, trn), kVersion1WrongType);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Loading Main Portfolio " + trn, "File of wrong type!!"}));
}

TEST_F(Version1Test, TheShareListAddsNewSharesAndDatesTheExchange)
{
    // With NZSE's PFOList row gone, the import creates it with its description, SERVICE 1 and
    // RECEIVED taken from the header date.
    db().exec("DELETE FROM PFOList WHERE CODE = 'NZSE'");
    addStock("NZSE", "FBU", "kept as it is");
    // The header date bytes (212, 5, 3) come out below as 3 May 2004 in RECEIVED.
    DbaseFile main{{"CODE", "DESC", "PRICE"}, 244, {}, 212, 5, 3};
    // AIR's price has leading blanks and reads as 2.35, and TENLETTERS' price "x" gives 0. FBU
    // already exists, and DEL is marked deleted.
    main.records = {share("AIR", "Air New Zealand", "20040503", "      2.35"),
                    share("TENLETTERS", "Ten", "20040430", "x"),
                    share("FBU", "Fletcher", "20040503", "4"),
                    "*" + share("DEL", "Deleted", "20040503", "1").substr(1)};
    const std::string path = writeFile("Main.pf0", main.bytes()).string();
    EXPECT_EQ(LoadVersion1MainPfo(*dm, log, path), kVersion1Done);
    EXPECT_EQ(rows("SELECT CODE, DESCRIP, SERVICE, RECEIVED FROM PFOList WHERE CODE = 'NZSE'"),
              "NZSE,New Zealand Stock Exchange,1,"
                  + std::to_string(static_cast<int>(dayNumberFromDate(2004, 5, 3))) + ";");
    const std::string may3 = std::to_string(static_cast<int>(dayNumberFromDate(2004, 5, 3)));
    const std::string jan1 = std::to_string(static_cast<int>(dayNumberFromDate(2004, 1, 1)));
    // New shares keep their description padded to 50 characters and take RECDATE from the record
    // and DAY1 from its 20040101 field; FBU's row stays exactly as it was.
    EXPECT_EQ(rows("SELECT ABBREVPFO, PFOCODE, ABBREV, DESCRIP, RECDATE, DAY1, PRICE FROM mainPFO "
                   "ORDER BY ABBREVPFO"),
              "AIRNZSE,NZSE,AIR," + padded("Air New Zealand", 50) + "," + may3 + "," + jan1
                  + ",2.35;" + "FBUNZSE,NZSE,FBU,kept as it is,0,NULL,0;"
                  + "TENLETTERSNZSE,NZSE,TENLETTERS," + padded("Ten", 50) + ","
                  + std::to_string(static_cast<int>(dayNumberFromDate(2004, 4, 30))) + "," + jan1
                  + ",0;");
    // Each live record is logged with its code and description, FBU included; the deleted one is
    // not.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Loading Main Portfolio " + path,
                                        "AIR " + padded("Air New Zealand", 50),
                                        "TENLETTERS " + padded("Ten", 50),
                                        "FBU " + padded("Fletcher", 50),
                                        "List of all shares Loaded successfully"}));

    // A header date that is no calendar date ends the import with nothing changed.
    const std::string before = listsAndStocks();
    // Month 13 makes the header date throw ConvertError, and listsAndStocks shows that nothing
    // changed, with no NEW share added.
    main.month = 13;
    main.records = {share("NEW", "New", "20040503", "1")};
    EXPECT_THROW(LoadVersion1MainPfo(*dm, log, writeFile("Main.pf0", main.bytes()).string()),
                 ConvertError);
    EXPECT_EQ(listsAndStocks(), before);
}

TEST_F(Version1Test, AGroupFileSetsTheMembersOfItsGroupEveryTime)
{
    addStock("NZSE", "AIR");
    addStock("NZSE", "FBU");
    addStock("NZSE", "TEL");
    // Group 1 is taken and every stock starts in group 2, so the file takes group 2 and its
    // members replace the old ones.
    db().exec(
        "UPDATE PFOList SET DESCBIT1 = 'Old' WHERE CODE = 'NZSE'; UPDATE mainPFO SET BIT2 = 1");
    // AIR twice and the unknown XYZ add no more than AIR and FBU, and the five trailing bytes,
    // shorter than a record, give no entry.
    EXPECT_EQ(loadPortfolio("tech.pf0", portfolioFile({"AIR", "FBU", "AIR", "XYZ"}) + "short"),
              kVersion1Done);
    EXPECT_EQ(groups(2), "tech; AIRNZSE;FBUNZSE;");
    // Every code read is logged, duplicate and unknown ones included.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"AIR", "FBU", "AIR", "XYZ"}));
    // Loading tech.pf0 again finds group 2 by its name and makes TEL its only member; group 1
    // keeps "Old".
    EXPECT_EQ(loadPortfolio("tech.pf0", portfolioFile({"TEL"})), kVersion1Done);
    EXPECT_EQ(groups(2), "tech; TELNZSE;");
    EXPECT_EQ(groups(1), "Old; ");

    // The program's own files are passed over; another letter case is a group of its own.
    const std::string before = listsAndStocks();
    // main.pf0 and stoploss.pf0 are passed over with nothing changed; MAIN.PF0 differs in letter
    // case, so it becomes group 3, named MAIN.
    EXPECT_EQ(loadPortfolio("main.pf0", portfolioFile({"AIR"})), kVersion1Done);
    EXPECT_EQ(loadPortfolio("stoploss.pf0", portfolioFile({"AIR"})), kVersion1Done);
    EXPECT_EQ(listsAndStocks(), before);
    EXPECT_EQ(loadPortfolio("MAIN.PF0", portfolioFile({"AIR"})), kVersion1Done);
    EXPECT_EQ(groups(3), "MAIN; AIRNZSE;");
}

TEST_F(Version1Test, AGroupFileNeedsOneExchangeRowAFreeGroupAndItsFile)
{
    // All 32 group descriptions of NZSE are filled, so no group is free.
    for (int n = 1; n <= 32; ++n)
        db().exec("UPDATE PFOList SET DESCBIT" + std::to_string(n) + " = 'g" + std::to_string(n)
                  + "' WHERE CODE = 'NZSE'");
    EXPECT_EQ(loadPortfolio("tech.pf0", portfolioFile({"AIR"})), kVersion1NoSpace);
    db().exec("UPDATE PFOList SET DESCBIT7 = '' WHERE CODE = 'NZSE'");
    const std::string missing = (dir / "gone.pf0").string();
    // A file that cannot be opened also returns kVersion1NoSpace, even after group 7 was freed.
    EXPECT_EQ(LoadVersion1Portfolio(*dm, log, missing), kVersion1NoSpace);
    EXPECT_EQ(groups(7), "; "); // the group was not taken for a file that did not open
    // This adds a second PFOList row coded NZSE; with two such rows, or with none after the
    // delete, the import returns kVersion1NoListRow.
    addList(900, "NZSE", 1);
    EXPECT_EQ(loadPortfolio("tech.pf0", portfolioFile({"AIR"})), kVersion1NoListRow);
    db().exec("DELETE FROM PFOList WHERE CODE = 'NZSE'");
    EXPECT_EQ(loadPortfolio("tech.pf0", portfolioFile({"AIR"})), kVersion1NoListRow);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Unable to find space in NZSE for portfolio",
                                        "Unable to open file " + missing,
                                        "NZSE does not exist or it is there twice",
                                        "NZSE does not exist or it is there twice"}));
}

TEST_F(Version1Test, APortfolioFileMakesAPortfolioOfTheListedShares)
{
    addStock("NZSE", "AIR");
    // A name that is not a .pf0 group file, whether it ends in .pf1 or in .pf, makes a portfolio:
    // a PFOList row with the path as its description and SERVICE -2, plus PFO rows for its shares.
    for (const char *name : {"mine.pf1", "short.pf"}) {
        SCOPED_TRACE(name);
        log.lines.clear();
        const std::string path = writeFile(name, portfolioFile({"AIR", "XYZ", "AIR"})).string();
        EXPECT_EQ(LoadVersion1Portfolio(*dm, log, path), kVersion1Done);
        // AIR appears once although it is listed twice, and XYZ is not a stock, so it is only
        // logged.
        EXPECT_EQ(rows("SELECT p.PFOCODE, p.ABBREV, p.ABBREVPFO FROM PFO p JOIN PFOList l ON "
                       "l.CODE = p.PFO WHERE l.DESCRIP = '"
                       + path + "' AND l.SERVICE = -2"),
                  "NZSE,AIR,AIRNZSE;");
        EXPECT_EQ(
            log.lines,
            (std::vector<std::string>{"AIR",
                                      "XYZ",
                                      "XYZNZSE was not able to be found in the new masterlist",
                                      "AIR"}));
    }
    // A missing file returns kVersion1NoSpace here too.
    EXPECT_EQ(LoadVersion1Portfolio(*dm, log, (dir / "gone.pfo").string()), kVersion1NoSpace);
}

TEST_F(Version1Test, AFileThatIsNoPortfolioOrAddsNoShareChangesNothing)
{
    addStock("NZSE", "AIR");
    // AIR is in group tech beforehand, so the failing tech.pf0 cases show that the group keeps its
    // member.
    db().exec("UPDATE mainPFO SET BIT1 = 1; UPDATE PFOList SET DESCBIT1 = 'tech' WHERE CODE = "
              "'NZSE'");
    // This directory is named like a portfolio file and cannot be read as one.
    std::filesystem::create_directory(dir / "folder.pfo");
    const std::string notPrintable = "Record 1: the share code is not printable text; the file is "
                                     "read no further";
    const std::string noRecord = "The file holds no whole record";
    // Four bytes end within the six-byte header, and six or nine bytes hold no 17-byte record. A
    // hundred zero bytes make the first code unprintable, and an unknown code on its own adds
    // nothing.
    const struct
    {
        std::string name, bytes;
        std::vector<std::string> log;
    } cases[] = {
        {"cut.pfo", "HEAD", {"The file ends within its header", "Nothing was imported"}},
        {"header.pfo", "HEADER", {noRecord, "Nothing was imported"}},
        {"nine.pfo", "HEADER123", {noRecord, "Nothing was imported"}},
        {"folder.pfo", "", {"Unable to read the file", "Nothing was imported"}},
        {"zeros.pfo", std::string(100, '\0'), {notPrintable, "Nothing was imported"}},
        {"unknown.pfo",
         portfolioFile({"XYZ"}),
         {"XYZ", "XYZNZSE was not able to be found in the new masterlist", "Nothing was imported"}},
        {"tech.pf0", std::string(100, '\0'), {notPrintable, "Nothing was imported"}},
        {"tech.pf0", "HEAD", {"The file ends within its header", "Nothing was imported"}},
        {"tech.pf0", "HEADER123", {noRecord, "Nothing was imported"}},
    };
    // This takes the lists, stocks and PFO rows before any case, and each case must leave them as
    // they are.
    const std::string before = listsAndStocks() + rows("SELECT * FROM PFO");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        const std::filesystem::path path = c.name == "folder.pfo" ? dir / c.name
                                                                  : writeFile(c.name, c.bytes);
        int failures = 0;
        // Each case returns kVersion1Done with one failure and ends its log with "Nothing was
        // imported".
        EXPECT_EQ(LoadVersion1Portfolio(*dm, log, path.string(), &failures), kVersion1Done);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(log.lines, c.log);
        EXPECT_EQ(listsAndStocks() + rows("SELECT * FROM PFO"), before);
    }
}

TEST_F(Version1Test, OnlyTheRecordsTheHeaderCountsAreRead)
{
    // The header counts one record.
    DbaseFile main{{"PRICE"}, 244, {share("AIR", "Air", "20040503", "1")}, 212, 5, 3};
    // Bytes after the counted records: whole records of garbage, one of blanks, and the end mark.
    const std::string after = std::string(244, '\x01') + std::string(244, ' ') + "\x1a";
    // Bytes after the counted record are not read, so neither the 0x01 record nor the blank one
    // adds a share.
    EXPECT_EQ(LoadVersion1MainPfo(*dm, log, writeFile("Main.pf0", main.bytes() + after).string()),
              kVersion1Done);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO"), "AIRNZSE;");

    // The two trades appended after the one the header counts add no rows.
    const std::string trn = transactionsFile({trade("20040503", 'B', "100", "2.5", "30")}).bytes()
                            + trade("20040504", 'B', "7", "1", "1")
                            + trade("20040505", 'S', "7", "1", "1");
    EXPECT_EQ(loadTransactions("AIR.trn", trn), kVersion1Done);
    EXPECT_EQ(rows("SELECT QUANTITY FROM Trans"), "100;");
}

TEST_F(Version1Test, AFileEndingBeforeItsRecordsSaysHowManyItHolds)
{
    DbaseFile main{{"PRICE"},
                   244,
                   {share("AIR", "Air", "20040503", "1"), share("FBU", "Fletcher", "20040503", "2")},
                   212,
                   5,
                   3};
    std::string bytes = main.bytes();
    // Byte 4 is the low byte of the record count, right after the version byte and the three date
    // bytes.
    bytes[4] = 5; // the header counts five records
    // The three bytes "cut" are fewer than a record holds, so only two of the five counted records
    // are read.
    const std::string path = writeFile("Main.pf0", bytes + "cut").string();
    int failures = 0;
    EXPECT_EQ(LoadVersion1MainPfo(*dm, log, path, &failures), kVersion1Done);
    // The file ending early counts as one failure, and the two whole records before it are still
    // imported.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "AIRNZSE;FBUNZSE;");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Loading Main Portfolio " + path,
                                        "AIR " + padded("Air", 50),
                                        "FBU " + padded("Fletcher", 50),
                                        "The file ends after 2 of the 5 records its header counts",
                                        "List of all shares Loaded with errors"}));

    log.lines.clear();
    failures = 0;
    bytes = transactionsFile({trade("20040503", 'B', "100", "2.5", "30")}).bytes();
    // The count is 2, while the file holds one record.
    bytes[4] = 2;
    EXPECT_EQ(LoadVersion1Transactions(*dm,
                                       log,
                                       writeFile("AIR.trn", bytes).string(),
                                       "AIR",
                                       &failures),
              kVersion1Done);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "1;");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"The file ends after 1 of the 2 records its header counts",
                                        " Loaded Transaction Data with errors"}));
}

TEST_F(Version1Test, CodesThatAreNotPrintableTextAreRefused)
{
    using namespace std::string_literals;
    DbaseFile main{{"PRICE"}, 244, {}, 212, 5, 3};
    // Codes holding a zero byte or a tab, an empty code and a code with the byte 0x81 are refused;
    // the byte 0xC9 is accepted.
    main.records = {share("AIR", "Air", "20040503", "1"),
                    share("A\0B"s, "Nul", "20040503", "1"),
                    share("TAB\tX", "Tab", "20040503", "1"),
                    share("", "No code", "20040503", "1"),
                    share("X\x81", "Undefined byte", "20040503", "1"),
                    share("CAF\xc9", "Accented", "20040503", "1")};
    const std::string path = writeFile("Main.pf0", main.bytes()).string();
    int failures = 0;
    EXPECT_EQ(LoadVersion1MainPfo(*dm, log, path, &failures), kVersion1Done);
    // Four records are refused, giving four failures, and the import carries on after each one.
    EXPECT_EQ(failures, 4);
    EXPECT_EQ(rows("SELECT ABBREVPFO FROM mainPFO ORDER BY ABBREVPFO"), "AIRNZSE;CAF\xc9NZSE;");
    const std::string refused = ": no share code, or one that is not printable text; skipped";
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Loading Main Portfolio " + path,
                                        "AIR " + padded("Air", 50),
                                        "Record 2" + refused,
                                        "Record 3" + refused,
                                        "Record 4" + refused,
                                        "Record 5" + refused,
                                        "CAF\xc9 " + padded("Accented", 50),
                                        "List of all shares Loaded with errors"}));

    // A transactions file whose name gives no printable code, or none at all.
    log.lines.clear();
    const std::string trn = transactionsFile({trade("20040503", 'B', "1", "1", "1")}).bytes();
    // The code comes from the file name, so a control character in it, or a name that is only an
    // extension, gives kVersion1NoCode.
    const std::string control = writeFile("A\x02.trn", trn).string();
    EXPECT_EQ(LoadVersion1Transactions(*dm, log, control, "A\x02"), kVersion1NoCode);
    const std::string dotOnly = writeFile(".trn", trn).string();
    EXPECT_EQ(LoadVersion1Transactions(*dm, log, dotOnly, ""), kVersion1NoCode);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Unable to compute trn filename " + control,
                                        "Unable to compute trn filename " + dotOnly}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Trans"), "0;");

    // A portfolio file has no record count: a code that is not printable ends it.
    addStock("NZSE", "FBU"); // AIR came with the list of all shares
    log.lines.clear();
    failures = 0;
    // The code with the byte 0x7F ends the file, so FBU after it is never read and the group holds
    // only AIR.
    EXPECT_EQ(LoadVersion1Portfolio(*dm,
                                    log,
                                    writeFile("tech.pf0", portfolioFile({"AIR", "B\x7f", "FBU"}))
                                        .string(),
                                    &failures),
              kVersion1Done);
    EXPECT_EQ(groups(1), "tech; AIRNZSE;");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "AIR",
                  "Record 2: the share code is not printable text; the file is read no further"}));
}

TEST(Version1Files, DatesAndFolders)
{
    // "2004 5 3" reads the same as "20040503", while an all-blank, impossible, short or
    // non-numeric date gives 0.
    const struct
    {
        const char *text;
        DayNumber date;
    } dates[] = {
        {"20040503", dayNumberFromDate(2004, 5, 3)},
        {"2004 5 3", dayNumberFromDate(2004, 5, 3)},
        {"        ", 0},
        {"20040230", 0},
        {"2004", 0},
        {"2004x503", 0},
    };
    for (const auto &d : dates)
        EXPECT_EQ(YyyymmddToDate(d.text), d.date) << d.text;

    TempDir dir;
    // Only files ending in .trn, in any letter case, are listed, in name order; the directory
    // e.trn and .TRN.txt are left out.
    for (const char *name : {"b.TRN", "a.trn", "c.txt", "d.Trn", ".trn", ".TRN.txt"})
        std::ofstream(dir / name) << "x";
    std::filesystem::create_directory(dir / "e.trn");
    std::vector<std::string> names;
    for (const std::filesystem::path &file : Version1TransactionFiles(dir.path()))
        names.push_back(file.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{".trn", "a.trn", "b.TRN", "d.Trn"}));
}

TEST_F(Version1Test, CutOrDamagedFilesAreImportedOrRefusedWithoutHarm)
{
    addStock("NZSE", "AIR");
    const std::string trn = transactionsFile({trade("20040503", 'B', "100", "2.5", "30"),
                                              trade("20040504", 'D', "", "0", "7")})
                                .bytes();
    const std::string main
        = DbaseFile{{"PRICE"}, 244, {share("AIR", "Air", "20040503", "1")}, 212, 5, 3}.bytes();
    const std::string group = portfolioFile({"AIR", "FBU"});
    // Cut or damaged at every byte of the header and its end, and at every 13th byte after: the
    // records' fields are read only where the record length holds them.
    auto each = [](const std::string &whole, std::size_t header, auto import) {
        // Within the first `header` bytes the cut moves one byte at a time, and after them 13
        // bytes at a time. The main list's one field makes a 66-byte header, so 70 covers it and
        // the start of its record.
        for (std::size_t at = 0; at <= whole.size(); at += at < header ? 1 : 13) {
            import(whole.substr(0, at));
            // The whole file has no byte left to damage.
            if (at == whole.size())
                break;
            std::string damaged = whole;
            // Even offsets get a zero byte and odd ones 0xFF.
            damaged[at] = at % 2 == 0 ? '\0' : '\xff';
            import(damaged);
        }
    };
    // The results are not checked: each import only has to return.
    each(trn, 70, [&](const std::string &bytes) { loadTransactions("AIR.trn", bytes); });
    // For the group file every byte counts as header, so each cut and each damage is tried.
    each(group, group.size(), [&](const std::string &bytes) { loadPortfolio("tech.pf0", bytes); });
    each(main, 70, [&](const std::string &bytes) {
        try {
            // Only ConvertError is caught here, so any other exception fails the test.
            LoadVersion1MainPfo(*dm, log, writeFile("Main.pf0", bytes).string());
        } catch (const ConvertError &) {
            // a damaged header date
        }
    });
}

} // namespace
} // namespace qb::test
