// qbtool stock: test drivers of the stock list "mainPFO", as the download and the recalculation are
// the program's ways to fill it.
//   stock add --data-dir DIR LIST ABBREV DESCRIPTION PRICE DATE     DATE yyyymmdd, '.' decimals
//     puts a stock into the list with its last price, so that portfolios, transactions and alerts can
//     be tried without a download;
//   stock set --data-dir DIR STOCK COLUMN=VALUE...
//     sets columns of the stock's row: a float column to a number or to float bits "0xXXXXXXXX", a
//     currency column (PRICE) to a number, a date column (SLDATE and SGDATE, the stop-loss and
//     start-gain dates, RECDATE, DAY1, ...) to a day yyyymmdd or 0, an integer column to a number or
//     to a signal code of one or two letters (signal, trend: "BU"), any column to NULL.
#include <bit>
#include <cstdio>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "database/schema.h"
#include "options.h"
#include "platform/currency.h"
#include "platform/day_number.h"
#include "platform/table_def.h"

namespace qbtool {
namespace {

constexpr const char *kStockName = "stock";
constexpr const char *kStockUsage
    = "add --data-dir DIR LIST ABBREV DESCRIPTION PRICE DATE | set --data-dir "
      "DIR STOCK COLUMN=VALUE...";

int stockUsageError()
{
    return usageError(Command{kStockName, kStockUsage, "", {}});
}

int addStock(Context &context, const std::filesystem::path &dir)
{
    const std::vector<std::string> &args = context.args;
    if (args.size() != 5)
        return stockUsageError();
    const std::optional<qb::Currency> price = qb::parseCurrency(args[3]);
    const std::optional<qb::DayNumber> date = qb::parseYyyymmdd(args[4]);
    if (!price || !date) {
        std::fprintf(stderr, "qbtool stock: PRICE must be an amount and DATE yyyymmdd\n");
        return 1;
    }
    DataModuleSession session(context, dir);
    qb::Table &stocks = session.dm().MainPFOTable;
    const std::string key = newStockKey(session.dm(), args[1], args[0]);
    if (stocks.Locate("ABBREVPFO", {qb::Value(key)})) {
        std::fprintf(stderr, "qbtool stock: %s is already in mainPFO\n", key.c_str());
        return 1;
    }
    stocks.Append();
    stocks.FieldByName("ABBREVPFO").setString(key);
    stocks.FieldByName("PFOCODE").setString(args[0]);
    stocks.FieldByName("ABBREV").setString(args[1]);
    stocks.FieldByName("DESCRIP").setString(args[2]);
    stocks.FieldByName("PRICE").setFloat(price->toDouble());
    stocks.FieldByName("RECDATE").setDateTime(*date);
    stocks.Post();
    std::printf("%s\n", key.c_str());
    return 0;
}

// The value that the text gives a column of the type; nullopt when it gives none.
std::optional<qb::Value> columnValue(qb::FieldType type, std::string_view text)
{
    if (text == "NULL")
        return qb::Value();
    if (type == qb::FieldType::Float) {
        if (text.starts_with("0x") || text.starts_with("0X")) {
            const std::optional<std::uint32_t> bits = parseHex32(text.substr(2));
            return bits ? std::optional(qb::Value(std::bit_cast<float>(*bits))) : std::nullopt;
        }
        const std::optional<double> number = qb::parseNumber(text, qb::LocaleFormat{});
        return number ? std::optional(qb::Value(static_cast<float>(*number))) : std::nullopt;
    }
    if (type == qb::FieldType::DateTime) {
        if (text == "0")
            return qb::Value(0.0);
        const std::optional<qb::DayNumber> day = qb::parseYyyymmdd(text);
        return day ? std::optional(qb::Value(*day)) : std::nullopt;
    }
    if (type == qb::FieldType::Currency) {
        const std::optional<double> amount = qb::parseNumber(text, qb::LocaleFormat{});
        return amount ? std::optional(qb::Value(*amount)) : std::nullopt;
    }
    if (type == qb::FieldType::Integer) {
        if (const std::optional<std::int32_t> number = parseInt32(text))
            return qb::Value(static_cast<std::int64_t>(*number));
        if (text.size() == 1 || text.size() == 2) {
            std::int64_t code = static_cast<unsigned char>(text[0]);
            if (text.size() == 2)
                code |= static_cast<std::int64_t>(static_cast<unsigned char>(text[1])) << 8;
            return qb::Value(code);
        }
    }
    return std::nullopt;
}

int setColumns(Context &context, const std::filesystem::path &dir)
{
    const std::vector<std::string> &args = context.args;
    if (args.size() < 2)
        return stockUsageError();
    const qb::TableDef table = qb::mainPfoTableDef();
    std::string sql = std::string("UPDATE ") + qb::kMainPfoTable + " SET ";
    std::vector<qb::Value> values;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::size_t equals = args[i].find('=');
        const int field = table.fieldIndex(std::string_view(args[i]).substr(0, equals));
        if (equals == std::string::npos || field < 0) {
            std::fprintf(stderr, "qbtool stock: %s names no column of mainPFO\n", args[i].c_str());
            return 1;
        }
        const qb::FieldDef &column = table.fields[static_cast<std::size_t>(field)];
        const std::optional<qb::Value> value = columnValue(column.type, args[i].substr(equals + 1));
        if (!value) {
            std::fprintf(stderr,
                         "qbtool stock: %s is no value for the %s column %s\n",
                         args[i].substr(equals + 1).c_str(),
                         qb::fieldTypeName(column.type).c_str(),
                         column.name.c_str());
            return 1;
        }
        sql += (values.empty() ? "" : ", ") + qb::quoteName(column.name) + " = "
               + qb::sqlParameter(values.size() + 1);
        values.push_back(*value);
    }
    sql += " WHERE ABBREVPFO = " + qb::sqlParameter(values.size() + 1);
    values.emplace_back(args[0]);
    DataModuleSession session(context, dir);
    qb::Statement update(session.db(), sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        update.bind(static_cast<int>(i + 1), values[i]);
    if (update.run() == 0) {
        std::fprintf(stderr, "qbtool stock: %s is not in mainPFO\n", args[0].c_str());
        return 1;
    }
    return 0;
}

int runStock(Context &context)
{
    std::vector<std::string> &args = context.args;
    if (args.empty() || (args[0] != "add" && args[0] != "set"))
        return stockUsageError();
    const bool add = args[0] == "add";
    args.erase(args.begin());
    const std::filesystem::path dir = dataDirectoryFrom(context);
    return add ? addStock(context, dir) : setColumns(context, dir);
}

QB_COMMAND(kStockName,
           kStockUsage,
           "adds a stock with its last price to the stock list, or sets columns of its row (test "
           "drivers)",
           runStock);

} // namespace
} // namespace qbtool
