// Portfolios and groups in the main database: the lists that the user and the program make (user
// portfolios, search results, other investments, and the program's own "STOP" and "START"), their
// codes, their contents and their deletion, on any connection to the main database. The group fields
// of the lists are carried unchanged. Failures are reported through the notifier with the data
// module's captions and texts, unless a member says it throws.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class Database;
class Notifier;

inline constexpr const char *kStopCode = "STOP";
inline constexpr const char *kStartCode = "START";
inline constexpr const char *kOtherInvestmentsList = "OINV";

// "P" and n, padded with zeros to at least three digits.
std::string portfolioCode(std::int64_t n);
// Renames the portfolio codes of the contents and of the transaction links all at once (old code ->
// new code), so that a code that is both renamed and the new name of another list never merges two
// lists. Runs inside the caller's transaction.
void renamePortfolioCodes(Database &db, const std::map<std::string, std::string> &newCodes);
// The portfolio lines of the stock `fromKey` move to the stock `toKey` of the list `toListCode`, taking
// the abbreviation of its row of the stock list (keeping their own when it has none), so that the
// transactions that move to it stay in their portfolios; a portfolio that holds both keys keeps one
// line, the to stock's. A second run finds nothing left to move. Runs inside the caller's transaction.
void movePortfolioLines(Database &db,
                        const std::string &fromKey,
                        const std::string &toKey,
                        const std::string &toListCode);

class PortfolioStore
{
public:
    PortfolioStore(Database &db, Notifier &notifier)
        : db_(db)
        , notifier_(notifier)
    {}

    // A new list of the kind (ServiceKind) with the next code never in use ("P" and at least three
    // digits), which goes to `code`. False after a reported failure; nothing is stored then.
    bool newList(std::string &code, const std::string &description, std::int32_t service);
    // The same for a search result; a key violation runs the repair (index regeneration, then a rebuild
    // of the list that renumbers the lists below SERVICE 0 but "STOP" and "START", through the scratch
    // table "temp"). `rebuilt` tells whether the list table was created anew (its cursors must open it
    // again).
    bool newSelectionList(std::string &code, const std::string &description, bool &rebuilt);
    // Adds the stock of the main stock list to the portfolio: 0 added, 1 not stored, 2 no such stock.
    int addStock(const std::string &portfolioCode, const std::string &abbrevPfo);
    // Adds the stocks of the main stock list that the portfolio does not hold yet, in one transaction.
    // A key that names no stock is skipped and named afterwards in the box addStock shows. Returns the
    // number added; -1 after a reported failure, when nothing is stored.
    int addStocksNotHeld(const std::string &portfolioCode,
                         const std::vector<std::string> &abbrevPfos);
    // Adds a row for the stock that the abbreviation names in the list (its key by stockKeyIn's rule)
    // without looking for one already there: 0 added, 1 not stored.
    int appendStock(const std::string &portfolioCode,
                    const std::string &listCode,
                    const std::string &abbrev);
    // Takes the stock out of the portfolio; its transactions stay, without their link to the portfolio.
    bool removeStock(const std::string &portfolioCode, const std::string &abbrevPfo);
    // Deletes the list, its contents and its transactions' links, in one transaction. Throws.
    void deleteList(const std::string &portfolioCode);
    // Deletes an other-investment list with its investments' rows in every table; returns the
    // investments (whose files the caller deletes). nullopt after a reported failure.
    std::optional<std::vector<std::string>> deleteOtherInvestmentList(
        const std::string &portfolioCode);
    // Adds the stock to the program's list "STOP" ("START"), making the list when it is missing, once
    // only: false when the stock is there, true when it could not be stored.
    bool addToStopLossList(const std::string &abbrevPfo);
    bool addToStartGainList(const std::string &abbrevPfo);
    // Deletes every search result list (SERVICE -3).
    void deleteSelectionLists();

private:
    bool addToProgramList(const std::string &code,
                          const std::string &description,
                          const std::string &caption,
                          const std::string &abbrevPfo);

    Database &db_;
    Notifier &notifier_;
};

} // namespace qb
