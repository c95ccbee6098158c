// Reads the tests' price histories through the one reader of the price file format.
#include "price_series_support.h"

#include <stdexcept>
#include <string>

#include "analysis/price_file.h"
#include "platform/day_number.h"

namespace qb::test {

std::vector<PriceFileRow> realHistory(const std::string &relativePath, std::size_t maxDays)
{
    std::vector<PriceFileRow> rows = readPriceFile(std::string(QB_TEST_DATA_DIR) + "/"
                                                   + relativePath);
    if (rows.size() < maxDays)
        throw std::runtime_error(relativePath + " holds only " + std::to_string(rows.size())
                                 + " days");
    rows.resize(maxDays);
    return rows;
}

std::vector<DayBar> loadPriceSeries(const std::string &relativePath, std::size_t maxDays)
{
    std::vector<DayBar> bars;
    for (const PriceFileRow &row : realHistory(relativePath, maxDays))
        bars.push_back({std::stoi(yyyymmdd(row.date)),
                        static_cast<float>(row.open),
                        static_cast<float>(row.low),
                        static_cast<float>(row.high),
                        static_cast<float>(row.close),
                        static_cast<float>(row.volume)});
    return bars;
}

} // namespace qb::test
