// Reads the shared price histories: one trading day per line, decimals parsed to the nearest float.
#include "price_series_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qb::test {

std::vector<DayBar> loadPriceSeries(const std::string &relativePath, std::size_t maxDays)
{
    const std::string path = std::string(QB_SHARED_DATA_DIR) + "/" + relativePath;
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<DayBar> bars;
    std::string line;
    while (bars.size() < maxDays && std::getline(file, line)) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const char *p = line.c_str() + comma + 1;
        char *end;
        DayBar bar;
        bar.date = static_cast<int>(std::strtol(p, &end, 10));
        float *fields[] = {&bar.open, &bar.low, &bar.high, &bar.close, &bar.volume};
        for (float *field : fields) {
            p = end + 1;
            *field = std::strtof(p, &end);
        }
        bars.push_back(bar);
    }
    if (bars.empty())
        throw std::runtime_error("no days in " + path);
    return bars;
}

} // namespace qb::test
