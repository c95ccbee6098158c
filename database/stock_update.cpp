// The data module's bringing of a stock up to date before it is shown (the pending list applied
// incrementally from the saved states where they can be continued, else a full recalculation), the
// settings check of the saved states, and the recalculation of every stock.
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/pending_list.h"
#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "database/settings_records.h"
#include "platform/errors.h"

namespace qb {

bool TQuillbarrowDataModule::AddToStock1IfReqd(const std::string &abbrevPfo,
                                               const std::string &qbPath,
                                               UpdatePath *path)
{
    UpdatePath taken = UpdatePath::Failed;
    bool result = false;
    try {
        const StockLocks::Held held = stockLocks_.lock(abbrevPfo);
        const StockFiles files = stockFilesOf(qbPath, abbrevPfo);
        const bool qbExisted = std::filesystem::exists(files.qb);
        if (OpenStock1(files.table.string())) {
            if (MainPFOTable.FieldByName("ABBREVPFO").asString() != abbrevPfo
                && !MainPFOTable.Locate("ABBREVPFO", {Value(abbrevPfo)})) {
                env_.notifier.error("AddToStock1IfReqd",
                                    "Unable to locate " + abbrevPfo + " in main portfolio");
            } else if (MainPFOTable.FieldByName("CALCD").asBool() && qbExisted) {
                taken = UpdatePath::AlreadyCalculated;
                result = true;
            } else if (!std::filesystem::exists(files.tdf)) {
                taken = UpdatePath::FullRecalculation;
                result = RecalculateStock1(abbrevPfo, qbPath);
            } else {
                std::int8_t version = 0;
                const UniqueFile tdf = openFile(files.tdf, "rb");
                FileReader in(tdf.get());
                if (tdf && in.i8(version) && version >= kStateFileVersion && qbExisted) {
                    result = updateFromPendingList(abbrevPfo, files, taken);
                } else {
                    // An old or unreadable .tdf, or no saved states: every row is recalculated (a .tdf that
                    // cannot be read is kept aside there).
                    taken = UpdatePath::FullRecalculation;
                    result = RecalculateStock(abbrevPfo, qbPath);
                }
            }
        }
    } catch (const std::exception &e) {
        env_.notifier.error("AddToStock1IfReqd 5", exceptionText(e));
        result = false;
    }
    if (!result && taken != UpdatePath::AlreadyCalculated)
        taken = UpdatePath::Failed;
    if (path)
        *path = taken;
    return result;
}

// The incremental path. The saved states must be readable, of the current settings and end on the
// table's last day; the pending days must all follow that day, in order. Otherwise the stock is
// recalculated in full (which applies the pending list first). A list that cannot be read changes
// nothing; CALCD stays as it was.
bool TQuillbarrowDataModule::updateFromPendingList(const std::string &abbrevPfo,
                                                   const StockFiles &files,
                                                   UpdatePath &path)
{
    const UniqueFile tdf = openFile(files.tdf, "rb");
    FileReader in(tdf.get());
    StateFileHeader tdfHeader;
    std::optional<std::int64_t> listStart;
    if (tdf && readStateHeader(in, tdfHeader))
        listStart = pendingListStart(tdfHeader,
                                     static_cast<std::int64_t>(
                                         std::filesystem::file_size(files.tdf)));

    TechniqueParameters parameters;
    LoadAdvancedSelection(env_.registry, parameters);
    Techniques = std::make_unique<TechniqueSet>(parameters);
    StateFileHeader saved;
    Stock1.Last();
    const float tableLastDay = static_cast<float>(std::trunc(Stock1.getFloat(spSTKDATE)));
    auto replay = [&](UpdatePath why) {
        Techniques.reset();
        path = why;
        return RecalculateStock(abbrevPfo, files.qb.string());
    };
    if (!listStart || !readStateFile(files.qb, saved, *Techniques) || saved.lastDate != tableLastDay)
        return replay(UpdatePath::ReplayStatesUnusable);
    if (!TechniquesMatchSettings())
        return replay(UpdatePath::ReplaySettingsChanged);

    const PendingListSource list{in,
                                 *listStart,
                                 sDataDirectory,
                                 abbrevPfo,
                                 blockAbbreviation(abbrevPfo,
                                                   MainPFOTable.FieldByName("PFOCODE").asString()),
                                 env_.notifier};
    const PendingDaysScan scan = scanPendingDays(list, saved.lastDate);
    if (!scan.read) {
        Techniques.reset();
        return false;
    }
    if (!scan.continuesStates)
        return replay(UpdatePath::ReplayOverlap);
    const bool listEmpty = *listStart
                           == static_cast<std::int64_t>(std::filesystem::file_size(files.tdf));
    if (listEmpty) {
        Techniques.reset();
        path = UpdatePath::NothingPending;
        MainPFOTable.Edit();
        MainPFOTable.FieldByName("CALCD").setBool(true);
        MainPFOTable.Post();
        return true;
    }

    ContinuedDays done;
    {
        Database &db = Stock1.database();
        Transaction transaction(db);
        try {
            done = appendPendingDays(db, *Techniques, list, saved.lastDate);
            transaction.commit();
        } catch (const std::exception &e) {
            transaction.rollback();
            Stock1.Refresh();
            env_.notifier.error("Append Record Error",
                                abbrevPfo + " AppendRecord " + exceptionText(e));
            Techniques.reset();
            return false;
        }
    }
    Stock1.Refresh();
    const float firstDate = saved.lastDate > 0.0f ? saved.firstDate : done.firstDay;
    const std::vector<std::uint8_t> states = encodeStateFile(firstDate, done.lastDate, *Techniques);
    try {
        replaceFileWith(files.qb, std::filesystem::path(files.qb.string() + ".part"), states);
    } catch (const std::exception &) {
        std::filesystem::remove(files.qb);
        throw;
    }
    // The new .tdf holds the states that the table now ends on, and no pending list.
    replaceFileWith(files.tdf, files.ndf, states);
    writeMainPfoSummary(MainPFOTable, Techniques->Summary());
    Techniques.reset();
    path = UpdatePath::Incremental;
    return true;
}

bool TQuillbarrowDataModule::TechniquesMatchSettings()
{
    TechniqueParameters parameters;
    LoadAdvancedSelection(env_.registry, parameters);
    return Techniques && Techniques->MatchesSettings(parameters);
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
        const std::optional<std::filesystem::path> qb = stockFilePath(sDataDirectory,
                                                                      code,
                                                                      key,
                                                                      ".qb");
        if (qb) {
            // The full recalculation applies the pending list itself: an incremental update before it would
            // only be written over.
            const StockLocks::Held held = stockLocks_.lock(key); // the table is opened under it too
            bool tableThere = true;
            try {
                tableThere = OpenStock1(stockFilesOf(*qb, key).table.string());
            } catch (const std::exception &) {
                // A table that will not open: RecalculateStock1 tries again and offers to reset it.
            }
            if (tableThere)
                RecalculateStock1(key, qb->string());
        }
        if (bar)
            bar->stepBar();
    }
    if (bar)
        bar->hideBar();
    if (env_.hooks)
        env_.hooks->SetStatusBarText(*this, "Completed Recalculating all stock");
}

} // namespace qb
