// The SQLite connection, statements and transactions.
#include "platform/database.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace qb {

namespace {
// Atomic because setBusyTimeout is static while connections open on several threads; each
// constructor reads it once, so a change reaches only connections opened afterwards.
std::atomic<int> busyTimeoutMs{10000};

[[noreturn]] void throwFor(int code, std::string message)
{
    // The low byte of an extended result code is its primary code, so one case covers every
    // extended variant.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        // Only unique, primary-key and rowid violations become KeyViolation; other constraint
        // failures, such as NOT NULL or CHECK, break out to plain DatabaseError.
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
            || code == SQLITE_CONSTRAINT_ROWID)
            throw KeyViolation("Key violation. " + message);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DatabaseBusy(message);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw DatabaseDamaged(message);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_AUTH:
        throw DatabaseUnavailable(message);
    }
    throw DatabaseError(message);
}

// The system's reason behind a failure to reach the file (" (Permission denied)"), else "".
std::string systemReason(sqlite3 *db, int code)
{
    const int primary = code & 0xff;
    // Only failures to reach the file carry an operating-system error; sqlite3_system_errno gives
    // 0 when none was recorded, and then nothing is added.
    if (!db || (primary != SQLITE_CANTOPEN && primary != SQLITE_IOERR && primary != SQLITE_PERM))
        return {};
    const int error = sqlite3_system_errno(db);
    return error ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

} // namespace

// ---- Statement ----

Statement::Statement(Database &db, std::string_view sql)
    : db_(db)
    , sql_(sql)
{
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(db.handle(),
                                      sql_.data(),
                                      static_cast<int>(sql_.size()),
                                      SQLITE_PREPARE_PERSISTENT,
                                      &stmt_,
                                      &tail);
    if (rc != SQLITE_OK)
        db.fail(rc, "Unable to prepare \"" + sql_ + "\"");
    // tail marks where the first statement ends; end_ keeps that offset so followedByAnother can
    // examine the remaining text.
    end_ = tail ? static_cast<std::size_t>(tail - sql_.data()) : sql_.size();
}

bool Statement::readOnly() const
{
    // Text holding only blanks or comments prepares no statement and leaves stmt_ null; such a
    // statement counts as not read-only.
    return stmt_ && sqlite3_stmt_readonly(stmt_) != 0;
}

bool Statement::followedByAnother() const
{
    // What follows may be blanks, semicolons and comments only: none of them prepares a statement.
    const std::string rest = sql_.substr(end_);
    sqlite3_stmt *next = nullptr;
    const int rc = sqlite3_prepare_v2(db_.handle(),
                                      rest.c_str(),
                                      static_cast<int>(rest.size()),
                                      &next,
                                      nullptr);
    sqlite3_finalize(next);
    // A prepare error also counts as another statement, since unparsable text is more than blanks
    // and comments; only a clean prepare yielding no statement means nothing follows.
    return rc != SQLITE_OK || next != nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

int Statement::parameterIndex(std::string_view name) const
{
    std::string full;
    // The colon is added only when missing, so "name" and ":name" both find the parameter written
    // ":name".
    if (name.empty() || name.front() != ':')
        full = ":";
    full += name;
    return sqlite3_bind_parameter_index(stmt_, full.c_str());
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(stmt_);
}

Statement &Statement::bind(std::string_view name, const Value &value)
{
    const int index = parameterIndex(name);
    // Index 0 means no parameter of that name, so the error names both the parameter and the SQL.
    if (index == 0)
        throw DatabaseError("Parameter " + std::string(name) + " not found in \"" + sql_ + "\"");
    return bind(index, value);
}

Statement &Statement::bind(int index, const Value &value)
{
    int rc = SQLITE_OK;
    switch (value.kind()) {
    case Value::Kind::Null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case Value::Kind::Integer:
        rc = sqlite3_bind_int64(stmt_, index, *value.integer());
        break;
    case Value::Kind::Float:
        rc = sqlite3_bind_double(stmt_, index, *value.floating());
        break;
    case Value::Kind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may go away once bind
        // returns.
        rc = sqlite3_bind_text64(stmt_,
                                 index,
                                 value.text()->data(),
                                 value.text()->size(),
                                 SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    case Value::Kind::Blob:
        // A zero-length blob must still be a blob, not NULL: bind a non-null pointer.
        rc = sqlite3_bind_blob64(stmt_,
                                 index,
                                 value.blob()->empty()
                                     ? ""
                                     : static_cast<const void *>(value.blob()->data()),
                                 value.blob()->size(),
                                 SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK)
        db_.fail(rc, "Unable to bind parameter " + std::to_string(index));
    return *this;
}

Statement &Statement::bindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_.fail(rc, "Unable to bind parameter " + std::to_string(index));
    return *this;
}

Statement &Statement::bindInteger(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_.fail(rc, "Unable to bind parameter " + std::to_string(index));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset first so the statement is not left stopped mid-run; a function body's exception then
    // takes priority over SQLite's generic "The function failed", and exchange clears it so no
    // later failure throws it again.
    sqlite3_reset(stmt_);
    if (db_.functionError_)
        std::rethrow_exception(std::exchange(db_.functionError_, nullptr));
    // fail never returns, so the function needs no value after it.
    db_.fail(rc, "Unable to run \"" + sql_ + "\"");
}

int Statement::run()
{
    while (step()) {
    }
    // Reset before reading changes(), which counts the statement that completed last on the
    // connection; any rows returned are discarded.
    reset();
    return db_.changes();
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}
void Statement::clearBindings()
{
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}
std::string Statement::columnName(int i) const
{
    return sqlite3_column_name(stmt_, i);
}
bool Statement::columnIsNull(int i) const
{
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}
double Statement::columnDouble(int i) const
{
    return sqlite3_column_double(stmt_, i);
}
std::int64_t Statement::columnInteger(int i) const
{
    return sqlite3_column_int64(stmt_, i);
}

Value Statement::column(int i) const
{
    // Reads the current row, so this is meaningful only after step() returned true.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, i));
        // The length comes from sqlite3_column_bytes, read after the text, so embedded NUL bytes
        // are kept.
        return Value(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))));
    }
    case SQLITE_BLOB: {
        const auto *p = static_cast<const std::uint8_t *>(sqlite3_column_blob(stmt_, i));
        // A zero-length blob comes back as a null pointer; the range from p to p plus 0 is then
        // empty.
        return Value(Blob(p, p + sqlite3_column_bytes(stmt_, i)));
    }
    default:
        // SQLITE_NULL lands here and gives the null Value.
        return Value();
    }
}

// ---- Program functions ----

FunctionCall::FunctionCall(sqlite3_context *context, sqlite3_value **arguments)
    : context_(context)
    , arguments_(arguments)
{}

bool FunctionCall::isNull(int i) const
{
    return sqlite3_value_type(arguments_[i]) == SQLITE_NULL;
}

double FunctionCall::argDouble(int i) const
{
    return sqlite3_value_double(arguments_[i]);
}

std::int64_t FunctionCall::argInteger(int i) const
{
    return sqlite3_value_int64(arguments_[i]);
}

void FunctionCall::resultDouble(double value)
{
    sqlite3_result_double(context_, value);
}

// What SQLite keeps for a function name, and frees with the connection: the connection and the body
// answering now (one of the two kinds, as the name was first defined). The name stays defined once
// defined, so that bodies change without redefining it (which would need every statement of the
// connection at rest).
struct Database::FunctionSlot
{
    Database &db;
    // Fixed when the name is first defined; later uses must give the same count.
    int arguments;
    // Which of the two callbacks SQLite was given for the name.
    bool number;
    // Null when no body answers: calls then fail with an SQL error instead of reaching a body.
    SqlFunction *body = nullptr;
    SqlNumberFunction *numberBody = nullptr;
    std::int64_t n = 0; // what numberBody answers for
};

void Database::callFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // The slot given to sqlite3_create_function_v2 comes back as the function's user data.
    auto *slot = static_cast<FunctionSlot *>(sqlite3_user_data(context));
    if (!slot->body) {
        sqlite3_result_error(context, "The function is not in use", -1);
        return;
    }
    // Nothing may unwind through SQLite: the exception waits for the statement's step().
    try {
        FunctionCall call(context, arguments);
        slot->body->call(call);
    } catch (...) {
        // Stored on the owning connection; Statement::step or Database::exec rethrows it once
        // SQLite reports the error.
        slot->db.functionError_ = std::current_exception();
        sqlite3_result_error(context, "The function failed", -1);
    }
}

void Database::callNumberFunction(sqlite3_context *context, int, sqlite3_value **)
{
    auto *slot = static_cast<FunctionSlot *>(sqlite3_user_data(context));
    if (!slot->numberBody) {
        sqlite3_result_error(context, "The function is not in use", -1);
        return;
    }
    try {
        sqlite3_result_double(context, slot->numberBody->valueFor(slot->n));
    } catch (...) {
        slot->db.functionError_ = std::current_exception();
        sqlite3_result_error(context, "The function failed", -1);
    }
}

Database::FunctionSlot &Database::functionSlot(const std::string &name, int arguments, bool number)
{
    auto it = functions_.find(name);
    if (it == functions_.end()) {
        // Handed to SQLite, whose destructor callback deletes it when the connection closes or
        // when the definition fails, so fail() below leaks nothing.
        auto *slot = new FunctionSlot{*this, arguments, number};
        const int rc = sqlite3_create_function_v2(db_,
                                                  name.c_str(),
                                                  arguments,
                                                  SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                  slot,
                                                  number ? &Database::callNumberFunction
                                                         : &Database::callFunction,
                                                  nullptr,
                                                  nullptr,
                                                  [](void *freed) {
                                                      delete static_cast<FunctionSlot *>(freed);
                                                  }); // also on failure
        if (rc != SQLITE_OK)
            fail(rc, "Unable to define the function " + name);
        it = functions_.emplace(name, slot).first;
    } else if (it->second->arguments != arguments || it->second->number != number) {
        throw DatabaseError("The function " + name + " takes "
                            + std::to_string(it->second->arguments) + " arguments"
                            + (it->second->number ? " and gives a number" : ""));
    }
    return *it->second;
}

void Database::useFunction(const std::string &name, int arguments, SqlFunction *body)
{
    functionSlot(name, arguments, false).body = body;
}

void Database::useFunction(const std::string &name, std::int64_t n, SqlNumberFunction *body)
{
    FunctionSlot &slot = functionSlot(name, 0, true);
    slot.numberBody = body;
    // Kept in the slot and passed to valueFor on every call, so one body can answer several names,
    // each with its own n.
    slot.n = n;
}

FunctionInUse::FunctionInUse(Database &db, const std::string &name, int arguments, SqlFunction &body)
    : db_(db)
    , name_(name)
    , arguments_(arguments)
    , number_(false)
{
    db.useFunction(name, arguments, &body);
}

FunctionInUse::FunctionInUse(Database &db,
                             const std::string &name,
                             std::int64_t n,
                             SqlNumberFunction &body)
    : db_(db)
    , name_(name)
    , arguments_(0)
    , number_(true)
{
    db.useFunction(name, n, &body);
}

FunctionInUse::~FunctionInUse()
{
    // The cast picks the SqlNumberFunction overload; the name stays defined and its calls fail
    // until another body is put in use.
    if (number_)
        db_.useFunction(name_, 0, static_cast<SqlNumberFunction *>(nullptr));
    else
        db_.useFunction(name_, arguments_, nullptr);
}

// ---- Database ----

Database::Database(const std::filesystem::path &file, Mode mode)
    : file_(file)
{
    // No SQLite mutex per connection, which is why each thread opens its own Database; ReadOnly
    // never creates the file.
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails; the message is taken from it
        // before closing, since closing discards it.
        const std::string message = (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc))
                                    + systemReason(db_, rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throwFor(rc, "Unable to open " + file.string() + ": " + message);
    }
    // Extended codes let throwFor tell unique and primary-key violations from other constraint
    // failures.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // Reading the schema proves the file is a database before anything relies on it.
    rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_) + systemReason(db_, rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throwFor(rc, "Unable to read " + file.string() + ": " + message);
    }
    try {
        // Only a writing connection asks for WAL and NORMAL sync; any failure closes the handle,
        // since a constructor that throws never runs the destructor.
        if (mode == Mode::ReadWrite)
            exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        exec("PRAGMA foreign_keys=OFF");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout)
{
    // Truncated to int milliseconds; connections already open keep the timeout they were given.
    busyTimeoutMs = static_cast<int>(timeout.count());
}

std::chrono::milliseconds Database::busyTimeout()
{
    return std::chrono::milliseconds(busyTimeoutMs.load());
}

Database::~Database()
{
    // Clearing the cache first finalizes its statements, including dataVersion_, before the
    // connection is closed.
    cache_.clear();
    // close_v2: a statement that outlives its connection finalizes later, and the connection closes then
    // instead of staying open for good.
    sqlite3_close_v2(db_);
}

void Database::exec(std::string_view sql)
{
    // Copied to get the NUL-terminated text sqlite3_exec needs.
    std::string text(sql);
    char *message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string what = message ? message : sqlite3_errstr(rc);
        // The error text was allocated by SQLite and must be released with sqlite3_free.
        sqlite3_free(message);
        // As in Statement::step, an exception from a function body wins over SQLite's own message.
        if (functionError_)
            std::rethrow_exception(std::exchange(functionError_, nullptr));
        throwFor(rc, "Unable to run \"" + text + "\": " + what + systemReason(db_, rc));
    }
}

Statement &Database::cached(const std::string &sql)
{
    auto it = cache_.find(sql);
    if (it == cache_.end())
        it = cache_.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    // Reset stops any run a previous user left unfinished; bindings are kept.
    it->second->reset();
    return *it->second;
}

std::int64_t Database::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(db_);
}
int Database::changes() const
{
    return sqlite3_changes(db_);
}

std::int64_t Database::changeCount() const
{
    // SQLite's total does not fall on rollback; adding rollbacks_ makes rollbacks move the count
    // too: 5 inserts then a rollback reads 5 plus 1, so 6, not the 5 seen before.
    return sqlite3_total_changes64(db_) + rollbacks_;
}

std::int64_t Database::fileVersion() const
{
    unsigned int version = 0;
    // If the file control fails, version stays 0 and 0 is returned.
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

std::int64_t Database::dataVersion()
{
    if (!dataVersion_)
        dataVersion_ = &cached("PRAGMA data_version");
    const std::int64_t value = dataVersion_->step() ? dataVersion_->columnInteger(0) : 0;
    dataVersion_->reset();
    return value;
}

bool Database::tableExists(std::string_view name)
{
    Statement &s = cached(
        "SELECT 1 FROM sqlite_master WHERE type='table' AND name=:name COLLATE NOCASE");
    // Bound by index 1, as :name is the only parameter; COLLATE NOCASE makes the match ignore
    // case.
    s.bind(1, Value(std::string(name)));
    const bool found = s.step();
    s.reset();
    return found;
}

void Database::fail(int code, std::string_view what) const
{
    throwFor(code,
             std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code))
                 + systemReason(db_, code));
}

// ---- Transaction ----

Transaction::Transaction(Database &db, Kind kind)
    : db_(db)
{
    // Only the outermost level issues BEGIN; nested levels ignore kind and open a savepoint inside
    // the outer transaction.
    if (db.depth_ == 0) {
        db.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    } else {
        // The counter never falls, so names stay unique on the connection: the third nested
        // transaction opened gets "qb_savepoint_3".
        savepoint_ = "qb_savepoint_" + std::to_string(++db.savepoints_);
        db.exec("SAVEPOINT " + savepoint_);
    }
    // Raised only after BEGIN or SAVEPOINT succeeded, so a failed start leaves the depth
    // unchanged.
    ++db.depth_;
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        // A destructor must not throw, so any failure of the rollback is swallowed.
        rollback();
    } catch (...) {
        // Nothing more can be done; the connection rolls back when it closes.
    }
}

void Transaction::commit()
{
    // A second commit throws, while a second rollback does nothing.
    if (!open_)
        throw DatabaseError("The transaction has already ended");
    if (savepoint_.empty())
        db_.exec("COMMIT");
    else
        db_.exec("RELEASE " + savepoint_);
    // Marked closed only after COMMIT or RELEASE succeeded; if it throws, open_ stays true and the
    // destructor rolls back.
    open_ = false;
    --db_.depth_;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    // Marked closed before any SQL runs, so a throwing ROLLBACK still leaves depth_ and open_
    // consistent.
    open_ = false;
    --db_.depth_;
    ++db_.rollbacks_; // rows may come back or go: cursors read them again
    // SQLite may already have rolled the whole transaction back after a severe error.
    if (sqlite3_get_autocommit(db_.handle()))
        return;
    if (savepoint_.empty()) {
        db_.exec("ROLLBACK");
    } else {
        // ROLLBACK TO undoes the savepoint's changes but leaves it on the stack; RELEASE removes
        // it, and nothing is left to commit.
        db_.exec("ROLLBACK TO " + savepoint_);
        db_.exec("RELEASE " + savepoint_);
    }
}

} // namespace qb
