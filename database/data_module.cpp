// The data module's start-up, creators and path and progress helpers.
#include "database/data_module.h"

#include "analysis/stock_price_table.h"
#include "database/data_module_moves.h"
#include "database/data_version.h"
#include "database/pending_price_rows.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_move_journal.h"
#include "database/waiting_entries.h"
#include "platform/aliases.h"
#include "platform/database_repair.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/guarded.h"
#include "platform/safe_name.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// base, or base + separator + n from the second try on.
std::string numbered(std::string base, int n, char separator)
{
    if (n > 1) {
        base += separator;
        base += std::to_string(n);
    }
    return base;
}

// What a report of a database that could not be reached adds.
constexpr const char *kLeftAsItWas
    = "\nThe database was left as it was and the program cannot start. Close the program that "
      "uses it, or give it the permissions it needs, and start again.";

// True when the directory holds anything beside the main database and the price-table template that
// a first start makes: then a main database was expected to hold data.
bool holdsOtherData(const std::filesystem::path &dir)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kMainDatabaseFile) && !name.starts_with(kMasterStockFile))
            return true;
    }
    return false;
}

std::string directoryText(const std::filesystem::path &dir)
{
    std::string text = dir.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The environment with its boxes sent through `reports`, every other service as given.
DataModuleEnvironment reportingThrough(DataModuleEnvironment env, Notifier &reports)
{
    return DataModuleEnvironment{.dataDirectory = std::move(env.dataDirectory),
                                 .notifier = reports,
                                 .clock = env.clock,
                                 .registry = env.registry,
                                 .mainThread = env.mainThread,
                                 .locale = std::move(env.locale),
                                 .hooks = env.hooks,
                                 .monotonicClock = env.monotonicClock};
}

} // namespace

TQuillbarrowDataModule::TQuillbarrowDataModule(DataModuleEnvironment env)
    : Deadline(env.monotonicClock ? *env.monotonicClock : steadyClock())
    , reported_(env.notifier)
    , env_(reportingThrough(std::move(env), reported_))
{
    guarded(env_.notifier, "Quillbarrow Data Module Creation Error", [&] { runConstructorSteps(); });
    ProgressListBox = nullptr;
}

TQuillbarrowDataModule::~TQuillbarrowDataModule() = default;

void TQuillbarrowDataModule::runConstructorSteps()
{
    sDataDirectory = directoryText(env_.dataDirectory);

    guarded(env_.notifier, "Alias Connection Error", [&] {
        // No installer makes the product key here: the first start does.
        env_.registry.setRootKey(RootKey::LocalMachine);
        if (!env_.registry.KeyExists(kProductKey)) {
            env_.registry.OpenKey(kProductKey, true);
            logStart("created settings key " + std::string(kProductKey));
        }
        env_.registry.CloseKey();
        Aliases aliases(env_.registry);
        if (!aliases.exists(kDataAlias)) {
            aliases.add(kDataAlias, sDataDirectory);
            logStart("created alias Quillbarrow -> " + sDataDirectory);
        }
    });

    const bool opened = guarded(env_.notifier, "Database Connection Error", [&] {
        const std::string master = sDataDirectory + "/" + kMasterStockFile;
        checkMasterStockTable(master);
        CreateMasterStockTable(master);
        openMainDatabase();
    });
    if (!opened || !QuillbarrowDb) {
        stopStartUp();
        return;
    }
    try {
        openTables();
    } catch (const DatabaseUnavailable &e) {
        // Locked by another program or not readable: not damaged. Nothing is set aside or replaced.
        env_.notifier.error("Database Table Error", exceptionText(e) + kLeftAsItWas);
        stopStartUp();
    }
}

void TQuillbarrowDataModule::openTables()
{
    PFOListTable.setIndexName("PFOListCode");
    openOrCreate(PFOListTable, kPfoListTable, [&] { CreatePortfolioListTable(); });

    guarded(env_.notifier, "New Alias Error", [&] { addServiceAliases(); });

    SetStockIndexDefs();
    openOrCreate(StockTable, kStockTable, [&] { CreateStockDbTable(); });
    PortfolioContents.setIndexName("PFOMasterAbbrevPfoIndex");
    openOrCreate(PortfolioContents, kPfoTable, [&] { CreatePortfolioContentsTable(); });
    openOrCreate(SmsTable, kSmsTable, [&] { CreateSmsTable(); });
    // The live quotes are kept for one run only: the table starts empty every time.
    CreateLivePortfolioTable();
    logStart("created table livePFO");

    openTable(
        kMainPfoTable, [&] { return openMainPfoAndUpgrade(); }, [&] { CreateMainPfoTable(); });
    const bool transactionsCreated = openTable(
        kTransTable, [&] { return openTransactions(); }, [&] { CreateTransactionTable(); });
    restoreTransactionsAtStart(transactionsCreated);
    // A split or a renaming that died between its two commits is finished before anything reads the
    // stock's table.
    for (const std::string &stock : finishPendingPriceRows(*this))
        logStart("wrote the prices waiting for " + stock + " into its table");
    finishStockMovesAtStart();
}

// A move of a stock to its delisted list that died between its steps is finished before anything
// reads the stock's rows or files.
void TQuillbarrowDataModule::finishStockMovesAtStart()
{
    StockMoveSite site = stockMoveSiteOf(*this, [this](const std::string &line) { logStart(line); });
    std::vector<StockMove> moves;
    guarded(env_.notifier, "Quillbarrow Data Module Creation Error", [&] {
        makeStockMoveJournal(mainDatabase());
        makeWaitingEntries(mainDatabase());
        moves = finishStockMoves(site);
    });
    for (const StockMove &move : moves) {
        if (move.result != StockMove::Result::Stayed) {
            logStart("finished the move of " + move.fromKey + " to " + move.toKey);
            continue;
        }
        std::string text = "The move of " + move.fromKey + " to " + move.toKey
                           + " could not be finished; it is tried again at the next start.";
        for (const std::string &problem : move.problems)
            text += "\n" + problem;
        env_.notifier.error("Quillbarrow Data Module Creation Error", text);
    }
}

// Out of line: GCC 12, inlining the move of a string made from a literal into the vector, warns of a
// copy past the string's bounds (-Warray-bounds) that cannot happen.
void TQuillbarrowDataModule::logStart(std::string line)
{
    startLog_.push_back(std::move(line));
}

void TQuillbarrowDataModule::stopStartUp()
{
    startStopped_ = true;
    logStart("start-up stopped: the database was left as it was");
}

void TQuillbarrowDataModule::openMainDatabase()
{
    const std::filesystem::path file = std::filesystem::path(sDataDirectory) / kMainDatabaseFile;
    const bool existed = std::filesystem::exists(file);
    if (existed && std::filesystem::file_size(file) == 0 && holdsOtherData(sDataDirectory)) {
        // SQLite takes an empty file for a new database: the data it held is gone, which is said.
        env_.notifier
            .error("Database Connection Error",
                   file.string()
                       + " is empty (0 bytes): the stock list, portfolios and transactions "
                         "it held are lost. A new, empty database takes its place; the "
                         "transactions are restored from Trans.xml when it exists.");
        logStart("found " + std::string(kMainDatabaseFile) + " empty");
    }
    try {
        QuillbarrowDb = std::make_unique<Database>(file);
        if (existed)
            checkMainDatabase(file);
    } catch (const DatabaseUnavailable &e) {
        // Locked by another program or not readable: not damaged, and left as it is.
        QuillbarrowDb.reset();
        env_.notifier.error("Database Connection Error", exceptionText(e) + kLeftAsItWas);
        return;
    } catch (const DatabaseDamaged &e) {
        if (!existed)
            throw;
        // A damaged database file is kept aside, never emptied, and a new one takes its place.
        QuillbarrowDb.reset();
        const std::filesystem::path aside = keepDatabaseAside(file);
        std::filesystem::remove(file);
        env_.notifier.error("Database Connection Error",
                            exceptionText(e) + "\nThe damaged database was kept as "
                                + aside.filename().string()
                                + " and a new, empty database was created.");
        logStart("set aside damaged database as " + aside.filename().string());
        QuillbarrowDb = std::make_unique<Database>(file);
    }
    logStart(std::string(existed ? "opened " : "created ") + kMainDatabaseFile);
}

// Damage inside a file that opens (a damaged page of a table or an index): the file is rebuilt from
// what can still be read and the damaged one kept aside. DatabaseDamaged when it cannot be rebuilt.
void TQuillbarrowDataModule::checkMainDatabase(const std::filesystem::path &file)
{
    const std::vector<std::string> findings = quickCheck(*QuillbarrowDb);
    if (findings.empty())
        return;
    std::filesystem::path rebuilt = file;
    rebuilt += ".rebuilt";
    std::vector<RebuiltTable> tables;
    try {
        tables = rebuildDatabase(*QuillbarrowDb, rebuilt);
    } catch (const DatabaseUnavailable &) {
        throw;
    } catch (const DatabaseError &e) {
        throw DatabaseDamaged(findings.front() + "; it cannot be rebuilt: " + e.what());
    }
    QuillbarrowDb.reset();
    const std::filesystem::path aside = keepDatabaseAside(file);
    std::filesystem::rename(rebuilt, file);
    QuillbarrowDb = std::make_unique<Database>(file);

    std::string text = "The database " + std::string(kMainDatabaseFile) + " is damaged ("
                       + findings.front() + "). It was kept as " + aside.filename().string()
                       + " and rebuilt from what could still be read:";
    for (const RebuiltTable &table : tables) {
        if (table.indexed && !table.damaged)
            continue;
        text += "\n" + table.name + ": ";
        text += table.damaged ? std::to_string(table.rows)
                                    + " rows could be read; the rows on its damaged pages are lost"
                              : "its indexes were rebuilt, no row is lost";
    }
    env_.notifier.error("Database Table Error", text);
    logStart("rebuilt damaged database, kept as " + aside.filename().string());
}

// The first free "Quillbarrow-damaged-<date>[-n].db" beside the file, holding the file's content (and
// its journal files); the file itself stays.
std::filesystem::path TQuillbarrowDataModule::keepDatabaseAside(const std::filesystem::path &file)
{
    const std::string stamp = yyyymmdd(env_.clock.today());
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
        aside = file.parent_path() / (numbered("Quillbarrow-damaged-" + stamp, n, '-') + ".db");
        if (!std::filesystem::exists(aside))
            break;
    }
    std::error_code linked;
    std::filesystem::create_hard_link(file, aside, linked);
    if (linked)
        std::filesystem::copy_file(file, aside);
    for (const char *suffix : {"-wal", "-shm"}) {
        std::error_code ec;
        std::filesystem::path side = file;
        side += suffix;
        if (std::filesystem::exists(side, ec)) {
            std::filesystem::path sideAside = aside;
            sideAside += suffix;
            std::filesystem::rename(side, sideAside, ec);
        }
    }
    return aside;
}

// The price-table template holds no user data: one that is damaged, not empty or not of the layout is
// made again by CreateMasterStockTable. One that cannot be reached is left alone.
void TQuillbarrowDataModule::checkMasterStockTable(const std::filesystem::path &file)
{
    if (!std::filesystem::exists(file))
        return;
    std::string problem;
    try {
        Database master(file);
        if (const std::vector<std::string> findings = quickCheck(master); !findings.empty())
            problem = findings.front();
        else if (!(readTableDef(master, kFileTableName) == stockPriceTableDef()))
            problem = "not of the price-table layout";
        else if (rowCount(master, kFileTableName) != 0)
            problem = "not empty";
    } catch (const DatabaseUnavailable &) {
        return;
    } catch (const DatabaseError &e) {
        problem = e.what();
    }
    if (problem.empty())
        return;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::filesystem::remove(side);
    }
    logStart("removed " + file.filename().string() + " to make it again: " + problem);
}

template<class Open, class Create>
bool TQuillbarrowDataModule::openTable(const char *name, Open open, Create create)
{
    try {
        logStart(open());
        return false;
    } catch (const DatabaseUnavailable &) {
        throw; // not damaged: start-up stops
    } catch (const std::exception &e) {
        if (tableExists(mainDatabase(), name))
            setAside(name, e);
    }
    create();
    logStart(std::string("created table ") + name);
    return true;
}

template<class Create>
void TQuillbarrowDataModule::openOrCreate(Table &table, const char *name, Create create)
{
    openTable(
        name,
        [&] {
            table.Close();
            table.setTable(mainDatabase(), name);
            table.Open();
            return std::string("opened table ") + name;
        },
        create);
}

void TQuillbarrowDataModule::setAside(const std::string &table, const std::exception &why)
{
    const std::string stamp = yyyymmdd(env_.clock.today());
    std::string aside;
    for (int n = 1;; ++n) {
        aside = numbered(table + "_damaged_" + stamp, n, '_');
        if (!tableExists(*QuillbarrowDb, aside))
            break;
    }
    renameTable(*QuillbarrowDb, table, aside);
    env_.notifier.error("Database Table Error",
                        exceptionText(why) + "\nThe table " + table
                            + " could not be opened. It was kept as " + aside
                            + " and an empty table was created in its place.");
    logStart("set aside damaged table " + table + " as " + aside);
}

void TQuillbarrowDataModule::addServiceAliases()
{
    Aliases aliases(env_.registry);
    for (; !PFOListTable.Eof(); PFOListTable.Next()) {
        if (!ServiceKind::hasDirectory(
                static_cast<std::int32_t>(PFOListTable.FieldByName("SERVICE").asInteger())))
            continue;
        const std::string code = PFOListTable.FieldByName("CODE").asString();
        // The code names a directory: only a safe single name is used, never a path.
        const std::optional<std::string> dirName = safeFileName(code);
        if (!dirName || aliases.exists(code))
            continue;
        const std::filesystem::path dir = std::filesystem::path(sDataDirectory) / *dirName;
        std::error_code ignored;
        std::filesystem::create_directory(dir, ignored);
        aliases.add(code, dir.string());
        logStart("created alias " + code + " -> " + dir.string());
    }
}

// Opens mainPFO; a table in the old layout is upgraded. A failed upgrade is reported and leaves the
// table as it was (the rebuild is all or nothing). Returns what was done.
std::string TQuillbarrowDataModule::openMainPfoAndUpgrade()
{
    MainPFOTable.Close();
    MainPFOTable.setTable(mainDatabase(), kMainPfoTable);
    MainPFOTable.Open();
    // The layout mark is looked for from the second to the last-but-one field.
    const auto &fields = MainPFOTable.definition().fields;
    bool current = false;
    for (std::size_t i = 1; i + 1 < fields.size(); ++i)
        current = current || fields[i].name == kMainPfoLayoutMark;
    if (current)
        return "opened table mainPFO";
    try {
        env_.notifier.information("Welcome to the Version 4 Upgrade",
                                  "Your Transactions and Portfolios are about to be upgraded. This "
                                  "will take about 3 minutes and will require "
                                  "you to answer two dialog boxes. If you suspect that there is a "
                                  "problem, please do not reboot your pc until "
                                  "you have waited at least 10 minutes.");
        RegenerateTransactions();
        RegenerateMainPfo();
        env_.notifier.information("Welcome to the Version 4 Upgrade",
                                  "Your Transactions and Portfolios have been upgraded. All stock "
                                  "data must be downloaded again. Set Day1 back "
                                  "to the first days date you require. 0900 users will be granted "
                                  "free internet access to replace their "
                                  "data.");
        return "upgraded table mainPFO to the current layout";
    } catch (const std::exception &e) {
        env_.notifier.error("Welcome to the Version 4 Upgrade", exceptionText(e));
        return "kept table mainPFO in its old layout after a failed upgrade";
    }
}

// Opens Trans, adding the index on stock and date when it is missing.
std::string TQuillbarrowDataModule::openTransactions()
{
    TransactionTable.Close();
    TransactionTable.setTable(mainDatabase(), kTransTable);
    TransactionTable.Open();
    if (!TransactionTable.definition().findIndex("TrnAbPfoDIndex")) {
        TransactionTable.Close();
        addIndex(mainDatabase(), kTransTable, {"TrnAbPfoDIndex", {"ABBREVPFO", "TRNDATE"}, 0});
        TransactionTable.Open();
    }
    return "opened table Trans";
}

// ---- creation handler and destruction ----

void TQuillbarrowDataModule::QuillbarrowDataModuleCreate()
{
    if (startStopped_)
        return;
    guarded(env_.notifier, "QuillbarrowDataModuleCreate", [&] {
        if (PFOListTable.IsEmpty()) {
            struct Seed
            {
                const char *code;
                const char *descrip;
                int service;
            };
            for (const Seed &s : {Seed{"ASX", "Australian Stock Exchange", 2},
                                  Seed{"NZSE", "New Zealand Stock Exchange", 1},
                                  Seed{"ZDELISTED", "Delisted Stocks", ServiceKind::Delisted}}) {
                PFOListTable.Append();
                PFOListTable.FieldByName("CODE").setString(s.code);
                PFOListTable.FieldByName("DESCRIP").setString(s.descrip);
                PFOListTable.FieldByName("SERVICE").setInteger(s.service);
                PFOListTable.Post();
            }
            logStart("added the services ASX, NZSE and ZDELISTED");
        }
        bringTechniqueParametersUpToDate();
        StartBackGroundLoad();
    });
}

// Below settings version 4.15 (a stored 4.15 narrowed to a float is not below): with an account, the
// version-upgrade window, then the technique parameters carried over from the old layout; without one,
// the stored parameters or the defaults. Either way they are stored again. A stored record of the
// current layout that cannot be read is replaced by the defaults, and the user told.
void TQuillbarrowDataModule::bringTechniqueParametersUpToDate()
{
    const float version = GetVersion(env_.registry, env_.notifier);
    const bool currentLayout = static_cast<double>(version) >= 4.15;
    if ((currentLayout || version <= 0) && AdvancedSelectionUnreadable(env_.registry)) {
        // The defaults take its place, and are stored so that this is said once.
        SaveAdvancedSelection(env_.registry, TechniqueParameters{});
        env_.notifier.warning("Technique Parameters",
                              "The stored technique parameters could not be read. The default "
                              "parameters are used and have been stored in their place.");
    }
    if (currentLayout)
        return;
    if (version > 0) {
        guarded(env_.notifier, "Error Resetting CALCD", [&] {
            if (env_.hooks)
                env_.hooks->ShowVersionUpgrade(*this);
        });
    }
    UpgradeAdvancedSelection(env_.registry, version);
}

void TQuillbarrowDataModule::QuillbarrowDataModuleDestroy()
{
    // The worker uses the tables about to change: it is waited for.
    StopBackGroundLoadAndWait();
    DeleteSelectionPortfolios();
}

Database &TQuillbarrowDataModule::mainDatabase()
{
    if (!QuillbarrowDb)
        throw DatabaseError("The database Quillbarrow is not open");
    return *QuillbarrowDb;
}

// ---- paths and progress ----

void TQuillbarrowDataModule::MakeDataPath(std::string &name) const
{
    if (!name.empty() && name.front() == '/')
        return;
    name = sDataDirectory + "/" + name;
}

void TQuillbarrowDataModule::LogProgress(std::string_view text)
{
    if (ProgressListBox)
        logProgress(*ProgressListBox, env_.clock, env_.locale, text);
}

// ---- creators ----

namespace {
void recreate(Database &db, Table &table, const TableDef &def)
{
    table.Close();
    createTable(db, def);
    table.setTable(db, def.name);
    table.Open();
}
} // namespace

void TQuillbarrowDataModule::CreateTransactionTable()
{
    TransactionTable.setIndexFieldNames("ABBREVPFO;TRNDATE");
    recreate(mainDatabase(), TransactionTable, transTableDef());
}

void TQuillbarrowDataModule::CreatePortfolioListTable()
{
    guarded(env_.notifier, "Create Portfolio List Table Error", [&] {
        recreate(mainDatabase(), PFOListTable, pfoListTableDef());
    });
}

void TQuillbarrowDataModule::CreateLivePortfolioTable()
{
    recreate(mainDatabase(), LivePortfolioTable, livePfoTableDef());
}

void TQuillbarrowDataModule::CreateSmsTable()
{
    recreate(mainDatabase(), SmsTable, smsTableDef());
}

void TQuillbarrowDataModule::CreateMainPfoTable()
{
    recreate(mainDatabase(), MainPFOTable, mainPfoTableDef());
}

void TQuillbarrowDataModule::CreatePortfolioContentsTable()
{
    recreate(mainDatabase(), PortfolioContents, pfoTableDef());
}

void TQuillbarrowDataModule::CreateStockDbTable()
{
    SetStockIndexDefs();
    recreate(mainDatabase(), StockTable, stockTableDef());
}

void TQuillbarrowDataModule::SetStockIndexDefs()
{
    StockTable.setIndexFieldNames("ABBREVPFO;STKDATE");
}

void TQuillbarrowDataModule::SetMainPfoGroupBits(std::uint32_t groupWord)
{
    const int first = MainPFOTable.FieldIndex("BIT1");
    if (first < 0)
        throw DatabaseError("Field 'BIT1' not found");
    for (int i = 0; i < 32; ++i)
        MainPFOTable.Fields(first + i).setBool(((groupWord >> i) & 1u) != 0);
}

bool TQuillbarrowDataModule::CreateMasterStockTable(const std::string &path)
{
    if (std::filesystem::exists(path))
        return true;
    return guarded(env_.notifier, "CreateMasterStockTable Error", [&] {
        Stock1.Close();
        createStockPriceFile(path);
        logStart("created " + std::filesystem::path(path).filename().string());
    });
}

} // namespace qb
