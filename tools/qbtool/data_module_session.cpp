// The headless data module of qbtool's subcommands.
#include "data_module_session.h"

#include <algorithm>
#include <system_error>

#include "analysis/stock_files.h"
#include "database/list_rows.h"
#include "database/schema.h"
#include "loader_session.h"
#include "platform/aliases.h"
#include "platform/data_dir.h"
#include "platform/errors.h"
#include "platform/line_reader.h"
#include "platform/printable_text.h"

namespace qbtool {

// Removes --data-dir from context.args, so later option parsing never sees it. chooseDataDirectory
// then picks among that argument, the process environment and the stored alias. The alias lookup
// is passed as a lambda over a local registry, so the chooser decides whether to read it.
std::filesystem::path dataDirectoryToMakeFrom(Context &context)
{
    std::optional<std::string> fromArgs = qb::takeDataDirArgument(context.args);
    qb::Registry registry;
    qb::Aliases aliases(registry);
    return qb::chooseDataDirectory(
        {fromArgs, qb::processEnvironment, [&] { return aliases.find(qb::kDataAlias); }});
}

std::filesystem::path dataDirectoryFrom(Context &context)
{
    const std::filesystem::path dir = dataDirectoryToMakeFrom(context);
    // The error_code overloads keep is_directory and exists from throwing on a path that cannot be
    // examined; such a path counts as not a directory, and as missing when exists fails too.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        // A missing path gets a message that points to init, and a path that exists but is not a
        // directory gets a different one.
        const bool missing = !std::filesystem::exists(dir, ec);
        throw qb::FileError(
            "The data directory " + dir.string()
            + (missing ? " does not exist: qbtool init makes one" : " is not a directory"));
    }
    return dir;
}

std::optional<int> listRowOf(qb::Database &db, const std::string &code)
{
    // Linear search in the order readListRows returns. The first row with the code wins, and the
    // third row gives 3.
    const std::vector<qb::ListRow> lists = qb::readListRows(db);
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const qb::ListRow &l) {
        return l.code == code;
    });
    if (found == lists.end())
        return std::nullopt;
    return static_cast<int>(found - lists.begin()) + 1;
}

std::string newStockKey(qb::TQuillbarrowDataModule &dm,
                        const std::string &abbreviation,
                        const std::string &listCode)
{
    // The list must be found in the data module's list table before any of the length or name
    // checks run.
    if (!dm.PFOListTable.Locate("CODE", {qb::Value(listCode)}))
        throw qb::FormatError("No list " + listCode);
    const qb::TableDef &stocks = qb::mainPfoTableDef();
    // Reads a mainPFO column's declared width from the schema definition, so the limits follow the
    // table rather than fixed numbers.
    auto size = [&](const char *field) {
        return static_cast<std::size_t>(
            stocks.fields[static_cast<std::size_t>(stocks.fieldIndex(field))].size);
    };
    // The key is derived before the abbreviation is checked. The throws then come in a fixed
    // order: unprintable text, abbreviation length, key length, and finally a key that names no
    // file.
    const std::string key = qb::stockKeyInList(dm.mainDatabase(), listCode, abbreviation);
    if (!qb::isPrintableText(abbreviation))
        throw qb::FormatError("The abbreviation holds a character that is not printable text");
    // With a column width of 8, both an empty abbreviation and a 9-character one are refused.
    if (abbreviation.empty() || abbreviation.size() > size("ABBREV"))
        throw qb::FormatError("The abbreviation \"" + qb::shortened(abbreviation)
                              + "\" must have 1 to " + std::to_string(size("ABBREV"))
                              + " characters");
    if (key.size() > size("ABBREVPFO"))
        throw qb::FormatError("The key " + qb::shortened(key) + " is longer than "
                              + std::to_string(size("ABBREVPFO")) + " characters");
    if (!qb::stockFilePath(dm.sDataDirectory, listCode, key, ".qb"))
        throw qb::FormatError("The key " + qb::shortened(key) + " names no file");
    return key;
}

bool SessionHooks::StartLoadStockTable(qb::TQuillbarrowDataModule &dm,
                                       const std::string &file,
                                       qb::LoaderView &view,
                                       bool resynchViews)
{
    // The loader runs to its end on the context's main thread with the context's notifier before
    // this returns, and bDatedLines is cleared first.
    auto loader = std::make_shared<qb::LoadStockTable>(dm, &view, file, false, resynchViews);
    loader->bDatedLines = false;
    // loaded is true only when the run succeeded and the loader reports bLoaded. The hook itself
    // always returns true, so the outcome is seen only through loaded.
    loaded = runLoader(context_.mainThread, context_.notifier, loader) && loader->bLoaded;
    return true;
}

DataModuleSession::DataModuleSession(Context &context,
                                     const std::filesystem::path &dir,
                                     WhenStopped whenStopped)
    : hooks_(context)
{
    // The data directory becomes the current directory before the data module exists. The registry
    // is made before dm_, which holds a reference to it. Members are destroyed in reverse order,
    // so dm_ goes before registry_ and hooks_.
    qb::enterDataDirectory(dir);
    registry_ = std::make_unique<qb::Registry>();
    dm_ = std::make_unique<qb::TQuillbarrowDataModule>(qb::DataModuleEnvironment{dir,
                                                                                 context.notifier,
                                                                                 context.clock,
                                                                                 *registry_,
                                                                                 context.mainThread,
                                                                                 context.locale,
                                                                                 &hooks_});
    // The creation handler has to run before startUpStopped can say whether start-up reached the
    // database.
    dm_->QuillbarrowDataModuleCreate();
    if (dm_->startUpStopped() && whenStopped == WhenStopped::Throw)
        throw qb::DatabaseUnavailable("The data module could not start in " + dir.string());
}

qb::Database &DataModuleSession::db()
{
    return dm_->mainDatabase();
}

} // namespace qbtool
