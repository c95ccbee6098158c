// The stocks that a data service no longer lists, moved to the service's delisted list (the list code
// is the service number, "Z" and the service code: "1ZNZSE") through the one move of a stock to its
// delisted list, which keeps every day, transaction and portfolio line. A download's check after the
// reply and the loading of a saved received file, after its price data, move them through this one
// function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/stock_move.h"

namespace qb {

class ReceivedDataSite;

struct DelistedService
{
    std::int32_t number = 0;
    std::string code;
    std::string description; // the service's, for the list's "Delisted <description>"
};

// Moves every stock of the service (mainPFO rows of its code) that is not among the listed keys and
// sorts before the largest of them, so that a listed stock never moves whatever the order of the list,
// and the rows after the last listed stock stay; nothing moves without a listed key. A move that a
// process left unfinished is finished first. Each stock moves on its own (moveToDelistedList), the
// site's own table on it let go of first; one that cannot move stays, and the reason is logged. True
// when every stock moved. Throws when the database fails before the moves. Called outside any write
// transaction on the site's database.
bool moveUnlistedStocks(ReceivedDataSite &site,
                        const DelistedService &service,
                        std::vector<std::string> listedKeys,
                        const std::function<void(const std::string &)> &log);

} // namespace qb
