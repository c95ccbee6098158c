// The selection dialog's rules: buttons from a stored pattern and back, the description texts and the
// settings that the controls make.
#include "view/selection_dialog.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Turns a pressed-light array into the button numbers of its pressed entries, reading each button
// from selectLightButtons() at the same index.
std::vector<int> buttonsDown(const PressedLights &down)
{
    std::vector<int> buttons;
    for (std::size_t i = 0; i < down.size(); ++i)
        if (down[i])
            buttons.push_back(selectLightButtons()[i].button);
    return buttons;
}

TEST(SelectionDialog, ButtonsFromAStoredPattern)
{
    // Pattern position 0 gives button 2, 2 gives 4, 5 gives 7 and 7 gives 9; only 'B' presses a
    // button, so 'S' and '-' press nothing.
    const struct
    {
        std::string pattern;
        std::vector<int> down;
    } cases[] = {
        // short-term directional movement, EMA 2, parabolic system and volume moving average
        {"B-B--B-B--------------", {2, 4, 7, 9}},
        {"------------------BB--", {}}, // break-out positions have no button
        {"--------------------BB", {1, 12}},
        {"B-", {2}}, // a shorter pattern presses only the buttons of its letters
        {"", {}},
        {"SSSSSSSSSSSSSSSSSSSSSS", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(buttonsDown(buttonsOfPattern(c.pattern)), c.down);
    }
}

TEST(SelectionDialog, PatternFromTheButtons)
{
    // Twenty-two characters come out whatever is pressed: '-' for each light up and 'B' for each
    // one pressed.
    EXPECT_EQ(patternOfButtons(PressedLights{}), "----------------------");
    PressedLights all;
    all.fill(true);
    // Positions 18 and 19 stay '-' even with every light pressed.
    EXPECT_EQ(patternOfButtons(all), "BBBBBBBBBBBBBBBBBB--BB");
    // A round trip drops the 'B's at positions 18 and 19 and keeps those at 0, 2, 5, 7 and 21.
    EXPECT_EQ(patternOfButtons(buttonsOfPattern("B-B--B-B----------BB-B")),
              "B-B--B-B-------------B");
}

TEST(SelectionDialog, Descriptions)
{
    const struct
    {
        std::int32_t technique, direction;
        std::string text;
    } cases[] = {
        {4,
         0,
         "Moving Average will provide two moving averages. A Buy signal is indicated when the "
         "price "
         "closes above two upwardly moving moving averages. The signal is considered stronger if "
         "the volume of sales has been increasing."},
        {2,
         1,
         "Directional Movement will provide a black line, a red line and a blue line. A Sell "
         "signal "
         "is indicated when the red line crosses above the blue line. A directional market is one "
         "where the black line is above either the blue or red line. Do not trade this stock if it "
         "is not directional."},
        {8,
         0,
         "The Volatility System will provide a price to change position on the next trading day. A "
         "Buy signal is indicated on the graph when the dots swap from above the above the current "
         "days price to below the price."},
        {0,
         -1,
         "A Bollinger Band is one standard deviation from a moving average. To display a bollinger "
         "band click with the right mouse button on a Moving Average light"},
        {7,
         0,
         "Relative Strength Index will provide an indication of whether a stock is oversold. This "
         "is "
         "not really a buy signal but an indication of a possible approaching buy signal."},
        {7,
         1,
         "Relative Strength Index will provide an indication of whether a stock is overbought.  "
         "This "
         "is not really a sell signal but an indication of a possible approaching sell signal."},
        {7, -1, "Unknown market indicator"},
        {-1, 0, "Unknown market indicator"},
        {10, 1, "Unknown market indicator"},
    };
    // Direction -1 gives a text for technique 0 but the unknown text for technique 7. Technique
    // numbers outside the table, such as -1 and 10, give the unknown text whatever the direction.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.direction);
        EXPECT_EQ(SelectionDescription(c.technique, c.direction), c.text);
    }
}

// The first three arguments pass straight through; the percent text becomes the closeness and the
// volume text becomes the minimum volume.
TEST(SelectionDialog, SettingsFromTheControls)
{
    const struct
    {
        const char *percent, *volume;
        std::int32_t closeness, minimumVolume;
    } cases[] = {
        {"5", "2500", 5, 2500},
        {"", "abc", 10, 1000},
        {"2.5", "-7", 10, -7},
        {"99999999999", "1e3", 10, 1000},
    };
    // A fraction, an empty text or a value too large for 32 bits gives closeness 10. A volume text
    // that is not an integer gives 1000, while -7 is kept as it is.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " " << c.volume);
        const SelectionSettings s = selectionFromControls(1, 7, -1, c.percent, c.volume);
        EXPECT_EQ(s, (SelectionSettings{1, 7, -1, c.closeness, c.minimumVolume}));
    }
}

} // namespace
} // namespace qb
