// Real daily price histories from the tests' data folder, as the calculators' tests feed them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/price_file.h"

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

} // namespace qb::test
