// What a download's catalogue writes into the main database, through statements of its own: a
// service's row of PFOList, and the rows of its stocks in mainPFO, read once per service in key order
// and then merged key by key. Texts are cut to their columns (50 characters) before they are compared
// or stored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/day_number.h"

namespace qb {

class Database;
struct ReplyService;

inline constexpr std::size_t kCatalogueTextColumn = 50;

// A service's stock as mainPFO holds it: what the catalogue compares.
struct CatalogueStockRow
{
    std::string abbrevPfo;
    std::string description;
    std::uint32_t groupWord = 0; // BIT1 .. BIT32 as bits 0 .. 31 (a NULL bit is clear)
    std::optional<DayNumber> updated;

    // Takes the received description (cut to its column), group word and the day of the download;
    // false when the row held them already (it need not be written).
    bool takeReceived(const std::string &receivedDescription,
                      std::uint32_t receivedGroupWord,
                      DayNumber day);
};

// The stock rows of one service, in key order (byte-wise, as the database sorts them).
class ServiceStockRows
{
public:
    void assign(std::vector<CatalogueStockRow> rows);
    // The row of that key, or null. Looks at the row after the last one found first, so a list in key
    // order costs one comparison per stock.
    CatalogueStockRow *find(const std::string &abbrevPfo);
    // True when the key sorts after every row.
    bool after(const std::string &abbrevPfo) const;
    void insert(CatalogueStockRow row);

private:
    std::vector<CatalogueStockRow> rows_;
    std::size_t hint_ = 0;
};

class CatalogueTables
{
public:
    explicit CatalogueTables(Database &db)
        : db_(db)
    {}

    // Every mainPFO row whose PFOCODE is the code, in key order.
    std::vector<CatalogueStockRow> serviceStocks(const std::string &code);
    // A new stock of the service: ABBREVPFO = abbrev + code.
    void insertStock(const std::string &code,
                     const std::string &abbrev,
                     const CatalogueStockRow &row,
                     DayNumber day1);
    // DESCRIP, every group bit and UPDATED of the row.
    void updateStock(const CatalogueStockRow &row);

    // The service's PFOList row (the first by PFOINDEX whose SERVICE is its number) is edited, or a row
    // appended: DESCRIP, SERVICE, CODE, RECEIVED and the group names that are not empty. A row that
    // holds all of these already is left alone. True when a row was written.
    bool writeServiceRow(const ReplyService &service);

private:
    Database &db_;
};

// Lists of the user's own and the delisted stocks have numbers below 1: a received service must not
// take their rows. Throws FormatError for such a number.
void checkDataService(const ReplyService &service);

// The text as its column keeps it.
std::string columnText(const std::string &text);

} // namespace qb
