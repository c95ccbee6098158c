// Entering a transaction.
#include "view/new_transaction.h"

#include "database/data_module.h"
#include "database/transaction_rule.h"
#include "platform/errors.h"
#include "view/portfolio_lists.h"
#include "view/typed_entries.h"

namespace qb {

namespace {

// The columns a type stores beside those of every transaction, with their values; the quantity and
// unit price among them, where the type stores them, for the rule of the Trans table.
struct TypeColumns
{
    // Column names with their values, appended in this order after the columns that every
    // transaction stores.
    std::vector<std::pair<std::string, Value>> values;
    // Feeds BOUGHTFOR or SOLDFOR and EFFB4TAX, and is what EnterTransaction returns.
    TransactionAmounts amounts;
    // Set only for a buy or a sale; a dividend and an instalment give the rule no quantity.
    std::optional<std::int64_t> quantity;
    // Set for a buy, a sale and an instalment; a dividend leaves it empty.
    std::optional<double> unitPrice;
};

// Money columns are bound as doubles.
Value money(Currency amount)
{
    return Value(amount.toDouble());
}

// The value of a buy or sale; both amounts 0 when it leaves the range of money.
TransactionAmounts tradeAmounts(TransType type,
                                std::int32_t quantity,
                                Currency unitPrice,
                                Currency commission)
{
    // Only the buy and sale path catches ConvertError. The dividend and instalment calls in
    // readEntries let it reach EnterTransaction, which shows it and writes nothing.
    try {
        return transactionAmounts(type, quantity, unitPrice, commission, {});
    } catch (const ConvertError &) {
        return {};
    }
}

// Runs before anything is written, so an exception from the typed entry readers leaves the tables
// as they were.
TypeColumns readEntries(const TransactionEntries &entries, const LocaleFormat &locale)
{
    TypeColumns out;
    switch (entries.type) {
    case TransType::Buy:
    case TransType::Sell: {
        const std::int32_t quantity = typedWholeNumber(entries.entry2);
        const Currency unitPrice = typedMoney(entries.entry3, locale);
        const Currency commission = typedMoney(entries.entry4, locale);
        out.amounts = tradeAmounts(entries.type, quantity, unitPrice, commission);
        out.quantity = quantity;
        out.unitPrice = unitPrice.toDouble();
        out.values = {{"QUANTITY", Value(quantity)},
                      {"UNITPRICE", money(unitPrice)},
                      {"COMM", money(commission)}};
        // A buy stores amounts.boughtFor and a sale stores amounts.soldFor; the other of the two
        // columns is not written.
        if (entries.type == TransType::Buy)
            out.values.emplace_back("BOUGHTFOR", money(out.amounts.boughtFor));
        else
            out.values.emplace_back("SOLDFOR", money(out.amounts.soldFor));
        break;
    }
    case TransType::Dividend: {
        const Currency dividend = typedMoney(entries.entry2, locale);
        out.values = {{"DIVIDEND", money(dividend)},
                      {"IMPCREDIT", money(typedMoney(entries.entry3, locale))},
                      {"TAXDEDUCTED", money(typedMoney(entries.entry4, locale))}};
        // The imputation credits and the tax deducted are stored but do not enter the amounts;
        // only the gross dividend does.
        out.amounts = transactionAmounts(TransType::Dividend, 0, {}, {}, dividend);
        break;
    }
    case TransType::Instalment: {
        const Currency instalment = typedMoney(entries.entry2, locale);
        // The instalment is passed as the unit price with a quantity of 0, and it is stored as
        // UNITPRICE beside BOUGHTFOR.
        out.amounts = transactionAmounts(TransType::Instalment, 0, instalment, {}, {});
        out.unitPrice = instalment.toDouble();
        out.values = {{"UNITPRICE", money(instalment)}, {"BOUGHTFOR", money(out.amounts.boughtFor)}};
        break;
    }
    }
    return out;
}

void insertTransaction(Database &db,
                       const TransactionEntries &entries,
                       const std::string &listCode,
                       const std::string &abbrev,
                       const TypeColumns &typed)
{
    // TRANSTYPE is the type's underlying value as a single character.
    std::vector<std::pair<std::string, Value>> values = {
        {"TRNDATE", Value(entries.date)},
        {"PFOCODE", Value(listCode)},
        {"ABBREV", Value(abbrev)},
        {"ABBREVPFO", Value(entries.abbrevPfo)},
        {"TRANSTYPE", Value(std::string(1, static_cast<char>(entries.type)))},
    };
    // Column i and parameter i + 1 are built in the same pass, so the names and the values stay
    // paired. A buy gives 5 common, 4 typed and 2 trailing columns, which are parameters 1 to 11.
    // A dividend gives 10 and an instalment 9.
    values.insert(values.end(), typed.values.begin(), typed.values.end());
    values.emplace_back("EFFB4TAX", money(typed.amounts.effB4Tax));
    values.emplace_back("AUXPFOCODE", Value(entries.portfolioCode));
    std::string columns, parameters;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            columns += ", ";
            parameters += ", ";
        }
        columns += values[i].first;
        parameters += sqlParameter(i + 1);
    }
    Statement insert(db, "INSERT INTO Trans (" + columns + ") VALUES (" + parameters + ")");
    // Parameters are numbered from 1, hence i + 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        insert.bind(static_cast<int>(i + 1), values[i].second);
    insert.run();
}

} // namespace

std::string unitPriceEntryText(TQuillbarrowDataModule &dm, const std::string &abbrevPfo)
{
    Statement price(dm.mainDatabase(), "SELECT PRICE FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
    price.bind(":sAbbrevPfo", Value(abbrevPfo));
    // A stock not in mainPFO gives an empty entry.
    if (!price.step())
        return {};
    return entryAmountText(price.column(0).toFloat(), dm.locale());
}

std::optional<TransactionAmounts> EnterTransaction(
    TQuillbarrowDataModule &dm,
    PortfolioLists &lists,
    const TransactionEntries &entries,
    const std::function<void(std::string_view)> &progress)
{
    try {
        Database &db = dm.mainDatabase();
        Statement stock(db, "SELECT PFOCODE, ABBREV FROM mainPFO WHERE ABBREVPFO = :sAbbrevPfo");
        stock.bind(":sAbbrevPfo", Value(entries.abbrevPfo));
        // A missing stock throws into the catch below, so it is shown like any other failure.
        if (!stock.step())
            throw DatabaseError("Unable to locate " + entries.abbrevPfo);
        const std::string listCode = stock.column(0).toText();
        const std::string abbrev = stock.column(1).toText();
        // Ends the lookup's read before the same database is written below.
        stock.reset();

        const TypeColumns typed = readEntries(entries, dm.locale());
        // Refused as an entry that is not a number is, before anything is written.
        if (const std::optional<std::string> refusal
            = transactionRefusal(db,
                                 {entries.date,
                                  entries.abbrevPfo,
                                  std::string(1, static_cast<char>(entries.type)),
                                  typed.quantity,
                                  typed.unitPrice}))
            throw ConvertError(*refusal);
        // Checked first because AddStocksToPortfolio always fires the portfolio-changed callback,
        // even when nothing is added. A stock that is already held therefore leaves the tree
        // alone.
        if (!entries.portfolioCode.empty() && !lists.Holds(entries.portfolioCode, entries.abbrevPfo))
            lists.AddStockToPortfolio(entries.portfolioCode, entries.abbrevPfo);
        // Runs after the refusal check and the portfolio addition, so if the insert throws, that
        // addition stays.
        insertTransaction(db, entries, listCode, abbrev, typed);

        // An empty progress is skipped. Calling an empty std::function throws bad_function_call,
        // which would be reported as an error after the row is written.
        if (progress)
            progress("Recalculating Financial Values...");
        // Called after the insert, so the call finds the new row in the table.
        dm.ReconcileStockTransactions(entries.abbrevPfo);
        if (progress)
            progress("Loading Tree...");
        return typed.amounts;
    } catch (const std::exception &e) {
        // Every std::exception, from the lookup through the reconciliation, ends here with
        // nullopt. A failure in the reconciliation also returns nullopt, with the row already
        // written.
        dm.notifier().error("Transaction Error", exceptionText(e));
        return std::nullopt;
    }
}

} // namespace qb
