// Money columns as the subcommands print them.
#pragma once

#include <string>

namespace qb {
class Value;
}

namespace qbtool {

// The column's stored float as a currency amount: rounded to cents, '.' decimals.
std::string moneyText(const qb::Value &value);

} // namespace qbtool
