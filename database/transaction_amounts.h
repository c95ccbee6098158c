// The money of a transaction, worked out one way wherever the program needs it (entering a transaction,
// restoring the transactions, reconciling the holdings): every amount in fixed-point Currency.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "database/schema.h"
#include "platform/currency.h"
#include "platform/sql_value.h"

namespace qb {

// A money column's stored 32-bit float as the amount it holds, to the nearest ten-thousandth.
inline Currency storedMoney(const Value &v)
{
    return Currency::fromDouble(v.toFloat());
}

// The value of a buy or sale: the quantity and the unit price each as a 32-bit float, their product in
// double, to the nearest ten-thousandth (ties to even). The single-precision step shows: 2500 at 3.456
// is 8640.0002. ConvertError when the product leaves Currency's range.
Currency tradeValue(std::int64_t quantity, Currency unitPrice);

// What a transaction stores beside its entries: BOUGHTFOR (buy, instalment), SOLDFOR (sale) and
// EFFB4TAX, its cash effect for the rate of return (money paid negative).
struct TransactionAmounts
{
    Currency boughtFor;
    Currency soldFor;
    Currency effB4Tax;
};

// buy: BOUGHTFOR = value + commission, EFFB4TAX = -BOUGHTFOR; sale: SOLDFOR = value - commission,
// EFFB4TAX = SOLDFOR; dividend: EFFB4TAX = dividend; instalment: BOUGHTFOR = unit price, EFFB4TAX = -unit
// price.
TransactionAmounts transactionAmounts(TransType type,
                                      std::int64_t quantity,
                                      Currency unitPrice,
                                      Currency commission,
                                      Currency dividend);

// The type named by a TRANSTYPE text's first letter; nullopt for an empty text or an unknown letter.
std::optional<TransType> transTypeOfText(std::string_view text);

// The running sums of a holding's transactions, each transaction's money as transactionAmounts gives
// it: the quantity held (buys add, sales take away), the money paid for buys and instalments, the
// proceeds of sales and the dividends received.
struct HoldingTotals
{
    std::int64_t quantity = 0;
    Currency boughtFor;
    Currency soldFor;
    Currency dividend;

    void add(TransType type,
             std::int64_t quantity,
             Currency unitPrice,
             Currency commission,
             Currency dividend);
};

} // namespace qb
