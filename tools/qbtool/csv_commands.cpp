// qbtool export-csv and import-csv: a stock's prices as a CSV file and back.
//   export-csv --data-dir DIR --out FILE [--prefix TEXT] STOCK...
//       the stocks' price tables one after the other into FILE, each row beginning with the stock's
//       ABBREV, or TEXT for every stock when given (it may be empty)
//   export-csv --data-dir DIR (STOCK | --list CODE [--sub N] | --all)
//       writes the file that the stock view's export writes, without asking, into the data directory:
//       "<list code>.csv" for a stock, the list's or group N's name for a list, "Stocks.csv" for all;
//       prints its path
//   import-csv --data-dir DIR [--date-order dmy|mdy|ymd] STOCK FILE
//       a CSV file with a title row into the stock's table, then the stock recalculated; prints
//       "appended <a> updated <u> unchanged <s> skipped <k>"; exits 1 when it reported an error (a row
//       that could not be taken, a file that did not open or gave nothing to import)
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "analysis/stock_files.h"
#include "command.h"
#include "data_module_session.h"
#include "database/list_rows.h"
#include "maintenance/price_csv_file.h"
#include "maintenance/price_export.h"
#include "options.h"
#include "platform/binary_io.h"
#include "platform/notifier.h"
#include "platform/query.h"
#include "platform/table.h"

namespace qbtool {
namespace {

constexpr const char *kExportName = "export-csv";
constexpr const char *kExportUsage = "--data-dir DIR (--out FILE [--prefix TEXT] STOCK... | STOCK "
                                     "| --list CODE [--sub N] | --all)";
constexpr const char *kImportName = "import-csv";
constexpr const char *kImportUsage = "--data-dir DIR [--date-order dmy|mdy|ymd] STOCK FILE";

int exportUsage()
{
    return usageError(Command{kExportName, kExportUsage, "", {}});
}

// The view's export of a stock, a list or every stock into the data directory.
int exportAsTheView(Context &context, const std::filesystem::path &dir)
{
    std::vector<std::string> &args = context.args;
    const std::optional<std::string> list = takeOption(args, "--list");
    const std::optional<std::string> sub = takeOption(args, "--sub");
    const std::optional<std::int32_t> group = sub ? parseInt32(*sub) : std::optional(0);
    const bool all = takeFlag(args, "--all");
    const std::size_t stocks = list || all ? 0 : 1;
    if (!group || *group < 0 || *group > qb::kLastGroupNumber || (list && all) || (sub && !list)
        || args.size() != stocks)
        return exportUsage();
    DataModuleSession session(context, dir);
    qb::PriceExportTarget target{qb::PriceExportTarget::Kind::Stock, all ? "" : args[0], 0, 0};
    if (all)
        target.kind = qb::PriceExportTarget::Kind::All;
    if (list) {
        const std::optional<qb::ListRow> row = qb::findListByCode(session.db(), *list);
        if (!row) {
            std::fprintf(stderr, "qbtool export-csv: no list %s\n", list->c_str());
            return 1;
        }
        target = {qb::PriceExportTarget::Kind::List, "", row->pfoIndex, *group};
    }
    const std::optional<std::string> written = qb::ExporttoCSVfile(session.dm(), target, false);
    if (!written)
        return 1;
    std::printf("%s\n", written->c_str());
    return 0;
}

int runExport(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const std::optional<std::string> out = takeOption(context.args, "--out");
    if (!out)
        return exportAsTheView(context, dir);
    const std::optional<std::string> prefix = takeOption(context.args, "--prefix");
    if (context.args.empty())
        return exportUsage();
    const std::string outPath = std::filesystem::absolute(*out).string();
    DataModuleSession session(context, dir);
    const qb::UniqueFile file = qb::openFile(outPath, "wb");
    if (!file) {
        std::fprintf(stderr, "qbtool export-csv: cannot create %s\n", outPath.c_str());
        return 1;
    }
    for (const std::string &key : context.args) {
        qb::Query stock(session.db(), "SELECT PFOCODE, ABBREV FROM mainPFO WHERE ABBREVPFO = :sKey");
        stock.ParamByName("sKey", qb::Value(key));
        stock.Open();
        const std::optional<std::filesystem::path> table
            = stock.IsEmpty() ? std::nullopt
                              : qb::stockFilePath(dir, stock.Fields(0).toText(), key, ".db");
        if (!table || !std::filesystem::exists(*table)) {
            std::fprintf(stderr, "qbtool export-csv: %s has no price table\n", key.c_str());
            return 1;
        }
        qb::Table prices;
        prices.setFile(*table);
        prices.Open();
        if (!qb::AddToCSVFile(session.dm(),
                              file.get(),
                              prices,
                              prefix.value_or(stock.Fields(1).toText())))
            return 1;
        std::printf("%s %d rows\n", key.c_str(), prices.RecordCount());
    }
    return 0;
}

int runImport(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (const std::optional<std::string> order = takeOption(context.args, "--date-order")) {
        if (*order == "dmy")
            context.locale.dateOrder = qb::DateOrder::DayMonthYear;
        else if (*order == "mdy")
            context.locale.dateOrder = qb::DateOrder::MonthDayYear;
        else if (*order == "ymd")
            context.locale.dateOrder = qb::DateOrder::YearMonthDay;
        else
            return usageError(Command{kImportName, kImportUsage, "", {}});
    }
    if (context.args.size() != 2)
        return usageError(Command{kImportName, kImportUsage, "", {}});
    const std::string file = std::filesystem::absolute(context.args[1]).string();
    qb::WatchingNotifier watching(context.notifier);
    Context watched = context.reportingTo(watching);
    DataModuleSession session(watched, dir);
    const qb::PriceCsvImport imported = qb::ReadCSVFile(session.dm(), watched.args[0], file);
    std::printf("appended %d updated %d unchanged %d skipped %d\n",
                imported.appended,
                imported.updated,
                imported.unchanged,
                imported.skipped);
    return watching.errors() == 0 ? 0 : 1;
}

QB_COMMAND(kExportName,
           kExportUsage,
           "writes the stocks' prices into a CSV file as the program exports them",
           runExport);
QB_COMMAND(kImportName,
           kImportUsage,
           "reads a CSV file with a title row into a stock's prices and recalculates the stock",
           runImport);

} // namespace
} // namespace qbtool
