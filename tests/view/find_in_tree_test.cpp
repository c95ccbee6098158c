// The Find search from a node of the tree: a table of starts and keys over lists with named groups,
// a portfolio, the delisted node and two delisted lists, walked in the order the tree shows them.
#include "view/find_in_tree.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

class FindInTreeTest : public test::ModuleFixture
{
protected:
    void SetUp() override
    {
        db().exec("DELETE FROM PFOList");
        addList(1, "ASX", 1, "Australia");
        addList(2, "NZSE", 2, "New Zealand");
        addList(3, "P001", -2, "Mine");
        addList(4, "ZDELISTED", 0, "Delisted");
        addList(5, "1ZNZSE", 0, "NZSE delisted");
        addList(6, "2ZASX", 0, "ASX delisted");
        db().exec("UPDATE PFOList SET DESCBIT1 = 'Banks', DESCBIT3 = 'Miners' WHERE CODE = 'ASX'");
        addStock("ASX", "AAA");
        addStock("ASX", "BBB");
        addStock("ASX", "CCC");
        addStock("NZSE", "DDD");
        addStock("1ZNZSE", "EEE");
        addStock("2ZASX", "FFF");
        db().exec("UPDATE mainPFO SET BIT1 = 1 WHERE ABBREVPFO = 'BBBASX'");
        db().exec("UPDATE mainPFO SET BIT3 = 1 WHERE ABBREVPFO IN ('AAAASX', 'BBBASX')");
        addContent("P001", "DDDNZSE");
        addContent("P001", "BBBASX");
    }

    // "CODE N P", "not found" or "missing".
    std::string find(const TreePlace &start, const std::string &key)
    {
        const std::vector<ListRow> lists = readListRows(db());
        const StockSearch search = findStockInLists(db(), lists, start, key);
        if (search.listMissing)
            return "missing";
        if (!search.found)
            return "not found";
        return search.found->list->code + " " + std::to_string(search.found->group) + " "
               + std::to_string(search.found->position);
    }
};

TEST_F(FindInTreeTest, FindsTheNextPlaceOfTheKey)
{
    // The tree's order: ASX (its groups Banks and Miners), NZSE, the delisted node ZDELISTED, the
    // delisted lists in the reverse of code order (2ZASX, 1ZNZSE), then the portfolio P001.
    const struct
    {
        TreePlace start;
        const char *key;
        const char *expected;
    } cases[] = {
        {{1, 0, 0}, "BBBASX", "ASX 0 2"},
        // The selected stock itself is passed over: its groups next, then the later lists.
        {{1, 0, 2}, "BBBASX", "ASX 1 1"},
        {{1, 1, 1}, "BBBASX", "ASX 3 2"},
        {{1, 3, 2}, "BBBASX", "P001 0 1"},
        // Another stock of the same list is found where it stands.
        {{1, 0, 2}, "AAAASX", "ASX 0 1"},
        // Not in the start's group: the list's later named groups.
        {{1, 1, 0}, "AAAASX", "ASX 3 1"},
        {{5, 0, 0}, "EEE1ZNZSE", "1ZNZSE 0 1"},
        {{5, 0, 0}, "DDDNZSE", "P001 0 2"},
        // A delisted stock in no portfolio, from the root's first list and each node before its
        // list.
        {{1, 0, 0}, "EEE1ZNZSE", "1ZNZSE 0 1"},
        {{1, 3, 0}, "EEE1ZNZSE", "1ZNZSE 0 1"},
        {{2, 0, 0}, "EEE1ZNZSE", "1ZNZSE 0 1"},
        {{4, 0, 0}, "EEE1ZNZSE", "1ZNZSE 0 1"},
        {{4, 0, 0}, "FFF2ZASX", "2ZASX 0 1"},
        {{6, 0, 0}, "EEE1ZNZSE", "1ZNZSE 0 1"},
        // Lists before the start are not searched.
        {{5, 0, 0}, "FFF2ZASX", "not found"},
        {{2, 0, 0}, "AAAASX", "not found"},
        {{3, 0, 1}, "BBBASX", "not found"},
        {{1, 0, 0}, "ZZZASX", "not found"},
        {{99, 0, 0}, "AAAASX", "missing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find(c.start, c.key), c.expected)
            << c.key << " from " << c.start.pfoIndex << ":" << c.start.group << " at "
            << c.start.stockPosition;
}

} // namespace
} // namespace qb
