// Delisting by date: the stocks of one data service not updated since a day, or never, move out of the
// service's list into the service's delisted list ("<n>Z<CODE>", SERVICE 0), which is made on the first
// move. Their keys change in the stock list and in "Stock"; their transactions, contents, own tables
// and state files keep the old key.
#pragma once

#include <string>
#include <vector>

#include "platform/day_number.h"

namespace qb {

class TQuillbarrowDataModule;

struct DelistedStock
{
    std::string oldKey, newKey;
};

struct Delisting
{
    std::vector<DelistedStock> moved;
    std::vector<DelistedStock> keyInUse; // stayed: their new key belongs to another stock
};

// Moves, in one transaction, the service's stocks whose UPDATED lies before `day`, then those whose
// UPDATED is empty, with a progress line "Transferring <key> to ZDELISTED" each; the new key is the
// ABBREV without blanks and control characters at its ends, followed by the delisted list's code. A
// stock whose new key is already in the stock list stays and is named in one closing box
// ("DelistAppropriate Error"). An unknown service: "Unable to find Service <n>". The background
// worker is held off meanwhile. A failure is shown, changes nothing and gives an empty result.
Delisting DelistAppropriate(TQuillbarrowDataModule &dm, int service, DayNumber day);

} // namespace qb
