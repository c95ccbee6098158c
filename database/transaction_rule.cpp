// The rule for a transaction that can be stored.
#include "database/transaction_rule.h"

#include "analysis/trading_day.h"
#include "database/schema.h"
#include "platform/database.h"

namespace qb {

namespace {

bool stockListed(Database &db, const std::string &abbrevPfo)
{
    // A stock counts as listed when mainPFO holds it or when mainPFO is empty. The statement is
    // cached and reset after each use so that it can be bound again.
    Statement &s = db.cached("SELECT EXISTS(SELECT 1 FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo) "
                             "OR NOT EXISTS(SELECT 1 FROM mainPFO)");
    s.bind(":sAbbrevPfo", Value(abbrevPfo));
    const bool listed = s.step() && s.columnInteger(0) != 0;
    s.reset();
    return listed;
}

} // namespace

std::optional<std::string> transactionRefusal(Database &db, const TransactionToStore &transaction)
{
    // The checks run in this order and the first failure is reported. A record with both a bad
    // date and a bad type is refused for its date.
    if (!storableDate(transaction.date))
        return "the date is not between 1900 and 2100";
    if (!transTypeFromCode(transaction.transType))
        return "the transaction type \"" + transaction.transType + "\" is not B, S, D or I";
    // An absent quantity or unit price passes here as 0.
    if (transaction.quantity.value_or(0) < 0)
        return "the quantity is negative";
    if (transaction.unitPrice.value_or(0) < 0)
        return "the unit price is negative";
    if (!stockListed(db, transaction.abbrevPfo))
        return "the stock " + transaction.abbrevPfo + " is not in the stock list";
    return std::nullopt;
}

} // namespace qb
