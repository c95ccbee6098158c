// Money columns as the subcommands print them.
#include "money_text.h"

#include "platform/currency.h"
#include "platform/sql_value.h"

namespace qbtool {

std::string moneyText(const qb::Value &value)
{
    return qb::currencyText(qb::Currency::fromDouble(value.toFloat()));
}

} // namespace qbtool
