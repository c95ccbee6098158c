// The table cursor: Bof/Eof/RecNo rules, orders, Locate, FindKey, ranges, editing, NULLs, key
// violations, refresh, and a second thread reading while one writes.
#include "platform/table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "platform/database.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Five indexes cover the orders under test: AutoInc primary, case-insensitive, two-field
// case-sensitive, descending, and unique on NAME.
TableDef stockDef()
{
    return {"Stocks",
            {{"ID", FieldType::AutoInc, 0},
             {"CODE", FieldType::String, 10},
             {"NAME", FieldType::String, 20},
             {"DAY", FieldType::DateTime, 0},
             {"PRICE", FieldType::Currency, 0},
             {"QTY", FieldType::Integer, 0},
             {"HELD", FieldType::Boolean, 0}},
            {{"ById", {"ID"}, ixPrimary},
             {"ByCode", {"CODE"}, ixCaseInsensitive},
             {"ByCodeDay", {"CODE", "DAY"}, 0},
             {"ByDayDesc", {"DAY"}, ixDescending},
             {"UniqueName", {"NAME"}, ixUnique}}};
}

class TableTest : public ::testing::Test
{
protected:
    // Each test starts with an empty Stocks table.
    void SetUp() override { createTable(db, stockDef()); }
    // Sets only CODE, NAME and DAY, so QTY, PRICE and HELD stay NULL and ID comes from AutoInc.
    void add(Table &t, const std::string &code, const std::string &name, double day)
    {
        t.Append();
        t.FieldByName("CODE").setString(code);
        t.FieldByName("NAME").setString(name);
        t.FieldByName("DAY").setDateTime(day);
        t.Post();
    }
    // Rows in cursor order as "CODE/DAY" words.
    std::string walk(Table &t)
    {
        // Starting from First moves the cursor and leaves it at Eof.
        std::string out;
        for (t.First(); !t.Eof(); t.Next()) {
            if (!out.empty())
                out += ' ';
            out += t.FieldByName("CODE").asString();
            out += '/';
            // DAY is read as a float and cut to an int, so 2.5 prints as 2.
            out += std::to_string(static_cast<int>(t.FieldByName("DAY").asFloat()));
        }
        return out;
    }
    // Four codes that differ only in case, with days 3, 1, 2, 4 and IDs 1 to 4, so each order
    // gives a different sequence. Names n1 to n4 are distinct, as UniqueName needs.
    void fill(Table &t)
    {
        add(t, "bhp", "n1", 3);
        add(t, "ANZ", "n2", 1);
        add(t, "BHP", "n3", 2);
        add(t, "anz", "n4", 4);
    }
    test::TempDir dir;
    Database db{dir / "main.db"};
};

// Runs "first next prior last moveby:N recno:N" on a table and reports "recno bof eof".
std::string runMoves(Table &t, const std::string &script)
{
    // Words it does not know are skipped; "open" closes and reopens the table.
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
        if (op == "first")
            t.First();
        else if (op == "last")
            t.Last();
        else if (op == "next")
            t.Next();
        else if (op == "prior")
            t.Prior();
        else if (op.rfind("moveby:", 0) == 0)
            t.MoveBy(std::stoi(op.substr(7)));
        else if (op.rfind("recno:", 0) == 0)
            t.SetRecNo(std::stoi(op.substr(6)));
        else if (op == "delete")
            t.Delete();
        else if (op == "open") {
            t.Close();
            t.Open();
        }
    }
    // An empty table reports RecNo -1.
    return std::to_string(t.RecNo()) + (t.Bof() ? " bof" : "") + (t.Eof() ? " eof" : "");
}

TEST_F(TableTest, BofEofAndRecNoFollowTheClassLibrary)
{
    struct Case
    {
        int rows;
        const char *script;
        const char *expected;
    };
    // Bof and Eof are set by First and Last and by a move that runs past an end, while Prior and
    // MoveBy onto an end row do not set them. SetRecNo past the end stops on the last row without
    // Eof. An empty table stays at -1 with both set whatever moves are made.
    const Case cases[] = {
        {3, "open", "1 bof"},
        {3, "last", "3 eof"},
        {3, "last next", "3 eof"},
        {3, "last next next prior", "2"},
        {3, "first prior", "1 bof"},
        {3, "first next", "2"},
        {3, "first next prior", "1"}, // Prior onto the first row does not set Bof
        {3, "first next prior prior", "1 bof"},
        {3, "first moveby:2", "3"}, // an exact move to the last row does not set Eof
        {3, "first moveby:5", "3 eof"},
        {3, "last moveby:-5", "1 bof"},
        {3, "first moveby:0", "1 bof"},
        {3, "last prior", "2"},
        {3, "recno:2", "2"},
        {3, "recno:9", "3"},
        {1, "open", "1 bof"},
        {1, "first next", "1 eof"},
        {1, "last", "1 eof"},
        {1, "last prior", "1 bof"},
        {0, "open", "-1 bof eof"},
        {0, "next prior last moveby:3", "-1 bof eof"},
        {3, "recno:2 delete", "2"}, // the row that followed
        {3, "last delete", "2"},    // the new last row
        {1, "delete", "-1 bof eof"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows: " + c.script);
        // Creating the table again empties it, so each case starts with exactly c.rows rows.
        createTable(db, stockDef());
        Table t(db, "Stocks");
        t.Open();
        for (int i = 0; i < c.rows; ++i)
            add(t,
                std::string("C").append(1, char('0' + i)),
                std::string("n").append(1, char('0' + i)),
                i);
        // The script starts on row 1 with Bof set, just as after Open.
        t.First();
        EXPECT_EQ(runMoves(t, c.script), c.expected);
        // Scripts with a delete remove one row.
        EXPECT_EQ(t.RecordCount(),
                  c.rows - (std::string(c.script).find("delete") != std::string::npos ? 1 : 0));
    }
}

TEST_F(TableTest, OrdersByIndexesAndFields)
{
    Table t(db, "Stocks");
    t.Open();
    fill(t);
    EXPECT_EQ(walk(t), "bhp/3 ANZ/1 BHP/2 anz/4"); // primary: the AutoInc order
    t.setIndexName("ByCode");                      // case-insensitive, ties by insertion
    EXPECT_EQ(walk(t), "ANZ/1 anz/4 bhp/3 BHP/2");
    t.setIndexName("ByCodeDay"); // case-sensitive: upper case first
    EXPECT_EQ(walk(t), "ANZ/1 BHP/2 anz/4 bhp/3");
    t.setIndexName("ByDayDesc");
    EXPECT_EQ(walk(t), "anz/4 bhp/3 BHP/2 ANZ/1");
    // A plain field list orders by DAY ascending, 1 to 4, with no index named.
    t.setIndexFieldNames("DAY");
    EXPECT_EQ(walk(t), "ANZ/1 BHP/2 bhp/3 anz/4");
    // An unknown index name throws.
    EXPECT_THROW(t.setIndexName("Nothing"), DatabaseError);
}

TEST_F(TableTest, PostedRowsTakeTheirPlaceAndTheCursorFollows)
{
    Table t(db, "Stocks");
    // Ordered by DAY, set before Open.
    t.setIndexFieldNames("DAY");
    t.Open();
    fill(t);
    add(t, "MID", "n5", 2.5);
    // Day 2.5 falls between days 2 and 3, so MID becomes row 3 of days 1, 2, 2.5, 3, 4.
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_EQ(t.FieldByName("CODE").asString(), "MID");
    EXPECT_EQ(t.FieldByName("ID").asInteger(), 5); // the AutoInc number is read back
    ASSERT_TRUE(t.Locate("CODE", {Value("ANZ")}));
    t.Edit();
    t.FieldByName("DAY").setDateTime(9);
    t.Post();
    // ANZ's day goes from 1 to 9, so it moves to row 5; Post leaves Eof clear.
    EXPECT_EQ(t.RecNo(), 5);
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(walk(t), "BHP/2 MID/2 bhp/3 anz/4 ANZ/9");
    // Moving while editing posts what was set; Cancel restores.
    t.First();
    t.Edit();
    t.FieldByName("QTY").setInteger(7);
    // Moving away from an edited row posts it, so QTY 7 is kept.
    t.Next();
    t.Prior();
    EXPECT_EQ(t.FieldByName("QTY").asInteger(), 7);
    t.Edit();
    t.FieldByName("QTY").setInteger(8);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("QTY").asInteger(), 7);
    // An insert cancelled returns to the row before it.
    t.SetRecNo(2);
    t.Insert();
    // A row being inserted has no record number yet.
    EXPECT_EQ(t.RecNo(), -1);
    t.FieldByName("CODE").setString("X");
    t.Cancel();
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.RecordCount(), 5);
    // Setting a field outside Edit, Insert or Append throws.
    EXPECT_THROW(t.FieldByName("QTY").setInteger(1), DatabaseError); // not editing
}

TEST_F(TableTest, LocateVariants)
{
    Table t(db, "Stocks");
    t.setIndexName("ByCodeDay");
    t.Open();
    // With BHPX added, the ByCodeDay order is ANZ/1, BHP/2, BHPX/5, anz/4, bhp/3.
    fill(t);
    add(t, "BHPX", "n5", 5);
    struct Case
    {
        const char *fields;
        std::vector<Value> values;
        unsigned options;
        const char *found; // "CODE/DAY" or nullptr
    };
    // Field names are separated by semicolons and match in any case. loPartialKey matches a prefix
    // of the field, so "BHPXY", longer than every code, finds nothing. QTY is NULL on every row,
    // so Value() finds the first row, ANZ/1.
    const std::vector<Case> cases = {
        {"CODE", {Value("BHP")}, 0, "BHP/2"},
        {"CODE", {Value("bhp")}, loCaseInsensitive, "BHP/2"}, // the first in the current order
        {"CODE", {Value("Bhp")}, 0, nullptr},
        {"code;day", {Value("anz"), Value(4.0)}, 0, "anz/4"},
        {"CODE;DAY", {Value("anz"), Value(1.0)}, 0, nullptr},
        {"CODE;DAY", {Value("anz"), Value(1.0)}, loCaseInsensitive, "ANZ/1"},
        {"CODE", {Value("BH")}, loPartialKey, "BHP/2"},
        {"CODE", {Value("bhpx")}, loPartialKey | loCaseInsensitive, "BHPX/5"},
        {"CODE", {Value("BHPXY")}, loPartialKey, nullptr},
        {"QTY", {Value()}, 0, "ANZ/1"},  // NULL finds a NULL field
        {"QTY", {Value(0)}, 0, nullptr}, // 0 does not
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " " + (c.found ? c.found : "none"));
        // Last puts the cursor on bhp/3 with Eof set, which lets the failed cases check that the
        // cursor did not move.
        t.Last();
        const bool found = t.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != nullptr);
        if (found) {
            EXPECT_EQ(t.FieldByName("CODE").asString() + "/"
                          + std::to_string(t.FieldByName("DAY").asInteger()),
                      c.found);
            // A found row clears both Bof and Eof.
            EXPECT_FALSE(t.Bof() || t.Eof());
        } else {
            EXPECT_TRUE(t.Eof()); // not found: the cursor stays where it was
            EXPECT_EQ(t.FieldByName("CODE").asString(), "bhp");
        }
    }
    EXPECT_THROW(t.Locate("NOPE", {Value(1)}), DatabaseError);
}

TEST_F(TableTest, FindKeyFindNearestAndRanges)
{
    Table t(db, "Stocks");
    t.setIndexName("ByCodeDay");
    t.Open();
    fill(t);
    // The ByCodeDay order is now ANZ/1, BHP/2, BHP/7, anz/4, bhp/3.
    add(t, "BHP", "n5", 7);
    // One value matches the index's first field only, and the first match in order is BHP/2.
    EXPECT_TRUE(t.FindKey({Value("BHP")}));
    EXPECT_EQ(t.FieldByName("DAY").asInteger(), 2);
    EXPECT_TRUE(t.FindKey({Value("BHP"), Value(7.0)}));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_FALSE(t.FindKey({Value("BHP"), Value(5.0)}));
    EXPECT_EQ(t.RecNo(), 3);
    // FindNearest goes to the first row at or after the key; after (BHP, 5) that is BHP/7.
    t.FindNearest({Value("BHP"), Value(5.0)});
    EXPECT_EQ(t.FieldByName("DAY").asInteger(), 7);
    t.FindNearest({Value("zzz")});
    // "zzz" sorts after every code, "bhp" included, so the cursor stops on the last row.
    EXPECT_EQ(t.RecNo(), 5); // nothing after: the last row
    // Range bounds include both ends; on the first field alone, both BHP rows match.
    t.SetRange({Value("BHP")}, {Value("BHP")});
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(walk(t), "BHP/2 BHP/7");
    EXPECT_FALSE(t.Locate("CODE", {Value("ANZ")})); // outside the range
    add(t, "BHP", "n6", 4);                         // a new row inside the range shows
    EXPECT_EQ(walk(t), "BHP/2 BHP/4 BHP/7");
    // Two-field bounds keep days 3 to 5 within BHP, which leaves only day 4.
    t.SetRange({Value("BHP"), Value(3.0)}, {Value("BHP"), Value(5.0)});
    EXPECT_EQ(walk(t), "BHP/4");
    // The comparison is case-sensitive: ANZ and BHP sort before "C", and anz and bhp after "Z", so
    // the range is empty.
    t.SetRange({Value("C")}, {Value("Z")});
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Bof() && t.Eof());
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 6);
    // The case-insensitive index finds keys in any case.
    t.setIndexName("ByCode");
    // ANZ was inserted before anz, so it is the first key that matches "Anz".
    EXPECT_TRUE(t.FindKey({Value("Anz")}));
    EXPECT_EQ(t.FieldByName("CODE").asString(), "ANZ");
}

TEST_F(TableTest, NullStaysDistinctFromZero)
{
    Table t(db, "Stocks");
    t.Open();
    t.Append();
    t.FieldByName("CODE").setString("A");
    t.FieldByName("QTY").setInteger(0);
    t.Post();
    EXPECT_FALSE(t.FieldByName("QTY").isNull());
    EXPECT_TRUE(t.FieldByName("PRICE").isNull());
    // A NULL field still reads as 0, "" or false, while isNull tells it apart.
    EXPECT_EQ(t.FieldByName("PRICE").asFloat(), 0.0);
    EXPECT_EQ(t.FieldByName("NAME").asString(), "");
    EXPECT_FALSE(t.FieldByName("HELD").asBool());
    t.Edit();
    // clear sets NULL, which the Refresh below reads back from the table.
    t.FieldByName("QTY").clear();
    t.FieldByName("HELD").setBool(true);
    t.Post();
    t.Refresh();
    EXPECT_TRUE(t.FieldByName("QTY").isNull());
    EXPECT_TRUE(t.FieldByName("HELD").asBool());
    EXPECT_EQ(rowCount(db, "Stocks"), 1);
    Statement s(db, "SELECT typeof(HELD), typeof(QTY), typeof(PRICE) FROM Stocks");
    ASSERT_TRUE(s.step());
    // typeof is SQLite's: HELD is kept as an integer, while the cleared QTY and the unset PRICE
    // are both NULL.
    EXPECT_EQ(s.column(0).toText() + s.column(1).toText() + s.column(2).toText(), "integernullnull");
}

TEST_F(TableTest, ATextTooLongIsCutUnlessAnIndexHoldsItsField)
{
    // Cut, a key would name another row (or a file named after it): it is refused instead.
    createTable(db,
                {"Notes",
                 {{"CODE", FieldType::String, 4}, {"NOTE", FieldType::String, 5}},
                 {{"", {"CODE"}, ixPrimary}}});
    Table t(db, "Notes");
    t.Open();
    t.Append();
    t.FieldByName("NOTE").setString("longer than five");
    // CODE is the primary key, so an overlong value throws at once instead of being cut.
    EXPECT_THROW(t.FieldByName("CODE").setString("ABCDE"), DatabaseError);
    t.FieldByName("CODE").setString("ABCD");
    t.Post();
    // NOTE is not in any index, so "longer than five" is cut to its first 5 characters.
    EXPECT_EQ(t.FieldByName("NOTE").asString(), "longe");
    // appendRow applies the same rule and adds no row.
    EXPECT_THROW(appendRow(db, "Notes", {{"CODE", Value("WXYZ1")}}), DatabaseError);
    EXPECT_EQ(rowCount(db, "Notes"), 1);
}

TEST_F(TableTest, KeyViolationLeavesTheEditOpen)
{
    Table t(db, "Stocks");
    t.Open();
    fill(t);
    // After fill the cursor rests on the last row posted, n4.
    t.Edit();
    t.FieldByName("NAME").setString("n2"); // UniqueName
    EXPECT_THROW(t.Post(), KeyViolation);
    // The failed Post keeps the table in Edit with the rejected value, so it can be changed or
    // cancelled.
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(t.FieldByName("NAME").asString(), "n2");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NAME").asString(), "n4");
    t.Append();
    t.FieldByName("NAME").setString("n1");
    EXPECT_THROW(t.Post(), KeyViolation);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(TableTest, FailedTransactionLeavesRowsAsTheyWere)
{
    Table t(db, "Stocks");
    t.Open();
    fill(t);
    try {
        // When add throws, tx is destroyed during unwinding, before the handler runs, so the
        // rollback comes before Cancel closes the insert add left open.
        Transaction tx(db);
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName("QTY").setInteger(99);
            t.Post();
        }
        add(t, "DUP", "n1", 9); // violates UniqueName: everything goes back
        tx.commit();
    } catch (const KeyViolation &) {
        t.Cancel();
    }
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 4);
    for (t.First(); !t.Eof(); t.Next())
        EXPECT_TRUE(t.FieldByName("QTY").isNull());
}

TEST_F(TableTest, FilteredTableEditsItsRowsLikeALiveQuery)
{
    Table t(db, "Stocks");
    t.Open();
    fill(t);
    Table live(db, "Stocks");
    live.setIndexName("ByCodeDay");
    // COLLATE NOCASE lets the filter match both bhp/3 and BHP/2, and the days are bound as
    // parameters.
    live.setFilter("CODE = :code COLLATE NOCASE AND DAY < :before",
                   {{":code", Value("bhp")}, {":before", Value(10.0)}});
    live.Open();
    EXPECT_EQ(live.RecordCount(), 2);
    int seen = 0;
    // In ByCodeDay order BHP/2 is visited first and gets 20, then bhp/3 gets 21, though each Post
    // moves its row out of the filter.
    for (live.First(); !live.Eof(); live.Next()) { // moving the rows out of the filter skips none
        live.Edit();
        live.FieldByName("DAY").setDateTime(20 + seen++);
        live.Post();
    }
    EXPECT_EQ(seen, 2);
    live.Refresh();
    // Every DAY is now 20 or more, so after Refresh the filter keeps no rows.
    EXPECT_EQ(live.RecordCount(), 0);
    t.Refresh();
    EXPECT_EQ(walk(t), "bhp/21 ANZ/1 BHP/20 anz/4");
}

TEST_F(TableTest, RefreshSeesChangesMadeElsewhere)
{
    Table a(db, "Stocks");
    a.setIndexName("ByCode");
    a.Open();
    fill(a);
    // In ByCode order n3 (BHP) is row 4 of ANZ, anz, bhp, BHP.
    a.Locate("NAME", {Value("n3")});
    Database other(dir / "main.db");
    Table b(other, "Stocks");
    b.Open();
    b.Locate("NAME", {Value("n3")});
    b.Edit();
    b.FieldByName("QTY").setInteger(5);
    b.Post();
    // a sees the value b posted through its own connection without a Refresh.
    EXPECT_EQ(a.FieldByName("QTY").asInteger(), 5); // a row's fields are read fresh
    add(b, "AAA", "n9", 0);
    b.Locate("NAME", {Value("n1")});
    b.Delete();
    // One row added and one deleted keep the count at 4 before and after Refresh.
    EXPECT_EQ(a.RecordCount(), 4);
    a.Refresh();
    EXPECT_EQ(a.RecordCount(), 4);
    EXPECT_EQ(a.FieldByName("NAME").asString(), "n3"); // still on its row
    // After the change the order is AAA, ANZ, anz, BHP, and n3 is still row 4.
    EXPECT_EQ(a.RecNo(), 4);
    a.First();
    EXPECT_EQ(a.FieldByName("CODE").asString(), "AAA");
    // AAA was the fifth row added, and its bookmark is 5.
    EXPECT_EQ(a.GetBookmark(), 5);
    // Bookmark 1 is bhp's, the row n1 that b deleted.
    const Table::Bookmark gone = 1;
    EXPECT_FALSE(a.BookmarkValid(gone));
    EXPECT_THROW(a.GotoBookmark(gone), DatabaseError);
}

TEST_F(TableTest, CursorsNoticeRowsChangedElsewhere)
{
    for (const bool otherConnection : {false, true}) {
        SCOPED_TRACE(otherConnection ? "another connection" : "another statement");
        // The rows are cleared, but the table stays, for each round.
        db.exec("DELETE FROM Stocks");
        Table t(db, "Stocks");
        t.setIndexName("ByCode");
        t.Open();
        fill(t);
        ASSERT_TRUE(t.Locate("NAME", {Value("n3")}));
        // In ByCode order n3 (BHP) is last of ANZ, anz, bhp, BHP.
        ASSERT_EQ(t.RecNo(), 4);
        const char *change = "INSERT INTO Stocks(CODE, NAME, DAY) VALUES('AAA', 'n9', 0)";
        if (otherConnection) {
            Database(dir / "main.db").exec(change);
            // Seen at the next move that looks for a row.
            ASSERT_TRUE(t.Locate("NAME", {Value("n3")}));
        } else {
            db.exec(change); // seen at once
        }
        // AAA sorts first, which moves n3 from row 4 to row 5 while the cursor stays on it.
        EXPECT_EQ(t.RecordCount(), 5);
        EXPECT_EQ(t.RecNo(), 5);
        EXPECT_EQ(t.FieldByName("NAME").asString(), "n3");
        EXPECT_EQ(walk(t), "AAA/0 ANZ/1 anz/4 bhp/3 BHP/2");
    }
}

TEST_F(TableTest, AnOpenedCursorReadsItsRowsWhenFirstAskedFor)
{
    Table t(db, "Stocks");
    t.Open();
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof()); // the table is empty when the cursor opens
    Database(dir / "main.db").exec("INSERT INTO Stocks(CODE, NAME, DAY) VALUES('AAA', 'n9', 0)");
    // The cursor opened on an empty table, yet the row added through another connection is read at
    // First.
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("NAME").asString(), "n9");
}

TEST_F(TableTest, RowsARollbackTookBackAreGoneFromTheCursor)
{
    Table t(db, "Stocks");
    t.Open();
    fill(t);
    {
        Transaction tx(db);
        db.exec("INSERT INTO Stocks(CODE, NAME, DAY) VALUES('AAA', 'n9', 0)");
        // Inside the uncommitted transaction the cursor sees the new row as last.
        t.Last();
        EXPECT_EQ(t.FieldByName("NAME").asString(), "n9");
    }
    // tx ended without commit, so the row is gone again and n4 is last once more.
    EXPECT_EQ(t.RecordCount(), 4);
    t.Last();
    EXPECT_EQ(t.FieldByName("NAME").asString(), "n4");
}

TEST_F(TableTest, ReaderThreadSeesWholeTransactionsOnly)
{
    Table t(db, "Stocks");
    t.Open();
    fill(t);
    std::atomic<bool> done = false;
    std::atomic<int> odd = 0, reads = 0;
    // The reader runs on its own connection and keeps reading until the writer is done and at
    // least 5 reads have been made, so the check still runs if the writer finishes first.
    std::thread reader([&] {
        Database own(dir / "main.db");
        Table r(own, "Stocks");
        r.Open();
        while (!done || reads < 5) {
            Transaction snapshot(own,
                                 Transaction::Kind::Read); // one consistent view for the whole walk
            r.Refresh();
            long long sum = 0;
            for (r.First(); !r.Eof(); r.Next())
                sum += r.FieldByName("QTY").asInteger();
            snapshot.commit();
            // Each writer transaction raises all four rows by 1, so a sum that is not a multiple
            // of 4 would mean a transaction seen only in part.
            if (sum % 4 != 0)
                ++odd; // each transaction adds 1 to all four rows
            ++reads;
        }
    });
    for (int round = 0; round < 50; ++round) {
        // Each round updates all four rows inside one transaction.
        Transaction tx(db);
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName("QTY").setInteger(t.FieldByName("QTY").asInteger() + 1);
            t.Post();
        }
        tx.commit();
    }
    done = true;
    reader.join();
    EXPECT_EQ(odd, 0);
    EXPECT_GE(reads, 5);
}

TEST_F(TableTest, TableInItsOwnFile)
{
    const auto file = dir / "ASX" / "BHP.db";
    std::filesystem::create_directories(file.parent_path());
    {
        // The scope closes f before the Table opens the same file.
        Database f(file);
        createTable(f,
                    {kFileTableName,
                     {{"STKDATE", FieldType::DateTime, 0}, {"CLOSE", FieldType::Currency, 0}},
                     {{"StockIndex", {"STKDATE"}, ixPrimary}}});
    }
    // A default-constructed Table reads its one table from the file given to setFile.
    Table t;
    t.setFile(file);
    t.Open();
    for (double d : {3.0, 1.0, 2.0}) {
        t.Append();
        t.Fields(0).setDateTime(d);
        // setFloat takes a column index; CLOSE is column 1.
        t.setFloat(1, d * 10);
        t.Post();
    }
    t.First();
    // The primary index orders by STKDATE, so the first row is day 1 with CLOSE 10.
    EXPECT_EQ(t.Fields(1).asFloat(), 10.0);
    EXPECT_TRUE(t.Locate("STKDATE", {Value(2.0)}));
    t.Append();
    t.Fields(0).setDateTime(2.0);
    EXPECT_THROW(t.Post(), KeyViolation); // one row per day
    t.Cancel();
    // The cursor is closed before the file is copied and before setFile points it at the copy.
    t.Close();
    std::filesystem::copy_file(file, dir / "ASX" / "COPY.db");
    t.setFile(dir / "ASX" / "COPY.db");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    t.Last();
    // The copy holds the same 3 rows, with day 3 last.
    EXPECT_EQ(t.Fields(0).asDateTime(), 3.0);
}

} // namespace
} // namespace qb
