// The stocks a signal search from the investment tree reads: those of the list the node stands in,
// by its kind of list: a portfolio's, selection run's or other-investment list's contents, or a
// service's or delisted list's stocks (of its named group n only, for a group node).
#pragma once

#include <cstdint>
#include <optional>

#include "view/search_candidates.h"

namespace qb {

class Database;

// nullopt when no list row has the PFOINDEX.
std::optional<SearchCandidates> listSearchCandidates(Database &db, std::int64_t pfoIndex, int group);

} // namespace qb
