// Transaction reconciliation: reading the transactions, working out a holding and its rate of return,
// and storing it in the stock's and the portfolio lines' rows.
#include "database/reconciliation.h"

#include <array>
#include <functional>
#include <optional>

#include "analysis/irr.h"
#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"
#include "platform/query.h"

namespace qb {
namespace {

// The transaction columns read, in this order; the rows come in date order.
enum TransColumn {
    // The enum values index both the SELECT columns and TransactionRow, so a column added to one
    // must be added to the other in the same place; tcCount sizes the row and must stay last.
    tcDate,
    tcAmount,
    tcType,
    tcQuantity,
    tcUnitPrice,
    tcComm,
    tcDividend,
    tcAuxPfoCode,
    tcIndex,
    tcCount
};
using TransactionRow = std::array<Value, tcCount>;

// The stock query takes every transaction of the stock, whatever portfolio code it carries;
// ordering by "INDEX" after the date gives rows on the same day a fixed order for the totals and
// the cash flows.
constexpr const char *kStockTransactionsSql
    = "SELECT TRNDATE, EFFB4TAX, TRANSTYPE, QUANTITY, UNITPRICE, COMM, DIVIDEND, AUXPFOCODE, "
      "\"INDEX\" FROM Trans "
      "WHERE ABBREVPFO = :sAbbrevPFO ORDER BY TRNDATE, \"INDEX\"";
// Adding the AUXPFOCODE filter limits the rows to those allotted to one portfolio line.
constexpr const char *kLineTransactionsSql
    = "SELECT TRNDATE, EFFB4TAX, TRANSTYPE, QUANTITY, UNITPRICE, COMM, DIVIDEND, AUXPFOCODE, "
      "\"INDEX\" FROM Trans "
      "WHERE ABBREVPFO = :sAbbrevPFO AND AUXPFOCODE = :sPfoCode ORDER BY TRNDATE, \"INDEX\"";

// Chooses the line query when a portfolio code is given and the stock query otherwise, then copies
// every row into memory and resets the statement before returning, so callers can run other
// statements while they work on the rows.
std::vector<TransactionRow> readTransactions(Database &db,
                                             const std::string &abbrevPfo,
                                             const std::optional<std::string> &portfolioCode)
{
    Statement &s = db.cached(portfolioCode ? kLineTransactionsSql : kStockTransactionsSql);
    s.bind(":sAbbrevPFO", Value(abbrevPfo));
    if (portfolioCode)
        s.bind(":sPfoCode", Value(*portfolioCode));
    std::vector<TransactionRow> rows;
    while (s.step()) {
        TransactionRow &row = rows.emplace_back();
        for (int i = 0; i < tcCount; ++i)
            row[static_cast<std::size_t>(i)] = s.column(i);
    }
    s.reset();
    return rows;
}

// True as soon as any transaction of the stock exists, whatever its portfolio code, so a line that
// passes this test may still have no rows of its own.
bool hasTransactions(Database &db, const std::string &abbrevPfo)
{
    Statement &s = db.cached("SELECT 1 FROM Trans WHERE ABBREVPFO = :sAbbrevPFO LIMIT 1");
    s.bind(":sAbbrevPFO", Value(abbrevPfo));
    const bool found = s.step();
    s.reset();
    return found;
}

// The stock's last price and its date, each 0 when it cannot be read.
struct LastPrice
{
    DayNumber date = 0;
    Currency price;
};

// Each conversion is tried on its own, so an unreadable date still keeps a readable price and the
// other way round.
LastPrice lastPriceFrom(const Value &recDate, const Value &price)
{
    LastPrice last;
    try {
        last.date = recDate.toFloat();
    } catch (const ConvertError &) {
    }
    try {
        last.price = storedMoney(price);
    } catch (const ConvertError &) {
    }
    return last;
}

// The stock's last price and its date; nullopt when the stock is not in mainPFO.
std::optional<LastPrice> lastPriceOf(Database &db, const std::string &abbrevPfo)
{
    Statement &s = db.cached("SELECT RECDATE, PRICE FROM mainPFO WHERE ABBREVPFO = :sAbbrevPFO");
    s.bind(":sAbbrevPFO", Value(abbrevPfo));
    std::optional<LastPrice> last;
    if (s.step())
        last = lastPriceFrom(s.column(0), s.column(1));
    s.reset();
    return last;
}

// The results stored for a stock or line; irr stays 0 until ComputeIrr fills it in.
struct Holding
{
    std::int64_t quantity = 0;
    Currency boughtFor;
    Currency dividend;
    Currency soldFor;
    double irr = 0;
};

// What a stock or line whose transactions could not be worked out shows.
Holding failedHolding()
{
    // A raw value of -kScale is minus one in Currency's fixed-point units, so every field of a
    // failed holding reads -1.
    const Currency minusOne = Currency::fromRaw(-Currency::kScale);
    return {-1, minusOne, minusOne, minusOne, -1.0};
}

// Applies the transactions to an empty holding and works out the rate of return over their cash
// effects, with the holding's worth (quantity x price) at the price's date as the last flow. A row of
// an unknown type is passed to `unknownType` and changes nothing. A row that cannot be read or applied
// throws.
Holding workOut(const std::vector<TransactionRow> &rows,
                const LastPrice &last,
                const std::function<void()> &unknownType)
{
    HoldingTotals totals;
    std::vector<IrrCashFlow> flows;
    flows.reserve(rows.size());
    for (const TransactionRow &row : rows) {
        // The cash flow is recorded before the type is checked, so a row of unknown type still
        // counts toward the rate of return while leaving the totals unchanged.
        flows.push_back({row[tcDate].toFloat(), storedMoney(row[tcAmount])});
        const std::optional<TransType> kind = transTypeOfText(row[tcType].toText());
        if (!kind) {
            unknownType();
            continue;
        }
        totals.add(*kind,
                   row[tcQuantity].toInteger(),
                   storedMoney(row[tcUnitPrice]),
                   storedMoney(row[tcComm]),
                   storedMoney(row[tcDividend]));
    }
    Holding h{totals.quantity, totals.boughtFor, totals.dividend, totals.soldFor, 0};
    TqIRR irr;
    // ComputeIrr writes the rate into h.irr; the final flow is the holding's worth at the price
    // date, e.g. 40 held at 1.25 adds 50, and a fully sold holding adds 0.
    irr.ComputeIrr(flows, last.date, last.price * h.quantity, h.irr);
    return h;
}

// Binds the five result parameters that both UPDATE texts share and runs the statement; the caller
// must bind the row's key first.
void writeResults(Statement &update, const Holding &h)
{
    update.bind(":fIrr", Value(h.irr))
        .bind(":cBoughtFor", Value(h.boughtFor.toDouble()))
        .bind(":cDividend", Value(h.dividend.toDouble()))
        .bind(":cSoldFor", Value(h.soldFor.toDouble()))
        .bind(":iQuantity", Value(h.quantity))
        .run();
}

// Matches the row by ABBREVPFO; when no mainPFO row matches, the UPDATE changes nothing.
void writeStock(Database &db, const std::string &abbrevPfo, const Holding &h)
{
    Statement &s = db.cached("UPDATE mainPFO SET IRR = :fIrr, BOUGHTFOR = :cBoughtFor, DIVIDEND = "
                             ":cDividend, SOLDFOR = :cSoldFor, "
                             "QUANTITY = :iQuantity WHERE ABBREVPFO = :sAbbrevPFO");
    s.bind(":sAbbrevPFO", Value(abbrevPfo));
    writeResults(s, h);
}

// The line's INDEX is passed on exactly as the caller's query read it.
void writeLine(Database &db, const Value &lineIndex, const Holding &h)
{
    Statement &s = db.cached("UPDATE PFO SET IRR = :fIrr, BOUGHTFOR = :cBoughtFor, DIVIDEND = "
                             ":cDividend, SOLDFOR = :cSoldFor, "
                             "QUANTITY = :iQuantity WHERE \"INDEX\" = :iIndex");
    s.bind(":iIndex", lineIndex);
    writeResults(s, h);
}

// A transaction linked to a portfolio that does not hold its stock loses the link.
void clearStaleLinks(Database &db,
                     const std::string &abbrevPfo,
                     const std::vector<TransactionRow> &rows)
{
    // Runs only for rows that carry a code; a stock and code pair with no PFO row gets the code
    // cleared in Trans, while the rows already in memory keep the old code.
    Statement &held = db.cached(
        "SELECT 1 FROM PFO WHERE ABBREVPFO = :sAbbrevPFO AND PFO = :sPfoCode LIMIT 1");
    for (const TransactionRow &row : rows) {
        const std::string code = row[tcAuxPfoCode].toText();
        if (code.empty())
            continue;
        held.bind(":sAbbrevPFO", Value(abbrevPfo)).bind(":sPfoCode", Value(code));
        const bool inPortfolio = held.step();
        held.reset();
        if (!inPortfolio) {
            Statement &clear = db.cached(
                "UPDATE Trans SET AUXPFOCODE = :sNone WHERE \"INDEX\" = :iIndex");
            // An empty code is what the check above and the line query treat as no link.
            clear.bind(":sNone", Value("")).bind(":iIndex", row[tcIndex]).run();
        }
    }
}

// Zeroing first means a stock with no transactions, which the loop skips, ends with zeros and not
// with stale values.
constexpr const char *kZeroStocksSql
    = "UPDATE mainPFO SET QUANTITY = 0, BOUGHTFOR = 0, DIVIDEND = 0, SOLDFOR = 0, IRR = 0";
constexpr const char *kZeroLinesSql
    = "UPDATE PFO SET QUANTITY = 0, BOUGHTFOR = 0, DIVIDEND = 0, SOLDFOR = 0, IRR = 0";

} // namespace

// Every step runs inside one Transaction committed only at the end; stocks are worked out first,
// then the portfolio lines, which read their rows after stale links have been cleared.
void reconcileTransactions(Database &db, ReconciliationReport &report)
{
    Transaction t(db);

    db.exec(kZeroStocksSql);
    Query
        stocks(db,
               "SELECT ABBREVPFO, ABBREV, DESCRIP, RECDATE, PRICE FROM mainPFO ORDER BY ABBREVPFO");
    stocks.Open();
    report.started(ReconciliationReport::Stage::Stocks, stocks.RecordCount());
    for (; !stocks.Eof(); stocks.Next()) {
        const std::string abbrevPfo = stocks.Fields(0).toText();
        const std::string abbrev = stocks.Fields(1).toText();
        const std::vector<TransactionRow> rows = readTransactions(db, abbrevPfo, std::nullopt);
        report.stockReached(stocks.Fields(2).toText(), !rows.empty());
        if (rows.empty())
            continue; // stays at zero
        // The price comes from the mainPFO row already open in the loop, so the stock pass never
        // needs lastPriceOf.
        const LastPrice last = lastPriceFrom(stocks.Fields(3), stocks.Fields(4));
        Holding h;
        // Clearing links sits inside the try, so a failed update is reported for this stock only
        // and the loop goes on after writing the -1 holding.
        try {
            clearStaleLinks(db, abbrevPfo, rows);
            h = workOut(rows, last, [&] {
                report.problem({"Unknown transaction type for " + abbrev});
            });
        } catch (const std::exception &e) {
            report.problem({exceptionText(e), "Unable to update transactions for " + abbrev});
            h = failedHolding();
        }
        writeStock(db, abbrevPfo, h);
    }

    // The lines are zeroed only after the stock pass, so the links cleared there are already gone
    // when each line's rows are read.
    db.exec(kZeroLinesSql);
    Query lines(db,
                "SELECT \"INDEX\", PFO, ABBREVPFO, ABBREV FROM PFO ORDER BY ABBREVPFO COLLATE "
                "NOCASE, \"INDEX\"");
    lines.Open();
    report.started(ReconciliationReport::Stage::PortfolioLines, lines.RecordCount());
    for (; !lines.Eof(); lines.Next()) {
        const std::string abbrevPfo = lines.Fields(2).toText();
        const bool withTransactions = hasTransactions(db, abbrevPfo);
        report.lineReached(abbrevPfo, withTransactions);
        if (!withTransactions)
            continue;
        const std::vector<TransactionRow> rows = readTransactions(db,
                                                                  abbrevPfo,
                                                                  lines.Fields(1).toText());
        // The stock has transactions but none allotted to this line, so the line keeps its zeros.
        if (rows.empty())
            continue;
        // Unlike the stock pass, the price is looked up by stock; a missing mainPFO row is
        // reported, but the totals are still worked out.
        const std::optional<LastPrice> last = lastPriceOf(db, abbrevPfo);
        if (!last)
            report.problem({"Unable to locate price information for " + abbrevPfo});
        const std::string abbrev = lines.Fields(3).toText();
        Holding h;
        try {
            // value_or gives date 0 and price 0, so the final worth flow is 0 on day 0.
            h = workOut(rows, last.value_or(LastPrice{}), [&] {
                report.problem({"Unknown transaction type for " + abbrev});
            });
            // Without a price and its date there is no rate of return to work out.
            if (!last)
                h.irr = 0;
        } catch (const std::exception &) {
            // Unlike the stock pass, this report carries no exception text.
            report.problem({"Unable to update transactions"});
            h = failedHolding();
        }
        writeLine(db, lines.Fields(0), h);
    }
    report.finished();
    t.commit();
}

ProgressListReconciliationReport::ProgressListReconciliationReport(ProgressSink &listBox)
    : listBox_(listBox)
{}

void ProgressListReconciliationReport::log(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        listBox_.logLine(line);
    // Every line but the first lets the window breathe; the lines of one problem share one pump.
    if (!first_)
        listBox_.pump();
    first_ = false;
}

// Only the stock stage gets a heading; the row count is ignored.
void ProgressListReconciliationReport::started(Stage stage, int)
{
    if (stage == Stage::Stocks)
        log({"Recalculating Financial Values"});
}

void ProgressListReconciliationReport::stockReached(const std::string &description,
                                                    bool withTransactions)
{
    if (withTransactions)
        log({"Updating transactions for " + description});
}

void ProgressListReconciliationReport::lineReached(const std::string &abbrevPfo,
                                                   bool withTransactions)
{
    // announced_ keeps the last stock reported, so consecutive lines of one stock produce a single
    // message.
    if (withTransactions && abbrevPfo != announced_) {
        log({"Updating portfolio transactions for " + abbrevPfo});
        announced_ = abbrevPfo;
    }
}

void ProgressListReconciliationReport::problem(const std::vector<std::string> &lines)
{
    log(lines);
}

void ProgressListReconciliationReport::finished()
{
    log({"Completed Financial update"});
}

// Looks up the price and reads the rows the same way the passes do, but any exception from workOut
// reaches the caller, and nothing is written.
StockHolding workOutStockHolding(Database &db,
                                 const std::string &abbrevPfo,
                                 const std::optional<std::string> &portfolioCode,
                                 const std::function<void()> &unknownType)
{
    const std::optional<LastPrice> last = lastPriceOf(db, abbrevPfo);
    const Holding h = workOut(readTransactions(db, abbrevPfo, portfolioCode),
                              last.value_or(LastPrice{}),
                              unknownType);
    StockHolding stock;
    stock.totals = {h.quantity, h.boughtFor, h.soldFor, h.dividend};
    // Worth is the last price times the held quantity, e.g. 1.25 x 40 = 50; without a mainPFO row
    // both worth and rate keep their defaults.
    if (last) {
        stock.worth = last->price * h.quantity;
        stock.irr = h.irr;
    }
    return stock;
}

// Stops with an error box, before anything is changed, when the stock has no mainPFO row, because
// every holding here needs its price.
void reconcileStockTransactions(Database &db, Notifier &notifier, const std::string &abbrevPfo)
{
    const std::optional<LastPrice> last = lastPriceOf(db, abbrevPfo);
    if (!last) {
        notifier.error("Transaction Table Locate Error",
                       "Unable to locate  " + abbrevPfo + " in mainpfo.");
        return;
    }
    // The boxes wait until the results are stored, so that no box holds the database locked.
    std::vector<std::pair<std::string, std::string>> reports;
    // Unlike the full pass, a stock or line with no rows is written as an empty Holding of zeros
    // rather than skipped, since nothing zeroed it beforehand.
    auto holdingOf = [&](const std::vector<TransactionRow> &rows) {
        if (rows.empty())
            return Holding{};
        try {
            return workOut(rows, *last, [&] {
                reports.emplace_back("Transaction Calculation Error", kUnknownTransactionType);
            });
        } catch (const std::exception &e) {
            reports.emplace_back("Unable to Update Transactions", exceptionText(e));
            return failedHolding();
        }
    };
    {
        Transaction t(db);
        writeStock(db, abbrevPfo, holdingOf(readTransactions(db, abbrevPfo, std::nullopt)));
        // Each line of the stock is worked out from the rows allotted to its own PFO code; no
        // stale links are cleared in this pass.
        Query lines(
            db, "SELECT \"INDEX\", PFO FROM PFO WHERE ABBREVPFO = :sAbbrevPFO ORDER BY \"INDEX\"");
        lines.ParamByName("sAbbrevPFO", Value(abbrevPfo));
        lines.Open();
        for (; !lines.Eof(); lines.Next())
            writeLine(db,
                      lines.Fields(0),
                      holdingOf(readTransactions(db, abbrevPfo, lines.Fields(1).toText())));
        // The transaction object goes out of scope with this block, before any box is shown.
        t.commit();
    }
    for (const auto &[caption, text] : reports)
        notifier.error(caption, text);
}

} // namespace qb
