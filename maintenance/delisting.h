// Delisting by date: the stocks of one data service not updated since a day, or never, move out of the
// service's list into the service's delisted list ("<n>Z<CODE>", SERVICE 0), which is made on the first
// move. Each goes through the one move of a stock to its delisted list: its row, its rows of "Stock",
// its transactions, portfolio lines, own table and state files take the new key, and a stock the list
// holds already gets the moving stock's days merged into its history.
#pragma once

#include <string>
#include <vector>

#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

struct DelistedStock
{
    std::string oldKey, newKey;
    bool merged = false; // into the history the delisted list held under the new key
};

struct Delisting
{
    std::vector<DelistedStock> moved;
    std::vector<DelistedStock> stayed;           // could not move; each named in the closing box
    std::vector<DelistedStock> movedBefore;      // another program moved them first
    std::vector<DelistedStock> updatedMeanwhile; // a download updated them after they were chosen
};

// Moves the service's stocks whose UPDATED lies before `day`, then those whose UPDATED is empty, each
// on its own with a progress line "Transferring <key> to ZDELISTED"; the new key is the ABBREV without
// blanks and control characters at its ends, followed by the delisted list's code. A move that a
// process left unfinished is finished first. A stock that another program moves meanwhile is logged
// once as moved by it, and is neither moved nor stayed here; one whose row shows it updated since the
// day once its locks are had (a download listed it meanwhile) stays, logged, without an error. The
// stocks that could not move stay and are named with the reason in one closing box
// ("DelistAppropriate Error"). An unknown service: "Unable to find Service <n>". The background
// worker is held off meanwhile. A failure of the database is shown; the stocks moved before it stay
// moved.
Delisting DelistAppropriate(TQuillbarrowDataModule &dm, int service, DayNumber day);

} // namespace qb
