// Transaction amounts in fixed-point money.
#include "database/transaction_amounts.h"

namespace qb {

Currency tradeValue(std::int64_t quantity, Currency unitPrice)
{
    // Each factor is rounded to single precision before only the product is taken in double.
    // Quantities above 2^24 also lose their low digits as floats.
    const auto q = static_cast<float>(quantity);
    const auto p = static_cast<float>(unitPrice.toDouble());
    return Currency::fromDouble(static_cast<double>(q) * static_cast<double>(p));
}

TransactionAmounts transactionAmounts(TransType type,
                                      std::int64_t quantity,
                                      Currency unitPrice,
                                      Currency commission,
                                      Currency dividend)
{
    TransactionAmounts a;
    switch (type) {
    case TransType::Buy:
        // For example, a buy of 100 at 2.50 with 10 commission gives BOUGHTFOR 260 and EFFB4TAX
        // -260. A sale with the same entries gives SOLDFOR 240.
        a.boughtFor = tradeValue(quantity, unitPrice) + commission;
        a.effB4Tax = -a.boughtFor;
        break;
    case TransType::Sell:
        a.soldFor = tradeValue(quantity, unitPrice) - commission;
        a.effB4Tax = a.soldFor;
        break;
    case TransType::Dividend:
        a.effB4Tax = dividend;
        break;
    case TransType::Instalment:
        // An instalment takes its unit price as the whole amount; quantity and commission are
        // ignored.
        a.boughtFor = unitPrice;
        a.effB4Tax = -unitPrice;
        break;
    }
    return a;
}

std::optional<TransType> transTypeOfText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // Only the first character decides the type, so any text starting with the letter of a known
    // code maps to that code's type.
    return transTypeFromCode(text.substr(0, 1));
}

void HoldingTotals::add(TransType type,
                        std::int64_t count,
                        Currency unitPrice,
                        Currency commission,
                        Currency dividendPaid)
{
    const TransactionAmounts a = transactionAmounts(type, count, unitPrice, commission, dividendPaid);
    boughtFor += a.boughtFor;
    soldFor += a.soldFor;
    // Instalments raise boughtFor but leave quantity unchanged. A dividend adds the amount as
    // passed, with no trade value.
    if (type == TransType::Dividend)
        dividend += dividendPaid;
    else if (type == TransType::Buy)
        quantity += count;
    else if (type == TransType::Sell)
        quantity -= count;
}

} // namespace qb
