// The data module's members for one stock's price table, state files and summary: creating and opening
// the table in Stock1, the full recalculation (with the offer to reset a table that will not open), the
// pending-list reader of the current row, bringing a stock up to date before it is shown, the stock-row
// accessors and the recalculation of every stock. The work itself is done by the recalculation and
// update units on Stock1's connection; these members find the stock, open its own table, and store
// the summary.
#include <optional>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/pending_reader.h"
#include "analysis/state_file.h"
#include "analysis/stock_update.h"
#include "analysis/update_failures.h"
#include "database/data_module.h"
#include "database/list_rows.h"
#include "database/registry_keys.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "database/stock_summary.h"
#include "platform/day_number.h"
#include "platform/errors.h"
#include "platform/fault_point.h"
#include "platform/guarded.h"

namespace qb {

namespace {

// The trace setting: the key of the stock whose recalculation writes "regen1.csv".
constexpr std::string_view kTraceSetting = "Regen1Stock";

void removeIfPresent(const std::filesystem::path &file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::filesystem::path withSuffix(std::filesystem::path file, const char *suffix)
{
    file += suffix;
    return file;
}

} // namespace

bool TQuillbarrowDataModule::CreateStockTable(const std::string &path)
{
    try {
        Stock1.Close();
        const std::filesystem::path table = std::filesystem::path(path).lexically_normal();
        makeStockPriceTable(sDataDirectory, table, &env_.registry);
        Stock1.setFile(table);
        Stock1.Open();
        return true;
    } catch (const FormatError &e) {
        env_.notifier.error("CreateStockTable Error", e.what());
        return false;
    } catch (const std::exception &e) {
        env_.notifier.error("CreateStockTable Error",
                            "Exception type " + exceptionKind(e) + " Error: " + e.what());
        return false;
    }
}

bool TQuillbarrowDataModule::OpenStock1(const std::string &tablePath)
{
    if (Stock1.Active() && Stock1.file() == std::filesystem::path(tablePath)) {
        Stock1.First(); // as a new opening leaves it, with whatever changed since read again
        return true;
    }
    if (!std::filesystem::exists(tablePath))
        return CreateStockTable(tablePath);
    Stock1.Close();
    Stock1.setFile(tablePath);
    Stock1.Open();
    return true;
}

StockToUpdate TQuillbarrowDataModule::stockToUpdate(const std::string &abbrevPfo,
                                                    const std::string &qbPath)
{
    return {stockFilesOf(qbPath, abbrevPfo),
            sDataDirectory,
            abbrevPfo,
            listOfStock(mainDatabase(), abbrevPfo).value_or(StockList{})};
}

bool TQuillbarrowDataModule::RecalculateStock1(const std::string &abbrevPfo,
                                               const std::string &qbPath)
{
    std::optional<StockLocks::Held> held;
    StockFiles files;
    try {
        held.emplace(stockLocks_.lock(abbrevPfo));
        files = stockFilesOf(qbPath, abbrevPfo);
    } catch (const std::exception &e) {
        env_.notifier.error("RecalculateStock1", abbrevPfo + " " + exceptionText(e));
        return false;
    }
    // The reports are told, and the reset offered, once the stock is let go: no box waits for the user
    // while it is held.
    HeldReports untold;
    bool result = false;
    std::optional<std::string> damage; // why the stock's table would not open
    try {
        result = recalculateLocated(abbrevPfo, qbPath, files, untold);
    } catch (const DatabaseUnavailable &e) {
        // A table held by someone else or not readable is not damaged: nothing to reset.
        untold.error("RecalculateStock1 Error", exceptionText(e));
    } catch (const std::exception &e) {
        damage = exceptionText(e);
    }
    held.reset();
    untold.passOn(env_.notifier);
    if (damage)
        offerStockReset(abbrevPfo, files, *damage);
    return result;
}

bool TQuillbarrowDataModule::recalculateLocated(const std::string &abbrevPfo,
                                                const std::string &qbPath,
                                                const StockFiles &files,
                                                Notifier &reports)
{
    if (MainPFOTable.FieldByName("ABBREVPFO").asString() != abbrevPfo
        && !MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
        reports.error("RecalculateStock1", "Unable to locate " + abbrevPfo + " in main portfolio");
        return false;
    }
    // The stock's own table; one that does not open is damaged: a reset is offered for it.
    if (!OpenStock1(files.table.string()))
        return false;
    try {
        return recalculateHeld(abbrevPfo, qbPath, reports);
    } catch (const std::exception &e) {
        reports.error("RecalculateStock1", abbrevPfo + " " + exceptionText(e));
        return false;
    }
}

void TQuillbarrowDataModule::offerStockReset(const std::string &abbrevPfo,
                                             const StockFiles &files,
                                             const std::string &damage)
{
    const Answer reset = env_.notifier.question(
        "RecalculateStock1 Error",
        damage
            + ", would you like to reset this stock? Its price history will be emptied; the "
              "damaged table will be kept as "
            + damagedTableName(files.table).filename().string() + ".",
        kYesNo);
    if (reset != Answer::Yes)
        return;
    std::optional<StockLocks::Held> held;
    try {
        held.emplace(stockLocks_.lock(abbrevPfo));
    } catch (const std::exception &e) {
        env_.notifier.error("RecalculateStock1", abbrevPfo + " " + exceptionText(e));
        return;
    }
    // The table is opened again: one that opens now was set right meanwhile and stays.
    std::string unavailable;
    try {
        OpenStock1(files.table.string());
    } catch (const DatabaseUnavailable &e) {
        unavailable = exceptionText(e);
    } catch (const std::exception &) {
        resetStockTable(files, damagedTableName(files.table));
    }
    held.reset();
    if (!unavailable.empty())
        env_.notifier.error("RecalculateStock1 Error", unavailable);
}

// "<stem>-damaged-<date>[-n].db" beside the table: the first such name not taken.
std::filesystem::path TQuillbarrowDataModule::damagedTableName(const std::filesystem::path &table)
{
    const std::string stem = table.stem().string() + "-damaged-" + yyyymmdd(env_.clock.today());
    for (int n = 1;; ++n) {
        std::string name = stem;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".db";
        const std::filesystem::path aside = table.parent_path() / name;
        if (!std::filesystem::exists(aside))
            return aside;
    }
}

// The damaged table goes aside with its journal files, the states that described it go, and a new
// empty table takes its place. The .tdf stays: its pending days go into the new table at the next
// recalculation.
void TQuillbarrowDataModule::resetStockTable(const StockFiles &files,
                                             const std::filesystem::path &aside)
{
    Stock1.Close();
    std::error_code ec;
    std::filesystem::rename(files.table, aside, ec);
    if (ec) {
        env_.notifier.error("CreateStockTable Error",
                            "Unable to keep " + files.table.string() + " as " + aside.string()
                                + ": " + ec.message());
        return;
    }
    for (const char *suffix : {"-wal", "-shm"})
        std::filesystem::rename(withSuffix(files.table, suffix), withSuffix(aside, suffix), ec);
    removeIfPresent(files.qb);
    CreateStockTable(files.table.string());
}

bool TQuillbarrowDataModule::RecalculateStock(const std::string &abbrevPfo,
                                              const std::string &qbPath)
{
    HeldReports untold; // told once the stock is let go
    bool result = false;
    std::string failure;
    try {
        const StockLocks::Held held = stockLocks_.lock(abbrevPfo);
        result = recalculateHeld(abbrevPfo, qbPath, untold);
    } catch (const std::exception &e) {
        failure = abbrevPfo + " " + exceptionText(e);
    }
    untold.passOn(env_.notifier);
    if (!failure.empty())
        env_.notifier.error("RecalculateStock1", failure);
    return result;
}

bool TQuillbarrowDataModule::recalculateHeld(const std::string &abbrevPfo,
                                             const std::string &qbPath,
                                             Notifier &reports)
{
    const StockToUpdate stock = stockToUpdate(abbrevPfo, qbPath);
    if (!OpenStock1(stock.files.table.string()))
        return false;
    TechniqueParameters parameters;
    LoadAdvancedSelection(env_.registry, parameters);
    const UniqueFile trace = openRecalculationTrace(abbrevPfo);
    MainStockRow row(mainDatabase(), abbrevPfo);
    return recalculateInFull(Stock1.database(),
                             stock,
                             parameters,
                             reports,
                             row,
                             priceRows_,
                             trace.get());
}

float TQuillbarrowDataModule::ReadTdfFile(BinaryReader &tdf,
                                          float dateLimit,
                                          float lastDate,
                                          bool &complete)
{
    const std::string abbrevPfo = MainPFOTable.FieldByName("ABBREVPFO").asString();
    const StockList list = stockListOf(mainDatabase(),
                                       MainPFOTable.FieldByName("PFOCODE").asString());
    const PendingDaysApplied applied = applyPendingDays(Stock1,
                                                        env_.notifier,
                                                        sDataDirectory,
                                                        tdf,
                                                        dateLimit,
                                                        lastDate,
                                                        abbrevPfo,
                                                        list);
    complete = applied.complete;
    return applied.lastDate;
}

UniqueFile TQuillbarrowDataModule::openRecalculationTrace(const std::string &abbrevPfo)
{
    const std::optional<std::string> traced
        = readInKey(env_.registry, kProductKey, false, [&]() -> std::optional<std::string> {
              if (!env_.registry.ValueExists(kTraceSetting))
                  return std::nullopt;
              return env_.registry.ReadString(kTraceSetting);
          });
    if (!traced || *traced != abbrevPfo)
        return nullptr;
    return openFile(std::filesystem::path(sDataDirectory) / "regen1.csv", "wb");
}

bool TQuillbarrowDataModule::AddToStock1IfReqd(const std::string &abbrevPfo,
                                               const std::string &qbPath,
                                               UpdatePath *path)
{
    UpdatePath taken = UpdatePath::Failed;
    HeldReports untold; // told once the stock is let go
    std::string failure;
    try {
        const StockLocks::Held held = stockLocks_.lock(abbrevPfo);
        const StockToUpdate stock = stockToUpdate(abbrevPfo, qbPath);
        if (OpenStock1(stock.files.table.string())) {
            if (MainPFOTable.FieldByName("ABBREVPFO").asString() != abbrevPfo
                && !MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
                untold.error("AddToStock1IfReqd",
                             "Unable to locate " + abbrevPfo + " in main portfolio");
            } else {
                const UpdateWay way = chooseUpdateWay(MainPFOTable.FieldByName("CALCD").asBool(),
                                                      stock.files);
                TechniqueParameters parameters;
                UniqueFile trace;
                if (way != UpdateWay::Nothing) {
                    LoadAdvancedSelection(env_.registry, parameters);
                    trace = openRecalculationTrace(abbrevPfo);
                }
                MainStockRow row(mainDatabase(), abbrevPfo);
                taken = updateStock(way,
                                    Stock1.database(),
                                    stock,
                                    parameters,
                                    untold,
                                    row,
                                    priceRows_,
                                    trace.get());
                if (way != UpdateWay::Nothing)
                    Stock1.First();
            }
        }
    } catch (const std::exception &e) {
        failure = exceptionText(e);
        taken = UpdatePath::Failed;
    }
    untold.passOn(env_.notifier);
    if (!failure.empty())
        env_.notifier.error("AddToStock1IfReqd 5", failure);
    if (path)
        *path = taken;
    return taken != UpdatePath::Failed;
}

bool TQuillbarrowDataModule::TechniquesMatchSettings(const TechniqueSet &techniques)
{
    TechniqueParameters parameters;
    LoadAdvancedSelection(env_.registry, parameters);
    return techniques.MatchesSettings(parameters);
}

// ---- the main stock list's accessors ----

std::optional<bool> TQuillbarrowDataModule::IsCalcd(const std::string &abbrevPfo)
{
    return stockCalculated(mainDatabase(), abbrevPfo);
}

void TQuillbarrowDataModule::RecalculateAllStock()
{
    std::vector<std::pair<std::string, std::string>> stocks; // key and list code, taken before any work
    for (MainPFOTable.First(); !MainPFOTable.Eof(); MainPFOTable.Next())
        stocks.emplace_back(MainPFOTable.FieldByName("ABBREVPFO").asString(),
                            MainPFOTable.FieldByName("PFOCODE").asString());
    ProgressSink *bar = env_.hooks ? env_.hooks->MainProgressBar(*this) : nullptr;
    if (bar)
        bar->setupBar(0, static_cast<int>(stocks.size()), 1);
    for (const auto &[key, code] : stocks) {
        if (env_.hooks)
            env_.hooks->SetStatusBarText(*this, key);
        if (bar)
            bar->pump();
        // The full recalculation applies the pending list itself: an incremental update before it would
        // only be written over.
        if (const std::optional<std::filesystem::path> qb = stockFilePath(sDataDirectory,
                                                                          code,
                                                                          key,
                                                                          ".qb"))
            RecalculateStock1(key, qb->string());
        if (bar)
            bar->stepBar();
    }
    // The state files were saved without a flush each: one flush of the disk for them all.
    guarded(env_.notifier, "RecalculateAllStock Error", [&] { syncFileSystemOf(sDataDirectory); });
    if (bar)
        bar->hideBar();
    if (env_.hooks)
        env_.hooks->SetStatusBarText(*this, "Completed Recalculating all stock");
}

void TQuillbarrowDataModule::StartTotalRecalculation(LoaderView &view, bool resynchViews)
{
    if (env_.hooks && env_.hooks->StartTotalRecalculation(*this, view, resynchViews))
        return;
    view.SetWaitButton();
    StopBackGroundLoadAndWait();
    view.AddLoaderLine(datedLine(env_.clock, env_.locale, "Recalculating all stock"));
    view.SetLoaderProgressRange(0, 1);
    view.SetLoaderProgress(0);
    // The view's button must come to "Close" whatever happens: until then its window cannot close.
    try {
        RecalculateAllStock();
        view.SetLoaderProgress(1);
        view.AddLoaderLine(datedLine(env_.clock, env_.locale, "Completed Recalculating all stock"));
    } catch (const std::exception &e) {
        env_.notifier.error("Quillbarrow", exceptionText(e));
    }
    if (resynchViews && env_.hooks) {
        env_.hooks->ReloadTree(*this);
        env_.hooks->ReDisplayTreeView(*this);
    }
    view.SetCloseButton();
}

} // namespace qb
