// The layout of a stock's price table (StockPriceTable): 32 fields in a fixed order, addressed by
// number by the graph's traces, with one primary index "StockIndex" on STKDATE. Each stock's table is
// a file of its own ("<data dir>/<CODE>/<ABBREVPFO>.db") copied from the empty template "mast.db".
#pragma once

#include <filesystem>
#include <string>

#include "platform/table_def.h"

namespace qb {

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

// The definition, named kFileTableName as the one table of its file.
const TableDef &stockPriceTableDef();

// The INSERT of a new row with every field, in table order, bound as ?1..?N.
std::string stockPriceInsertSql();

// Creates the empty price-table file at path (replacing a table already in it).
void createStockPriceFile(const std::filesystem::path &path);

} // namespace qb
