// One SQLite database file and its connection: prepared statements with named parameters bound as
// values, explicit transactions, SQL functions whose calls the program answers, and the settings every
// connection of the program uses (WAL journal, busy timeout, foreign keys off). A Database belongs to the thread that opened it: each thread opens
// its own (the connection is opened without SQLite's own mutex).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace qb {

class Database;

// A prepared statement. Parameters are named ":name" in the SQL and bound by that name (with or
// without the colon) or by number from 1. Every value goes in as a bound parameter, never as text.
class Statement
{
public:
    Statement(Database &db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(std::string_view name, const Value &value);
    Statement &bind(int index, const Value &value);
    Statement &bindDouble(int index, double value);
    Statement &bindInteger(int index, std::int64_t value);
    int parameterIndex(std::string_view name) const; // 0 when the SQL has no such parameter
    int parameterCount() const;

    // Runs to the next row: true while a row is there. Errors throw DatabaseError (KeyViolation for a
    // duplicate key).
    bool step();
    // Runs a statement that returns no rows to its end and resets it; returns the rows changed.
    int run();
    // Ready to run again with the same bindings; clearBindings sets every parameter to NULL.
    void reset();
    void clearBindings();

    int columnCount() const;
    std::string columnName(int i) const;
    Value column(int i) const;
    bool columnIsNull(int i) const;
    double columnDouble(int i) const;
    std::int64_t columnInteger(int i) const;

    const std::string &sql() const { return sql_; }
    // True when running it cannot change any file (SQLite's own judgement).
    bool readOnly() const;
    // True when the SQL holds another statement after this one (which is never run).
    bool followedByAnother() const;

private:
    Database &db_;
    sqlite3_stmt *stmt_ = nullptr;
    std::string sql_;
    std::size_t end_ = 0; // where the SQL of the statement ends
};

// One call of a program's own SQL function: its arguments (by number from 0) and its result, which
// stays NULL unless set.
class FunctionCall
{
public:
    FunctionCall(sqlite3_context *context, sqlite3_value **arguments);

    bool isNull(int i) const;
    double argDouble(int i) const;
    std::int64_t argInteger(int i) const;
    void resultDouble(double value);

private:
    sqlite3_context *context_;
    sqlite3_value **arguments_;
};

// The body of a program's own SQL function. An exception it throws ends the statement that called
// it and comes out of that statement's step().
class SqlFunction
{
public:
    virtual ~SqlFunction() = default;
    virtual void call(FunctionCall &call) = 0;
};

// The body of program SQL functions of no arguments whose result is always a number, for functions
// called for every column of every row: each name is put in use with a number n of its own, and its
// calls are answered with valueFor(n), without a FunctionCall and with no argument to read. An
// exception it throws ends the statement as for SqlFunction.
class SqlNumberFunction
{
public:
    virtual ~SqlNumberFunction() = default;
    virtual double valueFor(std::int64_t n) = 0;
};

class Database
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Opens (ReadWrite: creating when missing) the file. Throws DatabaseDamaged when the file is not
    // a database or is corrupt, DatabaseUnavailable (DatabaseBusy for a lock) when it cannot be reached
    // (with the system's reason), else DatabaseError.
    explicit Database(const std::filesystem::path &file, Mode mode = Mode::ReadWrite);
    // How long every connection opened from now on waits for a lock another connection holds before
    // it fails with DatabaseBusy (10 seconds unless set).
    static void setBusyTimeout(std::chrono::milliseconds timeout);
    // The busy timeout set; the wait for a stock's lock has the same bound.
    static std::chrono::milliseconds busyTimeout();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const std::filesystem::path &file() const { return file_; }
    sqlite3 *handle() const { return db_; }

    // Runs SQL without parameters (one or more statements).
    void exec(std::string_view sql);
    // A statement prepared once per connection and kept for the connection's life (SQLite prepares it
    // again by itself after a schema change): reset and ready on return.
    Statement &cached(const std::string &sql);

    std::int64_t lastInsertRowid() const;
    // Rows changed by the statement that completed last on this connection.
    int changes() const;
    // A count that moves whenever this connection changes rows or rolls changes back, whatever
    // statement or cursor did it.
    std::int64_t changeCount() const;
    // A count that moves whenever another connection (of this process or another) commits a change to
    // the file; this connection's own commits leave it as it is.
    std::int64_t dataVersion();
    // A cheaper hint: a count that moves with every commit this connection has seen since it last
    // looked at the file, its own and others' (read without running a statement).
    std::int64_t fileVersion() const;
    bool inTransaction() const { return depth_ > 0; }

    // From now on SQL run directly on this connection (not from a trigger or view) may call the
    // function `name` with `arguments` arguments; `body` answers the calls until another body is given
    // for the name, and with nullptr the calls fail. The caller keeps `body` alive while it answers.
    void useFunction(const std::string &name, int arguments, SqlFunction *body);
    // The same for a function of no arguments answered by body->valueFor(n).
    void useFunction(const std::string &name, std::int64_t n, SqlNumberFunction *body);

    bool tableExists(std::string_view name);

    // Throws the error kind that fits SQLite's result code (KeyViolation for unique and primary-key
    // constraints, DatabaseBusy, DatabaseDamaged, DatabaseUnavailable), with SQLite's message (and the
    // system's reason) and `what` in front.
    [[noreturn]] void fail(int code, std::string_view what) const;

private:
    friend class Transaction;
    friend class Statement;
    struct FunctionSlot;
    static void callFunction(sqlite3_context *context, int count, sqlite3_value **arguments);
    static void callNumberFunction(sqlite3_context *context, int count, sqlite3_value **arguments);
    FunctionSlot &functionSlot(const std::string &name, int arguments, bool number);
    std::filesystem::path file_;
    sqlite3 *db_ = nullptr;
    int depth_ = 0;
    int savepoints_ = 0;
    std::int64_t rollbacks_ = 0;
    Statement *dataVersion_ = nullptr; // kept in cache_
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> cache_;
    std::map<std::string, FunctionSlot *, std::less<>> functions_; // owned by the connection
    std::exception_ptr functionError_; // thrown by a function body, for the statement's step()
};

// A function body in use on a connection for the object's life.
class FunctionInUse
{
public:
    FunctionInUse(Database &db, const std::string &name, int arguments, SqlFunction &body);
    FunctionInUse(Database &db, const std::string &name, std::int64_t n, SqlNumberFunction &body);
    ~FunctionInUse();
    FunctionInUse(const FunctionInUse &) = delete;
    FunctionInUse &operator=(const FunctionInUse &) = delete;

private:
    Database &db_;
    std::string name_;
    int arguments_;
    bool number_;
};

// An explicit transaction: begun on construction (BEGIN IMMEDIATE, so a writer waits for the lock at
// once rather than failing on its first write), rolled back on destruction unless commit() was called.
// Nested use is a savepoint inside the outer transaction: its rollback undoes only its own changes,
// and its commit becomes final only with the outer commit.
// A Read transaction (BEGIN DEFERRED) takes no write lock: it holds one consistent snapshot for a walk
// over many rows and saves the locking that every statement outside a transaction pays; use it only
// to read.
class Transaction
{
public:
    enum class Kind { Write, Read };
    explicit Transaction(Database &db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

private:
    Database &db_;
    std::string savepoint_; // empty for the outermost transaction
    bool open_ = true;
};

} // namespace qb
