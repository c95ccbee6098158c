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

    // Replaces the rows with the candidates in ABBREVPFO order, read by one statement of only the
    // columns the tests use, which is done with before this returns (so nothing that the caller does
    // with the rows meets an open statement). The rows keep their storage: a reader that reuses them
    // allocates once.
    void read(Database &db, std::vector<SearchCandidate> &rows) const;
    // That statement: ABBREVPFO, PRICE, the values and the codes; the code bound as ":code".
    std::string sql() const;
    const std::string &code() const { return code_; }

private:
    SearchCandidates(std::string condition, std::string code)
        : condition_(std::move(condition))
        , code_(std::move(code))
    {}
    std::string condition_; // over mainPFO's columns; empty: every row
    std::string code_;      // bound as :code
};

} // namespace qb
