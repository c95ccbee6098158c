// The one rule for what the Trans table may hold, whichever way a transaction comes in: entered in the
// transaction dialog or by `qbtool trans add`, edited in the Financial grid, restored from Trans.xml,
// or imported from version 1's transactions files. A transaction that breaks it would make the saved
// Trans.xml one that cannot be restored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/day_number.h"

namespace qb {

class Database;

// What the rule looks at in a transaction; a quantity or unit price the transaction does not store
// is nullopt.
struct TransactionToStore
{
    DayNumber date = 0;
    std::string abbrevPfo;
    std::string transType;
    std::optional<std::int64_t> quantity;
    std::optional<double> unitPrice;
};

// Why the transaction cannot be stored, nullopt when it can: a day outside 1900 to 2100, a type that
// is none of B, S, D and I (the holdings could not be worked out), a negative quantity or unit price
// (amounts of the wrong sign would count as if entered so), a stock the stock list does not hold. An
// empty stock list holds back no stock: after the tables were deleted, a Trans.xml is the only record
// of which stocks there were. A negative dividend (a reversal) and the other amounts are taken as they
// are.
std::optional<std::string> transactionRefusal(Database &db, const TransactionToStore &transaction);

} // namespace qb
