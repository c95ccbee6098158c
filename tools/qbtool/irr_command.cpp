// qbtool irr FLOWS.csv: the internal rate of return of the dated amounts of a CSV file.
//
// One flow a row: yyyymmdd,amount ('.' decimals; money paid in negative). The last row may carry a third
// column "end": it is then the holding's worth on that date (the end value), otherwise every row is a
// flow. Blank lines are skipped. Exits 1 when the rate could not be worked out.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/irr.h"
#include "command.h"
#include "platform/binary_io.h"
#include "platform/line_reader.h"
#include "platform/number_format.h"

namespace qbtool {
namespace {

// Strips spaces, tabs and the carriage return of CRLF lines from both ends; an all-blank text
// gives an empty view, so "  x \r" becomes "x" and " \r" becomes "".
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    // Every comma starts a new field; for the last field comma is npos and substr takes the rest,
    // so "a, b," gives three fields "a", "b" and "", and an empty line gives one empty field.
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(trimmed(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

constexpr const char *kIrrName = "irr";
constexpr const char *kIrrUsage = "FLOWS.csv";

int runIrr(Context &context)
{
    if (context.args.size() != 1)
        return usageError(Command{kIrrName, kIrrUsage, "", {}});
    const std::string &path = context.args[0];
    const qb::UniqueFile in = qb::openFile(path, "rb");
    if (!in) {
        std::fprintf(stderr, "qbtool irr: cannot open %s\n", path.c_str());
        return 1;
    }

    std::vector<qb::IrrCashFlow> flows;
    bool hasEnd = false;
    // Lines longer than 4096 bytes come back as TooLong and end the command instead of being cut.
    qb::LineReader lines(in.get(), 4096);
    std::string line;
    for (qb::LineReader::Status read; (read = lines.next(line)) != qb::LineReader::Status::End;) {
        // The number is taken for each line so that fail names the row it rejects.
        const int lineNumber = static_cast<int>(lines.lineNumber());
        auto fail = [&](const char *what) {
            std::fprintf(stderr, "qbtool irr: %s:%d: %s\n", path.c_str(), lineNumber, what);
            return 1;
        };
        if (read == qb::LineReader::Status::ReadError)
            return fail("the file cannot be read");
        if (read == qb::LineReader::Status::TooLong)
            return fail("the line is too long");
        // The blank test comes before the end test, so blank lines after the "end" row are
        // allowed; any other row after it fails.
        if (trimmed(line).empty())
            continue;
        if (hasEnd)
            return fail("the row marked \"end\" must be the last");
        const std::vector<std::string_view> fields = splitFields(line);
        // A lone date or a fourth column fails; an empty field from a trailing comma still counts
        // as a column.
        if (fields.size() < 2 || fields.size() > 3)
            return fail("expected yyyymmdd,amount[,end]");
        const auto date = qb::parseYyyymmdd(fields[0]);
        if (!date)
            return fail("the date is not yyyymmdd");
        const auto amount = qb::parseCurrency(fields[1]);
        if (!amount)
            return fail("the amount is not a number");
        if (fields.size() == 3) {
            if (fields[2] != "end")
                return fail("the third column may only be \"end\"");
            hasEnd = true;
        }
        // The "end" row is stored as a flow like the others and taken back off below.
        flows.push_back({*date, *amount});
    }

    qb::TqIRR irr;
    double rate = 0;
    qb::IrrStatus status;
    // With an end row, the last flow is removed and passed separately as the date and amount of
    // the end value; without one, every row goes to ComputeIrrWithFlows.
    if (hasEnd) {
        const qb::IrrCashFlow end = flows.back();
        flows.pop_back();
        status = irr.ComputeIrr(flows, end.date, end.amount, rate);
    } else {
        status = irr.ComputeIrrWithFlows(flows, {}, rate);
    }
    // The rate is printed even when the status is not Converged, together with the status as both
    // its number and its text.
    std::printf("rate %s%%\nstatus %d %s\n",
                qb::formatFixed(rate, 15, 2).c_str(),
                static_cast<int>(status),
                qb::irrStatusText(status));
    // Any status other than Converged gives exit 1, after the output above.
    return status == qb::IrrStatus::Converged ? 0 : 1;
}

} // namespace

QB_COMMAND(
    kIrrName,
    kIrrUsage,
    "prints the internal rate of return of rows yyyymmdd,amount (a last row with a third column "
    "\"end\" is the end value)",
    runIrr);

} // namespace qbtool
