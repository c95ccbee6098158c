// Stock pick lists: one line "ABBREVPFO DESCRIP" per stock of the main stock list, in key order, so
// that a line's position is its row's; the chosen stock is read back from its line. And the find
// dialog's rule for a typed text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class Database;

// The text before the first blank of the line; nullopt when the line holds no blank.
std::optional<std::string> keyBeforeBlank(std::string_view line);

struct StockPickList
{
    std::vector<std::string> keys;  // ABBREVPFO per line
    std::vector<std::string> lines; // "ABBREVPFO DESCRIP"

    int size() const { return static_cast<int>(keys.size()); }
    // The stock of the line, or of the first line when the line is none of them (-1: nothing
    // chosen); empty for an empty list.
    std::string keyOrFirst(int line) const;
    // The line of the key (exact, letter case included); nullopt when no line has it.
    std::optional<int> positionOf(std::string_view abbrevPfo) const;
};

// Every stock of the main stock list in key order.
StockPickList readStockPickList(Database &db);
// The stocks of the user portfolio in key order; none for an empty code.
StockPickList readPortfolioPickList(Database &db, const std::string &portfolioCode);

// The line of the first key at or after the typed text in upper case (compared by character codes),
// so that a whole key finds its stock and the start of a key the first stock it begins; the last line
// when every key sorts before the text; nullopt for an empty list.
std::optional<int> findTypedStock(const StockPickList &list, std::string_view typed);

// The find dialog's OK: a selected line whose text is unchanged stands; otherwise the text is looked
// up as typed.
std::optional<int> chooseFoundStock(const StockPickList &list,
                                    std::optional<int> selected,
                                    std::string_view text);

} // namespace qb
