// qbtool overview as a script uses it, on a data directory of its own: a stock as shown under its
// portfolio and under its service, a list, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "qbtool_session.h"

namespace {

using OverviewCommand = qb::test::QbtoolSession;

TEST_F(OverviewCommand, StockAndListOverviews)
{
    // Each setup step must succeed: init makes the tables in the session's empty data directory,
    // and the first portfolio made is named P001.
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX ABC 'ABC Ltd' 2.5 20010305").status, 0);
    ASSERT_EQ(qbtool("portfolio new" + data() + " Mine").output, "P001\n");
    ASSERT_EQ(qbtool("trans add" + data() + " ABCASX B 20000305 100 2.00 30 --portfolio P001").status,
              0);
    ASSERT_EQ(qbtool("trans add" + data() + " ABCASX D 20000905 0 12.5 0").status, 0);

    // 100 shares at 2.00 plus 30 cost 230.00 and are worth 250.00 at the stock's 2.5, a gain of
    // 20.00, and 20 / 230 = 8.7%; the buy is dated a year before the date given to stock add, and
    // the rate of return equals that gain.
    const std::string portfolio = "Bought\t230.00\n"
                                  "Sold\t0.00\n"
                                  "Worth\t250.00\n"
                                  "Dividends\t0.00\n"
                                  "Gain\t8.7% (20.00)\n"
                                  "Internal Rate of Return\t8.7%\n";
    const qb::test::Outcome inPortfolio = qbtool("overview" + data() + " ABCASX --in P001");
    EXPECT_EQ(inPortfolio.status, 0);
    EXPECT_EQ(inPortfolio.output, portfolio);
    // Listing portfolio P001 gives the same figures, because ABCASX is the only thing bought into
    // it.
    EXPECT_EQ(qbtool("overview" + data() + " --list P001").output, portfolio);
    // Under the service the dividend counts too.
    const std::string all = qbtool("overview" + data() + " ABCASX").output;
    // The dividend of 12.50 was entered without --portfolio, so it counts only here: 20.00 + 12.50
    // = 32.50, and 32.5 / 230 = 14.1%. Only the lines before the rate of return are compared.
    EXPECT_EQ(all.substr(0, all.find("Internal")),
              "Bought\t230.00\nSold\t0.00\nWorth\t250.00\nDividends\t12.50\nGain\t14.1% (32.50)\n");
    EXPECT_EQ(qbtool("overview" + data() + " --list ASX --sub 3").output,
              "Bought\t0.00\nSold\t0.00\nWorth\t0.00\nDividends\t0.00\nGain\t0.0% (0.00)\n"
              "Internal Rate of Return\t\n");

    EXPECT_EQ(qbtool("overview" + data() + " --list NOPE").status, 1);
    EXPECT_EQ(qbtool("overview" + data() + " ABCASX --in NOPE").output,
              "qbtool overview: no list NOPE\n");
    // Naming no stock, using --sub with a stock, giving --sub 33, or naming a list together with a
    // stock are usage errors with status 2, unlike an unknown list's status 1.
    for (const char *bad : {"", " ABCASX --sub 2", " --list ASX --sub 33", " --list ASX ABCASX"})
        EXPECT_EQ(qbtool("overview" + data() + bad).status, 2) << bad;
}

} // namespace
