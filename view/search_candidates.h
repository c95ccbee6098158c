// The stocks a signal search reads: every stock of the stock list, the stocks of one list (optionally
// of one of its groups), or the stocks of a portfolio. Codes are bound parameters; a group column is
// named only from a number checked to lie in 1..32.
#pragma once

#include <string>
#include <vector>

#include "analysis/signal_tests.h"

namespace qb {

class Database;

struct SearchCandidate
{
    std::string abbrevPfo;
    SignalRow row;
};

class SearchCandidates
{
public:
    static SearchCandidates allStocks();
    // The stocks whose PFOCODE is the code; for a group 1..32 only those whose BIT<group> is set.
    // FormatError for a group outside 0..32.
    static SearchCandidates list(std::string code, int group = 0);
    // The stocks that the portfolio's contents (PFO) name, each once.
    static SearchCandidates portfolio(std::string code);

    // The candidates in ABBREVPFO order, read by one statement of only the columns the tests use.
    std::vector<SearchCandidate> read(Database &db) const;

private:
    SearchCandidates(std::string condition, std::string code)
        : condition_(std::move(condition))
        , code_(std::move(code))
    {}
    std::string condition_; // over mainPFO's columns; empty: every row
    std::string code_;      // bound as :code
};

} // namespace qb
