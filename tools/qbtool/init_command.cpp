// qbtool init: starts the data module headless in a data directory (constructor and creation handler;
// no background worker) and prints what it created or opened; qbtool schema: prints every table of the
// main database and of the price-table template with its fields and indexes.
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "platform/notifier.h"

namespace qbtool {
namespace {

// Exit 2 for extra arguments matches what usageError returns in the other commands, though this
// command prints its own usage line.
int runInit(Context &context)
{
    const std::filesystem::path dir = dataDirectoryToMakeFrom(context);
    if (!context.args.empty()) {
        std::fprintf(stderr, "usage: qbtool init [--data-dir DIR]\n");
        return 2;
    }
    // A start that reported an error did not start cleanly, whatever it could go on with.
    qb::WatchingNotifier watching(context.notifier);
    // Every notice from the start now passes through the watching notifier, so the error count
    // checked at the end covers reports the data module made and then went on past.
    Context watched = context.reportingTo(watching);
    // GoOn keeps the session alive after a start that stopped, so the directory and start log are
    // still printed; whether the start stopped is judged afterwards from the module itself.
    DataModuleSession session(watched, dir, DataModuleSession::WhenStopped::GoOn);
    qb::TQuillbarrowDataModule &dm = session.dm();
    std::printf("data directory %s\n", dm.sDataDirectory.c_str());
    for (const std::string &line : dm.startLog())
        std::printf("%s\n", line.c_str());
    // Exit 0 needs all three: a main database handle, a start that did not stop, and no error
    // reported through the watching notifier.
    return dm.QuillbarrowDb && !dm.startUpStopped() && watching.errors() == 0 ? 0 : 1;
}

void printTable(qb::Database &db, const std::string &name, const std::string &title)
{
    // Fields print 1-based: the third field, a string of size 10, prints "3" right-aligned in
    // three columns, its name padded to 12, then the type name followed by "(10)"; only string
    // fields show a size.
    const qb::TableDef def = qb::readTableDef(db, name);
    std::printf("%s (%zu fields)\n", title.c_str(), def.fields.size());
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const qb::FieldDef &f = def.fields[i];
        std::printf("  %3zu %-12s %s", i + 1, f.name.c_str(), qb::fieldTypeName(f.type).c_str());
        if (f.type == qb::FieldType::String)
            std::printf("(%d)", f.size);
        std::printf("\n");
    }
    for (const qb::IndexDef &index : def.indexes) {
        // An index's fields are joined with ";", so fields a and b print as "a;b".
        std::string fields;
        for (const std::string &f : index.fields)
            fields += (fields.empty() ? "" : ";") + f;
        // An index with no name is shown as "(primary)", and ", unique" is left out for a primary
        // index, so a primary one prints only ", primary".
        std::printf("  index %s on %s%s%s%s%s\n",
                    index.name.empty() ? "(primary)" : index.name.c_str(),
                    fields.c_str(),
                    index.primary() ? ", primary" : "",
                    (index.unique() && !index.primary()) ? ", unique" : "",
                    index.caseInsensitive() ? ", case-insensitive" : "",
                    index.descending() ? ", descending" : "");
    }
}

int runSchema(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty()) {
        std::fprintf(stderr, "usage: qbtool schema [--data-dir DIR]\n");
        return 2;
    }
    // The database opens read-only, so schema only reports; a table not present prints "missing"
    // rather than failing, and the exit is 0 whatever was found.
    qb::Database main(dir / qb::kMainDatabaseFile, qb::Database::Mode::ReadOnly);
    for (const char *table : {qb::kTransTable,
                              qb::kPfoListTable,
                              qb::kMainPfoTable,
                              qb::kPfoTable,
                              qb::kStockTable,
                              qb::kLivePfoTable,
                              qb::kSmsTable}) {
        if (qb::tableExists(main, table))
            printTable(main, table, table);
        else
            std::printf("%s: missing\n", table);
    }
    // The price-table template is optional: it is printed only when its file exists in the
    // directory, and its table is always read under kFileTableName.
    if (std::filesystem::exists(dir / qb::kMasterStockFile)) {
        qb::Database master(dir / qb::kMasterStockFile, qb::Database::Mode::ReadOnly);
        printTable(master, qb::kFileTableName, std::string(qb::kMasterStockFile) + " (price table)");
    }
    return 0;
}

QB_COMMAND("init",
           "--data-dir DIR",
           "starts the data module in DIR and prints what it created or opened",
           runInit);
QB_COMMAND("schema",
           "--data-dir DIR",
           "prints every table of DIR with its fields and indexes",
           runSchema);

} // namespace
} // namespace qbtool
