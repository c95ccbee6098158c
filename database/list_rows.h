// The rows of the list table PFOList (services, delisted lists, portfolios, selections, other
// investments) in the data module's order: by CODE without letter case, as its index "PFOListCode"
// keeps them. A list's row number is its 1-based position in this order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stock_key.h"

namespace qb {

class Database;

// Groups of a list are numbered 1..32 (DESCBITn names group n, BITn of a stock marks it).
inline constexpr int kLastGroupNumber = 32;

struct ListRow
{
    std::int64_t pfoIndex = 0;
    std::string code;
    std::string description;
    std::int32_t service = 0;
    double received = 0;                                  // RECEIVED; NULL reads 0
    std::array<std::string, kLastGroupNumber> groupNames; // DESCBIT1..DESCBIT32

    // DESCBITn for n in 1..32; empty otherwise.
    const std::string &groupName(int n) const;
};

// "ORDER BY" of PFOList in that order.
inline constexpr const char *kListTableOrder = "CODE COLLATE NOCASE, PFOINDEX";

std::vector<ListRow> readListRows(Database &db);
// The row of the PFOINDEX, or of the code; nullopt when there is none.
std::optional<ListRow> findListByIndex(Database &db, std::int64_t pfoIndex);
std::optional<ListRow> findListByCode(Database &db, const std::string &code);

// The list of that code as its stocks' keys are made (stockKeyIn): a delisted list when its row's
// SERVICE says so, else a service's list.
StockList stockListOf(Database &db, const std::string &code);
// The list of the stock's row of the main stock list; none when it has no row.
std::optional<StockList> listOfStock(Database &db, const std::string &abbrevPfo);
// The key that the abbreviation names in the list of that code (stockKeyIn over stockListOf).
std::string stockKeyInList(Database &db, const std::string &code, std::string_view abbreviation);

} // namespace qb
