// The Financial page's overview: a stock's from its own transactions and price, a list's from its
// transactions and holdings, both in fixed-point money.
#include "view/financial_overview.h"

#include <vector>

#include "analysis/irr.h"
#include "database/list_rows.h"
#include "database/reconciliation.h"
#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/number_format.h"
#include "platform/query.h"
#include "view/stock_list_queries.h"

namespace qb {
namespace {

// Shared by `sumTransactions` and the unknown-type callback in `stockFinancialOverview`, so both
// paths raise the same box.
constexpr const char *kUnknownTypeCaption = "Portfolio IRR Calculation Error";
constexpr const char *kUnknownTypeText = "unknown transaction type";

// The figures behind the labels.
struct Overview
{
    // Left at their defaults when a selection returns early, which gives the zeros the header
    // promises.
    Currency bought, sold, worth, dividends;
    double rate = 0;
};

std::string amountText(Currency amount)
{
    return formatFixed(amount.toDouble(), 8, 2);
}

OverviewLabels labelsOf(const Overview &o)
{
    // Example: bought 230.00, sold 0, worth 240.00, dividends 10.00 gives gain 20.00, and 20 × 100
    // / 230 ≈ 8.7, so the text is "8.7% (20.00)". When bought is not above 1e-7, including zero or
    // negative, the percent is 0 to avoid dividing by it.
    const Currency gain = o.worth + o.dividends + o.sold - o.bought;
    const double bought = o.bought.toDouble();
    const double gainPercent = bought > 1e-7 ? gain.toDouble() * 100 / bought : 0;
    return {amountText(o.bought),
            amountText(o.sold),
            amountText(o.worth),
            amountText(o.dividends),
            formatFixed(gainPercent, 8, 1) + "% (" + amountText(gain) + ")",
            o.rate != 0 ? formatFixed(o.rate, 8, 1) + "%" : ""};
}

// Only a user portfolio's or a selection's own transactions count for a stock shown under it.
std::optional<std::string> portfolioOfGroup(Database &db,
                                            Notifier &notifier,
                                            std::optional<std::int64_t> groupPfoIndex)
{
    // No group node means every transaction of the stock counts.
    if (!groupPfoIndex)
        return std::nullopt;
    const std::optional<ListRow> list = findListByIndex(db, *groupPfoIndex);
    if (!list) {
        notifier.error("Search Error",
                       std::to_string(*groupPfoIndex)
                           + " - unable to locate pfoindex in Mainpfotable");
        return std::nullopt;
    }
    // Only a negative SERVICE other than OtherInvestments restricts the transactions to the list's
    // code. Any other kind counts all of them.
    if (list->service < 0 && list->service != ServiceKind::OtherInvestments)
        return list->code;
    return std::nullopt;
}

// The transactions summed and their cash effects (TRNDATE, EFFB4TAX) as flows.
void sumTransactions(Query &transactions,
                     Notifier &notifier,
                     HoldingTotals &totals,
                     std::vector<IrrCashFlow> &flows)
{
    for (transactions.First(); !transactions.Eof(); transactions.Next()) {
        // The flow is pushed before the type is checked, so a row with an unknown type still
        // enters the rate of return but not the totals.
        flows.push_back({transactions.FieldByName("TRNDATE").toFloat(),
                         storedMoney(transactions.FieldByName("EFFB4TAX"))});
        const std::optional<TransType> type = transTypeOfText(
            transactions.FieldByName("TRANSTYPE").toText());
        if (!type) {
            notifier.error(kUnknownTypeCaption, kUnknownTypeText);
            continue;
        }
        totals.add(*type,
                   transactions.FieldByName("QUANTITY").toInteger(),
                   storedMoney(transactions.FieldByName("UNITPRICE")),
                   storedMoney(transactions.FieldByName("COMM")),
                   storedMoney(transactions.FieldByName("DIVIDEND")));
    }
}

// Each holding's worth as a flow on its stock's last price date, added up into `worth`. A holding whose
// stock is gone from mainPFO is reported and adds a zero flow; one whose price or quantity cannot be
// read is worth nothing.
std::vector<IrrCashFlow> holdingFlows(Database &db,
                                      Notifier &notifier,
                                      Query &holdings,
                                      Currency &worth)
{
    // Sized up front so that a holding skipped by `continue` keeps a default flow at its index.
    // `i` advances in the loop header, so it stays in step with the rows after a skip.
    std::vector<IrrCashFlow> flows(static_cast<std::size_t>(holdings.RecordCount()));
    Statement &lastDate = db.cached("SELECT RECDATE FROM mainPFO WHERE ABBREVPFO = :sAbbrevPFO");
    std::size_t i = 0;
    for (holdings.First(); !holdings.Eof(); holdings.Next(), ++i) {
        const std::string abbrevPfo = holdings.FieldByName("ABBREVPFO").toText();
        lastDate.bind(":sAbbrevPFO", Value(abbrevPfo));
        const bool found = lastDate.step();
        const Value recDate = found ? lastDate.column(0) : Value();
        // Reset after every holding so the cached statement can be bound again for the next
        // ABBREVPFO.
        lastDate.reset();
        if (!found) {
            notifier.error("Financial Calculation Error", "Unable to Locate ABBREVPFO" + abbrevPfo);
            continue;
        }
        flows[i].date = recDate.toFloat();
        try {
            flows[i].amount = storedMoney(holdings.FieldByName("PRICE"))
                              * holdings.FieldByName("QUANTITY").toInteger();
        } catch (const ConvertError &) {
            flows[i].amount = Currency();
        }
        worth += flows[i].amount;
    }
    // Rewound so the caller sees the holdings query from its first row.
    holdings.First();
    return flows;
}

// The holdings and transactions queries of the list's kind.
void fillGroupQueries(const GroupShown &group, Query &holdings, Query &transactions)
{
    // OtherInvestments is tested first. Other negative services are user portfolios, and
    // non-negative ones are groups narrowed to sub-branch n.
    if (group.service == ServiceKind::OtherInvestments) {
        QueryOtherInvestmentHoldings(holdings, group.code);
        QueryOtherInvestmentTransactions(transactions, group.code, group.n);
    } else if (group.service < 0) {
        QueryPortfolioHoldings(holdings, group.code);
        QueryPortfolioTransactions(transactions, group.code);
    } else {
        QueryGroupHoldings(holdings, group.code, group.n);
        QueryGroupTransactions(transactions, group.code, group.n);
    }
}

} // namespace

OverviewLabels stockFinancialOverview(Database &db,
                                      Notifier &notifier,
                                      const std::string &abbrevPfo,
                                      std::optional<std::int64_t> groupPfoIndex)
{
    try {
        // The callback reports each transaction whose type is unknown, and the holding is still
        // worked out.
        const StockHolding h = workOutStockHolding(db,
                                                   abbrevPfo,
                                                   portfolioOfGroup(db, notifier, groupPfoIndex),
                                                   [&] {
                                                       notifier.error(kUnknownTypeCaption,
                                                                      kUnknownTypeText);
                                                   });
        return labelsOf({h.totals.boughtFor, h.totals.soldFor, h.worth, h.totals.dividend, h.irr});
    } catch (const std::exception &e) {
        notifier.error("Error Calculating Financial Overview", exceptionText(e));
        // Any failure while working out the holding gives all six texts empty.
        return {};
    }
}

OverviewLabels groupFinancialOverview(Database &db, Notifier &notifier, const GroupShown &group)
{
    Overview o;
    // Returns before any query is built or run.
    if (group.service == ServiceKind::SelectionPortfolio)
        return labelsOf(o);
    Query holdings(db);
    Query transactions(db);
    // Outside the try, so a failure while building the queries reaches the caller instead of the
    // error box.
    fillGroupQueries(group, holdings, transactions);
    try {
        HoldingTotals totals;
        std::vector<IrrCashFlow> flows;
        sumTransactions(transactions, notifier, totals, flows);
        o.bought = totals.boughtFor;
        o.sold = totals.soldFor;
        o.dividends = totals.dividend;
        // Runs after the transactions are summed, so `worths` joins their flows in the rate
        // computation, which receives `o.rate` as its argument.
        const std::vector<IrrCashFlow> worths = holdingFlows(db, notifier, holdings, o.worth);
        TqIRR().ComputeIrrWithFlows(flows, worths, o.rate);
    } catch (const std::exception &e) {
        notifier.error("Unable to update transactions", exceptionText(e));
        // The raw value −kScale is −1.00 in fixed point. Worth keeps whatever was added before the
        // failure, so with worth 0 the gain is 0 − 1 + (−1) − (−1) = −1.00. Bought is then −1, so
        // the percent is 0, giving "0.0% (-1.00)".
        const Currency minusOne = Currency::fromRaw(-Currency::kScale);
        o.bought = o.sold = o.dividends = minusOne;
    }
    return labelsOf(o);
}

} // namespace qb
