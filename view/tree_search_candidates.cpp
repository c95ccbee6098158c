// The candidates of a list node's search.
#include "view/tree_search_candidates.h"

#include "database/list_rows.h"

namespace qb {

std::optional<SearchCandidates> listSearchCandidates(Database &db, std::int64_t pfoIndex, int group)
{
    const std::optional<ListRow> list = findListByIndex(db, pfoIndex);
    if (!list)
        return std::nullopt;
    if (list->service < 0)
        return SearchCandidates::portfolio(list->code);
    return SearchCandidates::list(list->code, group);
}

} // namespace qb
