// Moving a stock to its service's delisted list: the rows in one savepoint, then the files.
#include "received/delisted_move.h"

#include "analysis/stock_files.h"
#include "database/list_rows.h"
#include "database/schema.h"
#include "platform/aliases.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {

namespace {

bool rowExists(Database &db, const std::string &abbrevPfo)
{
    Statement &find = db.cached("SELECT 1 FROM mainPFO WHERE ABBREVPFO = ?1");
    find.bind(1, Value(abbrevPfo));
    const bool found = find.step();
    find.reset();
    return found;
}

std::string abbrevOf(Database &db, const std::string &abbrevPfo)
{
    Statement &find = db.cached("SELECT ABBREV FROM mainPFO WHERE ABBREVPFO = ?1");
    find.bind(1, Value(abbrevPfo));
    if (!find.step()) {
        find.reset();
        throw DatabaseError("No stock " + abbrevPfo + " in mainPFO");
    }
    const std::string abbrev = find.column(0).toText();
    find.reset();
    return abbrev;
}

// The stock's rows of one table keyed by ABBREVPFO take the new key and list code.
void rekey(Database &db,
           const char *table,
           const char *codeColumn,
           const std::string &oldKey,
           const std::string &newKey,
           const std::string &newCode)
{
    db.cached(std::string("UPDATE ") + table + " SET ABBREVPFO = ?1, " + codeColumn
              + " = ?2 WHERE ABBREVPFO = ?3")
        .bind(1, Value(newKey))
        .bind(2, Value(newCode))
        .bind(3, Value(oldKey))
        .run();
}

std::vector<std::string> moveFiles(const std::filesystem::path &dataDirectory,
                                   const std::string &fromCode,
                                   const std::string &fromKey,
                                   const std::string &toCode,
                                   const std::string &toKey)
{
    namespace fs = std::filesystem;
    std::vector<std::string> failures;
    for (const std::string_view extension : kStockFileExtensions) {
        const auto from = stockFilePath(dataDirectory, fromCode, fromKey, extension);
        const auto to = stockFilePath(dataDirectory, toCode, toKey, extension);
        std::error_code error;
        if (!from || !to || !fs::exists(*from, error))
            continue;
        fs::remove(*to, error);
        fs::rename(*from, *to, error);
        if (error)
            failures.push_back("Unable to move " + from->string() + " to " + to->string() + ": "
                               + error.message());
    }
    return failures;
}

} // namespace

std::string delistedListCode(std::int32_t service, const std::string &code)
{
    return std::to_string(service) + "Z" + code;
}

DelistedMove moveToDelistedList(Database &db,
                                Registry &registry,
                                const std::filesystem::path &dataDirectory,
                                const DelistedService &service,
                                const std::string &abbrevPfo)
{
    const std::string listCode = delistedListCode(service.number, service.code);
    // The directory first: a key that cannot name the list's files changes nothing.
    const std::optional<std::filesystem::path> probe = stockFilePath(dataDirectory,
                                                                     listCode,
                                                                     listCode,
                                                                     ".db");
    if (!probe)
        throw FormatError("The list code " + listCode + " cannot name a directory");
    const std::filesystem::path directory = probe->parent_path();

    DelistedMove move;
    {
        Transaction t(db);
        move.newKey = abbrevOf(db, abbrevPfo) + listCode;
        if (rowExists(db, move.newKey)) {
            db.cached("DELETE FROM mainPFO WHERE ABBREVPFO = ?1").bind(1, Value(abbrevPfo)).run();
            move.rowDeleted = true;
        } else {
            rekey(db, kMainPfoTable, "PFOCODE", abbrevPfo, move.newKey, listCode);
        }
        rekey(db, kTransTable, "PFOCODE", abbrevPfo, move.newKey, listCode);
        rekey(db, kPfoTable, "PFOCODE", abbrevPfo, move.newKey, listCode);
        if (!findListByCode(db, listCode))
            appendRow(db,
                      kPfoListTable,
                      {{"CODE", Value(listCode)},
                       {"DESCRIP", Value("Delisted " + service.description)},
                       {"SERVICE", Value(ServiceKind::Delisted)}});
        t.commit();
    }
    Aliases aliases(registry);
    if (!aliases.exists(listCode))
        aliases.add(listCode, directory.string());
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    move.fileFailures = moveFiles(dataDirectory, service.code, abbrevPfo, listCode, move.newKey);
    return move;
}

} // namespace qb
