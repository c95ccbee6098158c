// The Financial grid's column rules, edits and deletion by INDEX.
#include "view/transaction_grid.h"

#include <array>

#include "database/data_module.h"
#include "database/schema.h"
#include "database/transaction_amounts.h"
#include "database/transaction_rule.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "view/typed_entries.h"

namespace qb {
namespace {

// Kind decides how typedValue parses the text and which field of the checked copy edited changes.
enum class Kind { Date, Money, Quantity };

// The editable columns: their grid names, stored columns and the kind of value they take.
struct EditableColumn
{
    std::string_view field;
    // The stored column name is pasted into the UPDATE text, so it must only ever come from this
    // table.
    const char *column;
    Kind kind;
    // True for the columns that feed transactionAmounts; editing one makes editTransactionField
    // recompute and store the derived amounts through storeAmounts.
    bool changesAmounts;
};
constexpr std::array<EditableColumn, 7> kEditable{{
    {"TrnDate", "TRNDATE", Kind::Date, false},
    {"Dividend", "DIVIDEND", Kind::Money, true},
    {"Quantity", "QUANTITY", Kind::Quantity, true},
    {"UnitPrice", "UNITPRICE", Kind::Money, true},
    {"Comm", "COMM", Kind::Money, true},
    {"ImpCredit", "IMPCREDIT", Kind::Money, false},
    {"TaxDeducted", "TAXDEDUCTED", Kind::Money, false},
}};

// Compares byte by byte after tolower on unsigned char, so "unitprice" matches "UnitPrice";
// different lengths fail at once.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns null for any field outside the seven, which editTransactionField reports as not a column
// of the transactions.
const EditableColumn *editableColumn(std::string_view field)
{
    for (const EditableColumn &c : kEditable)
        if (sameName(c.field, field))
            return &c;
    return nullptr;
}

Value typedValue(const EditableColumn &column,
                 std::string_view text,
                 const LocaleFormat &locale,
                 int referenceYear)
{
    switch (column.kind) {
    case Kind::Date:
        // The text is parsed in the locale's date order, with referenceYear completing a short
        // year; a text that gives no day throws ConvertError, which editTransactionField returns
        // as its refusal.
        if (const std::optional<DayNumber> day = parseLocaleDate(text, locale, referenceYear))
            return Value(*day);
        throw ConvertError("'" + std::string(text) + "' is not a valid date");
    case Kind::Quantity:
        return Value(typedWholeNumber(text));
    case Kind::Money:
        break;
    }
    // Money falls out of the switch and is stored as the double of the typed money value.
    return Value(typedMoney(text, locale).toDouble());
}

// Stores the amounts that the transaction's entries now make.
void storeAmounts(Database &db, Notifier &notifier, std::int64_t index)
{
    // Runs after the UPDATE inside the caller's database transaction, so the amounts are worked
    // out from the edited entries.
    Statement row(db,
                  "SELECT TRANSTYPE, QUANTITY, UNITPRICE, COMM, DIVIDEND FROM Trans "
                  "WHERE \"INDEX\" = :iIndex");
    row.bind(":iIndex", Value(index));
    if (!row.step())
        return;
    const std::optional<TransType> type = transTypeOfText(row.column(0).toText());
    // An unknown TRANSTYPE is reported and no amounts are stored, but the caller still commits the
    // edit itself.
    if (!type) {
        notifier.error("Transaction Type Error", kUnknownTransactionType);
        return;
    }
    const TransactionAmounts a = transactionAmounts(*type,
                                                    row.column(1).toInteger(),
                                                    storedMoney(row.column(2)),
                                                    storedMoney(row.column(3)),
                                                    storedMoney(row.column(4)));
    row.reset();
    const char *sql = nullptr;
    // Buy and Instalment store BOUGHTFOR, Sell stores SOLDFOR, and every type stores EFFB4TAX; the
    // binds below follow the same cases, so each statement gets only its own parameters.
    switch (*type) {
    case TransType::Buy:
    case TransType::Instalment:
        sql = "UPDATE Trans SET BOUGHTFOR = :cBought, EFFB4TAX = :cEffect WHERE \"INDEX\" = "
              ":iIndex";
        break;
    case TransType::Sell:
        sql = "UPDATE Trans SET SOLDFOR = :cSold, EFFB4TAX = :cEffect WHERE \"INDEX\" = :iIndex";
        break;
    case TransType::Dividend:
        sql = "UPDATE Trans SET EFFB4TAX = :cEffect WHERE \"INDEX\" = :iIndex";
        break;
    }
    Statement update(db, sql);
    if (*type == TransType::Buy || *type == TransType::Instalment)
        update.bind(":cBought", Value(a.boughtFor.toDouble()));
    if (*type == TransType::Sell)
        update.bind(":cSold", Value(a.soldFor.toDouble()));
    update.bind(":cEffect", Value(a.effB4Tax.toDouble())).bind(":iIndex", Value(index)).run();
}

// A row of the Trans table as the rule of the table looks at it.
std::optional<TransactionToStore> transactionOf(Database &db, std::int64_t index)
{
    // Reads only the fields the table's rule checks, plus ABBREVPFO, which names the stock whose
    // holdings are reconciled.
    Statement row(db,
                  "SELECT ABBREVPFO, TRANSTYPE, TRNDATE, QUANTITY, UNITPRICE FROM Trans WHERE "
                  "\"INDEX\" = :iIndex");
    row.bind(":iIndex", Value(index));
    if (!row.step())
        return std::nullopt;
    TransactionToStore t;
    t.abbrevPfo = row.column(0).toText();
    t.transType = row.column(1).toText();
    t.date = row.column(2).toFloat();
    // A null QUANTITY or UNITPRICE leaves that field at t's default.
    if (!row.columnIsNull(3))
        t.quantity = row.column(3).toInteger();
    if (!row.columnIsNull(4))
        t.unitPrice = row.column(4).toFloat();
    return t;
}

// The transaction as the edit of `column` to `value` would leave it.
TransactionToStore edited(TransactionToStore transaction,
                          const EditableColumn &column,
                          const Value &value)
{
    // Only a date, a quantity or UNITPRICE changes the copy; other money columns such as COMM
    // leave it as read.
    if (column.kind == Kind::Date)
        transaction.date = value.toFloat();
    else if (column.kind == Kind::Quantity)
        transaction.quantity = value.toInteger();
    else if (std::string_view(column.column) == "UNITPRICE")
        transaction.unitPrice = value.toFloat();
    return transaction;
}

} // namespace

std::optional<std::string> columnEditRefusal(std::string_view field, std::string_view transType)
{
    // BOUGHTFOR and SOLDFOR are derived by storeAmounts, so they are refused whatever the
    // transaction type.
    if (sameName(field, "Boughtfor") || sameName(field, "SoldFor"))
        return std::string(field)
               + " is calculated value. Modify Quantity, UnitPrice or Commission";
    // Types are compared case-sensitively as single letters, so any other type, such as an
    // instalment, is neither a dividend nor a trade and may edit only UnitPrice among the listed
    // fields.
    const bool dividend = transType == "D";
    const bool trade = transType == "S" || transType == "B";
    struct Rule
    {
        std::string_view field;
        bool allowed;
        const char *refusal;
    };
    const Rule rules[] = {
        {"Dividend", dividend, "Dividend data can only be edited on a dividend transaction"},
        {"Quantity", trade, "Quantity can only be edited on a buy or a sell transaction"},
        {"UnitPrice", !dividend, "Dividend data can only be edited the dividend column"},
        {"Comm", trade, "Commission can only be edited on a buy or a sell transaction"},
        {"ImpCredit", dividend, "Imputation Credits can only be edited in dividend transactions"},
        {"TaxDeducted", dividend, "Tax deducted can only be edited in dividend transactions"},
    };
    // The first rule that matches decides; fields with no rule, such as TrnDate, pass here and are
    // checked next by editableColumn.
    for (const Rule &r : rules)
        if (sameName(field, r.field))
            return r.allowed ? std::nullopt : std::optional<std::string>(r.refusal);
    return std::nullopt;
}

std::optional<std::string> editTransactionField(TQuillbarrowDataModule &dm,
                                                std::int64_t index,
                                                std::string_view field,
                                                std::string_view text,
                                                int referenceYear)
{
    Database &db = dm.mainDatabase();
    const auto transaction = transactionOf(db, index);
    if (!transaction)
        return "Unable to locate this transaction";
    if (std::optional<std::string> refusal = columnEditRefusal(field, transaction->transType))
        return refusal;
    const EditableColumn *column = editableColumn(field);
    if (!column)
        return std::string(field) + " is not a column of the transactions";
    Value value;
    // The text is parsed before any transaction is opened, so a conversion failure returns its
    // message and nothing is written.
    try {
        value = typedValue(*column, text, dm.locale(), referenceYear);
    } catch (const ConvertError &e) {
        return e.what();
    }
    // The whole row as the edit leaves it, so that no edit stores a transaction the table refuses.
    if (std::optional<std::string> refusal
        = transactionRefusal(db, edited(*transaction, *column, value)))
        return refusal;
    // The column update, the stored amounts and the reconciliation are only committed together
    // when t.commit() is reached.
    Transaction t(db);
    Statement(db,
              std::string("UPDATE Trans SET ") + column->column
                  + " = :vValue WHERE \"INDEX\" = :iIndex")
        .bind(":vValue", value)
        .bind(":iIndex", Value(index))
        .run();
    // For example, editing Quantity on a buy recomputes BOUGHTFOR and EFFB4TAX, while editing
    // TaxDeducted skips this step.
    if (column->changesAmounts)
        storeAmounts(db, dm.notifier(), index);
    // Uses the stock read before the edit; ABBREVPFO is not an editable column, so it is still the
    // row's stock.
    dm.ReconcileStockTransactions(transaction->abbrevPfo);
    t.commit();
    return std::nullopt;
}

bool deleteTransaction(TQuillbarrowDataModule &dm, std::int64_t index)
{
    Database &db = dm.mainDatabase();
    // The row is looked up first so its stock is still known for reconciliation once the row is
    // deleted; a missing index returns false before any transaction is opened.
    const auto transaction = transactionOf(db, index);
    if (!transaction)
        return false;
    Transaction t(db);
    Statement(db, "DELETE FROM Trans WHERE \"INDEX\" = :iIndex").bind(":iIndex", Value(index)).run();
    dm.ReconcileStockTransactions(transaction->abbrevPfo);
    t.commit();
    return true;
}

} // namespace qb
