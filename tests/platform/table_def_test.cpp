// Whole-table operations: definitions kept in the file, replace, rename, copy, batch moves; queries.
#include "platform/table_def.h"

#include <gtest/gtest.h>

#include "platform/database.h"
#include "platform/errors.h"
#include "platform/query.h"
#include "temp_dir.h"

namespace qb {
namespace {

// The name is a parameter, so the same fields and indexes can be built under any table name and
// compared.
TableDef listDef(std::string name)
{
    return {std::move(name),
            {{"IDX", FieldType::AutoInc, 0},
             {"CODE", FieldType::String, 10},
             {"WORTH", FieldType::Currency, 0},
             {"RATE", FieldType::Float, 0},
             {"SEEN", FieldType::DateTime, 0},
             {"KIND", FieldType::Integer, 0},
             {"ON", FieldType::Boolean, 0}},
            {{"ListIndex", {"IDX"}, ixPrimary},
             {"ListCode", {"CODE"}, ixCaseInsensitive},
             {"ListKindCode", {"KIND", "CODE"}, ixDescending | ixUnique}}};
}

class TableDefTest : public ::testing::Test
{
protected:
    void insert(const std::string &table, const std::string &code, int kind)
    {
        // Only CODE, KIND and WORTH are given; IDX is left for AutoInc to number.
        Statement s(db,
                    "INSERT INTO " + quoteName(table) + "(CODE, KIND, WORTH) VALUES(:c, :k, 1.5)");
        s.bind(":c", Value(code)).bind(":k", Value(kind)).run();
    }
    test::TempDir dir;
    Database db{dir / "main.db"};
};

TEST_F(TableDefTest, DefinitionIsReadBackFromTheFile)
{
    createTable(db, listDef("PFOList"));
    // The lookup ignores case, and the definition read back carries the original name "PFOList".
    EXPECT_EQ(readTableDef(db, "pfolist"), listDef("PFOList"));
    // A primary index on a field that is not AutoInc, with an empty name.
    TableDef keyed{"mainPFO",
                   {{"ABBREVPFO", FieldType::String, 20}, {"PRICE", FieldType::Currency, 0}},
                   {{"", {"ABBREVPFO"}, ixPrimary}}};
    createTable(db, keyed);
    // The primary index on a String field, with its empty name, survives the round trip.
    EXPECT_EQ(readTableDef(db, "mainPFO"), keyed);
    EXPECT_THROW(readTableDef(db, "none"), DatabaseError);
    TableDef bad = listDef("Bad");
    bad.indexes.push_back({"Wrong", {"NOFIELD"}, 0});
    // An index on a missing field makes the whole creation fail, and no part of the table is left
    // behind.
    EXPECT_THROW(createTable(db, bad), DatabaseError);
    EXPECT_FALSE(tableExists(db, "Bad"));
}

TEST_F(TableDefTest, CreateReplacesRenameCopyEmpty)
{
    createTable(db, listDef("PFOList"));
    insert("PFOList", "ASX", 2);
    insert("PFOList", "NZSE", 1);
    // ListKindCode is unique on (KIND, CODE), so a second (2, "ASX") is refused.
    EXPECT_THROW(insert("PFOList", "ASX", 2), KeyViolation);
    EXPECT_EQ(rowCount(db, "PFOList"), 2);
    copyTable(db, "PFOList", "temp");
    EXPECT_EQ(rowCount(db, "temp"), 2);
    // Only the index lists are compared, since listDef("x") differs in its table name.
    EXPECT_EQ(readTableDef(db, "temp").indexes, listDef("x").indexes);
    renameTable(db, "PFOList", "Old");
    EXPECT_FALSE(tableExists(db, "PFOList"));
    EXPECT_EQ(rowCount(db, "Old"), 2);
    createTable(db, listDef("PFOList")); // the old index names are free again
    EXPECT_EQ(rowCount(db, "PFOList"), 0);
    EXPECT_EQ(readTableDef(db, "Old").indexes, listDef("x").indexes);
    createTable(db, listDef("Old")); // replacing empties
    EXPECT_EQ(rowCount(db, "Old"), 0);
    emptyTable(db, "temp");
    EXPECT_EQ(rowCount(db, "temp"), 0);
    dropTable(db, "temp");
    // Dropping a table that no longer exists is allowed.
    dropTable(db, "temp");
    EXPECT_FALSE(tableExists(db, "temp"));
}

TEST_F(TableDefTest, BatchMoveCopiesOrAppendsAcrossFiles)
{
    createTable(db, listDef("PFOList"));
    insert("PFOList", "A", 1);
    insert("PFOList", "B", 2);
    Database other(dir / "other.db");
    // The return value is the number of rows moved, and Copy creates the destination table with
    // the same fields in the other file.
    EXPECT_EQ(batchMove(db, "PFOList", other, "data", BatchMode::Copy), 2);
    EXPECT_EQ(readTableDef(other, "data").fields, listDef("x").fields);
    EXPECT_EQ(batchMove(db, "PFOList", db, "temp", BatchMode::Copy), 2);
    Statement del(db, "DELETE FROM PFOList");
    del.run();
    EXPECT_EQ(batchMove(other, "data", db, "PFOList", BatchMode::Append), 2); // new AutoInc numbers
    Query q(db, "SELECT IDX, CODE FROM PFOList ORDER BY IDX");
    q.Open();
    std::string got;
    for (; !q.Eof(); q.Next())
        got += q.FieldByName("idx").toText() + q.Fields(1).toText() + " ";
    EXPECT_EQ(got, "3A 4B "); // numbers are never reused
    // A failing append changes nothing.
    createTable(db,
                {"U",
                 {{"N", FieldType::Integer, 0}, {"CODE", FieldType::String, 10}},
                 {{"", {"CODE"}, ixPrimary}}});
    EXPECT_EQ(batchMove(db, "PFOList", db, "U", BatchMode::Append), 2);
    EXPECT_THROW(batchMove(db, "PFOList", db, "U", BatchMode::Append), KeyViolation);
    EXPECT_EQ(rowCount(db, "U"), 2);
}

TEST_F(TableDefTest, QueryBindsParametersAndWalksRows)
{
    createTable(db, listDef("PFOList"));
    for (int i = 0; i < 5; ++i)
        insert("PFOList", std::string(1, static_cast<char>('A' + i)), i);
    Query q(db, "SELECT CODE FROM PFOList WHERE KIND >= :lo AND CODE <> :skip ORDER BY CODE");
    // Parameter names work with or without their leading colon.
    q.ParamByName("lo", Value(2));
    q.ParamByName(":skip", Value("D"));
    q.Open();
    // KIND >= 2 keeps C, D and E; skipping D leaves C and E.
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_TRUE(q.Bof());
    q.Next();
    EXPECT_EQ(q.FieldByName("CODE"), Value("E"));
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Next past the last row sets Eof, but RecNo stays at 2, the last row.
    EXPECT_EQ(q.RecNo(), 2);
    // Any row's cell without moving; nothing outside the result.
    EXPECT_EQ(q.Cell(0, 0), Value("C"));
    EXPECT_EQ(q.RecNo(), 2);
    // The result has 2 rows and 1 column, so row 2 and column 1 are both out of range.
    EXPECT_THROW(q.Cell(2, 0), DatabaseError);
    EXPECT_THROW(q.Cell(0, 1), DatabaseError);
    q.SetSql("UPDATE PFOList SET \"ON\" = 1 WHERE KIND < :k");
    EXPECT_THROW(q.ExecSQL(), DatabaseError); // a parameter without a value
    q.ParamByName("k", Value(3));
    // KIND < 3 matches A, B and C, so 3 rows change.
    EXPECT_EQ(q.ExecSQL(), 3);
    q.SetSql("SELECT * FROM PFOList WHERE CODE = :c");
    q.ParamByName("c", Value("Z"));
    q.Open();
    // An empty result has both Bof and Eof set; a known field then reads as NULL, while an unknown
    // one still throws.
    EXPECT_TRUE(q.IsEmpty() && q.Bof() && q.Eof());
    EXPECT_TRUE(q.FieldByName("CODE").isNull());
    EXPECT_THROW(q.FieldByName("NOPE"), DatabaseError);
}

} // namespace
} // namespace qb
