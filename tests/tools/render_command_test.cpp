// qbtool render, lights, graph-pointer and gann as a script uses them, over a stock made with init,
// import-prices and recalc in a directory of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/stock_price_table.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/table_def.h"
#include "qbtool_session.h"

namespace {

using qb::test::Outcome;

// Every test starts from the one stock TSTASX, imported from a generated CSV and recalculated, so
// each command reads a table of sixty days.
class RenderCommand : public qb::test::QbtoolSession
{
protected:
    void SetUp() override
    {
        // Twelve weeks of weekdays from Monday 2 January to Friday 24 March 2023, slowly rising.
        std::ofstream csv(dir / "TST.csv");
        // Sixty weekdays make twelve weeks of five. Every third day closes 0.3 under the trend and
        // the others close 0.2 over it, so day 1 closes 10.3 and day 3 closes 10.0.
        for (int day = 0; day < 60; ++day) {
            const double close = 10 + 0.1 * day + (day % 3 == 0 ? -0.3 : 0.2);
            // After the code and date come the open, low, high, close and volume, so day 29 writes
            // 13.0, 12.7, 13.5, 13.1 and 1290.
            csv << "TST," << weekday(day) << ',' << close - 0.1 << ',' << close - 0.4 << ','
                << close + 0.4 << ',' << close << ',' << 1000 + 10 * day << '\n';
        }
        csv.close();
        ASSERT_EQ(qbtool("init" + data()).status, 0);
        ASSERT_EQ(qbtool("import-prices" + data() + " " + (dir / "TST.csv").string()).status, 0);
        ASSERT_EQ(qbtool("recalc" + data() + " TSTASX").status, 0);
    }
    // The n-th weekday from Monday 2 January 2023 as yyyymmdd.
    static std::string weekday(int n)
    {
        // Each full week adds 7 days and the remainder adds its weekday: n = 59 gives 1 + 77 + 4 =
        // 82, which is past 59 and so in March, as day 82 + 1 - 59 = 24. The month bounds fit
        // non-leap years such as 2023.
        const int dayOfYear = 1 + 7 * (n / 5) + n % 5; // counted from 0 on 1 January
        const int month = dayOfYear < 31 ? 1 : dayOfYear < 59 ? 2 : 3;
        const int day = dayOfYear + 1 - (month == 1 ? 0 : month == 2 ? 31 : 59);
        char text[9];
        std::snprintf(text, sizeof text, "2023%02d%02d", month, day);
        return text;
    }
};

TEST_F(RenderCommand, OperationsStateAndLights)
{
    const Outcome ops = qbtool(
        "render" + data()
        + " TSTASX --size 400x300 --codes 34+,2+ --date-line 20230324 --ops --state");
    ASSERT_EQ(ops.status, 0) << ops.output;
    // The drawing opens by filling the whole 400x300 area; rfind at position 0 tests for a prefix.
    EXPECT_EQ(ops.output.rfind("brush clBtnFace\nfill 0 0 400 300\n", 0), 0u);
    // The window runs from the first imported day to the last, and the scroll line below carries
    // the count of sixty days.
    EXPECT_NE(ops.output.find("\nwindow 20230102 20230324 4 11\n"), std::string::npos)
        << ops.output;
    EXPECT_NE(ops.output.find("\nscroll 0 0 60 1 10 345\n"), std::string::npos);
    EXPECT_NE(ops.output.find("\ntrace 0 11 17 356 205 69 47 "), std::string::npos);
    EXPECT_NE(ops.output.find("\nlabels 02/01/2023|"), std::string::npos);
    EXPECT_NE(ops.output.find("\nlights stored\n"),
              std::string::npos); // the Date Line on the last day

    const Outcome earlier = qbtool("render" + data()
                                   + " TSTASX --size 400x300 --date-line 20230301 --ops --state");
    const Outcome lights = qbtool("lights" + data() + " TSTASX 20230301");
    ASSERT_EQ(lights.status, 0) << lights.output;
    // lights prints 23 bytes for the day, and the render with its Date Line on 1 March must carry
    // that same text after "lights ".
    ASSERT_EQ(lights.output.size(), 23u);
    EXPECT_NE(earlier.output.find("\nlights " + lights.output), std::string::npos);

    // An unknown stock fails with status 1. Asking for --ops and --png together is a usage error
    // with status 2. 1 January 2023 is a Sunday before the first imported day.
    EXPECT_EQ(qbtool("render" + data() + " NONE --ops").status, 1);
    EXPECT_EQ(qbtool("render" + data() + " TSTASX --ops --png x.png").status, 2);
    EXPECT_EQ(qbtool("lights" + data() + " TSTASX 20230101").status, 1);
}

// A relative FILE is in the working directory, not in the data directory the session enters.
TEST_F(RenderCommand, PngIsTheOneFileWritten)
{
    const std::filesystem::path picture = dir / "graph.png";
    // The shell first changes into the session directory, so the relative graph.png lands beside
    // the data directory and not inside it.
    const Outcome png = qb::test::run(
        "cd " + dir.path().string() + " && QUILLBARROW_REGISTRY=" + (dir / "registry.db").string()
        + " " + QBTOOL_PATH + " render" + data() + " TSTASX --weekly --png graph.png 2>&1");
    // A build without the GUI cannot draw a PNG, so the test is skipped instead of failed.
    if (png.output.find("built without the GUI") != std::string::npos)
        GTEST_SKIP() << png.output;
    ASSERT_EQ(png.status, 0) << png.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "graph.png"));
    std::ifstream file(picture, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    // Bytes 1 to 3 of a PNG file's signature spell PNG.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(RenderCommand, GraphPointerHintsAndDragsAsTheViewHandsThemOver)
{
    // Bars of 3 pixels from x 11; the price area 11..356 x 17..205; the Stop Loss unset.
    const Outcome out = qbtool("graph-pointer" + data()
                               + " TSTASX --size 400x300 hint:100,100 hint:5,5"
                                 " drag:359,200:100,100 drag:359,99:100,10 drag:357,270:150,100"
                                 " drag:100,80:200,150 drag:20,5:30,5");
    ASSERT_EQ(out.status, 0) << out.output;
    // hint:100,100 falls on bar (100 - 11) / 3 = 29, which is day 29, 10 February, so it shows
    // that day's open, low, high, close and volume. hint:5,5 lies outside the price area and gives
    // a bare hint. The drag ending at x 150 lands on bar 46, 7 March, which becomes the Date Line.
    EXPECT_EQ(out.output,
              "hint 10/02/2023  Open:13.000  Low:12.700  High:13.500  Close:13.100  Volume:1290\n"
              "hint\n"
              "horizontal 2 13.40426 20230210\n"
              "horizontal 2 0 0\n"
              "dateline 20230307\n"
              "freestyle FreeStyle1 20230213 14.21277 20230324 11.38298\n"
              "freestyle none\n");

    // Naming no action, or giving a drag without its end point, is a usage error with status 2; an
    // unknown stock fails with status 1.
    EXPECT_EQ(qbtool("graph-pointer" + data() + " TSTASX").status, 2);
    EXPECT_EQ(qbtool("graph-pointer" + data() + " TSTASX drag:1,2").status, 2);
    EXPECT_EQ(qbtool("graph-pointer" + data() + " NONE hint:1,2").status, 1);
}

// The stop-loss and start-gain dates are columns of the stock list that a script can set.
TEST_F(RenderCommand, StockSetTakesTheStopLossAndStartGainDates)
{
    const std::string db = " " + (dir / "data" / "Quillbarrow.db").string();
    // The dates are given as yyyymmdd and stored as day numbers, so 20230201 becomes 44958, while
    // 0 stays 0.
    ASSERT_EQ(qbtool("stock set" + data() + " TSTASX STOPLOSS=11.5 SLDATE=20230201 SGDATE=0").status,
              0);
    EXPECT_EQ(qbtool("sql" + db + " 'SELECT STOPLOSS, SLDATE, SGDATE FROM mainPFO'").output,
              "STOPLOSS|SLDATE|SGDATE\n11.5|44958|0\n");
    // Month 13 makes 20231301 no date, so the command fails with status 1 and names the value in
    // its message.
    const Outcome refused = qbtool("stock set" + data() + " TSTASX SGDATE=20231301");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("20231301 is no value"), std::string::npos) << refused.output;
}

TEST_F(RenderCommand, GannLinesOfTheBreakOutColumns)
{
    {
        // The block closes the database before qbtool opens the same stock table.
        qb::Database db(dir / "data" / "ASX" / "TSTASX.db");
        qb::Statement set(db,
                          "UPDATE " + qb::quoteName(qb::kFileTableName)
                              + " SET BOSHORT = :state WHERE STKDATE = :day");
        // Five days get BOSHORT states written directly, and the Gann lines below start and end on
        // these days.
        for (const auto &[day, state] : {std::pair{"20230103", 10},
                                         std::pair{"20230104", 13},
                                         std::pair{"20230106", 4},
                                         std::pair{"20230109", 9},
                                         std::pair{"20230110", 9}}) {
            // The one statement is run once for each day with new bindings; the day is bound as
            // the day number that parseYyyymmdd gives.
            set.bind(":state", qb::Value(state));
            set.bind(":day", qb::Value(*qb::parseYyyymmdd(day)));
            set.run();
        }
    }
    // The lines are drawn all the same; the error reported makes the exit status 1.
    const Outcome out = qbtool("gann" + data() + " TSTASX --gann-st --breakout-lt");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output,
              "error: TrGann: Unknown response from GetGannBuySellHold\n"
              "GannST1 000000FF 2 20230102 9.3 20230103 10.7\n"
              "GannST2 000000FF 2 20230103 10.7 20230104 10.7\n"
              "GannST3 00008000 2 20230104 10.7 20230104 10\n");
    // --breakout-st alone prints no line and reports no error, so it exits with status 0.
    EXPECT_EQ(qbtool("gann" + data() + " TSTASX --breakout-st").output, "");
    EXPECT_EQ(qbtool("gann" + data() + " TSTASX --breakout-st").status, 0);

    // render draws the same three lines as traces of the graph.
    const auto traces = [](const std::string &state) {
        std::size_t count = 0;
        // ++at steps past each match so the next find starts after it; a trace at the very start,
        // with no newline before it, would not be counted.
        for (std::size_t at = 0; (at = state.find("\ntrace ", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    const std::string render = "render" + data() + " TSTASX --size 400x300 --ops --state";
    const Outcome without = qbtool(render);
    const Outcome with = qbtool(render + " --gann-st --breakout-lt");
    ASSERT_EQ(without.status, 0) << without.output;
    EXPECT_EQ(with.status, 1);
    EXPECT_EQ(with.output.rfind("error: TrGann: Unknown response from GetGannBuySellHold\n", 0), 0u);
    // The two options add exactly the three lines that gann printed, and the same error still
    // makes the status 1.
    EXPECT_EQ(traces(with.output), traces(without.output) + 3);
    // --gann is not an option of the command, so it is a usage error.
    EXPECT_EQ(qbtool("gann" + data() + " TSTASX --gann").status, 2);
    EXPECT_EQ(qbtool("gann" + data() + " NONE").status, 1);
}

} // namespace
