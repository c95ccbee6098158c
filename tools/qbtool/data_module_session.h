// The data module as the subcommands that work on a data directory open it: the directory (from
// --data-dir, else the environment or the stored alias; made by `init` alone) made the current
// directory, the settings store, and the data module constructed with its creation handler run
// (headless: no background worker).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "command.h"
#include "database/data_module.h"
#include "platform/registry.h"

namespace qbtool {

// Takes --data-dir DIR out of the arguments; the directory chosen by the data directory's rules. It
// must exist, or a mistyped path would become a new, empty data directory: throws FileError saying so
// when it is no directory.
std::filesystem::path dataDirectoryFrom(Context &context);
// The same for `init`, which makes the directory when it is missing.
std::filesystem::path dataDirectoryToMakeFrom(Context &context);

// The windows' side of the data module, headless: a request to end the program is noted, and a loader
// asked for on a received file (after a dial-up download) runs to its end before the call returns.
class SessionHooks final : public qb::DataModuleHooks
{
public:
    explicit SessionHooks(Context &context)
        : context_(context)
    {}
    void EndApplication(qb::TQuillbarrowDataModule &) override { endRequested = true; }
    bool StartLoadStockTable(qb::TQuillbarrowDataModule &dm,
                             const std::string &file,
                             qb::LoaderView &view,
                             bool resynchViews) override;
    bool endRequested = false;
    // The outcome of the last loader run: true after "Complete...", false after "Complete with
    // errors..." or when it could not start; nullopt when none ran.
    std::optional<bool> loaded;

private:
    Context &context_;
};

// The 1-based row of the list `code` in the list table, as the request writers number the lists;
// nullopt when no list has that code.
std::optional<int> listRowOf(qb::Database &db, const std::string &code);

// The key that ABBREV names in the list CODE (by the one rule, stockKeyIn), checked before anything
// is written: the list must exist, the abbreviation must be printable text (single-byte, each byte
// one character), and the abbreviation and the key must fit their columns and name the stock's
// files. Throws FormatError saying what does not fit.
std::string newStockKey(qb::TQuillbarrowDataModule &dm,
                        const std::string &abbreviation,
                        const std::string &listCode);

class DataModuleSession
{
public:
    // Throws DatabaseUnavailable when start-up stopped (the database could not be reached), unless
    // whenStopped says to go on (for a subcommand that reports the start itself).
    enum class WhenStopped { Throw, GoOn };
    DataModuleSession(Context &context,
                      const std::filesystem::path &dataDirectory,
                      WhenStopped whenStopped = WhenStopped::Throw);
    qb::TQuillbarrowDataModule &dm() { return *dm_; }
    qb::Database &db(); // the main database; DatabaseError when it could not be opened
    // Whether the data module asked for the end of the program.
    bool endRequested() const { return hooks_.endRequested; }
    // The outcome of the last loader the data module asked for (see SessionHooks::loaded).
    std::optional<bool> loaded() const { return hooks_.loaded; }

private:
    SessionHooks hooks_;
    std::unique_ptr<qb::Registry> registry_;
    std::unique_ptr<qb::TQuillbarrowDataModule> dm_;
};

} // namespace qbtool
