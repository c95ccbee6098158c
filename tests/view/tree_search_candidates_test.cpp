// The candidates of a search from a list node, by the kind of list, and a node whose list is gone.
#include "view/tree_search_candidates.h"

#include <gtest/gtest.h>

#include "database/module_fixture_support.h"

namespace qb {
namespace {

class TreeSearchCandidatesTest : public test::ModuleFixture
{
protected:
    // The candidates' keys, "none" when the list is missing.
    std::string keys(std::int64_t pfoIndex, int group)
    {
        const std::optional<SearchCandidates> candidates = listSearchCandidates(db(),
                                                                                pfoIndex,
                                                                                group);
        if (!candidates)
            return "none";
        std::vector<SearchCandidate> rows;
        candidates->read(db(), rows);
        std::string out;
        for (const SearchCandidate &c : rows)
            out += c.abbrevPfo + ";";
        return out;
    }
};

TEST_F(TreeSearchCandidatesTest, EachKindOfListGivesItsOwnStocks)
{
    db().exec("DELETE FROM PFOList");
    addList(1, "ASX", 1);
    addList(2, "1ZNZSE", 0);
    addList(3, "P001", -2);
    addList(4, "S001", -3);
    addList(5, "O001", -4);
    for (const char *abbrev : {"AAA", "BBB", "CCC"})
        addStock("ASX", abbrev);
    addStock("1ZNZSE", "DDD");
    addStock("OINV", "Gold");
    db().exec("UPDATE mainPFO SET BIT4 = 1 WHERE ABBREVPFO = 'BBBASX'");
    addContent("P001", "CCCASX");
    addContent("S001", "AAAASX");
    addContent("O001", "GoldOINV");

    const struct
    {
        std::int64_t pfoIndex;
        int group;
        const char *keys;
    } cases[] = {
        {1, 0, "AAAASX;BBBASX;CCCASX;"},
        {1, 4, "BBBASX;"},
        {2, 0, "DDD1ZNZSE;"},
        {3, 0, "CCCASX;"},
        {4, 0, "AAAASX;"},
        {5, 0, "GoldOINV;"},
        {9, 0, "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keys(c.pfoIndex, c.group), c.keys) << c.pfoIndex << ":" << c.group;
}

} // namespace
} // namespace qb
