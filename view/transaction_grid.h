// The rules of a stock's Financial grid, each transaction told apart by its INDEX: which column may be
// edited on which type of transaction, an edit stored with the amounts it changes, and a transaction
// deleted; the stock's holdings are worked out again after each change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

class TQuillbarrowDataModule;

// Why the grid column `field` (its field name, any letter case) cannot be edited on a transaction of
// type `transType` (its TRANSTYPE); nullopt when it can.
std::optional<std::string> columnEditRefusal(std::string_view field, std::string_view transType);

// Sets the column `field` of the transaction `index` to `text`, typed as the grid takes it: money in the
// locale's form, a whole 32-bit quantity, a date in the locale's order (`referenceYear` completes a
// short one). A buy's or sale's quantity, price or commission stores its BOUGHTFOR or SOLDFOR and its
// EFFB4TAX, a dividend its EFFB4TAX, an instalment's price its BOUGHTFOR and EFFB4TAX; a date, imputation
// credit or tax deducted changes nothing else. The edit, the amounts and the stock's holdings are
// written in one database transaction. Returns the refusal text when nothing was changed: a column
// not editable, a transaction not found, a text that is not a value of the column's kind, or a row
// that the edit would leave one the rule of the Trans table refuses (transactionRefusal: a date, a
// quantity or a unit price it cannot hold; an old row that already breaks the rule takes no edit
// until the value it breaks it with is mended).
std::optional<std::string> editTransactionField(TQuillbarrowDataModule &dm,
                                                std::int64_t index,
                                                std::string_view field,
                                                std::string_view text,
                                                int referenceYear);

// Deletes the transaction `index` and works out its stock's holdings again; false when there is none.
bool deleteTransaction(TQuillbarrowDataModule &dm, std::int64_t index);

} // namespace qb
