// The program's own exception kinds, and the standard text under which an operation reports one.
#pragma once

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qb {

// Base of every exception the core throws; kind() names its class in messages.
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string &message, std::string kind = "Error")
        : std::runtime_error(message)
        , kind_(std::move(kind))
    {}
    const std::string &kind() const { return kind_; }

private:
    std::string kind_;
};

// A database operation failed (open, read, write, SQL).
class DatabaseError : public Error
{
public:
    explicit DatabaseError(const std::string &message, std::string kind = "DatabaseError")
        : Error(message, std::move(kind))
    {}
};

// The database could not be reached for a reason outside its content (no permission, read-only, an
// I/O failure, a lock): the file is not damaged and must not be set aside or replaced.
class DatabaseUnavailable : public DatabaseError
{
public:
    explicit DatabaseUnavailable(const std::string &message,
                                 std::string kind = "DatabaseUnavailable")
        : DatabaseError(message, std::move(kind))
    {}
};

// The database stayed locked by another connection beyond the busy timeout.
class DatabaseBusy : public DatabaseUnavailable
{
public:
    explicit DatabaseBusy(const std::string &message, std::string kind = "DatabaseBusy")
        : DatabaseUnavailable(message, std::move(kind))
    {}
};

// A stock's lock stayed held by another program, or another thread of this one, beyond the busy
// timeout; whoever gives up keeps the stock's work for later, as for a busy database.
class StockHeld : public DatabaseBusy
{
public:
    explicit StockHeld(const std::string &message)
        : DatabaseBusy(message, "StockHeld")
    {}
};

// The queue of received files stayed locked by another program (or thread) beyond the busy timeout;
// whoever gives up keeps its work for later: the file stays queued, the received file stays.
class QueueHeld : public DatabaseBusy
{
public:
    explicit QueueHeld(const std::string &message)
        : DatabaseBusy(message, "QueueHeld")
    {}
};

// What a wait for another holder that reached its bound says: "The <what> is held by <holder>
// (waited 10 s)".
std::string heldText(std::string_view what,
                     std::string_view holder,
                     std::chrono::milliseconds waited);

// The file is not a database, or SQLite found it corrupt.
class DatabaseDamaged : public DatabaseError
{
public:
    explicit DatabaseDamaged(const std::string &message)
        : DatabaseError(message, "DatabaseDamaged")
    {}
};

// A row would duplicate the key of a unique index.
class KeyViolation : public DatabaseError
{
public:
    explicit KeyViolation(const std::string &message)
        : DatabaseError(message, "KeyViolation")
    {}
};

// A file could not be opened, read or written.
class FileError : public Error
{
public:
    explicit FileError(const std::string &message)
        : Error(message, "FileError")
    {}
};

// Bytes or text from outside did not have the expected form.
class FormatError : public Error
{
public:
    explicit FormatError(const std::string &message)
        : Error(message, "FormatError")
    {}
};

// A value could not be converted (text to number or date, a field of the wrong type).
class ConvertError : public Error
{
public:
    explicit ConvertError(const std::string &message)
        : Error(message, "ConvertError")
    {}
};

// The system's text for an error number (errno).
std::string systemErrorText(int code);

// "Exception type " + kind + " returned error message: " + message
std::string exceptionText(std::string_view kind, std::string_view message);
// The same for a caught exception: our own kinds by kind(), others by their standard class.
std::string exceptionText(const std::exception &e);
// The kind that exceptionText names for the exception.
std::string exceptionKind(const std::exception &e);

} // namespace qb
