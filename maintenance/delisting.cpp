// Moving a service's stale stocks into its delisted list.
#include "maintenance/delisting.h"

#include <optional>

#include "database/data_module.h"
#include "database/data_module_moves.h"
#include "database/stock_move.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qb {
namespace {

constexpr const char *kDelistingErrorCaption = "DelistAppropriate Error";

struct ServiceRow
{
    std::string code, description;
};

// Only the first matching row by rowid is used when several lists share the SERVICE; no row gives
// nullopt.
std::optional<ServiceRow> findService(Database &db, int service)
{
    Statement s(db, "SELECT CODE, DESCRIP FROM PFOList WHERE SERVICE = ?1 ORDER BY rowid");
    s.bind(1, Value(service));
    if (!s.step())
        return std::nullopt;
    return ServiceRow{s.column(0).toText(), s.column(1).toText()};
}

// The keys of the service's stocks not updated since the day: those updated before it, then those
// never updated, each in key order.
std::vector<std::string> candidates(Database &db, const std::string &code, DayNumber day)
{
    // UPDATED IS NULL sorts false before true, so dated rows come first. Choosing by the day is
    // left to notUpdatedSince, which gets nullopt for an empty UPDATED.
    Statement s(db,
                "SELECT ABBREVPFO, UPDATED FROM mainPFO WHERE PFOCODE = :sPfoCode ORDER BY UPDATED "
                "IS NULL, ABBREVPFO");
    s.bind(":sPfoCode", Value(code));
    std::vector<std::string> found;
    while (s.step())
        if (notUpdatedSince(s.columnIsNull(1) ? std::nullopt : std::optional(s.columnDouble(1)),
                            day))
            found.push_back(s.column(0).toText());
    return found;
}

void tell(Delisting &result, const StockMove &move)
{
    // merged is true only for the Merged result, which is filed with Moved under moved.
    const DelistedStock stock{move.fromKey, move.toKey, move.result == StockMove::Result::Merged};
    switch (move.result) {
    case StockMove::Result::Stayed:
        result.stayed.push_back(stock);
        break;
    case StockMove::Result::MovedBefore:
        result.movedBefore.push_back(stock);
        break;
    case StockMove::Result::UpdatedMeanwhile:
        result.updatedMeanwhile.push_back(stock);
        break;
    case StockMove::Result::Moved:
    case StockMove::Result::Merged:
        result.moved.push_back(stock);
        break;
    }
}

} // namespace

Delisting DelistAppropriate(TQuillbarrowDataModule &dm, int service, DayNumber day)
{
    Delisting result;
    // Made before any database access, so the worker is held off for every step below.
    WorkerPause pause(dm);
    std::string problems;
    try {
        Database &db = mainDatabaseOf(dm);
        const std::optional<ServiceRow> row = findService(db, service);
        if (!row) {
            const std::string text = "Unable to find Service " + std::to_string(service);
            dm.notifier().error(kDelistingErrorCaption, text);
            dm.LogProgress(text);
            return result;
        }
        StockMoveSite site = stockMoveSiteOf(dm, [&dm](const std::string &line) {
            dm.LogProgress(line);
        });
        // Each move is filed by its result, and its problems are appended one per line to the
        // single box shown after all moves.
        const auto record = [&](const StockMove &move) {
            tell(result, move);
            for (const std::string &problem : move.problems)
                problems += (problems.empty() ? "" : "\n") + problem;
        };
        // Moves a process left unfinished are completed first and filed like any other move.
        for (const StockMove &move : finishStockMoves(site))
            record(move);
        // The delisted list's code comes from the service number and code, and its description
        // puts "Delisted " before the service's own.
        const DelistedList list{delistedListCode(service, row->code),
                                "Delisted " + row->description,
                                row->code};
        // candidates steps its query to the end before the first move here, so the moves do not
        // change which keys are visited.
        for (const std::string &key : candidates(db, row->code, day))
            record(moveToDelistedList(site, key, list, day));
    } catch (const std::exception &e) {
        dm.notifier().error(kDelistingErrorCaption, exceptionText(e));
        return result;
    }
    if (!problems.empty())
        dm.notifier().error(kDelistingErrorCaption, problems);
    return result;
}

} // namespace qb
