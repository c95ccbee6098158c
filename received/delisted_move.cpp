// Moving the stocks a service no longer lists to its delisted list: each stock's rows in one
// transaction, then its files.
#include "received/delisted_move.h"

#include <algorithm>
#include <filesystem>

#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "database/list_rows.h"
#include "database/schema.h"
#include "platform/aliases.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"
#include "received/received_data_site.h"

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

// The keys of the service's rows that the moves take: not listed, and before the largest listed key.
std::vector<std::string> unlistedKeys(Database &db,
                                      const std::string &code,
                                      std::vector<std::string> listed)
{
    std::vector<std::string> unlisted;
    if (listed.empty())
        return unlisted;
    std::sort(listed.begin(), listed.end());
    Statement rows(db, "SELECT ABBREVPFO FROM mainPFO WHERE PFOCODE = ?1 ORDER BY ABBREVPFO");
    rows.bind(1, Value(code));
    while (rows.step()) {
        std::string key = rows.column(0).toText();
        if (key >= listed.back())
            break;
        if (!std::binary_search(listed.begin(), listed.end(), key))
            unlisted.push_back(std::move(key));
    }
    return unlisted;
}

// Moves the stock's rows in one transaction (a savepoint inside the caller's), then its files; the
// texts of the files that could not move.
std::vector<std::string> moveStock(ReceivedDataSite &site,
                                   const DelistedService &service,
                                   const std::string &listCode,
                                   const std::filesystem::path &directory,
                                   const std::string &abbrevPfo)
{
    Database &db = site.database();
    std::string newKey;
    {
        Transaction t(db);
        newKey = abbrevOf(db, abbrevPfo) + listCode;
        if (rowExists(db, newKey))
            db.cached("DELETE FROM mainPFO WHERE ABBREVPFO = ?1").bind(1, Value(abbrevPfo)).run();
        else
            rekey(db, kMainPfoTable, "PFOCODE", abbrevPfo, newKey, listCode);
        rekey(db, kTransTable, "PFOCODE", abbrevPfo, newKey, listCode);
        rekey(db, kPfoTable, "PFOCODE", abbrevPfo, newKey, listCode);
        if (!findListByCode(db, listCode))
            appendRow(db,
                      kPfoListTable,
                      {{"CODE", Value(listCode)},
                       {"DESCRIP", Value("Delisted " + service.description)},
                       {"SERVICE", Value(ServiceKind::Delisted)}});
        t.commit();
    }
    Aliases aliases(site.registry());
    if (!aliases.exists(listCode))
        aliases.add(listCode, directory.string());
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    return moveFiles(site.dataDirectory(), service.code, abbrevPfo, listCode, newKey);
}

} // namespace

std::string delistedListCode(std::int32_t service, const std::string &code)
{
    return std::to_string(service) + "Z" + code;
}

void moveUnlistedStocks(ReceivedDataSite &site,
                        const DelistedService &service,
                        std::vector<std::string> listedKeys,
                        const std::function<void(const std::string &)> &log)
{
    const std::vector<std::string> keys = unlistedKeys(site.database(),
                                                       service.code,
                                                       std::move(listedKeys));
    if (keys.empty())
        return;
    const std::string listCode = delistedListCode(service.number, service.code);
    // The directory first: a code that cannot name the list's files moves nothing.
    const std::optional<std::filesystem::path> probe = stockFilePath(site.dataDirectory(),
                                                                     listCode,
                                                                     listCode,
                                                                     ".db");
    if (!probe)
        throw FormatError("The list code " + listCode + " cannot name a directory");
    for (const std::string &key : keys) {
        log("Transferring " + key + " to ZDELISTED");
        const StockLocks::Held held = site.stockLocks().lock(key);
        if (const auto table = stockFilePath(site.dataDirectory(), service.code, key, ".db"))
            site.releaseStockTable(*table);
        for (const std::string &line : moveStock(site, service, listCode, probe->parent_path(), key))
            log(line);
    }
}

} // namespace qb
