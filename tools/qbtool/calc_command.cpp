// qbtool calc PRICES.csv [--params FILE]: feeds a price series through the technique set as the full
// recalculation does, without a database. One line per day: yyyymmdd and the twenty indicator
// columns in table order as 8-digit hex float bit patterns; then "SUMMARY" with the twenty signal
// codes and the twenty summary values (hex) that the recalculation writes into the main stock list.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/full_recalculation.h"
#include "analysis/packed_value.h"
#include "analysis/price_file.h"
#include "command.h"
#include "platform/day_number.h"
#include "platform/errors.h"

namespace qbtool {
namespace {

constexpr const char *kCalcName = "calc";
constexpr const char *kCalcUsage = "PRICES.csv [--params FILE]";

// A 312-byte record file of technique parameters that passes every validity rule.
qb::TechniqueParameters readParameterFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw qb::FileError("Unable to open " + path);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::optional<qb::TechniqueParameters> parameters = qb::TechniqueParameters::fromBytes(
        bytes);
    if (!parameters)
        throw qb::FormatError(path + ": " + std::to_string(bytes.size()) + " bytes, not a "
                              + std::to_string(qb::TechniqueParameters::kSize)
                              + "-byte parameter record");
    if (const auto problem = parameters->findProblem())
        throw qb::FormatError(path + ": byte " + std::to_string(problem->offset) + ": "
                              + problem->message);
    return *parameters;
}

void printBitsHex(std::uint32_t bits)
{
    std::printf(" %08x", static_cast<unsigned>(bits));
}

int runCalc(Context &context)
{
    std::vector<std::string> &args = context.args;
    qb::TechniqueParameters parameters;
    if (args.size() == 3 && args[1] == "--params") {
        parameters = readParameterFile(args[2]);
        args.resize(1);
    }
    if (args.size() != 1)
        return usageError(Command{kCalcName, kCalcUsage, "", {}});
    std::vector<qb::PriceRow> days;
    for (const qb::PriceFileRow &row : qb::readStockPriceFile(args[0]))
        days.push_back(qb::toPriceRow(row));

    qb::TechniqueSet techniques(parameters);
    qb::feedDays(techniques, days, [](const qb::PriceRow &row, const qb::IndicatorRow &results) {
        std::printf("%s", qb::yyyymmdd(row.date).c_str());
        for (float value : results)
            printBitsHex(qb::floatBits(value));
        std::printf("\n");
    });
    const qb::TechniqueSummary summary = techniques.Summary();
    std::printf("SUMMARY");
    for (std::int32_t code : summary.signalCodes)
        printBitsHex(static_cast<std::uint32_t>(code));
    for (float value : summary.values)
        printBitsHex(qb::floatBits(value));
    std::printf("\n");
    return 0;
}

QB_COMMAND(kCalcName,
           kCalcUsage,
           "feeds a price series through the technique set; prints each day's indicator columns "
           "and the summary",
           runCalc);

} // namespace
} // namespace qbtool
