// Rebuilding the list of services and portfolios without its stray rows.
#include "maintenance/list_cleanup.h"

#include <cctype>
#include <map>
#include <set>

#include "database/data_module.h"
#include "database/portfolio_store.h"
#include "database/schema.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {
namespace {

// Left in the main database after the rebuild. Its indexes get their own names because SQLite
// index names must differ across the whole database.
constexpr const char *kScratchTable = "NewPFOList";

struct ListCodeRow
{
    std::int64_t pfoIndex;
    std::string code;
    std::int64_t service;
};

std::vector<ListCodeRow> listsInCodeOrder(Database &db)
{
    std::vector<ListCodeRow> rows;
    // Case-blind code order, with PFOINDEX breaking ties, fixes the order in which renumbered
    // lists get their new codes. An empty SERVICE reads 0, so that list is kept.
    Statement s(db,
                "SELECT PFOINDEX, CODE, COALESCE(SERVICE, 0) FROM PFOList "
                "ORDER BY CODE COLLATE NOCASE, PFOINDEX");
    while (s.step())
        rows.push_back({s.columnInteger(0), s.column(1).toText(), s.columnInteger(2)});
    return rows;
}

std::string upper(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
    // which it does not accept.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Codes that stay carried after the rebuild by anything not renumbered: the lists kept or dropped with
// their codes, and contents and transaction links naming no renumbered list. In upper case, as list
// codes compare.
std::set<std::string> codesStaying(Database &db,
                                   const std::vector<ListCodeRow> &lists,
                                   const std::set<std::string> &renumbered)
{
    std::set<std::string> staying;
    for (const ListCodeRow &row : lists) {
        // renumbered holds codes exactly as stored, and staying holds them upper-cased. A
        // renumbered code adds nothing here, even when a kept list carries another case of it.
        if (renumbered.count(row.code) == 0)
            staying.insert(upper(row.code));
    }
    // UNION drops duplicates, and an empty code is skipped because it names no list.
    Statement s(db, "SELECT PFO FROM PFO UNION SELECT AUXPFOCODE FROM Trans");
    while (s.step()) {
        const std::string code = s.column(0).toText();
        if (!code.empty() && renumbered.count(code) == 0)
            staying.insert(upper(code));
    }
    return staying;
}

// The list table's columns but PFOINDEX, quoted and joined.
std::string carriedColumns()
{
    std::string names;
    // PFOINDEX is left out so that each insert numbers it anew.
    for (const FieldDef &field : pfoListTableDef().fields) {
        if (field.name != "PFOINDEX")
            names += (names.empty() ? "" : ", ") + quoteName(field.name);
    }
    return names;
}

bool renumberedKind(const ListCodeRow &row)
{
    // Example: SERVICE -1 with CODE "P7" is renumbered, SERVICE -1 with "STOP" or "" is dropped,
    // and SERVICE 0 or more is kept whatever its code.
    return row.service < 0 && !row.code.empty() && row.code.front() == 'P';
}

// Fills the scratch table with the kept lists, their new codes set; the renumbering as old -> new.
ListCleanUp fillScratchTable(Database &db)
{
    ListCleanUp result;
    const std::vector<ListCodeRow> lists = listsInCodeOrder(db);
    std::set<std::string> oldCodes;
    for (const ListCodeRow &row : lists) {
        if (renumberedKind(row))
            oldCodes.insert(row.code);
    }
    const std::set<std::string> staying = codesStaying(db, lists, oldCodes);
    // nextCode skips any counter whose code, upper-cased, is still carried elsewhere, so a new
    // code never meets a staying one. With portfolioCode(1) staying, the first renumbered list
    // gets portfolioCode(2) and the next starts looking from 3.
    std::int64_t counter = 1;
    auto nextCode = [&] {
        std::string code = portfolioCode(counter++);
        while (staying.count(upper(code)) != 0)
            code = portfolioCode(counter++);
        return code;
    };

    TableDef scratch = pfoListTableDef();
    scratch.name = kScratchTable;
    // Any index other than PFOListIndex is named NewPFOListCode.
    for (IndexDef &index : scratch.indexes)
        index.name = index.name == "PFOListIndex" ? "NewPFOListIndex" : "NewPFOListCode";
    createTable(db, scratch);
    const std::string columns = carriedColumns();
    Statement copy(db,
                   "INSERT INTO " + quoteName(kScratchTable) + " (" + columns + ") SELECT "
                       + columns + " FROM PFOList WHERE PFOINDEX = :row");
    Statement recode(db,
                     "UPDATE " + quoteName(kScratchTable)
                         + " SET CODE = :code WHERE PFOINDEX = :row");
    // Rows are copied one at a time in code order; dropped lists are only recorded and never reach
    // the scratch table.
    for (const ListCodeRow &row : lists) {
        if (row.service < 0 && !renumberedKind(row)) {
            result.dropped.push_back(row.code);
            continue;
        }
        copy.bind(":row", Value(row.pfoIndex)).run();
        if (row.service < 0) {
            const std::string code = nextCode();
            // The row just inserted is found by the last insert's rowid and given the next free
            // code. Kept lists with SERVICE 0 or more keep their own.
            recode.bind(":code", Value(code)).bind(":row", Value(db.lastInsertRowid())).run();
            result.renumbered.push_back({row.code, code});
        }
    }
    return result;
}

} // namespace

bool CleanUpPortfolioList(TQuillbarrowDataModule &dm, ListCleanUp *result)
{
    bool rebuilt = false;
    {
        // The block closes before the closing box, so the pause and the reopening are done by the
        // time the user is asked to restart.
        WorkerPause pause(dm);
        // Closed before its rows are rebuilt. It is reopened below in its own try, so the reopen
        // is tried whether or not the rebuild failed.
        dm.PFOListTable.Close();
        try {
            Database &db = mainDatabaseOf(dm);
            // Every step up to commit runs in this transaction. A throw skips commit, leaves
            // rebuilt false and leaves result untouched.
            Transaction t(db);
            ListCleanUp done = fillScratchTable(db);
            std::map<std::string, std::string> newCodes;
            for (const ListCleanUp::Renumbered &r : done.renumbered)
                newCodes.emplace(r.oldCode, r.newCode); // the first list of a code keeps its rows
            // The contents and transactions take the new codes before PFOList is made again from
            // the scratch rows.
            renamePortfolioCodes(db, newCodes);
            createTable(db, pfoListTableDef());
            const std::string columns = carriedColumns();
            // Read back ordered by the scratch table's PFOINDEX, and again without PFOINDEX, so it
            // is numbered anew.
            db.exec("INSERT INTO PFOList (" + columns + ") SELECT " + columns + " FROM "
                    + quoteName(kScratchTable) + " ORDER BY PFOINDEX");
            t.commit();
            rebuilt = true;
            if (result)
                *result = std::move(done);
        } catch (const std::exception &e) {
            dm.notifier().error("CleanUpPortfolioList Error", exceptionText(e));
        }
        try {
            dm.PFOListTable.Open();
        } catch (const std::exception &e) {
            dm.notifier().error("CleanUpPortfolioList Error", exceptionText(e));
        }
    }
    // Shown after success and failure alike.
    dm.notifier().information("CleanUpPortfolioList",
                              "Complete. Please close Quillbarrow and start it again.");
    return rebuilt;
}

} // namespace qb
