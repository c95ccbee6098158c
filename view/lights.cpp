// The lights table and the letters stored for a stock.
#include "view/lights.h"

#include <string>

#include "database/schema.h"
#include "platform/database.h"

namespace qb {

namespace {

// clang-format off
constexpr std::array<LightButton, kSignalLightCount> kLights{{
    {9,  "Short Term Directional Movement",         "iDmShort",   0,  1,  2,  14, std::nullopt},
    {10, "Short Term Exponential Moving Average 1", "iEMa1Short", 3,  4,  5,  6,  28},
    {11, "Short Term Exponential Moving Average 2", "iEMa2Short", 3,  4,  5,  8,  29},
    {12, "Short Term Moving Average 1",             "iMa1Short",  6,  7,  8,  2,  24},
    {13, "Short Term Moving Average 2",             "iMa2Short",  6,  7,  8,  4,  25},
    {14, "Short Term Parabolic System",             "iPsShort",   9,  10, 11, 10, std::nullopt},
    {15, "Short Term Relative Strength Index",      "iRsiShort",  12, 13, 14, 16, std::nullopt},
    {16, "Short Term Volume Moving Average",        "iVaShort",   30, 32, 31, 18, 32},
    {17, "Short Term Volatity System",              "iVsShort",   15, 16, 17, 12, std::nullopt},
    {19, "Long Term Directional Movement",          "iDmLong",    0,  1,  2,  15, std::nullopt},
    {20, "Long Term Exponential Moving Average 1",  "iEMa1Long",  3,  4,  5,  7,  30},
    {21, "Long Term Exponential Moving Average 2",  "iEMa2Long",  3,  4,  5,  9,  31},
    {22, "Long Term Moving Average 1",              "iMa1Long",   6,  7,  8,  3,  26},
    {23, "Long Term Moving Average 2",              "iMa2Long",   6,  7,  8,  5,  27},
    {24, "Long Term Parabolic System",              "iPsLong",    9,  10, 11, 11, std::nullopt},
    {25, "Long Term Relative Strength Index",       "iRsiLong",   12, 13, 14, 17, std::nullopt},
    {26, "Long Term Volume Moving Average",         "iVaLong",    30, 32, 31, 19, 33},
    {27, "Long Term Volatility System",             "iVsLong",    15, 16, 17, 13, std::nullopt},
    {28, "Short Term Break Out|Break Out modifed by Percentage Maximum Adverse Excursion", "",
         24, 26, 28, std::nullopt, std::nullopt},
    {29, "Long Term Break Out|Break Out modifed by Percentage Maximum Adverse Excursion", "",
         24, 26, 28, std::nullopt, std::nullopt},
    {30, "Short Term MACD",                         "iMacdShort", 25, 29, 27, 22, std::nullopt},
    {31, "Long Term MACD",                          "iMacdLong",  25, 29, 27, 23, std::nullopt},
}};
// clang-format on

// SELECT of the stored letters' columns in position order (the break-out positions read 0).
std::string lettersSelect()
{
    // One column per light in kLights order, so that result column i is position i.
    std::string sql = "SELECT ";
    for (const LightButton &light : kLights) {
        // The break-out lights have no column. A literal 0 keeps the later positions aligned, and
        // those positions read 0.
        sql += light.field.empty() ? std::string("0") : std::string(light.field);
        sql += ", ";
    }
    // Drops the last ", ".
    sql.resize(sql.size() - 2);
    sql += " FROM ";
    sql += kMainPfoTable;
    sql += " WHERE ABBREVPFO = :key";
    return sql;
}

} // namespace

const std::array<LightButton, kSignalLightCount> &lightButtons()
{
    return kLights;
}

int lightImage(int position, char letter)
{
    // at() throws std::out_of_range for a position outside 0..21 rather than reading past the
    // table.
    const LightButton &light = kLights.at(static_cast<std::size_t>(position));
    // For example, position 0 with 'B' gives image 0, with 'S' gives 1, and with any other letter
    // gives 2.
    if (letter == 'B')
        return light.buyImage;
    if (letter == 'S')
        return light.sellImage;
    return light.otherImage;
}

std::optional<GraphTraceCode> clickCodeOfButton(int button)
{
    // The candle button is tested first; no light in the table uses button 32.
    if (button == kCandleButton)
        return kCandleTraceCode;
    // The first light with the button gives its click code. A break-out light's code is nullopt,
    // so it answers the same as an unknown button.
    for (const LightButton &light : kLights)
        if (light.button == button)
            return light.clickCode;
    return std::nullopt;
}

std::optional<SignalLights> readStockLightLetters(Database &db, std::string_view abbrevPfo)
{
    // The SQL is built on the first call only and reused as the same text afterwards.
    static const std::string sql = lettersSelect();
    Statement &select = db.cached(sql);
    select.bind("key", Value(std::string(abbrevPfo)));
    if (!select.step()) {
        // The statement is reset on both paths, so the next call starts from a fresh bind.
        select.reset();
        return std::nullopt;
    }
    SignalLights letters{};
    for (std::size_t position = 0; position < letters.size(); ++position)
        letters[position] = static_cast<char>(select.columnInteger(static_cast<int>(position))
                                              & 0xFF);
    select.reset();
    return letters;
}

} // namespace qb
