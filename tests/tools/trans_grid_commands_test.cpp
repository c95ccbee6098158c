// qbtool trans edit, allot and delete as a script uses them: an edit's stored amounts, a refusal on
// stderr, a date, an allotment to a portfolio and a deletion by INDEX.
#include <gtest/gtest.h>

#include <string>

#include "qbtool_session.h"

namespace {

using TransGridCommands = qb::test::QbtoolSession;

TEST_F(TransGridCommands, EditAndDeleteByIndex)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX ABC 'ABC Ltd' 2.5 20010305").status, 0);
    ASSERT_EQ(qbtool("trans add" + data() + " ABCASX B 20010105 100 1.50 30").status, 0);

    const qb::test::Outcome edited = qbtool("trans edit" + data() + " 1 Quantity 200");
    EXPECT_EQ(edited.status, 0);
    EXPECT_EQ(edited.output, "BOUGHTFOR 330 SOLDFOR NULL EFFB4TAX -330\n");
    EXPECT_EQ(qbtool("trans edit" + data() + " 1 TrnDate 20010106").output,
              "BOUGHTFOR 330 SOLDFOR NULL EFFB4TAX -330\n");
    const qb::test::Outcome refused = qbtool("trans edit" + data() + " 1 Dividend 5");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "Dividend data can only be edited on a dividend transaction\n");
    EXPECT_EQ(qbtool("trans edit" + data() + " 1 TrnDate 2001-01-06").status, 1);

    ASSERT_EQ(qbtool("portfolio new" + data() + " Mine").status, 0);
    EXPECT_EQ(qbtool("trans allot" + data() + " 1 P001").output, "allotted 1 to P001\n");
    EXPECT_EQ(qbtool("trans allot" + data() + " 1 ASX").status, 1);
    EXPECT_EQ(qbtool("trans allot" + data() + " 7 P001").status, 1);

    EXPECT_EQ(qbtool("trans delete" + data() + " 1").output, "deleted 1\n");
    EXPECT_EQ(qbtool("trans delete" + data() + " 1").status, 1);
}

} // namespace
