// Transaction reconciliation: the holding, the money bought, sold and received as dividends, and the
// rate of return of every stock and portfolio line, worked out again from the transactions, on any
// connection to the main database. Both passes use one rule in fixed-point money, so the full pass and
// the one-stock pass store the same values.
#pragma once

#include <string>

namespace qb {

class Database;
class Notifier;
class ProgressSink;

// Every stock and portfolio line, in one transaction, with progress lines in `listBox`. Throws when the
// database fails.
void reconcileTransactions(Database &db, ProgressSink &listBox);
// One stock and its portfolio lines; the boxes of failures are shown after the results are stored.
void reconcileStockTransactions(Database &db, Notifier &notifier, const std::string &abbrevPfo);

} // namespace qb
