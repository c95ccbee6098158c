// The investment tree's layout from a small list table holding every kind of list, and the storing
// of a renamed list.
#include "view/investment_tree.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

// One line per node, two blanks of indent per level, a group's PFOINDEX and n after its text.
std::string print(const std::vector<TreeNode> &nodes)
{
    // Each node's indent level is its parent's level plus one, so parents must come before their
    // children in the vector. Nodes without a parent stay at level 0.
    std::vector<int> level(nodes.size(), 0);
    std::string out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TreeNode &node = nodes[i];
        if (node.parent >= 0)
            level[i] = level[static_cast<std::size_t>(node.parent)] + 1;
        out += std::string(static_cast<std::size_t>(level[i]) * 2, ' ') + node.text;
        // Only group nodes print their place. A list's own node shows group 0.
        if (node.kind == TreeNodeKind::Group)
            out += " [" + std::to_string(node.pfoIndex) + " " + std::to_string(node.group) + "]";
        out += "\n";
    }
    return out;
}

class InvestmentTreeTest : public test::ModuleFixture
{
protected:
    // Empties the list table so that only the rows a test adds shape the tree.
    void SetUp() override { db().exec("DELETE FROM PFOList"); }
};

TEST_F(InvestmentTreeTest, PlacesEveryKindOfListInTableOrder)
{
    addList(1, "NZSE", 2, "New Zealand");
    addList(2, "ASX", 1, "Australia");
    addList(3, "p002", -2, "Second");
    addList(4, "P001", -2, "First");
    addList(5, "ZDELISTED", 0, "Delisted");
    addList(6, "2ZASX", 0, "ASX delisted");
    addList(7, "1ZNZSE", 0, "NZSE delisted");
    addList(8, "O001", -4, "Things");
    addList(9, "S001", -3, "Run");
    addList(10, "X001", -1, "No node");
    db().exec("UPDATE PFOList SET DESCBIT1 = 'Banks', DESCBIT3 = 'Miners' WHERE CODE = 'ASX'");

    // ASX appears before NZSE, and First before Second, even though their rows come later. ASX
    // gets group nodes only for its named groups 1 and 3. X001 (kind -1) gets no node, and S001
    // brings in the Selection top node.
    EXPECT_EQ(print(investmentTreeLayout(readListRows(db()))),
              "Stocks\n"
              "  ASX Australia [2 0]\n"
              "    Banks [2 1]\n"
              "    Miners [2 3]\n"
              "  NZSE New Zealand [1 0]\n"
              "  ZDELISTED Delisted Stocks [5 0]\n"
              "    ASX delisted [6 0]\n"
              "    NZSE delisted [7 0]\n"
              "Other Investments\n"
              "  Things [8 0]\n"
              "Portfolios\n"
              "  First [4 0]\n"
              "  Second [3 0]\n"
              "Selection\n"
              "  Run [9 0]\n");
}

TEST_F(InvestmentTreeTest, EmptyListTableGivesTheThreeTopNodes)
{
    // Selection appears only when a list of kind -3 exists.
    EXPECT_EQ(print(investmentTreeLayout(readListRows(db()))),
              "Stocks\nOther Investments\nPortfolios\n");
}

TEST_F(InvestmentTreeTest, DelistedNodeWithoutItsOwnRowNamesNoList)
{
    addList(1, "1ZNZSE", 0, "NZSE delisted");
    // With no ZDELISTED row, the delisted node points at PFOINDEX 0.
    EXPECT_EQ(print(investmentTreeLayout(readListRows(db()))),
              "Stocks\n"
              "  ZDELISTED Delisted Stocks [0 0]\n"
              "    NZSE delisted [1 0]\n"
              "Other Investments\nPortfolios\n");
}

TEST_F(InvestmentTreeTest, GroupStocksOfPortfolioAndOfServiceGroup)
{
    addList(1, "ASX", 1, "Australia");
    addList(2, "P001", -2, "Mine");
    addStock("ASX", "BBB", "Bee");
    addStock("ASX", "AAA", "Ay");
    // Setting BIT4 puts BBB in group 4 of ASX.
    db().exec("UPDATE mainPFO SET BIT4 = 1 WHERE ABBREVPFO = 'BBBASX'");
    addContent("P001", "BBBASX");
    const auto texts = [&](const std::string &code, int group) {
        std::string out;
        for (const StockLine &line : groupStockLines(db(), *findListByCode(db(), code), group))
            out += line.text + ";";
        return out;
    };
    // Group 0 holds every stock in key order, so AAA comes first even though it was added second.
    // Each line's text is the key, a space, then the description.
    EXPECT_EQ(texts("ASX", 0), "AAAASX Ay;BBBASX Bee;");
    EXPECT_EQ(texts("ASX", 4), "BBBASX Bee;");
    EXPECT_EQ(texts("P001", 0), "BBBASX Bee;");
    // The key is the text before the first blank.
    EXPECT_EQ(stockNodeKey("BBBASX Bee Ltd"), "BBBASX");
}

TEST_F(InvestmentTreeTest, RenameStoresTheDescriptionCutToItsColumn)
{
    addList(1, "P001", -2, "Mine");
    const std::string longName(60, 'x');
    // Quote marks and SQL in the description are stored exactly as typed, and the list table still
    // exists afterwards.
    EXPECT_TRUE(renameList(db(), "P001", "Robert'); DROP TABLE PFOList; --"));
    EXPECT_EQ(findListByIndex(db(), 1)->description, "Robert'); DROP TABLE PFOList; --");
    EXPECT_TRUE(renameList(db(), "P001", longName));
    // The description column holds 50 characters, so the 60-character name is cut to its first 50.
    EXPECT_EQ(findListByCode(db(), "P001")->description, longName.substr(0, 50));
    // Renaming a code that has no row reports false.
    EXPECT_FALSE(renameList(db(), "P999", "Gone"));
    EXPECT_FALSE(findListByIndex(db(), 7).has_value());
}

} // namespace
} // namespace qb
