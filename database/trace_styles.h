// The colour and pen width of every line the price graph draws, kept as two integers per style under
// the product key ("<T>Colour", "<T>Width"). Nothing is cached or checked: every call opens the key
// afresh, and whatever integers stand there come back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qb {

class Registry;

// The 55 styles, in the order of the Graph Properties table: grid, candle sticks, then the short-term
// indicator styles and the long-term ones ("L" in front) with the same defaults.
enum class TraceStyle : std::uint8_t {
    GridLines,
    CS1,
    CS2,
    DM1,
    DM2,
    DM3,
    MACD1,
    MACD2,
    MACD3,
    EMA11,
    EMA12,
    EMA13,
    EMA21,
    EMA22,
    EMA23,
    MA11,
    MA12,
    MA13,
    MA21,
    MA22,
    MA23,
    PS1,
    RSI1,
    RSI2,
    RSI3,
    VA1,
    VA2,
    VA3,
    VS1,
    LDM1,
    LDM2,
    LDM3,
    LMACD1,
    LMACD2,
    LMACD3,
    LEMA11,
    LEMA12,
    LEMA13,
    LEMA21,
    LEMA22,
    LEMA23,
    LMA11,
    LMA12,
    LMA13,
    LMA21,
    LMA22,
    LMA23,
    LPS1,
    LRSI1,
    LRSI2,
    LRSI3,
    LVA1,
    LVA2,
    LVA3,
    LVS1,
};
inline constexpr std::size_t kTraceStyleCount = 55;

struct TraceStyleEntry
{
    TraceStyle style;
    std::string_view name;      // T of "<T>Colour" and "<T>Width"
    std::int32_t defaultColour; // a colour 0x00BBGGRR
};

// Every style in enum order.
const std::array<TraceStyleEntry, kTraceStyleCount> &traceStyleTable();
const TraceStyleEntry &traceStyleEntry(TraceStyle style);
// The style of that name (exact letter case), if any.
std::optional<TraceStyle> traceStyleNamed(std::string_view name);

// The generic reader: width 1 and the default colour unless the product key opens; then the stored
// colour and, when that was read, the stored width. A value missing or not an integer ends the reading
// (so a colour that cannot be read leaves the width at 1 too). Never writes.
std::int32_t ReadTraceStyle(Registry &registry,
                            std::int32_t &width,
                            std::int32_t defaultColour,
                            std::string_view colourName,
                            std::string_view widthName);
// The generic writer: the colour, then the width, under the product key (created when missing); true
// when both were written. A failure on the width leaves the new colour stored.
bool WriteTraceStyle(Registry &registry,
                     std::int32_t colour,
                     std::int32_t width,
                     std::string_view colourName,
                     std::string_view widthName);

// One style's getter and setter: the generic pair with the style's value names and default colour.
std::int32_t GetTraceStyle(Registry &registry, TraceStyle style, std::int32_t &width);
bool SetTraceStyle(Registry &registry, TraceStyle style, std::int32_t colour, std::int32_t width);

} // namespace qb
