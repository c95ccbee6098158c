// qbtool import-csv, export-csv, archive and import-v1 as a script uses them, on a data directory of
// their own: their output, the exit status of imports that report an error, and every reader of these
// files on an input without end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "maintenance/version1_files_support.h"
#include "qbtool_session.h"

namespace {

using ExchangeFilesCommand = qb::test::QbtoolSession;
using qb::test::Outcome;

TEST_F(ExchangeFilesCommand, PricesInAndOutAndTheArchive)
{
    // Each command runs against the data directory that init makes here; the later exports and the
    // archive rely on the ASX and NZSE lists it sets up.
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    // The shared test file gives 8 December 2019 days for BHPASX, so every row is appended.
    const std::string csv = std::string(QB_TEST_DATA_DIR) + "/csv/bhp_dec2019.csv";
    EXPECT_EQ(qbtool("import-csv" + data() + " BHPASX " + csv).output,
              "appended 8 updated 0 unchanged 0 skipped 0\n");
    // Without --date-order mdy, 12/31/2019 would be read day first; with it, the row becomes one
    // more day, making 9.
    std::ofstream(path("us.csv")) << "Date,Close\n12/31/2019,40\n";
    EXPECT_EQ(qbtool("import-csv" + data() + " --date-order mdy BHPASX " + path("us.csv")).output,
              "appended 1 updated 0 unchanged 0 skipped 0\n");

    // An empty --prefix leaves the first field blank, so each exported row starts with a comma;
    // its 9 rows are the 8 from the file plus the one from us.csv.
    EXPECT_EQ(qbtool("export-csv" + data() + " --out " + path("out.csv") + " --prefix '' BHPASX")
                  .output,
              "BHPASX 9 rows\n");
    // Opened in binary so the CRLF line ending survives: getline stops at the newline and leaves
    // the carriage return on the line.
    std::ifstream exported(path("out.csv"), std::ios::binary);
    std::string first;
    std::getline(exported, first);
    // The first row is the earliest day, 20191216, with its prices and volume in the fields after
    // the date.
    EXPECT_EQ(first, ",20191216,39.5,39.48,40.11,39.99,6509445\r");
    // Without --out the file is the one the stock view writes.
    const std::string asx = (dir / "data" / "ASX.csv").string();
    // Without --out the file is named after the list code (ASX.csv) in the data directory, and its
    // path is printed after the message.
    EXPECT_EQ(qbtool("export-csv" + data() + " BHPASX").output,
              "information: Successful Completion: " + asx + " loaded with data from BHPASX\n" + asx
                  + "\n");
    const std::string list = (dir / "data" / "Australian Stock Exchange.csv").string();
    // A whole list is written to a file named after the list's full name.
    EXPECT_EQ(qbtool("export-csv" + data() + " --list ASX").output,
              "information: Successful Completion: " + list + " loaded with data\n" + list + "\n");
    EXPECT_EQ(qbtool("export-csv" + data() + " --all").status, 0);
    // --sub is not accepted with --list here, so the status is 2 rather than the 1 that an unknown
    // list gives below.
    EXPECT_EQ(qbtool("export-csv" + data() + " --list ASX --sub 33").status, 2);
    EXPECT_EQ(qbtool("export-csv" + data() + " --list NONE").status, 1);

    // The write lists every archive file with its size; ar2.ark is 4 bytes because one of the
    // archive files holds only a small fixed part.
    const Outcome written = qbtool("archive write" + data());
    EXPECT_EQ(written.status, 0);
    EXPECT_NE(written.output.find("\nar2.ark 4 bytes\n"), std::string::npos) << written.output;
    // ar1 lists each service with its received date and the stocks under it, which holds only BHP.
    EXPECT_EQ(qbtool("archive dump ar1 " + (dir / "data" / "ar1.ark").string()).output,
              "service 2 ASX received 00000000\nstock 00000000 BHP\n"
              "service 1 NZSE received 00000000\n");
    EXPECT_EQ(qbtool("archive read" + data()).output, "result true\n");
    EXPECT_EQ(qbtool("archive read" + data() + " " + path("none.ark")).status, 1);

    // A portfolio file that does not open gives result 3, and the import stops without any record
    // count.
    const Outcome portfolio = qbtool("import-v1 portfolio" + data() + " " + path("none.pfo"));
    EXPECT_EQ(portfolio.output, "Unable to open file " + path("none.pfo") + "\nresult 3\n");
    // Files without a whole record are no portfolio files: none is made.
    const std::string lists = qbtool("portfolio list" + data()).output;
    // Three bytes end before the header is complete; nine bytes hold a header but not one whole
    // record.
    const std::pair<std::string, std::string> notOnes[] = {
        {"abc", "The file ends within its header"},
        {"HEADER123", "The file holds no whole record"},
    };
    for (const auto &[bytes, why] : notOnes) {
        SCOPED_TRACE(bytes);
        // The same file is rewritten for each case, so only that case's bytes are read.
        std::ofstream(path("notes.pfo")) << bytes;
        const Outcome notOne = qbtool("import-v1 portfolio" + data() + " " + path("notes.pfo"));
        EXPECT_EQ(notOne.status, 1);
        EXPECT_EQ(notOne.output, why + "\nNothing was imported\nresult 0, failures 1\n");
        // The portfolio list read before the loop stays the same, so no portfolio was made.
        EXPECT_EQ(qbtool("portfolio list" + data()).output, lists);
    }
    // An unknown import-v1 kind is a usage error with status 2.
    EXPECT_EQ(qbtool("import-v1 other" + data() + " x").status, 2);
}

TEST_F(ExchangeFilesCommand, ImportsThatReportAnErrorExitWithStatus1)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    // Writes the bytes in binary form so that NUL and CR bytes reach the file unchanged, then
    // returns the full path.
    auto write = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    };

    // The header line counts as row 1, so the 16/12 row, with low 3 above high 2, is row 2 and is
    // skipped; the 17/12 row is still appended, yet the status is 1.
    const Outcome rowsInError = qbtool(
        "import-csv" + data() + " BHPASX "
        + write("bad.csv", "Date,Low,High,Close\n16/12/2019,3,2,2\n17/12/2019,1,2,2\n"));
    EXPECT_EQ(rowsInError.status, 1);
    EXPECT_EQ(rowsInError.output,
              "error: Read CSV File: Exception type FormatError returned error message: Row 2: the "
              "low is above the high\nappended 1 updated 0 unchanged 0 skipped 1\n");
    // An empty file is reported as an error, with status 1, even though nothing failed row by row.
    const Outcome empty = qbtool("import-csv" + data() + " BHPASX " + write("empty.csv", ""));
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.output,
              "error: Read CSV File: Nothing was imported: the file is empty\n"
              "appended 0 updated 0 unchanged 0 skipped 0\n");

    // Results 1 and 2, a file that does not open, a name that gives no stock code, a share that is
    // not in the main stock list.
    qb::test::DbaseFile main{{"PRICE"}, 244, {}};
    // A transactions file given to the main portfolio import is refused with status 1.
    const std::string wrongType = write("Main.pf0", qb::test::transactionsFile({}).bytes());
    EXPECT_EQ(qbtool("import-v1 mainpfo" + data() + " " + wrongType).status, 1);
    // A header end of 14 fails the check against 0x000D, which is 13; it is set back to 13 below.
    main.headerEnd = 14;
    EXPECT_EQ(qbtool("import-v1 mainpfo" + data() + " " + write("End.pf0", main.bytes())).output,
              "Loading Main Portfolio " + path("End.pf0") + "\nHeader End != 0x000D\nresult 1\n");
    EXPECT_EQ(qbtool("import-v1 mainpfo" + data() + " " + path("none.pf0")).status, 1);
    // Its last lines say what it could not do: a share without a code, records the file lacks.
    main.headerEnd = 13;
    main.year = 212;
    main.month = 5;
    main.day = 3;
    // The first record is all blanks and has no share code; the second holds TEL after eight
    // blanks.
    main.records = {std::string(244, ' '), qb::test::padded(std::string(8, ' ') + "TEL", 244)};
    std::string cut = main.bytes();
    // Raising the byte at offset 4 to 3 makes the header count three records while only two
    // follow, as the expected message states.
    cut[4] = 3;
    const Outcome partly = qbtool("import-v1 mainpfo" + data() + " " + write("Cut.pf0", cut));
    EXPECT_EQ(partly.status, 1);
    EXPECT_TRUE(partly.output.ends_with(
        "Record 1: no share code, or one that is not printable text; skipped\nTEL "
        + std::string(50, ' ')
        + "\nThe file ends after 2 of the 3 records its header counts\n"
          "List of all shares Loaded with errors\nresult 0, failures 2\n"))
        << partly.output;
    const Outcome missing = qbtool("import-v1 trn" + data() + " " + path("none.trn"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "qbtool import-v1: cannot open " + path("none.trn") + "\n");
    // AIR must be in the stock list so that v1/AIR.trn names a known stock.
    ASSERT_EQ(qbtool("stock add" + data() + " NZSE AIR 'Air New Zealand' 1 20040503").status, 0);
    std::filesystem::create_directory(dir / "v1");
    const std::string trades
        = qb::test::transactionsFile({qb::test::trade("20040503", 'B', "100", "2.5", "30")}).bytes();
    write("v1/AIR.trn", trades);
    // A file named only ".trn" gives no stock code; the folder import reports it with result 5,
    // goes on to AIR.trn, and still ends with status 1.
    write("v1/.trn", trades);
    const Outcome folder = qbtool("import-v1 trn" + data() + " " + path("v1"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.output,
              "\nUnable to compute trn filename " + path("v1/.trn") + "\nresult 5\n"
                  + "AIR\n Loaded Transaction Data\nresult 0\n");
    EXPECT_EQ(qbtool("import-v1 trn" + data() + " " + path("v1/AIR.trn")).status, 0);
    // The bytes after the header hold the code XYZ, which is looked up as XYZNZSE and not found,
    // so nothing is imported.
    const Outcome unknown = qbtool("import-v1 portfolio" + data() + " "
                                   + write("mine.pfo", "HEADER1234567XYZ       "));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("XYZNZSE was not able to be found in the new masterlist\n"
                                  "Nothing was imported\nresult 0, failures 1\n"),
              std::string::npos)
        << unknown.output;

    // A price file whose abbreviation holds a NUL byte names no stock.
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the NUL and the bytes after it; a plain literal
    // would stop at the NUL.
    const Outcome nul = qbtool("import-prices" + data() + " "
                               + write("nul.csv", "A\0B,20200101,1,1,2,1,100\n"s));
    EXPECT_EQ(nul.status, 1);
    EXPECT_NE(nul.output.find("not printable"), std::string::npos) << nul.output;
}

TEST_F(ExchangeFilesCommand, EveryReaderEndsOnAnInputWithoutEnd)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    // The lists and the stock table are saved first, so the end of the test can show that no
    // reader changed them.
    const std::string before = qbtool("sql " + path("data/Quillbarrow.db")
                                      + " 'SELECT * FROM PFOList; SELECT * FROM mainPFO'")
                                   .output;
    // Its first 2000 bytes of output and "exit <status>"; a command still running after 60 seconds
    // is stopped.
    auto bounded = [&](const std::string &command) {
        // The subshell's output and the echoed status pass through head, so a reader that printed
        // without end would show up as a cut-off output with no exit line; timeout gives a hung
        // reader a status of its own.
        return qb::test::run("(QUILLBARROW_REGISTRY=" + path("registry.db") + " timeout 60 "
                             + QBTOOL_PATH + " " + command
                             + " 2>&1; echo \"exit $?\") | head -c 2000")
            .output;
    };
    // /dev/zero never reaches end of file, so each reader must stop because of what it reads.
    const std::string commands[] = {"archive dump ar1 /dev/zero",
                                    "archive dump ar2 /dev/zero",
                                    "archive read" + data() + " /dev/zero",
                                    "import-v1 trn" + data() + " /dev/zero",
                                    "import-v1 mainpfo" + data() + " /dev/zero",
                                    "import-csv" + data() + " BHPASX /dev/zero",
                                    "import-prices" + data() + " /dev/zero"};
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        const std::string output = bounded(command);
        // Exit 1 at the end means the reader stopped by itself with an error, inside the time
        // limit and within the 2000 bytes.
        EXPECT_TRUE(output.ends_with("\nexit 1\n")) << output;
    }
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db")
                     + " 'SELECT * FROM PFOList; SELECT * FROM mainPFO'")
                  .output,
              before);
    // A portfolio file has no record count: its zeros are no share code, and its reading ends there,
    // with no portfolio made.
    EXPECT_EQ(bounded("import-v1 portfolio" + data() + " /dev/zero"),
              "Record 1: the share code is not printable text; the file is read no further\n"
              "Nothing was imported\nresult 0, failures 1\nexit 1\n");
    // After the portfolio read, the same query must still give the saved output, so no portfolio
    // or stock was added.
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db")
                     + " 'SELECT * FROM PFOList; SELECT * FROM mainPFO'")
                  .output,
              before);
}

} // namespace
