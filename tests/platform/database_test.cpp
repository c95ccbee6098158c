// The SQLite connection: bound parameters, transactions and savepoints, error kinds, damaged files.
#include "platform/database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/access_support.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace qb {
namespace {

// Each test gets a fresh database file in its own temporary directory, holding table t. dir is
// declared before db, so the directory exists when the file is opened and outlives the connection.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { db.exec("CREATE TABLE t(k TEXT PRIMARY KEY, v REAL)"); }
    int count()
    {
        Statement s(db, "SELECT count(*) FROM t");
        s.step();
        return static_cast<int>(s.columnInteger(0));
    }
    void insert(const std::string &k, double v)
    {
        // The cached statement is reused on every call. Parameter names bind both with and without
        // the leading colon (":k" and "v").
        db.cached("INSERT INTO t(k, v) VALUES(:k, :v)")
            .bind(":k", Value(k))
            .bind("v", Value(v))
            .run();
    }
    test::TempDir dir;
    Database db{dir / "x.db"};
};

TEST_F(DatabaseTest, ValuesAreBoundNeverPasted)
{
    // This key would break a pasted query. Bound as a value, it is stored as plain text, the table
    // survives and both rows count.
    insert("'); DROP TABLE t; --", 1.5);
    insert("plain", 2.0);
    Statement s(db, "SELECT v FROM t WHERE k = :k");
    s.bind(":k", Value("'); DROP TABLE t; --"));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column(0), Value(1.5));
    EXPECT_EQ(count(), 2);
    // Binding a name the statement does not have throws DatabaseError instead of being ignored.
    EXPECT_THROW(s.bind(":nothing", Value(1)), DatabaseError);
}

TEST_F(DatabaseTest, NullEmptyAndZeroStayApart)
{
    // x'' is an empty blob, so all five columns are distinct Values even though each is empty or
    // zero.
    Statement s(db, "SELECT NULL, '', 0, 0.0, x'' ");
    ASSERT_TRUE(s.step());
    EXPECT_TRUE(s.column(0).isNull());
    EXPECT_EQ(s.column(1), Value(""));
    EXPECT_EQ(s.column(2), Value(0));
    EXPECT_EQ(s.column(3), Value(0.0));
    EXPECT_EQ(s.column(4), Value(Blob{}));
}

TEST_F(DatabaseTest, DuplicateKeyIsAKeyViolation)
{
    insert("a", 1);
    // kind() reports the exception's type name.
    try {
        insert("a", 2);
        FAIL() << "no exception";
    } catch (const KeyViolation &e) {
        EXPECT_EQ(e.kind(), "KeyViolation");
    }
    // An unknown table raises the general DatabaseError, not a key violation.
    EXPECT_THROW(db.exec("INSERT INTO nowhere VALUES(1)"), DatabaseError);
}

TEST_F(DatabaseTest, TransactionsRollBackUnlessCommitted)
{
    {
        Transaction t(db);
        insert("a", 1);
    } // no commit: rolled back
    EXPECT_EQ(count(), 0);
    // The exception leaves the block before commit, so the destructor rolls back the first insert
    // too, and no transaction stays open.
    try {
        Transaction t(db);
        insert("a", 1);
        insert("a", 2); // fails: the whole transaction goes
        t.commit();
    } catch (const KeyViolation &) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db.inTransaction());
    {
        // A nested Transaction acts as a savepoint. Inner "b" is undone and inner "c" is kept, so
        // "a" and "c" give 2 rows.
        Transaction outer(db);
        insert("a", 1);
        {
            Transaction inner(db);
            insert("b", 2);
        } // the savepoint alone is undone
        {
            Transaction inner(db);
            insert("c", 3);
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(count(), 2);
    {
        // The inner commit only releases its savepoint, so the outer rollback still undoes "d".
        Transaction outer(db);
        Transaction inner(db);
        insert("d", 4);
        inner.commit();
    } // the outer rollback takes the committed savepoint with it
    EXPECT_EQ(count(), 2);
}

// A function of the program: it sees each row's arguments, its result is stored, an exception it throws
// ends the statement and comes out of step() as it was thrown, and once out of use it answers no more.
TEST_F(DatabaseTest, ProgramFunctionsAnswerWhileInUse)
{
    // The result is 2 * first argument + second argument. A NULL first argument leaves the result
    // NULL, and a negative one throws.
    struct Doubled final : SqlFunction
    {
        void call(FunctionCall &call) override
        {
            if (call.isNull(0))
                return; // the result stays NULL
            if (call.argDouble(0) < 0)
                throw std::out_of_range("negative");
            call.resultDouble(2 * call.argDouble(0) + static_cast<double>(call.argInteger(1)));
        }
    } doubled;
    insert("a", 1.25);
    insert("b", 4);
    db.exec("INSERT INTO t(k, v) VALUES('n', NULL)");
    auto values = [&] {
        std::vector<Value> all;
        for (Statement s(db, "SELECT v FROM t ORDER BY k"); s.step();)
            all.push_back(s.column(0));
        return all;
    };
    {
        const FunctionInUse inUse(db, "doubled", 2, doubled);
        // Rows in key order a, b, n: 1.25 becomes 2*1.25+1 = 3.5, 4 becomes 9, and NULL stays
        // NULL.
        db.exec("UPDATE t SET v = doubled(v, 1)");
        EXPECT_EQ(values(), (std::vector<Value>{Value(3.5), Value(9.0), Value()}));
        // The row with -1 makes every later doubled call throw, and the same std::out_of_range
        // comes out of both a cached run and exec.
        insert("c", -1);
        Transaction transaction(db);
        EXPECT_THROW(db.cached("UPDATE t SET v = doubled(v, 0)").run(), std::out_of_range);
        EXPECT_THROW(db.exec("UPDATE t SET v = doubled(v, 0)"), std::out_of_range);
        // The connection goes on in its transaction.
        insert("d", 5);
        transaction.commit();
    }
    // Rows a, b, c, d and n: the failed updates left the row count alone.
    EXPECT_EQ(values().size(), 5u);
    // Once inUse is gone, the SQL function no longer answers and calling it is a DatabaseError.
    EXPECT_THROW(db.exec("UPDATE t SET v = doubled(v, 0)"), DatabaseError);
    EXPECT_THROW(db.useFunction("doubled", 1, &doubled), DatabaseError);
}

// The lean form for functions of no arguments with a number result, each name answered for the number
// it was put in use with: the same life as above, and a name keeps the kind it was first defined with.
TEST_F(DatabaseTest, NumberFunctionsAnswerWhileInUse)
{
    struct Halved final : SqlNumberFunction
    {
        // n is the number the name was put in use with, not a SQL argument.
        double valueFor(std::int64_t n) override
        {
            if (n < 0)
                throw std::out_of_range("negative");
            return static_cast<double>(n) / 2;
        }
    } halved;
    insert("a", 1);
    insert("b", 5);
    {
        const FunctionInUse three(db, "half_of_three", 3, halved);
        const FunctionInUse minus(db, "half_of_minus_one", -1, halved);
        // half_of_three() yields 1.5, so 1 becomes 2.5 and 5 becomes 6.5.
        db.exec("UPDATE t SET v = v + half_of_three()");
        std::vector<Value> all;
        for (Statement s(db, "SELECT v FROM t ORDER BY k"); s.step();)
            all.push_back(s.column(0));
        EXPECT_EQ(all, (std::vector<Value>{Value(2.5), Value(6.5)}));
        EXPECT_THROW(db.exec("UPDATE t SET v = half_of_minus_one()"), std::out_of_range);
        // half_of_three was defined as a number function, so taking it again as a general
        // SqlFunction is refused.
        EXPECT_THROW(db.useFunction("half_of_three", 0, static_cast<SqlFunction *>(nullptr)),
                     DatabaseError);
    }
    EXPECT_THROW(db.exec("UPDATE t SET v = half_of_three()"), DatabaseError);
}

TEST(DatabaseOpen, DamagedOrMissingFilesFail)
{
    test::TempDir dir;
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the open.
        std::ofstream(dir / "junk.db")
            << "this is not a database file, just some text that is long enough";
    }
    try {
        Database junk(dir / "junk.db");
        ADD_FAILURE() << "a text file opened";
    } catch (const DatabaseDamaged &e) {
        // The message names the damaged file.
        EXPECT_NE(std::string(e.what()).find((dir / "junk.db").string()), std::string::npos)
            << e.what();
    }
    // A missing file opened read-only and a path through missing directories are both unavailable,
    // not damaged.
    EXPECT_THROW(Database(dir / "missing.db", Database::Mode::ReadOnly), DatabaseUnavailable);
    EXPECT_THROW(Database(dir / "no" / "such" / "dir.db"), DatabaseUnavailable);
}

// A file locked by another connection or without read permission is not damaged, and the failure
// says why.
TEST(DatabaseOpen, AFileOutOfReachIsNotDamaged)
{
    test::TempDir dir;
    const std::filesystem::path held = dir / "held.db", closed = dir / "closed.db";
    // The temporary connection creates closed.db with a table and closes before its permissions
    // are removed.
    Database(closed).exec("CREATE TABLE t(a)");
    test::openToEveryone(dir.path());
    std::filesystem::permissions(closed, std::filesystem::perms::none);
    // Kept for the whole test, so the open attempt against the held lock gives up quickly.
    const test::ShortBusyTimeout shortWait;
    Database holder(held);
    test::holdExclusively(holder);
    try {
        Database second(held);
        ADD_FAILURE() << "a locked file opened";
    } catch (const DatabaseBusy &e) {
        EXPECT_NE(std::string(e.what()).find("database is locked"), std::string::npos) << e.what();
    }
    // A privileged process may read the file despite its mode bits, so the check runs
    // unprivileged.
    test::runUnprivileged([&] {
        try {
            Database unreadable(closed);
            ADD_FAILURE() << "an unreadable file opened";
        } catch (const DatabaseUnavailable &e) {
            EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos)
                << e.what();
        }
    });
}

TEST(DatabaseClose, AStatementOutlivingItsConnectionDoesNotKeepTheFileOpen)
{
    test::TempDir dir;
    const auto file = dir / "s.db";
    // The statement outlives its Database, and only its reset closes the connection.
    std::unique_ptr<Statement> straggler;
    {
        Database db(file);
        db.exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1)");
        straggler = std::make_unique<Statement>(db, "SELECT v FROM t");
    }
    straggler.reset(); // the connection closes now
    {
        Database other(dir / "other.db");
        other.exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(2)");
    }
    // With the side files gone and the main file overwritten, reading 2 shows no handle to the old
    // file was still open.
    for (const char *suffix : {"-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
    std::filesystem::copy_file(dir / "other.db",
                               file,
                               std::filesystem::copy_options::overwrite_existing);
    Database reopened(file);
    Statement s(reopened, "SELECT v FROM t");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInteger(0), 2);
}

} // namespace
} // namespace qb
