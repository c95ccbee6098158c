// Snapshots of a price table and of queries: fields by number, date order, NULL, the cursor, bookmarks
// of one snapshot, and the whole-day locate.
#include "graph/graph_data_set.h"

#include <gtest/gtest.h>

#include "analysis/stock_price_table.h"
#include "graph/graph_support.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/query.h"

namespace qb {
namespace {

// Members are built in declaration order, so dir exists before file takes its path inside it, and
// each test starts from an empty GraphDataSet.
class GraphDataSetTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "prices.db";
    GraphDataSet data;
};

TEST_F(GraphDataSetTest, PriceTableInDateOrderWithItsFieldsByNumber)
{
    // The dates are written out of order so that the checks below show loading sorts them: the
    // first record is 45001, then 45002, then 45003.
    const std::vector<DayNumber> dates{45003, 45001, 45002};
    test::writePriceTable(file, dates);
    Database db(file);
    // One average is set on the middle day and one close is nulled on the first, so both a Float
    // field and the reading of NULL can be checked.
    db.exec("UPDATE data SET MA1SHORT = 7.5 WHERE STKDATE = 45002; "
            "UPDATE data SET CLOSE = NULL WHERE STKDATE = 45001;");
    data.loadStockPriceTable(db);

    ASSERT_EQ(data.fieldCount(), kStockPriceFieldCount);
    EXPECT_EQ(data.column(spSTKDATE).name, "STKDATE");
    EXPECT_EQ(data.column(spOPEN).type, FieldType::Currency);
    EXPECT_EQ(data.column(spMA1SHORT).type, FieldType::Float);
    EXPECT_EQ(data.FieldIndex("close"), spCLOSE);
    EXPECT_EQ(data.FieldIndex("NOPE"), -1);
    // A field number one past the last and a negative one both throw DatabaseError instead of
    // reading outside the row.
    EXPECT_THROW(data.column(kStockPriceFieldCount), DatabaseError);
    EXPECT_THROW(data.asFloat(-1), DatabaseError);

    ASSERT_EQ(data.RecordCount(), 3);
    EXPECT_EQ(data.date(), 45001);
    EXPECT_EQ(data.asFloat(spCLOSE), 0); // NULL reads 0
    EXPECT_EQ(data.asFloat(spOPEN), 2);  // the second row written
    data.Next();
    EXPECT_EQ(data.asFloat(spMA1SHORT), 7.5);
    EXPECT_EQ(data.asString(spMA1SHORT), "7.5");
    data.Next();
    EXPECT_EQ(data.date(), 45003);
    EXPECT_EQ(data.asFloat(spVOLUME), 100);
}

TEST_F(GraphDataSetTest, CursorFollowsTheTableRules)
{
    EXPECT_TRUE(data.Bof() && data.Eof());
    EXPECT_EQ(data.RecNo(), -1);
    EXPECT_EQ(data.date(), 0); // nothing loaded: no record
    test::writePriceTable(file, test::consecutiveDays(45000, 3));
    Database db(file);
    data.loadStockPriceTable(db);
    EXPECT_TRUE(data.Bof());
    EXPECT_FALSE(data.Eof());
    // Prior on the first record stays there, so RecNo remains 1; record numbers count from 1.
    data.Prior();
    EXPECT_EQ(data.RecNo(), 1);
    data.Last();
    EXPECT_TRUE(data.Eof());
    EXPECT_FALSE(data.Bof());
    // MoveBy returns the distance it actually moved: from record 3, a step of -5 stops after 2 at
    // the first record and sets Bof because the move hit the start.
    EXPECT_EQ(data.MoveBy(-5), -2);
    EXPECT_TRUE(data.Bof());
    // A move that ends on an inner record clears both flags.
    EXPECT_EQ(data.MoveBy(1), 1);
    EXPECT_FALSE(data.Bof() || data.Eof());
}

TEST_F(GraphDataSetTest, BookmarksNameRowsOfOneSnapshot)
{
    test::writePriceTable(file, test::consecutiveDays(45000, 5));
    Database db(file);
    data.loadStockPriceTable(db);
    // From record 1, three steps land on record 4, which is 45003 among the days 45000 to 45004.
    data.MoveBy(3);
    const GraphDataSet::Bookmark mark = data.GetBookmark();
    data.Last();
    data.GotoBookmark(mark);
    EXPECT_EQ(data.date(), 45003);
    EXPECT_FALSE(data.Bof() || data.Eof());

    // Reloading makes a new snapshot even when the rows are the same, so the old bookmark no
    // longer names a row, going to it throws, and the cursor stays on the reload's first record.
    data.loadStockPriceTable(db); // the same rows, read again
    EXPECT_FALSE(data.BookmarkValid(mark));
    EXPECT_THROW(data.GotoBookmark(mark), DatabaseError);
    EXPECT_EQ(data.RecNo(), 1);

    // A bookmark of one data set is not valid in another, even over the same table.
    GraphDataSet other;
    other.loadStockPriceTable(db);
    EXPECT_FALSE(other.BookmarkValid(mark));
}

TEST_F(GraphDataSetTest, LocateMatchesWholeDays)
{
    // 45002.75 has a fraction of a day; Locate compares whole days, so 45002.0 finds record 2 and
    // 45004.5 finds record 3.
    test::writePriceTable(file, std::vector<DayNumber>{45000, 45002.75, 45004});
    Database db(file);
    data.loadStockPriceTable(db);
    EXPECT_TRUE(data.Locate(45002.0f));
    EXPECT_EQ(data.RecNo(), 2);
    data.Last();
    // No record falls on day 45003, so Locate reports false and leaves the cursor on the last
    // record, where Eof still holds.
    EXPECT_FALSE(data.Locate(45003));
    EXPECT_TRUE(data.Eof()); // not found: the cursor stays
    EXPECT_FALSE(data.Locate(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(data.Locate(45004.5));
    EXPECT_FALSE(data.Eof());
}

TEST_F(GraphDataSetTest, LocateFindsTheFirstRowOfTheDayInAnyOrder)
{
    // A table in date order (a NULL date first, a day twice) and a query in no order.
    test::PriceRows rows;
    for (const double day : {45001.0, 45003.75, 45003.25, 45007.0, 45002.0})
        rows.day(day, day, day, day, day, 1);
    // An empty row gives a record whose date is NULL; in the table it sorts first, and Locate(0)
    // finds it as record 1.
    rows.rows.push_back({});
    test::writePriceTable(file, rows);
    Database db(file);
    GraphDataSet query;
    // OPEN equals the date here, so the query's rows run from 45007 down to 45001, without the
    // NULL row.
    Query unordered(db,
                    "SELECT STKDATE, OPEN FROM data WHERE STKDATE IS NOT NULL ORDER BY OPEN DESC");
    query.loadQuery(unordered);
    data.loadStockPriceTable(db);
    // Day 45003 matches both 45003.25 and 45003.75: the table finds 45003.25 at row 4, while the
    // query, where 45003.75 comes first, finds row 2; 45001.5 finds the day 45001.
    const struct
    {
        double day;
        int tableRow, queryRow; // 0: not found
    } cases[] = {
        {45003, 4, 2},
        {45001.5, 2, 5},
        {45007, 6, 1},
        {45002, 3, 4},
        {45004, 0, 0},
        {0, 1, 0},
        {44000, 0, 0},
        {46000, 0, 0},
    };
    for (const auto &c : cases) {
        // Both cursors go back to the first record before each case, so every search starts from
        // the same place.
        data.First();
        query.First();
        EXPECT_EQ(data.Locate(c.day) ? data.RecNo() : 0, c.tableRow) << c.day;
        EXPECT_EQ(query.Locate(c.day) ? query.RecNo() : 0, c.queryRow) << c.day;
    }
}

TEST_F(GraphDataSetTest, QueryColumnsOfTextAndNumbers)
{
    Database db(file);
    db.exec("CREATE TABLE pie(VALUE REAL, NAME TEXT); "
            "INSERT INTO pie VALUES (12.5, 'BHP'), (NULL, 'RIO'), (3, NULL);");
    // The NULL row passes the IS NULL test, 12.5 and 3 both exceed 1, so all three rows come back.
    Query query(db, "SELECT VALUE, NAME FROM pie WHERE VALUE IS NULL OR VALUE > :least");
    query.ParamByName("least", Value(1.0));
    data.loadQuery(query);
    // The data set holds the rows it read, and they stay readable after the query is closed.
    EXPECT_FALSE(query.Active());
    ASSERT_EQ(data.RecordCount(), 3);
    EXPECT_EQ(data.column(0).type, FieldType::Float);
    EXPECT_EQ(data.column(1).type, FieldType::String);
    EXPECT_EQ(data.asFloat(0), 12.5);
    EXPECT_EQ(data.asString(1), "BHP");
    // Text in a numeric read throws ConvertError, unlike NULL, which reads 0 on the next record.
    EXPECT_THROW(data.asFloat(1), ConvertError);
    data.Next();
    EXPECT_EQ(data.asFloat(0), 0);
    data.Next();
    // A NULL text reads as the empty string.
    EXPECT_EQ(data.asString(1), "");
}

} // namespace
} // namespace qb
