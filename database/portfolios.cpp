// Portfolios and groups: the lists that the user and the program make (user portfolios, search results,
// other investments, and the program's own "STOP" and "START"), their codes, their contents and their
// deletion. The group fields of the lists are carried unchanged.
#include <cctype>
#include <map>
#include <set>
#include <system_error>

#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "database/data_module_support.h"
#include "database/schema.h"
#include "platform/errors.h"
#include "platform/query.h"

namespace qb {
namespace {

constexpr const char *kStopCode = "STOP";
constexpr const char *kStartCode = "START";
constexpr const char *kOtherInvestmentsList = "OINV";

// "P" and n, padded with zeros to at least three digits.
std::string portfolioCode(std::int64_t n)
{
    std::string digits = std::to_string(n);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "P" + digits;
}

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

void appendList(Table &lists,
                const std::string &code,
                const std::string &description,
                std::int32_t service)
{
    lists.Append();
    lists.FieldByName("CODE").setString(code);
    lists.FieldByName("DESCRIP").setString(description);
    lists.FieldByName("SERVICE").setInteger(service);
    lists.Post();
}

// Appends the list row; false when the post broke a unique index (the row is cancelled).
bool tryAppendList(Table &lists,
                   const std::string &code,
                   const std::string &description,
                   std::int32_t service)
{
    try {
        appendList(lists, code, description, service);
        return true;
    } catch (const KeyViolation &) {
        lists.Cancel();
        return false;
    }
}

bool newList(TQuillbarrowDataModule &dm,
             std::string &code,
             const std::string &description,
             std::int32_t service)
{
    std::string formed;
    try {
        Database &db = mainDatabase(dm);
        Transaction t(db);
        formed = nextPortfolioCode(db);
        code = formed;
        appendList(dm.PFOListTable, formed, description, service);
        t.commit();
        return true;
    } catch (const std::exception &e) {
        resyncCursors({&dm.PFOListTable});
        dm.notifier().error("Error Creating New Portfolio " + formed, exceptionText(e));
        return false;
    }
}

// Renames the portfolio codes of the contents and of the transaction links all at once, so that a code
// that is both renamed and the new name of another list never merges two lists.
void renamePortfolioCodes(Database &db, const std::map<std::string, std::string> &newCodes)
{
    db.exec("DROP TABLE IF EXISTS temp.qb_code_map");
    db.exec("CREATE TEMP TABLE qb_code_map(oldCode TEXT PRIMARY KEY, newCode TEXT)");
    {
        Statement add(db, "INSERT INTO temp.qb_code_map(oldCode, newCode) VALUES(:old, :new)");
        for (const auto &[oldCode, newCode] : newCodes)
            add.bind(":old", Value(oldCode)).bind(":new", Value(newCode)).run();
    }
    db.exec("UPDATE PFO SET PFO = (SELECT newCode FROM temp.qb_code_map WHERE oldCode = PFO.PFO) "
            "WHERE PFO IN (SELECT oldCode FROM temp.qb_code_map)");
    db.exec("UPDATE Trans SET AUXPFOCODE = (SELECT newCode FROM temp.qb_code_map WHERE oldCode = "
            "Trans.AUXPFOCODE) "
            "WHERE AUXPFOCODE IN (SELECT oldCode FROM temp.qb_code_map)");
    db.exec("DROP TABLE temp.qb_code_map");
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
    Query q(db, "SELECT PFO FROM PFO UNION SELECT AUXPFOCODE FROM Trans");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string code = q.Fields(0).toText();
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
std::string rebuildPortfolioList(TQuillbarrowDataModule &dm,
                                 const std::string &description,
                                 std::string &formed)
{
    Database &db = mainDatabase(dm);
    dm.TempTable.Close(); // "temp" is made anew
    batchMove(db, kPfoListTable, db, kTempTable, BatchMode::Copy);
    Query copy(db, "SELECT * FROM " + quoteName(kTempTable) + " ORDER BY rowid");
    copy.Open();
    const int codeField = copy.FieldIndex("CODE");
    const int serviceField = copy.FieldIndex("SERVICE");
    if (codeField < 0 || serviceField < 0)
        throw DatabaseError("The portfolio list has no CODE or SERVICE");

    std::vector<bool> renumber;
    std::vector<std::string> keptListCodes;
    std::set<std::string> renamedCodes;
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
    auto nextCode = [&] {
        std::string code = portfolioCode(counter++);
        while (kept.count(upper(code)) != 0)
            code = portfolioCode(counter++);
        return code;
    };

    dm.PFOListTable.Close();
    dm.CreatePortfolioListTable();
    if (!dm.PFOListTable.Active())
        throw DatabaseError("The portfolio list could not be created anew");
    Table &lists = dm.PFOListTable;
    std::map<std::string, std::string> newCodes;
    std::size_t row = 0;
    for (copy.First(); !copy.Eof(); copy.Next(), ++row) {
        const std::string oldCode = copy.Fields(codeField).toText();
        formed = renumber[row] ? nextCode() : oldCode;
        if (renumber[row])
            newCodes.emplace(oldCode, formed); // the first list of a code keeps its contents
        lists.Append();
        for (int f = 0; f < copy.fieldCount(); ++f) {
            const std::string &name = copy.fieldName(f);
            if (name == "PFOINDEX")
                continue; // numbered anew by the table
            lists.FieldByName(name).setValue(f == codeField ? Value(formed) : copy.Fields(f));
        }
        lists.Post();
    }
    renamePortfolioCodes(db, newCodes);
    formed = nextCode();
    appendList(lists, formed, description, ServiceKind::SelectionPortfolio);
    return formed;
}

// STOP and START: the list is made when it is missing, and the stock added once.
bool addToProgramPortfolio(TQuillbarrowDataModule &dm,
                           const char *code,
                           const char *description,
                           const char *caption,
                           const std::string &abbrevPfo)
{
    Table &lists = dm.PFOListTable;
    if (!lists.Locate("CODE", {Value(code)})) {
        try {
            appendList(lists, code, description, ServiceKind::UserPortfolio);
        } catch (const std::exception &e) {
            resyncCursors({&lists});
            dm.notifier().error(caption, exceptionText(e) + ". Go to File|Regenerate Indexes");
            return true;
        }
    }
    if (dm.PortfolioContents.Locate("ABBREVPFO;PFO", {Value(abbrevPfo), Value(code)}))
        return false;
    return dm.NewPortfolioAbbrev(code, abbrevPfo) != 0;
}

// Deletes a stock's own files; the texts of the files that could not be deleted.
std::vector<std::string> deleteStockFiles(TQuillbarrowDataModule &dm,
                                          const std::string &listCode,
                                          const std::string &abbrevPfo)
{
    std::vector<std::string> failures;
    for (std::string_view extension : kStockFileExtensions) {
        const std::optional<std::filesystem::path> path = stockFilePath(dm.sDataDirectory,
                                                                        listCode,
                                                                        abbrevPfo,
                                                                        extension);
        if (!path)
            continue;
        if (dm.Stock1.Active() && dm.Stock1.file() == *path)
            dm.Stock1.Close();
        std::error_code ec;
        std::filesystem::remove(*path, ec);
        if (ec)
            failures.push_back("Unable to delete " + path->string() + ": " + ec.message());
    }
    return failures;
}

} // namespace

bool TQuillbarrowDataModule::NewPortfolio(std::string &code, const std::string &description)
{
    return newList(*this, code, description, ServiceKind::UserPortfolio);
}

bool TQuillbarrowDataModule::NewOtherInvestmentPortfolio(std::string &code,
                                                         const std::string &description)
{
    return newList(*this, code, description, ServiceKind::OtherInvestments);
}

bool TQuillbarrowDataModule::NewSelectionPortfolio(std::string &code, const std::string &description)
{
    std::string formed;
    // A failed index regeneration is shown once the database is no longer locked; the repair goes on.
    std::string regenerationError;
    auto showRegenerationError = [&] {
        if (!regenerationError.empty())
            env_.notifier.error("Error regenerating pfolistable", regenerationError);
    };
    try {
        Database &db = mainDatabase(*this);
        Transaction t(db);
        formed = nextPortfolioCode(db);
        code = formed;
        if (!tryAppendList(PFOListTable, formed, description, ServiceKind::SelectionPortfolio)) {
            try {
                reindexTable(db, kPfoListTable);
            } catch (const std::exception &e) {
                regenerationError = e.what();
            }
            if (!tryAppendList(PFOListTable, formed, description, ServiceKind::SelectionPortfolio)) {
                code = rebuildPortfolioList(*this, description, formed);
            }
        }
        t.commit();
        resyncCursors({&PortfolioContents, &TransactionTable});
        showRegenerationError();
        return true;
    } catch (const std::exception &e) {
        showRegenerationError();
        // The transaction is rolled back: the list may have been created anew meanwhile, so it is opened
        // again (a list that does not open stays closed; the box below reports the failure).
        PFOListTable.Close();
        try {
            PFOListTable.setTable(mainDatabase(*this), kPfoListTable);
            PFOListTable.Open();
        } catch (const std::exception &) {
        }
        resyncCursors({&PortfolioContents, &TransactionTable});
        env_.notifier.error("Error Creating And Fixing New Portfolio " + formed, exceptionText(e));
        return false;
    }
}

int TQuillbarrowDataModule::NewPortfolioAbbrev(const std::string &portfolioCode,
                                               const std::string &abbrevPfo)
{
    if (!MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
        env_.notifier.error(abbrevPfo, "NewPortfolioAbbrev - Unable to locate Abbrevpfo");
        return 2;
    }
    return AppendPortfolioAbbrev(portfolioCode,
                                 MainPFOTable.FieldByName("PFOCODE").asString(),
                                 MainPFOTable.FieldByName("ABBREV").asString());
}

int TQuillbarrowDataModule::AppendPortfolioAbbrev(const std::string &portfolioCode,
                                                  const std::string &listCode,
                                                  const std::string &abbrev)
{
    Table &contents = PortfolioContents;
    const char *caption = "Portfolio Contents Append Error";
    try {
        contents.Append();
        caption = "Portfolio Contents Post Error";
        contents.FieldByName("PFO").setString(portfolioCode);
        contents.FieldByName("PFOCODE").setString(listCode);
        contents.FieldByName("ABBREV").setString(abbrev);
        contents.FieldByName("ABBREVPFO").setString(abbrev + listCode);
        contents.Post();
        return 0;
    } catch (const std::exception &e) {
        resyncCursors({&contents});
        env_.notifier.error(caption, exceptionText(e));
        return 1;
    }
}

bool TQuillbarrowDataModule::DeleteAbbrevPfo(const std::string &portfolioCode,
                                             const std::string &abbrevPfo)
{
    try {
        Database &db = mainDatabase(*this);
        Transaction t(db);
        execSql(db,
                "DELETE FROM PFO WHERE PFO = :sPortfolioCode AND ABBREVPFO = :sAbbrevPfo",
                {{":sPortfolioCode", Value(portfolioCode)}, {":sAbbrevPfo", Value(abbrevPfo)}});
        execSql(db,
                "UPDATE Trans SET AUXPFOCODE = :sNone WHERE AUXPFOCODE = :sPortfolioCode AND "
                "ABBREVPFO = :sAbbrevPfo",
                {{":sNone", Value("")},
                 {":sPortfolioCode", Value(portfolioCode)},
                 {":sAbbrevPfo", Value(abbrevPfo)}});
        t.commit();
        resyncCursors({&PortfolioContents, &TransactionTable});
        return true;
    } catch (const std::exception &e) {
        resyncCursors({&PortfolioContents, &TransactionTable});
        env_.notifier.error("DeleteAbbrevPfo", exceptionText(e));
        return false;
    }
}

int TQuillbarrowDataModule::DeletePortfolio(const std::string &portfolioCode, int /*group*/)
{
    Database &db = mainDatabase(*this);
    Transaction t(db);
    execSql(db,
            "DELETE FROM PFOList WHERE CODE = :sPortfolioCode",
            {{":sPortfolioCode", Value(portfolioCode)}});
    execSql(db,
            "DELETE FROM PFO WHERE PFO = :sPortfolioCode",
            {{":sPortfolioCode", Value(portfolioCode)}});
    execSql(db,
            "UPDATE Trans SET AUXPFOCODE = :sNone WHERE AUXPFOCODE = :sPortfolioCode",
            {{":sNone", Value("")}, {":sPortfolioCode", Value(portfolioCode)}});
    t.commit();
    resyncCursors({&PFOListTable, &PortfolioContents, &TransactionTable});
    return 1;
}

int TQuillbarrowDataModule::DeleteOIPortfolio(const std::string &portfolioCode)
{
    // Only the investments entered by hand go with the list; any other stock put into it only leaves it.
    std::vector<std::string> investments;
    try {
        Database &db = mainDatabase(*this);
        Transaction t(db);
        Query
            contents(db,
                     "SELECT ABBREVPFO FROM PFO WHERE PFO = :sPortfolioCode AND PFOCODE = :sList");
        contents.ParamByName("sPortfolioCode", Value(portfolioCode));
        contents.ParamByName("sList", Value(kOtherInvestmentsList));
        contents.Open();
        for (; !contents.Eof(); contents.Next()) {
            const std::string abbrevPfo = contents.Fields(0).toText();
            for (const char *table : {"Stock", "Trans", "mainPFO", "PFO", "livePFO"})
                execSql(db,
                        "DELETE FROM " + quoteName(table) + " WHERE ABBREVPFO = :sAbbrevPfo",
                        {{":sAbbrevPfo", Value(abbrevPfo)}});
            investments.push_back(abbrevPfo);
        }
        DeletePortfolio(portfolioCode);
        t.commit();
    } catch (const std::exception &e) {
        resyncCursors({&PFOListTable, &PortfolioContents, &TransactionTable});
        env_.notifier.error("DeleteOIPortfolio", exceptionText(e));
        return 0;
    }
    resyncCursors({&MainPFOTable, &LivePortfolioTable});
    if (!investments.empty())
        resyncCursors({&StockTable});
    std::string failures;
    for (const std::string &abbrevPfo : investments)
        for (const std::string &failure : deleteStockFiles(*this, kOtherInvestmentsList, abbrevPfo))
            failures += (failures.empty() ? "" : "\n") + failure;
    if (failures.empty())
        return 1;
    env_.notifier.error("DeleteOIPortfolio", exceptionText(FileError(failures)));
    return 0;
}

int TQuillbarrowDataModule::DeleteStopLossPortfolio()
{
    return DeletePortfolio(kStopCode);
}

int TQuillbarrowDataModule::DeleteStartGainPortfolio()
{
    return DeletePortfolio(kStartCode);
}

bool TQuillbarrowDataModule::AddToStopLossPortfolio(const std::string &abbrevPfo)
{
    return addToProgramPortfolio(*this,
                                 kStopCode,
                                 "Stop Loss",
                                 "Stop Loss Addition Error",
                                 abbrevPfo);
}

bool TQuillbarrowDataModule::AddToStartGainPortfolio(const std::string &abbrevPfo)
{
    return addToProgramPortfolio(*this,
                                 kStartCode,
                                 "Start Gain",
                                 "Start Gain Addition Error",
                                 abbrevPfo);
}

void TQuillbarrowDataModule::DeleteSelectionPortfolios()
{
    if (!PFOListTable.Active())
        return;
    try {
        Database &db = mainDatabase(*this);
        Transaction t(db);
        Query selections(db, "SELECT CODE FROM PFOList WHERE SERVICE = :iService ORDER BY PFOINDEX");
        selections.ParamByName("iService", Value(ServiceKind::SelectionPortfolio));
        selections.Open();
        for (; !selections.Eof(); selections.Next())
            DeletePortfolio(selections.Fields(0).toText());
        t.commit();
    } catch (const std::exception &e) {
        resyncCursors({&PFOListTable, &PortfolioContents, &TransactionTable});
        env_.notifier.error("DeleteSelectionPortfolios", exceptionText(e));
    }
}

} // namespace qb
