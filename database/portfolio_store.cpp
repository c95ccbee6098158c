// Portfolios and groups: codes, lists, contents, the repair of the list after a key violation, and
// deletes.
#include "database/portfolio_store.h"

#include <cctype>
#include <functional>
#include <map>
#include <set>

#include "database/list_rows.h"
#include "database/schema.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/query.h"
#include "platform/table.h"

namespace qb {

// Pads to at least three digits: 7 gives "P007", 42 gives "P042" and 1234 gives "P1234".
std::string portfolioCode(std::int64_t n)
{
    std::string digits = std::to_string(n);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "P" + digits;
}

void renamePortfolioCodes(Database &db, const std::map<std::string, std::string> &newCodes)
{
    // A map left in temp by an earlier run is dropped so that the CREATE below cannot fail on it.
    db.exec("DROP TABLE IF EXISTS temp.qb_code_map");
    // oldCode is the primary key, so the map holds one new code per old code.
    db.exec("CREATE TEMP TABLE qb_code_map(oldCode TEXT PRIMARY KEY, newCode TEXT)");
    {
        Statement add(db, "INSERT INTO temp.qb_code_map(oldCode, newCode) VALUES(:old, :new)");
        for (const auto &[oldCode, newCode] : newCodes)
            add.bind(":old", Value(oldCode)).bind(":new", Value(newCode)).run();
    }
    // Only PFO rows and Trans links whose code is in the map change, each taking its new code from
    // the subquery.
    db.exec("UPDATE PFO SET PFO = (SELECT newCode FROM temp.qb_code_map WHERE oldCode = PFO.PFO) "
            "WHERE PFO IN (SELECT oldCode FROM temp.qb_code_map)");
    db.exec("UPDATE Trans SET AUXPFOCODE = (SELECT newCode FROM temp.qb_code_map WHERE oldCode = "
            "Trans.AUXPFOCODE) "
            "WHERE AUXPFOCODE IN (SELECT oldCode FROM temp.qb_code_map)");
    db.exec("DROP TABLE temp.qb_code_map");
}

void movePortfolioLines(Database &db,
                        const std::string &fromKey,
                        const std::string &toKey,
                        const std::string &toListCode)
{
    // Lines of fromKey in a portfolio that already holds toKey are deleted first. This keeps the
    // update below from leaving a portfolio with two lines for toKey.
    Statement(db,
              "DELETE FROM PFO WHERE ABBREVPFO = :from AND PFO IN (SELECT PFO FROM PFO WHERE "
              "ABBREVPFO = :to)")
        .bind(":from", Value(fromKey))
        .bind(":to", Value(toKey))
        .run();
    // The remaining lines take the new key and list code. ABBREV comes from the to stock's mainPFO
    // row, and stays as it was when that stock has no row.
    Statement(db,
              "UPDATE PFO SET ABBREVPFO = :to, PFOCODE = :code, ABBREV = COALESCE((SELECT ABBREV "
              "FROM mainPFO WHERE ABBREVPFO = :to), ABBREV) WHERE ABBREVPFO = :from")
        .bind(":from", Value(fromKey))
        .bind(":to", Value(toKey))
        .bind(":code", Value(toListCode))
        .run();
}

namespace {

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A code is in use when a list carries it or rows of the contents or the transactions still name it;
// list codes are looked up without letter case, as their index compares them.
bool codeInUse(Database &db, const std::string &code)
{
    // LIMIT 1 applies to the whole UNION ALL, so the step stops at the first match in any of the
    // three tables.
    Statement s(db,
                "SELECT 1 FROM PFOList WHERE CODE = :c COLLATE NOCASE "
                "UNION ALL SELECT 1 FROM PFO WHERE PFO = :c COLLATE NOCASE "
                "UNION ALL SELECT 1 FROM Trans WHERE AUXPFOCODE = :c COLLATE NOCASE LIMIT 1");
    s.bind(":c", Value(code));
    return s.step();
}

// The number after the last PFOINDEX of the lists below SERVICE 0 (1 when there is none), raised past
// every code in use.
std::string nextPortfolioCode(Database &db)
{
    // With no list below SERVICE 0, MAX is NULL and n stays 1. For example, a highest PFOINDEX of
    // 12 gives P013, then P014 when P013 is in use.
    std::int64_t n = 1;
    {
        Statement s(db, "SELECT MAX(PFOINDEX) FROM PFOList WHERE SERVICE < :iService");
        s.bind(":iService", Value(0));
        if (s.step() && !s.columnIsNull(0))
            n = s.columnInteger(0) + 1;
    }
    std::string code = portfolioCode(n);
    while (codeInUse(db, code))
        code = portfolioCode(++n);
    return code;
}

void appendList(Database &db,
                const std::string &code,
                const std::string &description,
                std::int32_t service)
{
    appendRow(db,
              kPfoListTable,
              {{"CODE", Value(code)}, {"DESCRIP", Value(description)}, {"SERVICE", Value(service)}});
}

// Appends the list row; false when it broke a unique index.
bool tryAppendList(Database &db,
                   const std::string &code,
                   const std::string &description,
                   std::int32_t service)
{
    // Only a KeyViolation counts as a broken index. Any other exception reaches the caller's
    // handler.
    try {
        appendList(db, code, description, service);
        return true;
    } catch (const KeyViolation &) {
        return false;
    }
}

// Binds the values to ?1, ?2, ... in order. The cached statement is reset so that the next call
// can bind it again.
bool exists(Database &db, const std::string &sql, std::initializer_list<Value> values)
{
    Statement &s = db.cached(sql);
    int i = 0;
    for (const Value &v : values)
        s.bind(++i, v);
    const bool found = s.step();
    s.reset();
    return found;
}

void execSql(Database &db,
             std::string_view sql,
             std::initializer_list<std::pair<std::string_view, Value>> params)
{
    Statement s(db, sql);
    for (const auto &[name, value] : params)
        s.bind(name, value);
    s.run();
}

// Codes still carried after a rebuild by anything that is not renumbered: the lists that keep their
// codes, and contents and transaction links that name no renumbered list. In upper case.
std::set<std::string> keptCodes(Database &db,
                                const std::vector<std::string> &keptListCodes,
                                const std::set<std::string> &renamedCodes)
{
    std::set<std::string> kept;
    for (const std::string &code : keptListCodes)
        kept.insert(upper(code));
    // UNION drops duplicates across both tables. An empty code, which is a line with no link, is
    // not kept.
    Query q(db, "SELECT PFO FROM PFO UNION SELECT AUXPFOCODE FROM Trans");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string code = q.Fields(0).toText();
        // renamedCodes holds codes as stored and is compared with case, while kept holds them in
        // upper case for nextCode's check without case.
        if (!code.empty() && renamedCodes.count(code) == 0)
            kept.insert(upper(code));
    }
    return kept;
}

// The rebuild of the repair: the list is copied to "temp", created anew and filled again from the copy
// in its stored order. The lists below SERVICE 0 but "STOP" and "START" get the codes P001, P002, ...
// (skipping any code that something kept still carries) and their contents and transaction links
// follow. Appends the new search list with the next code and returns that code; `formed` follows the
// code being worked on. Runs inside the caller's transaction.
std::string rebuildPortfolioList(Database &db,
                                 Notifier &notifier,
                                 const std::string &description,
                                 std::string &formed)
{
    // The copy in the temp table is the source for refilling; createTable below then makes the
    // list anew.
    batchMove(db, kPfoListTable, db, kTempTable, BatchMode::Copy);
    Query copy(db, "SELECT * FROM " + quoteName(kTempTable) + " ORDER BY rowid");
    copy.Open();
    const int codeField = copy.FieldIndex("CODE");
    const int serviceField = copy.FieldIndex("SERVICE");
    // Both columns are needed to decide which lists get new codes and to rewrite their codes.
    if (codeField < 0 || serviceField < 0)
        throw DatabaseError("The portfolio list has no CODE or SERVICE");

    std::vector<bool> renumber;
    std::vector<std::string> keptListCodes;
    std::set<std::string> renamedCodes;
    // The first pass decides, in rowid order, whether each row is renumbered. The second pass
    // reads the rows in the same order and finds each decision by its position in renumber.
    for (copy.First(); !copy.Eof(); copy.Next()) {
        const std::string code = copy.Fields(codeField).toText();
        renumber.push_back(copy.Fields(serviceField).toInteger() < 0 && code != kStopCode
                           && code != kStartCode);
        if (renumber.back())
            renamedCodes.insert(code);
        else
            keptListCodes.push_back(code);
    }
    const std::set<std::string> kept = keptCodes(db, keptListCodes, renamedCodes);
    int counter = 1;
    // The counter only advances, so the new codes differ from each other and from every kept code.
    // For example, with P002 kept, renumbered lists get P001, P003, and so on.
    auto nextCode = [&] {
        std::string code = portfolioCode(counter++);
        while (kept.count(upper(code)) != 0)
            code = portfolioCode(counter++);
        return code;
    };

    // A failed create is shown under its own title, then thrown as a DatabaseError, which
    // newSelectionList reports as the repair's failure.
    try {
        createTable(db, pfoListTableDef());
    } catch (const std::exception &e) {
        notifier.error("Create Portfolio List Table Error", exceptionText(e));
        throw DatabaseError("The portfolio list could not be created anew");
    }
    Table lists(db, kPfoListTable);
    lists.Open();
    std::map<std::string, std::string> newCodes;
    std::size_t row = 0;
    for (copy.First(); !copy.Eof(); copy.Next(), ++row) {
        const std::string oldCode = copy.Fields(codeField).toText();
        // formed follows each code as it is written, so a failure reported by newSelectionList
        // names the code it stopped at.
        formed = renumber[row] ? nextCode() : oldCode;
        if (renumber[row])
            newCodes.emplace(oldCode, formed); // the first list of a code keeps its contents
        lists.Append();
        for (int f = 0; f < copy.fieldCount(); ++f) {
            const std::string &name = copy.fieldName(f);
            if (name == "PFOINDEX")
                continue; // numbered anew by the table
            // Each field is copied by name, except that CODE takes the code chosen for the row.
            lists.FieldByName(name).setValue(f == codeField ? Value(formed) : copy.Fields(f));
        }
        lists.Post();
    }
    lists.Close();
    // Contents and transaction links move to the new code of their old one.
    renamePortfolioCodes(db, newCodes);
    // The new selection list takes the next free code after the renumbered lists.
    formed = nextCode();
    appendList(db, formed, description, ServiceKind::SelectionPortfolio);
    return formed;
}

} // namespace

bool PortfolioStore::newList(std::string &code, const std::string &description, std::int32_t service)
{
    std::string formed;
    try {
        // The code is chosen and appended in one transaction. On failure, false is returned and
        // `code` may already hold the code that was tried.
        Transaction t(db_);
        formed = nextPortfolioCode(db_);
        code = formed;
        appendList(db_, formed, description, service);
        t.commit();
        return true;
    } catch (const std::exception &e) {
        notifier_.error("Error Creating New Portfolio " + formed, exceptionText(e));
        return false;
    }
}

bool PortfolioStore::newSelectionList(std::string &code,
                                      const std::string &description,
                                      bool &rebuilt)
{
    rebuilt = false;
    std::string formed;
    // A failed index regeneration is shown once the database is no longer locked; the repair goes on.
    std::string regenerationError;
    auto showRegenerationError = [&] {
        if (!regenerationError.empty())
            notifier_.error("Error regenerating pfolistable", regenerationError);
    };
    try {
        Transaction t(db_);
        formed = nextPortfolioCode(db_);
        code = formed;
        // On a key violation the table's indexes are regenerated and the append is tried once
        // more. A second violation leads to the full rebuild, which can return a different code.
        if (!tryAppendList(db_, formed, description, ServiceKind::SelectionPortfolio)) {
            try {
                // A failed regeneration is only recorded; the retry runs all the same.
                reindexTable(db_, kPfoListTable);
            } catch (const std::exception &e) {
                regenerationError = e.what();
            }
            if (!tryAppendList(db_, formed, description, ServiceKind::SelectionPortfolio)) {
                rebuilt = true;
                // rebuilt tells the caller that the list's codes were renumbered.
                code = rebuildPortfolioList(db_, notifier_, description, formed);
            }
        }
        t.commit();
        showRegenerationError();
        return true;
    } catch (const std::exception &e) {
        showRegenerationError();
        notifier_.error("Error Creating And Fixing New Portfolio " + formed, exceptionText(e));
        return false;
    }
}

namespace {

// A stock as a portfolio line names it: its key, its list and its abbreviation.
struct ListedStock
{
    std::string abbrevPfo;
    std::string listCode;
    std::string abbrev;
};

// Gives the stock's list code and abbreviation from its mainPFO row, or nullopt when the key has
// no row there.
std::optional<ListedStock> listedStock(Database &db, const std::string &abbrevPfo)
{
    Statement &stock = db.cached("SELECT PFOCODE, ABBREV FROM mainPFO WHERE ABBREVPFO = ?1");
    stock.bind(1, Value(abbrevPfo));
    std::optional<ListedStock> found;
    if (stock.step())
        found = ListedStock{abbrevPfo, stock.column(0).toText(), stock.column(1).toText()};
    stock.reset();
    return found;
}

void appendContentRow(Database &db, const std::string &portfolioCode, const ListedStock &stock)
{
    appendRow(db,
              kPfoTable,
              {{"PFO", Value(portfolioCode)},
               {"PFOCODE", Value(stock.listCode)},
               {"ABBREV", Value(stock.abbrev)},
               {"ABBREVPFO", Value(stock.abbrevPfo)}});
}

// Runs the append of a portfolio line: 0 added, 1 not stored (the failure reported).
int reportedAppend(Notifier &notifier, const std::function<void()> &append)
{
    try {
        append();
        return 0;
    } catch (const std::exception &e) {
        notifier.error("Portfolio Contents Post Error", exceptionText(e));
        return 1;
    }
}

void reportUnknownStock(Notifier &notifier, const std::string &abbrevPfo)
{
    notifier.error(abbrevPfo, "NewPortfolioAbbrev - Unable to locate Abbrevpfo");
}

} // namespace

// Returns 2 for a stock with no mainPFO row, otherwise reportedAppend's 0 or 1.
int PortfolioStore::addStock(const std::string &portfolioCode, const std::string &abbrevPfo)
{
    const std::optional<ListedStock> stock = listedStock(db_, abbrevPfo);
    if (!stock) {
        reportUnknownStock(notifier_, abbrevPfo);
        return 2;
    }
    return reportedAppend(notifier_, [&] { appendContentRow(db_, portfolioCode, *stock); });
}

int PortfolioStore::addStocksNotHeld(const std::string &portfolioCode,
                                     const std::vector<std::string> &abbrevPfos)
{
    std::vector<std::string> unknown;
    int added = 0;
    // Every addition runs in one transaction, and any exception is reported and gives -1. Stocks
    // already in the portfolio are skipped without being counted.
    try {
        Transaction t(db_);
        for (const std::string &abbrevPfo : abbrevPfos) {
            const std::optional<ListedStock> stock = listedStock(db_, abbrevPfo);
            // Unknown stocks do not stop the others; they are collected and reported only after
            // the commit.
            if (!stock) {
                unknown.push_back(abbrevPfo);
            } else if (!exists(db_,
                               "SELECT 1 FROM PFO WHERE ABBREVPFO = ?1 AND PFO = ?2",
                               {Value(abbrevPfo), Value(portfolioCode)})) {
                appendContentRow(db_, portfolioCode, *stock);
                ++added;
            }
        }
        t.commit();
    } catch (const std::exception &e) {
        notifier_.error("Portfolio Contents Post Error", exceptionText(e));
        return -1;
    }
    for (const std::string &abbrevPfo : unknown)
        reportUnknownStock(notifier_, abbrevPfo);
    return added;
}

int PortfolioStore::appendStock(const std::string &portfolioCode,
                                const std::string &listCode,
                                const std::string &abbrev)
{
    // The key is made from the list code and abbreviation rather than looked up in mainPFO.
    return reportedAppend(notifier_, [&] {
        appendContentRow(db_,
                         portfolioCode,
                         {stockKeyInList(db_, listCode, abbrev), listCode, abbrev});
    });
}

bool PortfolioStore::removeStock(const std::string &portfolioCode, const std::string &abbrevPfo)
{
    try {
        Transaction t(db_);
        execSql(db_,
                "DELETE FROM PFO WHERE PFO = :sPortfolioCode AND ABBREVPFO = :sAbbrevPfo",
                {{":sPortfolioCode", Value(portfolioCode)}, {":sAbbrevPfo", Value(abbrevPfo)}});
        // The stock's transactions linked to this portfolio keep their rows and only lose the
        // link, which becomes an empty AUXPFOCODE.
        execSql(db_,
                "UPDATE Trans SET AUXPFOCODE = :sNone WHERE AUXPFOCODE = :sPortfolioCode AND "
                "ABBREVPFO = :sAbbrevPfo",
                {{":sNone", Value("")},
                 {":sPortfolioCode", Value(portfolioCode)},
                 {":sAbbrevPfo", Value(abbrevPfo)}});
        t.commit();
        return true;
    } catch (const std::exception &e) {
        notifier_.error("DeleteAbbrevPfo", exceptionText(e));
        return false;
    }
}

// Removes the list row, its contents and its transaction links together. It throws on failure, and
// its callers here catch that.
void PortfolioStore::deleteList(const std::string &portfolioCode)
{
    Transaction t(db_);
    execSql(db_,
            "DELETE FROM PFOList WHERE CODE = :sPortfolioCode",
            {{":sPortfolioCode", Value(portfolioCode)}});
    execSql(db_,
            "DELETE FROM PFO WHERE PFO = :sPortfolioCode",
            {{":sPortfolioCode", Value(portfolioCode)}});
    execSql(db_,
            "UPDATE Trans SET AUXPFOCODE = :sNone WHERE AUXPFOCODE = :sPortfolioCode",
            {{":sNone", Value("")}, {":sPortfolioCode", Value(portfolioCode)}});
    t.commit();
}

std::optional<std::vector<std::string>> PortfolioStore::deleteOtherInvestmentList(
    const std::string &portfolioCode)
{
    // Only the investments entered by hand go with the list; any other stock put into it only leaves it.
    std::vector<std::string> investments;
    try {
        Transaction t(db_);
        Query
            contents(db_,
                     "SELECT ABBREVPFO FROM PFO WHERE PFO = :sPortfolioCode AND PFOCODE = :sList");
        contents.ParamByName("sPortfolioCode", Value(portfolioCode));
        contents.ParamByName("sList", Value(kOtherInvestmentsList));
        contents.Open();
        // Each hand-entered investment is removed from every table that names it before its key is
        // recorded for the result.
        for (; !contents.Eof(); contents.Next()) {
            const std::string abbrevPfo = contents.Fields(0).toText();
            for (const char *table : {"Stock", "Trans", "mainPFO", "PFO", "livePFO"})
                execSql(db_,
                        "DELETE FROM " + quoteName(table) + " WHERE ABBREVPFO = :sAbbrevPfo",
                        {{":sAbbrevPfo", Value(abbrevPfo)}});
            investments.push_back(abbrevPfo);
        }
        // The list itself goes last, after its investments, within the same outer transaction.
        deleteList(portfolioCode);
        t.commit();
    } catch (const std::exception &e) {
        notifier_.error("DeleteOIPortfolio", exceptionText(e));
        return std::nullopt;
    }
    // On success, holds the keys of the investments removed, which may be none.
    return investments;
}

bool PortfolioStore::addToProgramList(const std::string &code,
                                      const std::string &description,
                                      const std::string &caption,
                                      const std::string &abbrevPfo)
{
    // The list is created only when no row carries the code yet.
    if (!exists(db_, "SELECT 1 FROM PFOList WHERE CODE = ?1", {Value(code)})) {
        try {
            appendList(db_, code, description, ServiceKind::UserPortfolio);
        } catch (const std::exception &e) {
            notifier_.error(caption, exceptionText(e) + ". Go to File|Regenerate Indexes");
            // True means the stock was not added because something failed: the list could not be
            // created, the stock is unknown, or its line was not stored. False means it was added
            // or was already there.
            return true;
        }
    }
    if (exists(db_,
               "SELECT 1 FROM PFO WHERE ABBREVPFO = ?1 AND PFO = ?2",
               {Value(abbrevPfo), Value(code)}))
        return false;
    // addStock returns 0 when the line was stored, so any other value turns into true here.
    return addStock(code, abbrevPfo) != 0;
}

bool PortfolioStore::addToStopLossList(const std::string &abbrevPfo)
{
    return addToProgramList(kStopCode, "Stop Loss", "Stop Loss Addition Error", abbrevPfo);
}

bool PortfolioStore::addToStartGainList(const std::string &abbrevPfo)
{
    return addToProgramList(kStartCode, "Start Gain", "Start Gain Addition Error", abbrevPfo);
}

void PortfolioStore::deleteSelectionLists()
{
    try {
        Transaction t(db_);
        Query selections(db_,
                         "SELECT CODE FROM PFOList WHERE SERVICE = :iService ORDER BY PFOINDEX");
        selections.ParamByName("iService", Value(ServiceKind::SelectionPortfolio));
        selections.Open();
        // Every deletion runs inside the outer transaction; the first failure stops the loop and
        // is reported.
        for (; !selections.Eof(); selections.Next())
            deleteList(selections.Fields(0).toText());
        t.commit();
    } catch (const std::exception &e) {
        notifier_.error("DeleteSelectionPortfolios", exceptionText(e));
    }
}

} // namespace qb
