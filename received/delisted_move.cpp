// The stocks a service no longer lists, each moved to its delisted list.
#include "received/delisted_move.h"

#include <algorithm>

#include "platform/database.h"
#include "platform/sql_value.h"
#include "received/received_data_site.h"

namespace qb {

namespace {

// The keys of the service's rows that the moves take: not listed, and before the largest listed key.
std::vector<std::string> unlistedKeys(Database &db,
                                      const std::string &code,
                                      std::vector<std::string> listed)
{
    std::vector<std::string> unlisted;
    // With no listed key there is no largest key to bound the scan, so nothing moves.
    if (listed.empty())
        return unlisted;
    // Sorting makes binary_search valid and back() the largest listed key.
    std::sort(listed.begin(), listed.end());
    Statement rows(db, "SELECT ABBREVPFO FROM mainPFO WHERE PFOCODE = ?1 ORDER BY ABBREVPFO");
    rows.bind(1, Value(code));
    while (rows.step()) {
        std::string key = rows.column(0).toText();
        // Rows come in key order, so the scan ends at the first key not below the largest listed
        // key. For example, listed {B, D} and rows A B C D E give A and C. The scan stops at D,
        // and E stays.
        if (key >= listed.back())
            break;
        if (!std::binary_search(listed.begin(), listed.end(), key))
            unlisted.push_back(std::move(key));
    }
    return unlisted;
}

} // namespace

bool moveUnlistedStocks(ReceivedDataSite &site,
                        const DelistedService &service,
                        std::vector<std::string> listedKeys,
                        const std::function<void(const std::string &)> &log)
{
    StockMoveSite moves{site.database(),
                        site.dataDirectory(),
                        site.registry(),
                        site.notifier(),
                        site.stockLocks(),
                        [&site](const std::filesystem::path &table) {
                            site.releaseStockTable(table);
                        },
                        log};
    bool all = true;
    // Unfinished moves are finished before any new move. One that stayed makes the result false.
    for (const StockMove &finished : finishStockMoves(moves))
        all = all && finished.result != StockMove::Result::Stayed;
    const std::vector<std::string> keys = unlistedKeys(site.database(),
                                                       service.code,
                                                       std::move(listedKeys));
    const DelistedList list{delistedListCode(service.number, service.code),
                            "Delisted " + service.description,
                            service.code};
    for (const std::string &key : keys)
        all = moveToDelistedList(moves, key, list).result != StockMove::Result::Stayed && all;
    return all;
}

} // namespace qb
