// What the test data server offers: services with their groups and stocks and each stock's days,
// loaded from price files (one CSV file per stock, as the real histories are kept) or made up from
// a seed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "replies/reply_builder.h"

namespace qbserver {

struct MarketStock
{
    std::string abbrev;
    std::string description;
    std::uint32_t groupWord = 0;
    std::vector<qb::replies::DayRecord> days; // oldest first
};

struct MarketService
{
    std::int8_t number = 0;
    std::string code;
    std::string description;
    std::array<std::string, qb::replies::kGroupCount> groupNames;
    std::vector<MarketStock> stocks; // in the catalogue's order: ascending ABBREV + CODE

    // The last day that any of its stocks has (0 when none has any).
    float lastDay() const;
};

// Every "*.csv" file of the directory as one stock ("ABBREV,yyyymmdd,open,low,high,close,volume").
MarketService loadService(std::int8_t number,
                          const std::string &code,
                          const std::string &description,
                          const std::filesystem::path &directory);

// `stocks` stocks of `days` trading days each, ending on a fixed Friday, with prices and group words
// that follow from their position only.
MarketService syntheticService(std::int8_t number, const std::string &code, int stocks, int days);

// Sorts the stocks into the catalogue's order.
void sortForCatalogue(MarketService &service);

} // namespace qbserver
