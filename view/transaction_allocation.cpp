// Allotting the Financial page's transactions to a user portfolio, with the page's questions.
#include "view/transaction_allocation.h"

#include "database/data_module.h"
#include "database/list_rows.h"
#include "platform/database.h"
#include "platform/guarded.h"
#include "platform/locale_format.h"
#include "view/portfolio_lists.h"

namespace qb {
namespace {

constexpr const char *kAddCaption = "Add Transactions to Portfolio";

// Which transactions move: one by INDEX, or all of a stock (of one portfolio when `fromCode` is set).
struct Allotment
{
    std::string stock;
    std::optional<std::int64_t> index;
    std::optional<std::string> fromCode;
};

// Adds the stock to the portfolio when it lacks it (`addStock`), moves the transactions and works out
// the stock's holdings again, all in one database transaction.
void allot(TQuillbarrowDataModule &dm,
           PortfolioLists &lists,
           const Allotment &what,
           const std::string &portfolioCode,
           bool addStock)
{
    Database &db = dm.mainDatabase();
    Transaction t(db);
    if (addStock)
        lists.AddStockToPortfolio(portfolioCode, what.stock);
    std::string sql = "UPDATE Trans SET AUXPFOCODE = :sTarget WHERE ABBREVPFO = :sStock";
    if (what.index)
        sql += " AND \"INDEX\" = :iIndex";
    if (what.fromCode)
        sql += " AND AUXPFOCODE = :sFrom";
    Statement update(db, sql);
    update.bind(":sTarget", Value(portfolioCode)).bind(":sStock", Value(what.stock));
    if (what.index)
        update.bind(":iIndex", Value(*what.index));
    if (what.fromCode)
        update.bind(":sFrom", Value(*what.fromCode));
    update.run();
    dm.ReconcileStockTransactions(what.stock);
    t.commit();
}

// Moves the transactions after the questions; false after a reported failure.
bool allotReported(TQuillbarrowDataModule &dm,
                   PortfolioLists &lists,
                   const Allotment &what,
                   const std::string &portfolioCode,
                   bool addStock)
{
    return guarded(dm.notifier(), "Add Transaction Error", [&] {
        allot(dm, lists, what, portfolioCode, addStock);
    });
}

bool yes(Notifier &notifier, const char *caption, const std::string &question)
{
    return notifier.question(caption, question, kYesNo) == Answer::Yes;
}

// The list of the group node the transactions come from; nullopt after "Search Error".
std::optional<ListRow> sourceList(TQuillbarrowDataModule &dm, std::int64_t pfoIndex)
{
    std::optional<ListRow> list = findListByIndex(dm.mainDatabase(), pfoIndex);
    if (!list)
        dm.notifier().error("Search Error",
                            std::to_string(pfoIndex)
                                + " - unable to locate pfoindex in PFOListTable");
    return list;
}

// The transaction's date as the grid shows it.
std::string transactionDate(TQuillbarrowDataModule &dm, std::int64_t index)
{
    Statement row(dm.mainDatabase(), "SELECT TRNDATE FROM Trans WHERE \"INDEX\" = :iIndex");
    row.bind(":iIndex", Value(index));
    return row.step() ? formatDate(row.columnDouble(0), dm.locale()) : std::string();
}

// One transaction of the selected stock node.
bool allocateShownTransaction(TQuillbarrowDataModule &dm,
                              PortfolioLists &lists,
                              const AllocationSource &source,
                              const ListRow &target)
{
    Notifier &notifier = dm.notifier();
    const std::string &s = source.stock;
    const bool held = lists.Holds(target.code, s);
    const std::string d = source.index ? transactionDate(dm, *source.index) : std::string();
    const std::string addTransaction = s + " - Do you wish to add the transaction " + d
                                       + " to the portfolio " + target.description;
    // The row shown is the one that moves, whatever list it is shown under.
    const Allotment what{s, source.index, std::nullopt};
    if (source.underStocks) {
        if (held) {
            if (!source.index || !yes(notifier, kAddCaption, addTransaction))
                return false;
        } else {
            const std::string add = "Do you wish to add " + s + " to the portfolio "
                                    + target.description;
            if (!source.index) {
                // Nothing to allot: the stock alone joins the portfolio when the user wants it.
                if (yes(notifier,
                        kAddCaption,
                        "No transactions available to add. " + add + " anyway."))
                    lists.AddStockToPortfolio(target.code, s);
                return false;
            }
            if (!yes(notifier, kAddCaption, add + " and also add the transaction from " + d))
                return false;
        }
    } else {
        const std::optional<ListRow> from = sourceList(dm, source.groupPfoIndex);
        if (!from || !source.index)
            return false;
        const std::string question
            = held ? addTransaction
                   : "Unable to locate " + s + " in the portfolio '" + target.description
                         + "' - Do you wish to add the stock and the allocate the transaction from "
                         + d + " to the portfolio " + target.description;
        if (!yes(notifier, kAddCaption, question))
            return false;
    }
    return allotReported(dm, lists, what, target.code, !held);
}

// Every transaction of a stock of the selected group node.
bool allocateStockTransactions(TQuillbarrowDataModule &dm,
                               PortfolioLists &lists,
                               const AllocationSource &source,
                               const ListRow &target)
{
    Notifier &notifier = dm.notifier();
    const std::string &s = source.stock;
    const bool held = lists.Holds(target.code, s);
    if (held) {
        const std::string question = source.underStocks
                                         ? "Do you wish to allocate all transactions from " + s
                                         : "Do you wish to reallocate all transactions from " + s
                                               + " belonging to portfolio '" + source.groupText
                                               + "' ";
        if (!yes(notifier,
                 "Allocate Transactions",
                 question + " to the portfolio " + target.description))
            return false;
    } else {
        const char *tail = source.underStocks ? " and associated transactions to the portfolio "
                                              : " and reallocate transactions to the portfolio ";
        if (!yes(notifier,
                 "Add Stock and Transactions to Portfolio",
                 "Do you wish to add " + s + tail + target.description))
            return false;
    }
    Allotment what{s, std::nullopt, std::nullopt};
    if (!source.underStocks) {
        // A missing list is reported, and the stock's transactions move from wherever they are.
        if (const std::optional<ListRow> from = sourceList(dm, source.groupPfoIndex))
            what.fromCode = from->code;
    }
    return allotReported(dm, lists, what, target.code, !held);
}

} // namespace

bool allotTransaction(TQuillbarrowDataModule &dm,
                      PortfolioLists &lists,
                      std::int64_t index,
                      const std::string &portfolioCode)
{
    Statement row(dm.mainDatabase(), "SELECT ABBREVPFO FROM Trans WHERE \"INDEX\" = :iIndex");
    row.bind(":iIndex", Value(index));
    if (!row.step())
        return false;
    const std::string stock = row.column(0).toText();
    row.reset();
    allot(dm, lists, Allotment{stock, index, std::nullopt}, portfolioCode, true);
    return true;
}

bool AllocateTransactionsToPortfolio(TQuillbarrowDataModule &dm,
                                     PortfolioLists &lists,
                                     const AllocationSource &source,
                                     const std::string &targetCode)
{
    const std::optional<ListRow> target = findListByCode(dm.mainDatabase(), targetCode);
    if (!target) {
        dm.notifier().error("PFOListTable Locate Error", "Unable to locate " + targetCode);
        return false;
    }
    if (source.stock.empty())
        return false;
    return source.stockNode ? allocateShownTransaction(dm, lists, source, *target)
                            : allocateStockTransactions(dm, lists, source, *target);
}

} // namespace qb
