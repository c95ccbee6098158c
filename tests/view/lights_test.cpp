// The lights table: images per letter for every family of lights, the buttons' codes, and the letters
// a stock stores, read by its key without moving the stock list's cursor.
#include "view/lights.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

TEST(Lights, ImageForEveryLetterInEveryFamily)
{
    // Position of one light of each family and its images for 'B', 'S' and any other letter.
    struct Family
    {
        const char *name;
        int position;
        int buy, sell, other;
    };
    const Family families[] = {
        {"directional movement", 0, 0, 1, 2},
        {"exponential moving average", 11, 3, 4, 5},
        {"moving average", 3, 6, 7, 8},
        {"parabolic system", 14, 9, 10, 11},
        {"relative strength index", 6, 12, 13, 14},
        {"volume moving average", 16, 30, 32, 31},
        {"volatility system", 8, 15, 16, 17},
        {"break-out", 19, 24, 26, 28},
        {"MACD", 20, 25, 29, 27},
    };
    for (const Family &f : families) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(lightImage(f.position, 'B'), f.buy);
        EXPECT_EQ(lightImage(f.position, 'S'), f.sell);
        for (char other : {'H', '-', ' ', 'b', 's', '\0'})
            EXPECT_EQ(lightImage(f.position, other), f.other) << int(other);
    }
}

TEST(Lights, ButtonsAndCodes)
{
    const auto &lights = lightButtons();
    // Short-term lights on ToolButton9..17, long-term on 19..27, break-out 28 and 29, MACD 30 and 31.
    const int buttons[] = {9,  10, 11, 12, 13, 14, 15, 16, 17, 19, 20,
                           21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    for (std::size_t position = 0; position < lights.size(); ++position)
        EXPECT_EQ(lights[position].button, buttons[position]) << position;

    // Only the averages have a band toggle on the right button.
    std::vector<int> withBands;
    for (const LightButton &light : lights)
        if (light.rightButtonCode)
            withBands.push_back(light.button);
    EXPECT_EQ(withBands, (std::vector<int>{10, 11, 12, 13, 16, 20, 21, 22, 23, 26}));

    EXPECT_EQ(clickCodeOfButton(9), 14u);
    EXPECT_EQ(clickCodeOfButton(31), 23u);
    EXPECT_EQ(clickCodeOfButton(kCandleButton), kCandleTraceCode);
    for (int button : {1, 5, 8, 18, 28, 29})
        EXPECT_EQ(clickCodeOfButton(button), std::nullopt) << button;
}

class StockLettersTest : public test::ModuleFixture
{};

TEST_F(StockLettersTest, LettersByKeyFromTheLowestByte)
{
    addStock("ASX", "AAA");
    addStock("ASX", "BHP");
    // A moving average stores its trend letter above the signal letter.
    db().exec(
        "UPDATE mainPFO SET iDmShort = 66, iEMa1Short = 83, iMa1Short = 21570, "
        "iVaLong = 72, iMacdShort = 45, iMacdLong = 32, iVsLong = 339 WHERE ABBREVPFO = 'BHPASX'");
    dm->MainPFOTable.First();
    const std::string before = dm->MainPFOTable.FieldByName("ABBREVPFO").asString();

    const auto letters = readStockLightLetters(db(), "BHPASX");
    ASSERT_TRUE(letters);
    EXPECT_EQ((*letters)[0], 'B');
    EXPECT_EQ((*letters)[1], 'S');
    EXPECT_EQ((*letters)[3], 'B'); // 21570 = 'T' * 256 + 'B'
    EXPECT_EQ((*letters)[16], 'H');
    EXPECT_EQ((*letters)[17], 'S'); // 339 = 256 + 'S'
    EXPECT_EQ((*letters)[20], '-');
    EXPECT_EQ((*letters)[21], ' ');
    EXPECT_EQ((*letters)[2], '\0'); // NULL
    EXPECT_EQ((*letters)[kShortBreakOutLight], '\0');
    EXPECT_EQ((*letters)[kLongBreakOutLight], '\0');

    EXPECT_EQ(dm->MainPFOTable.FieldByName("ABBREVPFO").asString(), before);
    EXPECT_EQ(readStockLightLetters(db(), "NONEASX"), std::nullopt);
}

} // namespace
} // namespace qb
