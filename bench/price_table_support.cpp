// Recalculated price tables from the shared histories.
#include "price_table_support.h"

#include <string>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/price_file.h"
#include "analysis/price_rows.h"
#include "analysis/stock_price_table.h"
#include "analysis/technique_set.h"
#include "platform/database.h"

namespace qb::bench {

// Builds the table in three steps: writes the trimmed history as price rows into a new file in the
// object's temporary directory, reads them back, then feeds them through a default technique set,
// writing each day's indicator values under one transaction.
PriceTable::PriceTable(const char *name, std::size_t days)
{
    file_ = dir_ / "prices.db";
    const std::vector<PriceFileRow> rows = recentHistory(name, days);
    createStockPriceFile(file_);
    Database db(file_);
    writePriceRows(db, rows);
    PriceTableRows table;
    // The rows are read back because the writer keys each day's values by `row.rowid`, which only
    // rows read from the table carry.
    readPriceRows(db, table, false);
    TechniqueSet techniques{TechniqueParameters{}};
    IndicatorWriter writer(db);
    Transaction transaction(db);
    feedDays(techniques, table.rows, [&](const PriceRow &row, const IndicatorRow &values) {
        writer.write(row.rowid, values);
    });
    transaction.commit();
    // Counts the rows written, that is, after `recentHistory` has cut the history to `days`.
    rows_ = static_cast<std::int64_t>(rows.size());
}

} // namespace qb::bench
