// Pick lists from the stock list, and the find dialog's rule for what the user typed.
#include "view/stock_pick.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

class StockPickTest : public test::ModuleFixture
{};

TEST_F(StockPickTest, OneLinePerStockInKeyOrder)
{
    addStock("NZSE", "ANZ", "ANZ Bank NZ");
    addStock("ASX", "ANZ", "ANZ Banking Group");
    addStock("ASX", "BHP", "");
    addStock("OINV", "Gold", "Gold coins");
    const StockPickList list = readStockPickList(db());
    // Key order is character-code order: upper case before lower.
    EXPECT_EQ(list.keys, (std::vector<std::string>{"ANZASX", "ANZNZSE", "BHPASX", "GoldOINV"}));
    EXPECT_EQ(list.lines,
              (std::vector<std::string>{"ANZASX ANZ Banking Group",
                                        "ANZNZSE ANZ Bank NZ",
                                        "BHPASX ",
                                        "GoldOINV Gold coins"}));
    EXPECT_EQ(list.positionOf("BHPASX"), 2);
    EXPECT_EQ(list.positionOf("bhpasx"), std::nullopt);
}

TEST(StockPick, TypedTextFindsTheFirstKeyFromIt)
{
    StockPickList list;
    list.keys = {"ANZASX", "ANZNZSE", "BHPASX", "GoldOINV", "WOWASX"};
    for (const std::string &key : list.keys)
        list.lines.push_back(key + " Ltd");
    const std::pair<const char *, int> cases[] = {
        {"anz", 0},     // the first key it begins
        {"ANZNZSE", 1}, // a whole key finds its own stock
        {"ANZNZSE Ltd", 2},
        {"bhp", 2},
        {"gold", 3}, // upper-cased "GOLD" sorts just before "GoldOINV"
        {"", 0},
        {"zzz", 4}, // after every key: the last stock
        {"~", 4},
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(findTypedStock(list, typed), expected);
        EXPECT_EQ(chooseFoundStock(list, std::nullopt, typed), expected);
    }
    // A picked line comes back unchanged; an edited one is looked up.
    EXPECT_EQ(chooseFoundStock(list, 3, "GoldOINV Ltd"), 3);
    EXPECT_EQ(chooseFoundStock(list, 3, "ANZASX Ltd"), 1);
    EXPECT_EQ(chooseFoundStock(list, 9, "bhp"), 2);
    EXPECT_EQ(findTypedStock(StockPickList{}, "anz"), std::nullopt);
}

TEST(StockPick, KeyBeforeBlank)
{
    EXPECT_EQ(keyBeforeBlank("BHPASX BHP Billiton"), "BHPASX");
    EXPECT_EQ(keyBeforeBlank("BHPASX "), "BHPASX");
    EXPECT_EQ(keyBeforeBlank("BHPASX"), std::nullopt);
}

} // namespace
} // namespace qb
