// Price files as import-prices and calc read them: rows that cannot be a trading day are refused naming
// the file and line, a file that cannot be read is not taken for an empty one, and lines are bounded.
#include "analysis/price_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/day_number.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace qb {
namespace {

class PriceFileTest : public ::testing::Test
{
protected:
    std::filesystem::path write(const std::string &text)
    {
        const std::filesystem::path file = dir / "prices.csv";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // The message of the FormatError that reading the text throws, "" when it reads.
    std::string refusal(const std::string &text)
    {
        try {
            readStockPriceFile(write(text));
        } catch (const FormatError &e) {
            return e.what();
        }
        return "";
    }
    test::TempDir dir;
};

TEST_F(PriceFileTest, ZeroPricesAndCrLfLinesAreRead)
{
    const std::vector<PriceFileRow> rows = readStockPriceFile(
        write("BHP,20200102,1.5,1.25,1.75,1.5,100\r\n\r\nBHP,20200101,0,0,0,0,0\n"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].date, dayNumberFromDate(2020, 1, 1)); // in date order
    EXPECT_EQ(rows[0].close, 0.0);
    EXPECT_EQ(rows[1].low, 1.25);
    EXPECT_EQ(rows[1].volume, 100);
}

TEST_F(PriceFileTest, RowsThatCannotBeATradingDayAreRefusedNamingTheLine)
{
    const std::string good = "BHP,20200101,1,1,2,1,100\n";
    const std::string longField(5000, '9');
    const struct
    {
        std::string second; // the line after a good one
        std::string expected;
    } cases[] = {
        {"BHP,20200102,-1,1,2,1,100", ":2: a negative price: -1"},
        {"BHP,20200102,1,1,2,-0.5,100", ":2: a negative price: -0.5"},
        {"BHP,20200102,1,1,2,1,-7", ":2: a negative volume: -7"},
        {"BHP,20200102,1,3,2,1,100", ":2: the low 3 is above the high 2"},
        {"BHP,18991231,1,1,2,1,100", ":2: the date 18991231 is not between 1900 and 2100"},
        {"BHP,21010101,1,1,2,1,100", ":2: the date 21010101 is not between 1900 and 2100"},
        {"BHP,20200102,1,1,2,1,2147483648", ":2: not a 32-bit volume: 2147483648\n"},
        {"BHP,20200102,1,1,2,1," + longField,
         ":2: not a 32-bit volume: 99999999999999999999999999999999...\n"},
        {"BHP,20200101,1,1,2,1,100", ": the day 20200101 is given twice"},
        {"RIO,20200102,1,1,2,1,100", ": more than one stock (BHP and RIO)"},
        {"BHP,20200102,1,1,2,1,100," + std::string(kMaxPriceLineLength, 'x'),
         ":2: the line is too long"},
    };
    for (const auto &c : cases) {
        const std::string message = refusal(good + c.second + "\n") + "\n";
        EXPECT_NE(message.find((dir / "prices.csv").string() + c.expected), std::string::npos)
            << c.second.substr(0, 40) << " -> " << message;
        EXPECT_LT(message.size(), 300u) << "a field is echoed whole";
    }
    EXPECT_NE(refusal("\n\n").find("no rows"), std::string::npos);
}

TEST_F(PriceFileTest, AFileThatCannotBeReadIsNoEmptyFile)
{
    EXPECT_THROW(readPriceFile(dir.path()), FileError); // a directory
    EXPECT_THROW(readPriceFile(dir / "missing.csv"), FileError);
    // An endless device ends at the line limit instead of growing without end.
    try {
        readPriceFile("/dev/zero");
        ADD_FAILURE() << "/dev/zero read";
    } catch (const FormatError &e) {
        EXPECT_NE(std::string(e.what()).find("/dev/zero:1: the line is too long"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace qb
