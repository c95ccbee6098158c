// The selection dialog's buttons, texts and settings.
#include "view/selection_dialog.h"

#include <limits>
#include <optional>

#include "platform/locale_format.h"

namespace qb {

namespace {

// clang-format off
constexpr std::array<SelectLightButton, kSelectLightButtonCount> kButtons{{
    {1,  "Short Term MACD",                         20, 25},
    {2,  "Short Term Directional Movement",         0,  0},
    {3,  "Short Term Exponential Moving Average 1", 1,  3},
    {4,  "Short Term Exponential Moving Average 2", 2,  3},
    {5,  "Short Term Moving Average 1",             3,  6},
    {6,  "Short Term Moving Average 2",             4,  6},
    {7,  "Short Term Parabolic System",             5,  9},
    {8,  "Short Term Relative Strength Index",      6,  12},
    {9,  "Short Term Volume Moving Average",        7,  30},
    {10, "Short Term Volatility System",            8,  15},
    {12, "Long Term MACD",                          21, 25},
    {13, "Long Term Directional Movement",          9,  0},
    {14, "Long Term Exponential Moving Average 1",  10, 3},
    {15, "Long Term Exponential Moving Average 2",  11, 3},
    {16, "Long Term Moving Average 1",              12, 6},
    {17, "Long Term Moving Average 2",              13, 6},
    {18, "Long Term Parabolic System",              14, 9},
    {19, "Long Term Relative Strength Index",       15, 12},
    {20, "Long Term Volume Moving Average",         16, 30},
    {21, "Long Term Volatility System",             17, 15},
}};
// clang-format on

struct Description
{
    // A technique's text is the introduction, then buy or sell by direction, then the closing.
    // Every part after the introduction starts with a space, so the parts join without separators,
    // and an empty closing adds nothing.
    std::string_view introduction, buy, sell, closing;
};

// Shared by the exponential and the simple moving average entries, 3 and 4.
constexpr std::string_view kAveragesBuy
    = " A Buy signal is indicated when the price closes above two "
      "upwardly moving moving averages.";
constexpr std::string_view kAveragesSell
    = " A Sell signal is indicated when the price closes below "
      "two downwardly moving moving averages.";
// The closing line of both moving average entries.
constexpr std::string_view kAveragesClosing = " The signal is considered stronger if the volume of "
                                              "sales has been increasing.";
// Shared by the parabolic entry (6) and the volatility entry (8).
constexpr std::string_view kStopBuy = " A Buy signal is indicated on the graph when the dots swap "
                                      "from above the above the current days price to below the "
                                      "price.";
// The sell counterpart of kStopBuy, likewise shared by entries 6 and 8.
constexpr std::string_view kStopSell
    = " A Sell signal is indicated on the graph when the dots swap "
      "from below the current days price to above the price.";

// By technique; the relative strength index (7) has texts of its own.
constexpr std::array<Description, 10> kDescriptions{{
    {"A Bollinger Band is one standard deviation from a moving average. To display a bollinger "
     "band click with the right mouse button on a Moving Average light",
     " A Buy signal is indicated when the price is more than the Bollinger band above two "
     "upwardly moving, Moving Averages.",
     " A Sell signal is indicated when the price is less than the Bollinger band below two "
     "downwardly moving, Moving Averages.",
     ""},
    {"A Break Out is where the price moves higher or lower than a previous high or low.",
     " A Buy signal is indicated when the close price is above the last minor high.",
     " A Sell signal is indicated when the close price is below the last minor low.",
     ""},
    {"Directional Movement will provide a black line, a red line and a blue line.",
     " A Buy signal is indicated when the blue line crosses above the red line.",
     " A Sell signal is indicated when the red line crosses above the blue line.",
     " A directional market is one where the black line is above either the blue or red line. "
     "Do not trade this stock if it is not directional."},
    {"Exponential Moving Average will provide two moving averages.",
     kAveragesBuy,
     kAveragesSell,
     kAveragesClosing},
    {"Moving Average will provide two moving averages.",
     kAveragesBuy,
     kAveragesSell,
     kAveragesClosing},
    {"The Moving Average Convergence/Divergence calculates the difference between a short term "
     "and a long term exp moving average.",
     " A Buy signal is indicated when the difference is greater than the exp moving average of "
     "the difference (signal line).",
     " A Sell signal is indicated when the difference is less than the exp moving average of the "
     "difference (signal line).",
     ""},
    {"The Parabolic System will provide a price to change position on the next trading day.",
     kStopBuy,
     kStopSell,
     ""},
    {},
    {"The Volatility System will provide a price to change position on the next trading day.",
     kStopBuy,
     kStopSell,
     ""},
    {"The Volume Moving Average is the Moving Average of the volume.",
     " A Buy signal is indicated when the volume is above an upwardly moving, Moving Average.",
     " A Sell signal is indicated when the volume is below an downwardly moving, Moving Average.",
     ""},
}};

// Index 7 of kDescriptions is an empty entry, so SelectionDescription answers for this technique
// before it indexes the table.
constexpr std::int32_t kRelativeStrength = 7;
// Direction values are 0 for buy and 1 for sell. Any other direction gets only a technique's
// introduction and closing.
constexpr std::int32_t kBuy = 0;
constexpr std::int32_t kSell = 1;

// A value outside the int32 range gives nullopt just like unparsed text, so the caller's default
// applies instead of a truncated number. For example, 5000000000 is above 2147483647 and gives
// nullopt.
std::optional<std::int32_t> decimalInteger(std::string_view text)
{
    const std::optional<long long> value = parseInteger(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

} // namespace

const std::array<SelectLightButton, kSelectLightButtonCount> &selectLightButtons()
{
    // A reference to the one static table. PressedLights is indexed by a button's place in this
    // table.
    return kButtons;
}

std::string patternOfButtons(const PressedLights &down)
{
    // Starts as all '-' and marks 'B' at each pressed button's position; positions that no button
    // uses stay '-'.
    std::string pattern(kLightsPatternLength, '-');
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        if (down[i])
            pattern[static_cast<std::size_t>(kButtons[i].position)] = 'B';
    return pattern;
}

PressedLights buttonsOfPattern(std::string_view pattern)
{
    PressedLights down{};
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const auto position = static_cast<std::size_t>(kButtons[i].position);
        // A position at or past the pattern's end reads as not pressed, and any character other
        // than 'B' leaves a button up. Running buttonsOfPattern and then patternOfButtons keeps
        // the 'B's at button positions and turns every other character into '-'.
        down[i] = position < pattern.size() && pattern[position] == 'B';
    }
    return down;
}

std::string SelectionDescription(std::int32_t technique, std::int32_t direction)
{
    // Checked before the range test because entry 7 of kDescriptions is empty. Here a direction
    // other than buy or sell yields the unknown text, whereas other techniques still give their
    // introduction.
    if (technique == kRelativeStrength) {
        if (direction == kBuy)
            return "Relative Strength Index will provide an indication of whether a stock is "
                   "oversold. This is not really a buy signal but an indication of a possible "
                   "approaching buy signal.";
        if (direction == kSell)
            return "Relative Strength Index will provide an indication of whether a stock is "
                   "overbought.  This is not really a sell signal but an indication of a possible "
                   "approaching sell signal.";
        return "Unknown market indicator";
    }
    // A technique outside 0 to 9 has no entry; for example, 10 or -1 gives the unknown text.
    if (technique < 0 || technique >= static_cast<std::int32_t>(kDescriptions.size()))
        return "Unknown market indicator";
    const Description &d = kDescriptions[static_cast<std::size_t>(technique)];
    std::string text(d.introduction);
    // For example, technique 2 with direction 0 gives the directional-movement introduction, its
    // blue-line buy text and its closing about directional markets.
    if (direction == kBuy)
        text += d.buy;
    else if (direction == kSell)
        text += d.sell;
    // The closing is added whatever the direction.
    text += d.closing;
    return text;
}

SelectionSettings selectionFromControls(std::int32_t term,
                                        std::int32_t technique,
                                        std::int32_t direction,
                                        std::string_view percentText,
                                        std::string_view volumeText)
{
    SelectionSettings settings;
    settings.term = term;
    settings.technique = technique;
    settings.direction = direction;
    // Text that is not an int32 falls back to 10 for closeness and 1000 for minimum volume. Term,
    // technique and direction are stored without checks.
    settings.closeness = decimalInteger(percentText).value_or(10);
    settings.minimumVolume = decimalInteger(volumeText).value_or(1000);
    return settings;
}

} // namespace qb
