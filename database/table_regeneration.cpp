// Rebuilding the portfolio list, the portfolio contents and the transactions.
#include "database/table_regeneration.h"

#include "database/portfolio_store.h"
#include "database/schema.h"
#include "database/trans_xml_store.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/query.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// The table copied into the scratch table, created anew in the current layout and filled again from
// the scratch copy, its AutoInc key given anew in the rows' order. The caller holds the transaction.
void rebuildThrough(Database &db, const TableDef &def, std::string_view scratch)
{
    batchMove(db, def.name, db, scratch, BatchMode::Copy);
    createTable(db, def);
    batchMove(db, scratch, db, def.name, BatchMode::Append);
}

std::int64_t count(Database &db, const std::string &sql)
{
    Statement s(db, sql);
    return s.step() ? s.columnInteger(0) : 0;
}

bool found(Statement &s, std::initializer_list<Value> values)
{
    int i = 0;
    for (const Value &v : values)
        s.bind(++i, v);
    const bool row = s.step();
    s.reset();
    return row;
}

// A transaction is stray when its type is exactly one blank or it names no stock; or, while the main
// stock list has rows, when no row there has its stock key.
constexpr const char *kStrayEntries = "(IFNULL(TRANSTYPE, '') = ' ' OR IFNULL(ABBREVPFO, '') = '')";
constexpr const char *kUnlisted
    = "NOT EXISTS (SELECT 1 FROM mainPFO WHERE mainPFO.ABBREVPFO = Trans.ABBREVPFO)";

// Each transaction's portfolio link: a stock missing from the existing portfolio its transaction names
// is put back; a link to a code that no list has is cleared.
void repairLinks(Database &db, Notifier &notifier, TransactionRegeneration &r)
{
    Query rows(db, "SELECT \"INDEX\", ABBREVPFO, AUXPFOCODE FROM Trans ORDER BY \"INDEX\"");
    rows.Open();
    Statement isList(db, "SELECT 1 FROM PFOList WHERE CODE = ?1 LIMIT 1");
    Statement holds(db, "SELECT 1 FROM PFO WHERE ABBREVPFO = ?1 AND PFO = ?2 LIMIT 1");
    Statement clear(db, "UPDATE Trans SET AUXPFOCODE = '' WHERE \"INDEX\" = ?1");
    PortfolioStore portfolios(db, notifier);
    for (; !rows.Eof(); rows.Next()) {
        const Value &code = rows.Fields(2);
        const std::string abbrevPfo = rows.Fields(1).toText();
        if (!code.isNull() && found(isList, {code})) {
            if (!found(holds, {Value(abbrevPfo), code})
                && portfolios.addStock(code.toText(), abbrevPfo) == 0)
                ++r.reAdded;
            continue;
        }
        if (code == Value(""))
            continue;
        try {
            clear.bind(1, rows.Fields(0)).run();
            if (!code.isNull())
                ++r.cleared;
        } catch (const std::exception &e) {
            notifier.error("Error Changing Auxpfocode", exceptionText(e));
        }
    }
}

// Shows the boxes recorded while the database was held.
void showRecorded(const RecordingNotifier &recorded, Notifier &notifier)
{
    for (const RecordingNotifier::Message &m : recorded.messages())
        notifier.show(m.kind, m.caption, m.text, m.buttons);
}

} // namespace

std::optional<std::string> regenerateIndexes(Database &db, std::string_view table)
{
    try {
        reindexTable(db, table);
        return std::nullopt;
    } catch (const std::exception &e) {
        return exceptionText(e);
    }
}

bool regeneratePortfolioList(Database &db, Notifier &notifier)
{
    if (!regenerateIndexes(db, kPfoListTable)) {
        notifier.information("Regenerating Portfolio List", "Successful Completion");
        return false;
    }
    const char *caption = "Error Regenerating Portfolio List 0";
    try {
        Transaction t(db);
        batchMove(db, kPfoListTable, db, kTempPfoListTable, BatchMode::Copy);
        caption = "Error Regenerating Portfolio List 1";
        createTable(db, pfoListTableDef());
        batchMove(db, kTempPfoListTable, db, kPfoListTable, BatchMode::Append);
        t.commit();
        return true;
    } catch (const std::exception &e) {
        notifier.error(caption, exceptionText(e));
        return false;
    }
}

void rebuildPortfolioContents(Database &db)
{
    Transaction t(db);
    rebuildThrough(db, pfoTableDef(), kTempTable);
    t.commit();
}

TransactionRegeneration regenerateTransactions(Database &db,
                                               Notifier &notifier,
                                               const std::filesystem::path &xmlBackup)
{
    TransactionRegeneration r;
    RecordingNotifier held; // no box is shown while the transaction holds the database
    std::string failure;
    try {
        Transaction t(db);
        const bool listed = rowCount(db, kMainPfoTable) > 0;
        const std::string stray = listed ? std::string(kStrayEntries) + " OR " + kUnlisted
                                         : std::string(kStrayEntries);
        r.removed = count(db, "SELECT COUNT(*) FROM Trans WHERE " + stray);
        if (!listed)
            r.kept = count(db, std::string("SELECT COUNT(*) FROM Trans WHERE NOT ") + kStrayEntries);
        if (r.removed > 0 && !saveTransTable(db, held, xmlBackup, true))
            throw FileError("No transaction was removed: they could not be written to "
                            + xmlBackup.string() + " first.");
        db.exec("DELETE FROM Trans WHERE " + stray);
        repairLinks(db, held, r);
        reindexTable(db, kTransTable);
        rebuildThrough(db, transTableDef(), kTempTable);
        t.commit();
        r.done = true;
    } catch (const std::exception &e) {
        failure = exceptionText(e);
    }
    showRecorded(held, notifier);
    if (!r.done) {
        notifier.error("Error Regenerating Transactions", failure);
        return {};
    }
    if (r.kept > 0)
        notifier.information("Regenerating Transactions",
                             "The main stock list is empty: " + std::to_string(r.kept)
                                 + " transactions of stocks not in it were kept.");
    notifier.information("Regenerating Transactions", "Successful Completion");
    return r;
}

std::int64_t deleteStockBetweenDates(Database &db, DayNumber after, DayNumber before)
{
    Statement s(db, "DELETE FROM Stock WHERE STKDATE > :dtAfter AND STKDATE < :dtBefore");
    s.bind(":dtAfter", Value(after)).bind(":dtBefore", Value(before));
    return s.run();
}

} // namespace qb
