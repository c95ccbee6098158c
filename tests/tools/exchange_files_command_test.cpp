// qbtool import-csv, export-csv, archive and import-v1 as a script uses them, on a data directory of
// their own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qbtool_session.h"

namespace {

using ExchangeFilesCommand = qb::test::QbtoolSession;
using qb::test::Outcome;

TEST_F(ExchangeFilesCommand, PricesInAndOutAndTheArchive)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    const std::string csv = std::string(QB_TEST_DATA_DIR) + "/csv/bhp_dec2019.csv";
    EXPECT_EQ(qbtool("import-csv" + data() + " BHPASX " + csv).output,
              "appended 8 updated 0 unchanged 0 skipped 0\n");
    std::ofstream(path("us.csv")) << "Date,Close\n12/31/2019,40\n";
    EXPECT_EQ(qbtool("import-csv" + data() + " --date-order mdy BHPASX " + path("us.csv")).output,
              "appended 1 updated 0 unchanged 0 skipped 0\n");

    EXPECT_EQ(qbtool("export-csv" + data() + " --out " + path("out.csv") + " --prefix '' BHPASX")
                  .output,
              "BHPASX 9 rows\n");
    std::ifstream exported(path("out.csv"), std::ios::binary);
    std::string first;
    std::getline(exported, first);
    EXPECT_EQ(first, ",20191216,39.5,39.48,40.11,39.99,6509445\r");
    // Without --out the file is the one the stock view writes.
    const std::string asx = (dir / "data" / "ASX.csv").string();
    EXPECT_EQ(qbtool("export-csv" + data() + " BHPASX").output,
              "information: Successful Completion: " + asx + " loaded with data from BHPASX\n" + asx
                  + "\n");
    const std::string list = (dir / "data" / "Australian Stock Exchange.csv").string();
    EXPECT_EQ(qbtool("export-csv" + data() + " --list ASX").output,
              "information: Successful Completion: " + list + " loaded with data\n" + list + "\n");
    EXPECT_EQ(qbtool("export-csv" + data() + " --all").status, 0);
    EXPECT_EQ(qbtool("export-csv" + data() + " --list ASX --sub 33").status, 2);
    EXPECT_EQ(qbtool("export-csv" + data() + " --list NONE").status, 1);

    const Outcome written = qbtool("archive write" + data());
    EXPECT_EQ(written.status, 0);
    EXPECT_NE(written.output.find("\nar2.ark 4 bytes\n"), std::string::npos) << written.output;
    EXPECT_EQ(qbtool("archive dump ar1 " + (dir / "data" / "ar1.ark").string()).output,
              "service 2 ASX received 00000000\nstock 00000000 BHP\n"
              "service 1 NZSE received 00000000\n");
    EXPECT_EQ(qbtool("archive read" + data()).output, "result true\n");
    EXPECT_EQ(qbtool("archive read" + data() + " " + path("none.ark")).status, 1);

    const Outcome portfolio = qbtool("import-v1 portfolio" + data() + " " + path("none.pfo"));
    EXPECT_EQ(portfolio.output, "Unable to open file " + path("none.pfo") + "\nresult 3\n");
    EXPECT_EQ(qbtool("import-v1 other" + data() + " x").status, 2);
}

} // namespace
