// Real daily price histories from the tests' data folder, as the calculators' tests feed them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/technique_parameters.h"

namespace qb::test {

struct DayBar
{
    int date = 0; // yyyymmdd
    float open = 0, low = 0, high = 0, close = 0;
    float volume = 0;
};

// The first maxDays days of "<test data>/<relativePath>", e.g. "asx/BHP.csv", read by readPriceFile.
// Throws (failing the calling test) when the file does not hold that many days.
std::vector<PriceFileRow> realHistory(const std::string &relativePath, std::size_t maxDays);
// The same days with their prices and volume as floats.
std::vector<DayBar> loadPriceSeries(const std::string &relativePath, std::size_t maxDays);

// The default parameters with every technique in days (the defaults' long term is in weeks).
TechniqueParameters dailyUnits();
// The first day from `from` on that falls in the same week as the day before it, a Tuesday or later
// (a split inside a week); fails the calling test when there is none.
std::size_t midWeekSplit(std::span<const PriceFileRow> days, std::size_t from);

} // namespace qb::test
