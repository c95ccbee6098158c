// The transaction dialog's work: one transaction of a stock entered into the transaction table with
// its amounts, the stock added to the chosen portfolio when it is not in it yet, and the stock's
// holdings worked out again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "platform/day_number.h"

namespace qb {

class PortfolioLists;
class TQuillbarrowDataModule;

// The dialog's entries. By type, entry2 / entry3 / entry4 are: buy and sale the quantity, the unit
// price and the commission; dividend the gross dividend, the imputation credits and the tax deducted;
// instalment the instalment (the others unused).
struct TransactionEntries
{
    std::string abbrevPfo;
    TransType type = TransType::Buy;
    DayNumber date = 0;
    std::string entry2, entry3, entry4;
    std::string portfolioCode; // the user portfolio the transaction belongs to; empty for none
};

// The stock's last price as the unit-price entry shows it; "" for a stock not in the stock list.
std::string unitPriceEntryText(TQuillbarrowDataModule &dm, const std::string &abbrevPfo);

// Reads the entries (money and the quantity in the data module's locale), adds the stock to the
// portfolio when it lacks it, writes the row and reconciles the stock, telling `progress` what it
// does. An entry that is not a number of its kind, a transaction the rule of the Trans table refuses
// (transactionRefusal, as a ConvertError), or any failure, is shown under "Transaction Error"; no
// row is written then (a portfolio addition made before stays). The amounts written, or nullopt.
std::optional<TransactionAmounts> EnterTransaction(
    TQuillbarrowDataModule &dm,
    PortfolioLists &lists,
    const TransactionEntries &entries,
    const std::function<void(std::string_view)> &progress = {});

} // namespace qb
