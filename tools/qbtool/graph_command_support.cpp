// Shared parts of the graph subcommands.
#include "graph_command_support.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "analysis/stock_files.h"
#include "database/data_module.h"
#include "platform/database.h"
#include "platform/day_number.h"
#include "platform/number_format.h"

namespace qbtool {

std::string colourHex(qb::TColor colour)
{
    // Nine chars hold the 8 digits plus the terminating null. The value is cut to its low 32 bits
    // before formatting, so the text is always exactly 8 digits.
    char text[9];
    std::snprintf(text,
                  sizeof text,
                  "%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(colour)));
    return text;
}

std::optional<qb::TColor> parseColour(const std::string &text)
{
    // Only a leading "0x" or "0X" selects hex, and from_chars reads the digits after it because it
    // takes no prefix itself. "0x" alone (size 2) falls through to the decimal parse.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t bits = 0;
        const char *first = text.data() + 2, *last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(first, last, bits, 16);
        // This fails on a value too large for 32 bits and on any trailing character. For example,
        // "0x1G" stops at G and gives nullopt.
        if (ec != std::errc() || end != last)
            return std::nullopt;
        return static_cast<qb::TColor>(bits);
    }
    return parseInt32(text);
}

std::optional<TraceCodes> parseTraceCodes(const std::string &list)
{
    TraceCodes codes;
    std::size_t start = 0;
    // Using <= runs the loop once more after a trailing comma or on an empty list. That empty item
    // then fails, so "", "2," and "2,,3" all give nullopt. After the last item start is size + 1,
    // which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        bool on = false;
        // The sign is stripped before the number is read. No sign means off, so "2" and "2-" are
        // the same. A bare "+" leaves an empty item, which is rejected.
        if (!item.empty() && (item.back() == '+' || item.back() == '-')) {
            on = item.back() == '+';
            item.pop_back();
        }
        qb::GraphTraceCode code = 0;
        const auto [last, ec] = std::from_chars(item.data(), item.data() + item.size(), code);
        if (item.empty() || ec != std::errc() || last != item.data() + item.size())
            return std::nullopt;
        // Duplicates are kept in order, and graph-traces applies each one in turn. So for "2+,2-"
        // the later "2-" wins.
        codes.emplace_back(code, on);
        start = end + 1;
    }
    return codes;
}

bool loadStockTable(qb::TQuillbarrowDataModule &dm,
                    const std::string &stock,
                    qb::GraphDataSet &data,
                    const char *command)
{
    // Locate's positioning is what the PFOCODE read below depends on.
    if (!dm.MainPFOTable.Locate("ABBREVPFO", {qb::Value(stock)})) {
        std::fprintf(stderr, "qbtool %s: %s is not in the stock list\n", command, stock.c_str());
        return false;
    }
    const auto table = qb::stockFilePath(dm.sDataDirectory,
                                         dm.MainPFOTable.FieldByName("PFOCODE").asString(),
                                         stock,
                                         ".db");
    // No path from stockFilePath and a path with no file on disk are both reported as a missing
    // price table.
    if (!table || !std::filesystem::exists(*table)) {
        std::fprintf(stderr, "qbtool %s: %s has no price table\n", command, stock.c_str());
        return false;
    }
    // Opened read-only, so loading the prices writes nothing back to the stock's table.
    qb::Database db(*table, qb::Database::Mode::ReadOnly);
    data.loadStockPriceTable(db);
    return true;
}

std::string dayText(double day)
{
    constexpr double kFirstDay = -693593, kLastDay = 2958465; // 0001-01-01 .. 9999-12-31
    // NaN fails both comparisons and so prints as "-", like any out-of-range day.
    return day >= kFirstDay && day <= kLastDay ? qb::yyyymmdd(day) : "-";
}

std::string valueText(float value)
{
    return qb::formatGeneral(value, 7);
}

} // namespace qbtool
