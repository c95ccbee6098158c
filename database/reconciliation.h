// Transaction reconciliation: the holding, the money bought, sold and received as dividends, and the
// rate of return of every stock and portfolio line, worked out again from the transactions, on any
// connection to the main database. Both passes use one rule in fixed-point money, so the full pass and
// the one-stock pass store the same values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/transaction_amounts.h"

namespace qb {

class Database;
class Notifier;
class ProgressSink;

// What the full pass tells the one who runs it, each caller in its own words: the two stages with
// their row counts, every row reached, the problems met, the end.
class ReconciliationReport
{
public:
    enum class Stage { Stocks, PortfolioLines };
    virtual ~ReconciliationReport() = default;
    virtual void started(Stage stage, int rows) = 0;
    // A mainPFO row; withTransactions: its holding is worked out (else it keeps the zeros).
    virtual void stockReached(const std::string &description, bool withTransactions) = 0;
    // A portfolio line, in stock order; withTransactions as above.
    virtual void lineReached(const std::string &abbrevPfo, bool withTransactions) = 0;
    // The lines of one problem: an unknown transaction type, a transaction that could not be read, a
    // line whose stock has no price.
    virtual void problem(const std::vector<std::string> &lines) = 0;
    virtual void finished() = 0;
};

// The data module's wording, into a progress list: "Recalculating Financial Values", a line per stock
// and per portfolio stock with transactions, "Completed Financial update".
class ProgressListReconciliationReport final : public ReconciliationReport
{
public:
    explicit ProgressListReconciliationReport(ProgressSink &listBox);
    void started(Stage stage, int rows) override;
    void stockReached(const std::string &description, bool withTransactions) override;
    void lineReached(const std::string &abbrevPfo, bool withTransactions) override;
    void problem(const std::vector<std::string> &lines) override;
    void finished() override;

private:
    void log(const std::vector<std::string> &lines);
    ProgressSink &listBox_;
    bool first_ = true;
    std::string announced_;
};

// Every stock and portfolio line, in one transaction (nothing is changed when it throws). A line whose
// stock is not in mainPFO has no rate of return (0). Throws when the database fails.
void reconcileTransactions(Database &db, ReconciliationReport &report);
// A stock's holding worked out as the passes work it out, without storing it: of all its transactions,
// or of those allotted to `portfolioCode`. The worth is the held quantity at the stock's last price;
// without a mainPFO row the worth and the rate stay 0. A row of an unknown type goes to `unknownType`
// and counts for nothing; a row that cannot be read throws.
struct StockHolding
{
    HoldingTotals totals;
    Currency worth;
    double irr = 0;
};
StockHolding workOutStockHolding(Database &db,
                                 const std::string &abbrevPfo,
                                 const std::optional<std::string> &portfolioCode,
                                 const std::function<void()> &unknownType);

// One stock and its portfolio lines; the boxes of failures are shown after the results are stored.
void reconcileStockTransactions(Database &db, Notifier &notifier, const std::string &abbrevPfo);

} // namespace qb
