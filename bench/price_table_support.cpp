// Recalculated price tables from the shared histories.
#include "price_table_support.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/price_file.h"
#include "analysis/price_rows.h"
#include "analysis/stock_price_table.h"
#include "analysis/technique_set.h"
#include "platform/database.h"

namespace qb::bench {

PriceTable::PriceTable(const char *name, std::size_t days)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qbbench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    file_ = dir_ / "prices.db";
    std::vector<PriceFileRow> rows = readPriceFile(history(name));
    if (days != 0 && rows.size() > days)
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(days));
    createStockPriceFile(file_);
    Database db(file_);
    writePriceRows(db, rows);
    PriceTableRows table;
    readPriceRows(db, table, false);
    TechniqueSet techniques{TechniqueParameters{}};
    IndicatorWriter writer(db);
    Transaction transaction(db);
    feedDays(techniques, table.rows, [&](const PriceRow &row, const IndicatorRow &values) {
        writer.write(row.rowid, values);
    });
    transaction.commit();
    rows_ = static_cast<std::int64_t>(rows.size());
}

PriceTable::~PriceTable()
{
    std::filesystem::remove_all(dir_);
}

} // namespace qb::bench
