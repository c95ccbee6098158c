// Reads the tests' price histories through the one reader of the price file format.
#include "price_series_support.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "analysis/price_file.h"
#include "platform/day_number.h"

namespace qb::test {

std::vector<PriceFileRow> realHistory(const std::string &relativePath, std::size_t maxDays)
{
    // QB_TEST_DATA_DIR comes from the build and names the tests' data folder.
    std::vector<PriceFileRow> rows = readPriceFile(std::string(QB_TEST_DATA_DIR) + "/"
                                                   + relativePath);
    // A short file throws instead of returning fewer days, so no test silently runs on a shorter
    // history than it asked for.
    if (rows.size() < maxDays)
        throw std::runtime_error(relativePath + " holds only " + std::to_string(rows.size())
                                 + " days");
    // Keeps the earliest maxDays rows and drops the rest.
    rows.resize(maxDays);
    return rows;
}

std::vector<DayBar> loadPriceSeries(const std::string &relativePath, std::size_t maxDays)
{
    std::vector<DayBar> bars;
    // The date goes through its yyyymmdd text to become an int, for example 20200102. Volume
    // becomes a float, which holds whole numbers exactly only up to 2^24.
    for (const PriceFileRow &row : realHistory(relativePath, maxDays))
        bars.push_back({std::stoi(yyyymmdd(row.date)),
                        static_cast<float>(row.open),
                        static_cast<float>(row.low),
                        static_cast<float>(row.high),
                        static_cast<float>(row.close),
                        static_cast<float>(row.volume)});
    return bars;
}

TechniqueParameters dailyUnits()
{
    TechniqueParameters p;
    // Sets both entries of each technique's array, so every term of every technique counts in
    // days.
    for (std::size_t t = 0; t < 2; ++t) {
        p.movingAverage1[t].unit = p.movingAverage2[t].unit = p.volumeAverage[t].unit = kUnitDays;
        p.exponentialAverage1[t].unit = p.exponentialAverage2[t].unit = kUnitDays;
        p.parabolic[t].unit = p.volatility[t].unit = p.directionalMovement[t].unit
            = p.relativeStrength[t].unit = kUnitDays;
    }
    return p;
}

std::size_t midWeekSplit(std::span<const PriceFileRow> days, std::size_t from)
{
    // k starts at from and reads days[k - 1], so from must be at least 1. A match needs the same
    // weekEnd as the day before and a previous dayOfWeek of at least 3.
    for (std::size_t k = from; k < days.size(); ++k)
        if (weekEnd(days[k - 1].date) == weekEnd(days[k].date) && dayOfWeek(days[k - 1].date) >= 3)
            return k;
    // ADD_FAILURE records the failure but lets the test go on, with from as the split.
    ADD_FAILURE() << "no split inside a week";
    return from;
}

} // namespace qb::test
