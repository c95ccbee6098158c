// Real daily price histories from the shared data folder, as the calculators' tests feed them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qb::test {

struct DayBar
{
    int date = 0; // yyyymmdd
    float open = 0, low = 0, high = 0, close = 0;
    float volume = 0;
};

// Reads "<shared data>/<relativePath>" (rows ABBREV,yyyymmdd,open,low,high,close,volume), at most
// maxDays rows from the first. Throws (failing the calling test) when the file has no days.
std::vector<DayBar> loadPriceSeries(const std::string &relativePath, std::size_t maxDays);

} // namespace qb::test
