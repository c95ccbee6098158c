// qbtool import-prices --data-dir DIR [--list CODE] FILES...: makes a stock of each price file (rows
// ABBREV,yyyymmdd,open,low,high,close,volume): its row in the main stock list under the list CODE
// (default ASX), not yet calculated, and its price table holding the file's days. A driver for tests
// and benchmarks.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/price_file.h"
#include "analysis/state_file.h"
#include "analysis/stock_files.h"
#include "analysis/stock_lock.h"
#include "analysis/stock_price_table.h"
#include "command.h"
#include "data_module_session.h"
#include "platform/database.h"
#include "platform/errors.h"

namespace qbtool {
namespace {

constexpr const char *kImportPricesName = "import-prices";
constexpr const char *kImportPricesUsage = "--data-dir DIR [--list CODE] FILES...";

// The stock's row in the main stock list, new or found, marked as not calculated.
void writeStockRow(qb::TQuillbarrowDataModule &dm,
                   const std::string &key,
                   const std::string &code,
                   const std::string &abbreviation,
                   const std::vector<qb::PriceFileRow> &rows)
{
    qb::Table &mainPfo = dm.MainPFOTable;
    if (mainPfo.Locate("ABBREVPFO", {qb::Value(key)})) {
        mainPfo.Edit();
    } else {
        mainPfo.Append();
        mainPfo.FieldByName("ABBREVPFO").setString(key);
        mainPfo.FieldByName("PFOCODE").setString(code);
        mainPfo.FieldByName("ABBREV").setString(abbreviation);
        mainPfo.FieldByName("DESCRIP").setString(abbreviation);
    }
    mainPfo.FieldByName("CALCD").setBool(false);
    mainPfo.FieldByName("DAY1").setDateTime(rows.front().date);
    mainPfo.FieldByName("RECDATE").setDateTime(rows.back().date);
    mainPfo.FieldByName("PRICE").setFloat(rows.back().close);
    mainPfo.Post();
}

int runImportPrices(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    std::vector<std::string> &args = context.args;
    std::string code = "ASX";
    if (args.size() >= 2 && args[0] == "--list") {
        code = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usageError(Command{kImportPricesName, kImportPricesUsage, "", {}});
    // The session makes the data directory the current one: file names are taken before that.
    for (std::string &file : args)
        file = std::filesystem::absolute(file).string();
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();

    for (const std::string &file : args) {
        const std::vector<qb::PriceFileRow> rows = qb::readStockPriceFile(file);
        const std::string &abbreviation = rows.front().abbreviation;
        const std::string key = newStockKey(dm, abbreviation, code);
        const qb::StockFiles files
            = qb::stockFilesOf(*qb::stockFilePath(dm.sDataDirectory, code, key, ".qb"), key);
        // The stock's lock, then the main database's write lock, are held while the stock's files are
        // replaced and its row found or made: another program working on the stock (or importing it)
        // at the same time waits, then works on it as one run after the other would.
        const qb::StockLocks::Held held = dm.stockLocks().lock(key);
        qb::Transaction oneStock(*dm.QuillbarrowDb);
        std::filesystem::remove(files.qb);
        std::filesystem::remove(files.tdf);
        if (!dm.CreateStockTable(files.table.string()))
            return 1;
        qb::writePriceRows(dm.Stock1.database(), rows);
        dm.Stock1.Close();
        writeStockRow(dm, key, code, abbreviation, rows);
        oneStock.commit();
        std::printf("%s %zu rows\n", key.c_str(), rows.size());
    }
    return 0;
}

QB_COMMAND(kImportPricesName,
           kImportPricesUsage,
           "creates stocks and their price tables from price files (a test driver)",
           runImportPrices);

} // namespace
} // namespace qbtool
