// Stocks with prices in a running data module: their rows in the main stock list and their price
// tables, real price histories to fill them, and readers of what a recalculation leaves (table rows,
// state files, summary columns).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/price_file.h"
#include "analysis/price_series_support.h"
#include "analysis/state_file.h"
#include "database/data_module.h"
#include "database/module_fixture_support.h"
#include "database/stock_move.h"
#include "other_program.h"

namespace qb::test {

// The body of another program on the data directory that takes the locks of the stock's key and of its
// key in the delisted list, says so, and once it hears moves the stock there on connections of its
// own, says so and lets go; 0 when the stock moved.
std::function<int(OtherProgram &)> movingToDelistedList(std::filesystem::path dataDirectory,
                                                        std::filesystem::path registryFile,
                                                        std::string key,
                                                        DelistedList list);

// The bytes of a file (empty when it is missing).
std::vector<std::uint8_t> fileBytes(const std::filesystem::path &file);
// The twenty columns that feeding the days from reset calculators gives, day by day.
std::vector<IndicatorRow> expectedColumns(const TechniqueParameters &parameters,
                                          std::span<const PriceFileRow> days);

class StockFixture : public ModuleFixture
{
protected:
    // The stock's row in the main stock list under ASX, not calculated, and its price table holding
    // the days. Returns the key.
    std::string addPricedStock(const std::string &abbreviation, std::span<const PriceFileRow> days);
    // The files of the stock of that key in the list of that code.
    StockFiles filesOf(const std::string &key, const std::string &listCode = "ASX") const;
    // Opens the stock's table in Stock1 and recalculates it in full.
    bool recalculate(const std::string &key);

    // Every row of the stock's table in date order, read through a connection of its own.
    std::vector<std::vector<Value>> tableRows(const std::string &key,
                                              const std::string &listCode = "ASX") const;
    // The stock's row of the main stock list, by field name.
    Value mainPfoField(const std::string &key, const std::string &field) const;
    // Checks the table against the days and the columns expected for them, and 0 in the break-out,
    // adverse-excursion and Bollinger columns of every row.
    void expectTable(const std::string &key,
                     std::span<const PriceFileRow> days,
                     const std::vector<IndicatorRow> &columns,
                     const std::string &listCode = "ASX");
    // What a recalculation or an update leaves that set aside the stock's pending list (its .tdf was
    // `list`): the days taken in the table (expectTable), the list kept as ".tdf.bad", the .tdf equal to
    // the .qb, the stock calculated, and its RECDATE and DAY1 at askAgainFrom.
    void expectListSetAside(const std::string &key,
                            std::span<const PriceFileRow> taken,
                            const std::vector<std::uint8_t> &list,
                            double askAgainFrom);
    // What the reply decoder leaves in the stock's row when it receives days: CALCD false and the
    // summary values 0.
    void markReceived(const std::string &key);
    // RECDATE and DAY1 as the reply decoder leaves them once it received the stock's days up to day.
    void setReceivedDay(const std::string &key, double day);
    // The two stocks hold the same days: every column, the state files and the summary are equal, and
    // the stock is calculated.
    void expectSameAs(const std::string &reference, const std::string &key);
    // Checks that the summary columns and CALCD are what the calculators fed these days leave.
    void expectSummary(const std::string &key,
                       const TechniqueParameters &parameters,
                       std::span<const PriceFileRow> days);

    // What the reply decoder leaves when it receives days for a stock: the days in a received file of
    // the data directory in blocks of at most perBlock, one pending entry for each block appended to
    // the stock's .tdf, the summary columns overwritten, and CALCD false.
    void receive(const std::string &key,
                 std::span<const PriceFileRow> days,
                 std::size_t perBlock,
                 const std::string &file);
    // AddToStock1IfReqd; the way it took.
    UpdatePath update(const std::string &key, const std::string &listCode = "ASX");

    // Runs `operation` on a data module of its own in a child process that dies at the fault point's
    // hit-th pass (as under a kill); the test's data module is closed meanwhile and opened again after.
    // False when the child did not die there.
    bool dieAt(std::string_view point,
               int hit,
               const std::function<void(TQuillbarrowDataModule &)> &operation);
};

} // namespace qb::test
