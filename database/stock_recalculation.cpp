// The data module's stock price tables and full recalculation: creating a stock's table from the
// template, recalculating a stock (pending days first, then every row, the state files and the
// summary in the main stock list), and the main-stock-list accessors the workers use.
#include <optional>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/pending_reader.h"
#include "analysis/state_file.h"
#include "database/data_module.h"
#include "database/schema.h"
#include "database/settings_records.h"
#include "platform/aliases.h"
#include "platform/errors.h"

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
        const std::filesystem::path dataDir = std::filesystem::path(sDataDirectory)
                                                  .lexically_normal();
        const std::filesystem::path relative = table.parent_path().lexically_relative(dataDir);
        if (relative.empty() || *relative.begin() == "..") {
            env_.notifier.error("CreateStockTable Error", "Unable to determine Service Code");
            return false;
        }
        if (relative == ".") {
            env_.notifier.error("CreateStockTable Error", "Zero Length Service Code");
            return false;
        }
        const std::string code = relative.begin()->string();
        const std::filesystem::path serviceDir = dataDir / code;
        Aliases aliases(env_.registry);
        if (!aliases.exists(code))
            aliases.add(code, serviceDir.string());
        std::filesystem::create_directory(serviceDir);
        // The new file must not meet the journal of the table it replaces.
        removeIfPresent(withSuffix(table, "-wal"));
        removeIfPresent(withSuffix(table, "-shm"));
        std::filesystem::copy_file(dataDir / kMasterStockFile,
                                   table,
                                   std::filesystem::copy_options::overwrite_existing);
        Stock1.setFile(table);
        Stock1.Open();
        return true;
    } catch (const std::exception &e) {
        env_.notifier.error("CreateStockTable Error",
                            "Exception type " + exceptionKind(e) + " Error: " + e.what());
        return false;
    }
}

bool TQuillbarrowDataModule::OpenStock1(const std::string &tablePath)
{
    if (!std::filesystem::exists(tablePath))
        return CreateStockTable(tablePath);
    Stock1.Close();
    Stock1.setFile(tablePath);
    Stock1.Open();
    return true;
}

bool TQuillbarrowDataModule::RecalculateStock1(const std::string &abbrevPfo,
                                               const std::string &qbPath)
{
    bool result = false;
    const StockLocks::Held held = stockLocks_.lock(abbrevPfo); // also over the reset
    try {
        // A table that does not open is damaged: the reset below is offered for it.
        if (!Stock1.Active())
            Stock1.Open();
        if (MainPFOTable.FieldByName("ABBREVPFO").asString() != abbrevPfo
            && !MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
            env_.notifier.error("RecalculateStock1",
                                "Unable to locate " + abbrevPfo + " in main portfolio");
            return false;
        }
        result = RecalculateStock(abbrevPfo, qbPath);
    } catch (const DatabaseBusy &e) {
        // A table held by someone else is not damaged: nothing to reset.
        env_.notifier.error("RecalculateStock1 Error", exceptionText(e));
    } catch (const std::exception &e) {
        const Answer reset = env_.notifier.question("RecalculateStock1 Error",
                                                    exceptionText(e)
                                                        + ", would you like to reset this stock",
                                                    kYesNo);
        if (reset == Answer::Yes) {
            const StockFiles files = stockFilesOf(qbPath, abbrevPfo);
            removeIfPresent(files.qb);
            removeIfPresent(files.tdf);
            CreateStockTable(files.table.string());
        }
    }
    return result;
}

bool TQuillbarrowDataModule::RecalculateStock(const std::string &abbrevPfo,
                                              const std::string &qbPath)
{
    bool result = true;
    try {
        const StockLocks::Held held = stockLocks_.lock(abbrevPfo);
        const StockFiles files = stockFilesOf(qbPath, abbrevPfo);
        TechniqueParameters parameters;
        LoadAdvancedSelection(env_.registry, parameters);
        Techniques = std::make_unique<TechniqueSet>(parameters);
        const UniqueFile trace = openRecalculationTrace(abbrevPfo);
        // Saved states of the same settings: most columns will come out as they are, so the stored values
        // are read and only the rows that change are written.
        TechniqueSet saved(parameters);
        StateFileHeader savedHeader;
        const bool mostlyUnchanged = readStateFile(files.qb, savedHeader, saved)
                                     && saved.MatchesSettings(parameters);
        Database &db = Stock1.database();
        Transaction transaction(db);
        const bool pendingListApplied = applyPendingList(files);
        RecalculatedTable done;
        try {
            done = recalculateIndicatorColumns(db,
                                               *Techniques,
                                               priceRows_,
                                               mostlyUnchanged,
                                               trace.get());
            transaction.commit();
        } catch (const std::exception &e) {
            transaction.rollback();
            Stock1.Refresh(); // rows the pending list appended are gone again
            env_.notifier.error("RecalculateStock a", abbrevPfo + " " + exceptionText(e));
            Techniques.reset();
            return false;
        }
        // The cursor's rows changed under it only when undated rows were deleted; its current row is
        // read again either way.
        if (done.deletedRows > 0)
            Stock1.Refresh();
        else
            Stock1.First();

        // The .qb first: a state file that does not describe the table must not stay behind it.
        const std::vector<std::uint8_t> states = encodeStateFile(done.firstDate,
                                                                 done.lastDate,
                                                                 *Techniques);
        try {
            replaceFileWith(files.qb, withSuffix(files.qb, ".part"), states);
        } catch (const std::exception &) {
            removeIfPresent(files.qb);
            throw;
        }
        if (pendingListApplied)
            replaceFileWith(files.tdf, files.ndf, states);

        try {
            writeMainPfoSummary(MainPFOTable, Techniques->Summary());
        } catch (const std::exception &e) {
            MainPFOTable.Cancel();
            env_.notifier.error("RecalculateStock1 Mainpfo Post Error",
                                abbrevPfo + " " + exceptionText(e));
            result = false;
        }
    } catch (const std::exception &e) {
        env_.notifier.error("RecalculateStock1", abbrevPfo + " " + exceptionText(e));
        result = false;
    }
    Techniques.reset();
    return result;
}

// Follows the stock's pending list into Stock1 (inside the recalculation's transaction). Returns whether
// the .tdf may be replaced: no .tdf, an empty list, a list followed to its end, or a damaged file,
// which is kept aside as ".tdf.bad". A list that stopped early stays where it is, so that no received
// day is lost.
bool TQuillbarrowDataModule::applyPendingList(const StockFiles &files)
{
    if (!std::filesystem::exists(files.tdf))
        return true;
    try {
        const UniqueFile tdf = openFile(files.tdf, "rb");
        if (!tdf)
            return false;
        FileReader in(tdf.get());
        StateFileHeader header;
        std::optional<std::int64_t> start;
        if (readStateHeader(in, header)) {
            if (header.pendingOffset <= 0.0f)
                return true;
            start = pendingListStart(header,
                                     static_cast<std::int64_t>(
                                         std::filesystem::file_size(files.tdf)));
        }
        if (!start || !in.seek(*start)) {
            env_.notifier.error("File Read Error", "Unable to read tdf file");
            std::filesystem::rename(files.tdf, withSuffix(files.tdf, ".bad"));
            return true;
        }
        Stock1.Last();
        bool complete = false;
        ReadTdfFile(in, kNoDate, static_cast<float>(Stock1.getFloat(spSTKDATE)), complete);
        return complete;
    } catch (const std::exception &) {
        return false;
    }
}

float TQuillbarrowDataModule::ReadTdfFile(BinaryReader &tdf,
                                          float dateLimit,
                                          float lastDate,
                                          bool &complete)
{
    const std::string abbrevPfo = MainPFOTable.FieldByName("ABBREVPFO").asString();
    const std::string abbreviation
        = blockAbbreviation(abbrevPfo, MainPFOTable.FieldByName("PFOCODE").asString());
    const PendingDaysApplied applied = applyPendingDays(Stock1,
                                                        env_.notifier,
                                                        sDataDirectory,
                                                        tdf,
                                                        dateLimit,
                                                        lastDate,
                                                        abbrevPfo,
                                                        abbreviation);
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

// ---- the main stock list's accessors ----

template<class Fn>
bool TQuillbarrowDataModule::onMainPfoRow(const std::string &abbrevPfo, Fn fn)
{
    std::optional<Table::Bookmark> here;
    if (!MainPFOTable.IsEmpty())
        here = MainPFOTable.GetBookmark();
    const bool found = MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)});
    if (found)
        fn();
    if (here && MainPFOTable.BookmarkValid(*here))
        MainPFOTable.GotoBookmark(*here);
    return found;
}

bool TQuillbarrowDataModule::IsCalcd(const std::string &abbrevPfo)
{
    bool calcd = false;
    onMainPfoRow(abbrevPfo, [&] { calcd = MainPFOTable.FieldByName("CALCD").asBool(); });
    return calcd;
}

void TQuillbarrowDataModule::SetCalcd(const std::string &abbrevPfo)
{
    onMainPfoRow(abbrevPfo, [&] {
        MainPFOTable.Edit();
        MainPFOTable.FieldByName("CALCD").setBool(true);
        MainPFOTable.Post();
    });
}

void TQuillbarrowDataModule::SetRecAndDay1(const std::string &abbrevPfo, float day)
{
    onMainPfoRow(abbrevPfo, [&] {
        MainPFOTable.Edit();
        MainPFOTable.FieldByName("DAY1").setDateTime(day);
        MainPFOTable.FieldByName("RECDATE").setDateTime(day);
        MainPFOTable.Post();
    });
}

} // namespace qb
