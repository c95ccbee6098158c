// qbtool tree, find-stock and findex as a script uses them, on a data directory of its own: the tree
// with and without its stocks, Find's answers and exit status (a delisted stock in no portfolio
// included), and a node value's bits both ways.
#include <gtest/gtest.h>

#include <string>

#include "qbtool_session.h"

namespace {

using TreeCommands = qb::test::QbtoolSession;

TEST_F(TreeCommands, TreeAndFindStock)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX ANZ 'ANZ Bank' 25 20191213").status, 0);
    ASSERT_EQ(qbtool("portfolio new" + data() + " Mine").output, "P001\n");
    ASSERT_EQ(qbtool("portfolio add" + data() + " P001 BHPASX").status, 0);

    EXPECT_EQ(qbtool("tree" + data()).output,
              "Stocks\n"
              "  ASX Australian Stock Exchange [1 0]\n"
              "  NZSE New Zealand Stock Exchange [2 0]\n"
              "  ZDELISTED Delisted Stocks [3 0]\n"
              "Other Investments\n"
              "Portfolios\n"
              "  Mine [4 0]\n");
    EXPECT_EQ(qbtool("tree" + data() + " --fill").output,
              "Stocks\n"
              "  ASX Australian Stock Exchange [1 0]\n"
              "    ANZASX ANZ Bank\n"
              "    BHPASX BHP Group\n"
              "  NZSE New Zealand Stock Exchange [2 0]\n"
              "  ZDELISTED Delisted Stocks [3 0]\n"
              "Other Investments\n"
              "Portfolios\n"
              "  Mine [4 0]\n"
              "    BHPASX BHP Group\n");

    EXPECT_EQ(qbtool("find-stock" + data() + " BHPASX").output, "ASX 0 2\n");
    EXPECT_EQ(qbtool("find-stock" + data() + " BHPASX --from ASX --at 2").output, "P001 0 1\n");
    const qb::test::Outcome none = qbtool("find-stock" + data() + " BHPASX --from P001 --at 1");
    EXPECT_EQ(none.output, "not found\n");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(qbtool("find-stock" + data() + " BHPASX --from NOPE").status, 2);
}

// Find walks the lists in the order the tree shows them: a delisted stock that is in no portfolio is
// found from the tree's root and from every list node before its list.
TEST_F(TreeCommands, FindStockReachesADelistedStockInNoPortfolio)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " NZSE S0002 'Sample two' 1 20191213").status, 0);
    ASSERT_EQ(qbtool("delist" + data() + " 1").status, 0);
    for (const char *from : {"", " --from ASX", " --from NZSE", " --from ZDELISTED"}) {
        const qb::test::Outcome found = qbtool("find-stock" + data() + " S00021ZNZSE" + from);
        EXPECT_EQ(found.output, "1ZNZSE 0 1\n") << from;
        EXPECT_EQ(found.status, 0) << from;
    }
}

TEST_F(TreeCommands, FindexBothWays)
{
    EXPECT_EQ(qbtool("findex encode 12 3").output, "41407ae1\n");
    EXPECT_EQ(qbtool("findex decode 41407ae1").output, "12 3\n");
    EXPECT_EQ(qbtool("findex decode " + qbtool("findex encode 131071 32").output).output,
              "131071 32\n");
    EXPECT_EQ(qbtool("findex encode 12 33").status, 2);
    EXPECT_EQ(qbtool("findex decode xyz").status, 2);
}

} // namespace
