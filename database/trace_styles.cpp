// Trace styles in the settings store.
#include "database/trace_styles.h"

#include <exception>
#include <string>

#include "database/registry_keys.h"

namespace qb {
namespace {

using enum TraceStyle;

// The colours are written 0x00BBGGRR, so red is the low byte: kRed is 0x0000FF and kBlue is
// 0xFF0000.
constexpr std::int32_t kWhite = 0xFFFFFF, kGreen = 0x008000, kRed = 0x0000FF, kBlue = 0xFF0000,
                       kBlack = 0x000000, kTeal = 0x808000, kMaroon = 0x000080, kYellow = 0x00FFFF,
                       kPurple = 0x800080, kRsiBlue = 0x80001C, kRsiGreen = 0x7FFFB8;

// Each long-term entry repeats the default of its short-term entry. The order must match the enum,
// because traceStyleEntry indexes this table by enum value.
constexpr std::array<TraceStyleEntry, kTraceStyleCount> kStyles{{
    {GridLines, "GridLines", kWhite},
    {CS1, "CS1", kGreen},
    {CS2, "CS2", kRed},
    {DM1, "DM1", kBlue},
    {DM2, "DM2", kRed},
    {DM3, "DM3", kBlack},
    {MACD1, "MACD1", kBlue},
    {MACD2, "MACD2", kRed},
    {MACD3, "MACD3", kBlue},
    {EMA11, "EMA11", kTeal},
    {EMA12, "EMA12", kTeal},
    {EMA13, "EMA13", kTeal},
    {EMA21, "EMA21", kTeal},
    {EMA22, "EMA22", kTeal},
    {EMA23, "EMA23", kTeal},
    {MA11, "MA11", kMaroon},
    {MA12, "MA12", kMaroon},
    {MA13, "MA13", kMaroon},
    {MA21, "MA21", kMaroon},
    {MA22, "MA22", kMaroon},
    {MA23, "MA23", kMaroon},
    {PS1, "PS1", kYellow},
    {RSI1, "RSI1", kRsiBlue},
    {RSI2, "RSI2", kPurple},
    {RSI3, "RSI3", kRsiGreen},
    {VA1, "VA1", kMaroon},
    {VA2, "VA2", kMaroon},
    {VA3, "VA3", kMaroon},
    {VS1, "VS1", kMaroon},
    {LDM1, "LDM1", kBlue},
    {LDM2, "LDM2", kRed},
    {LDM3, "LDM3", kBlack},
    {LMACD1, "LMACD1", kBlue},
    {LMACD2, "LMACD2", kRed},
    {LMACD3, "LMACD3", kBlue},
    {LEMA11, "LEMA11", kTeal},
    {LEMA12, "LEMA12", kTeal},
    {LEMA13, "LEMA13", kTeal},
    {LEMA21, "LEMA21", kTeal},
    {LEMA22, "LEMA22", kTeal},
    {LEMA23, "LEMA23", kTeal},
    {LMA11, "LMA11", kMaroon},
    {LMA12, "LMA12", kMaroon},
    {LMA13, "LMA13", kMaroon},
    {LMA21, "LMA21", kMaroon},
    {LMA22, "LMA22", kMaroon},
    {LMA23, "LMA23", kMaroon},
    {LPS1, "LPS1", kYellow},
    {LRSI1, "LRSI1", kRsiBlue},
    {LRSI2, "LRSI2", kPurple},
    {LRSI3, "LRSI3", kRsiGreen},
    {LVA1, "LVA1", kMaroon},
    {LVA2, "LVA2", kMaroon},
    {LVA3, "LVA3", kMaroon},
    {LVS1, "LVS1", kMaroon},
}};

// This runs at compile time. A reordered entry fails the check, and so does a missing one: the
// array would value-initialize its last slots with style 0, which mismatches every index after the
// first.
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kStyles.size(); ++i)
        if (static_cast<std::size_t>(kStyles[i].style) != i)
            return false;
    return true;
}
static_assert(inEnumOrder(), "the style table follows the enum");

// For example, the entry "MA11" with "Colour" gives the value name "MA11Colour".
std::string valueName(const TraceStyleEntry &entry, std::string_view what)
{
    return std::string(entry.name) + std::string(what);
}

} // namespace

const std::array<TraceStyleEntry, kTraceStyleCount> &traceStyleTable()
{
    return kStyles;
}

const TraceStyleEntry &traceStyleEntry(TraceStyle style)
{
    // The lookup is a direct index, which is valid because the static_assert above ties each table
    // position to its enum value.
    return kStyles[static_cast<std::size_t>(style)];
}

std::optional<TraceStyle> traceStyleNamed(std::string_view name)
{
    // The search is linear over all 55 entries and compares bytes exactly.
    for (const TraceStyleEntry &entry : kStyles)
        if (entry.name == name)
            return entry.style;
    return std::nullopt;
}

std::int32_t ReadTraceStyle(Registry &registry,
                            std::int32_t &width,
                            std::int32_t defaultColour,
                            std::string_view colourName,
                            std::string_view widthName)
{
    // The width is set before anything can throw, so every early exit leaves it at 1.
    width = 1;
    std::int32_t colour = defaultColour;
    try {
        // The false argument means the key is not created. When the key is missing, the default
        // colour and width 1 are returned.
        OpenedKey key(registry, kProductKey, false);
        if (key) {
            // The colour variable is assigned only after the read returns, so a throw there keeps
            // the default colour.
            colour = registry.ReadInteger(colourName);
            width = registry.ReadInteger(widthName);
        }
    } catch (const std::exception &) {
        // What was read stands; the rest keeps its fallback.
    }
    return colour;
}

bool WriteTraceStyle(Registry &registry,
                     std::int32_t colour,
                     std::int32_t width,
                     std::string_view colourName,
                     std::string_view widthName)
{
    // The true argument lets the key be created, unlike the reader.
    return writeInKey(registry, kProductKey, true, [&] {
        registry.WriteInteger(colourName, colour);
        registry.WriteInteger(widthName, width);
    });
}

std::int32_t GetTraceStyle(Registry &registry, TraceStyle style, std::int32_t &width)
{
    const TraceStyleEntry &entry = traceStyleEntry(style);
    // The two value names are built afresh on each call from the entry's name.
    return ReadTraceStyle(registry,
                          width,
                          entry.defaultColour,
                          valueName(entry, "Colour"),
                          valueName(entry, "Width"));
}

bool SetTraceStyle(Registry &registry, TraceStyle style, std::int32_t colour, std::int32_t width)
{
    const TraceStyleEntry &entry = traceStyleEntry(style);
    return WriteTraceStyle(registry,
                           colour,
                           width,
                           valueName(entry, "Colour"),
                           valueName(entry, "Width"));
}

} // namespace qb
