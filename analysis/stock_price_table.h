// The layout of a stock's price table (StockPriceTable): 32 fields in a fixed order, addressed by
// number by the graph's traces, with one primary index "StockIndex" on STKDATE. Each stock's table is
// a file of its own ("<data dir>/<CODE>/<ABBREVPFO>.db") copied from the empty template "mast.db".
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/table_def.h"

namespace qb {

class Registry;

// The template of every stock's price table: an empty table in the data directory.
inline constexpr const char *kMasterStockFile = "mast.db";

// Field numbers, in table order.
enum StockPriceField : int {
    spSTKDATE = 0,
    spOPEN,
    spLOW,
    spHIGH,
    spCLOSE,
    spVOLUME,
    spMA1SHORT,
    spMA1LONG,
    spMA2SHORT,
    spMA2LONG,
    spEMA1SHORT,
    spEMA1LONG,
    spEMA2SHORT,
    spEMA2LONG,
    spPSSHORT,
    spPSLONG,
    spVSSHORT,
    spVSLONG,
    spDMSHORT,
    spDMLONG,
    spRSISHORT,
    spRSILONG,
    spVASHORT,
    spVALONG,
    spMAESHORT,
    spMAELONG,
    spCDSHORT,
    spCDLONG,
    spBBSHORT,
    spBBLONG,
    spBOSHORT,
    spBOLONG,
    kStockPriceFieldCount
};

// The adverse-excursion, Bollinger and break-out columns, which no calculation of this program fills:
// every way a day row is written leaves 0 in them where they are empty, and keeps a value found there.
inline constexpr std::array<int, 6> kZeroColumns
    = {spMAESHORT, spMAELONG, spBBSHORT, spBBLONG, spBOSHORT, spBOLONG};

// The definition, named kFileTableName as the one table of its file.
const TableDef &stockPriceTableDef();

// The INSERT of a new row with every field, in table order, bound as ?1..?N.
std::string stockPriceInsertSql();

// Creates the empty price-table file at path (replacing a table already in it): the template.
void createStockPriceFile(const std::filesystem::path &path);

// Makes a stock's empty price table `table`, which lies in the directory of its list in dataDirectory
// ("<dataDirectory>/<code>/<file>"), as a copy of the data directory's template: a table there goes,
// with SQLite's side files, and the list's directory is made when missing. With aliases given, the
// list's alias is made when there is none. Returns the list's code. Throws FormatError ("Zero Length
// Service Code" for a table directly in dataDirectory, "Unable to determine Service Code" for one
// outside it) and std::exception when a file cannot be made.
std::string makeStockPriceTable(const std::filesystem::path &dataDirectory,
                                const std::filesystem::path &table,
                                Registry *aliases);

} // namespace qb
