// The stocks that a data service no longer lists, moved to the service's delisted list: the list code
// is the service number, "Z" and the service code ("1ZNZSE"), a stock's new key its ABBREV and that
// code. A stock's row, transactions and portfolio lines take the new key together, and its files move
// from the service's directory into the list's, so that nothing of its history is lost. A download's
// check after the reply and the loading of a saved received file move them through this one function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class ReceivedDataSite;

std::string delistedListCode(std::int32_t service, const std::string &code);

struct DelistedService
{
    std::int32_t number = 0;
    std::string code;
    std::string description; // the service's, for the list's "Delisted <description>"
};

// Moves every stock of the service (mainPFO rows of its code) that is not among the listed keys and
// sorts before the largest of them, so that a listed stock never moves whatever the order of the list,
// and the rows after the last listed stock stay; nothing moves without a listed key. Each stock is
// logged "Transferring <key> to ZDELISTED" and moved under its lock, the site's own table on it closed
// first: in one transaction its row takes the new PFOCODE and ABBREVPFO (or goes, when the list holds
// that key already), its transactions and portfolio lines the new key and list code, and the list's
// PFOList row is made when missing ("Delisted " + description, SERVICE 0); then its files move into the
// list's directory (made, with its alias, when missing), each replacing a file of its new name; a file
// that cannot move is logged. Throws when the database fails: the stocks moved before stay moved, the
// failing one is unchanged. Called outside any write transaction on the site's database: a stock's
// holder, maybe another program, may need the write lock before it lets the stock go.
void moveUnlistedStocks(ReceivedDataSite &site,
                        const DelistedService &service,
                        std::vector<std::string> listedKeys,
                        const std::function<void(const std::string &)> &log);

} // namespace qb
