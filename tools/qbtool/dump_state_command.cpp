// qbtool dump-state FILE: prints a calculation-state file (.tdf, .qb, .ndf): its header, each state
// record (name, where it starts, what it holds, its bytes) and the pending list (for a .qb, which has
// none, the number of bytes after the states).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/pending_list.h"
#include "analysis/periods.h"
#include "analysis/state_file.h"
#include "analysis/technique_set.h"
#include "command.h"
#include "platform/day_number.h"
#include "platform/errors.h"

namespace qbtool {
namespace {

constexpr const char *kDumpStateName = "dump-state";
constexpr const char *kDumpStateUsage = "FILE";

// Parameters whose calculators can read a state record of any period a setting can hold.
qb::TechniqueParameters widestParameters()
{
    // Both slots (t = 0 and 1) of each of the six period settings get the same value,
    // qb::kMaxPeriod; every other field of p keeps what TechniqueParameters starts with.
    qb::TechniqueParameters p;
    const auto widest = static_cast<std::int32_t>(qb::kMaxPeriod);
    for (std::size_t t = 0; t < 2; ++t) {
        p.movingAverage1[t].period = p.movingAverage2[t].period = p.volumeAverage[t].period = widest;
        p.relativeStrength[t].period = p.directionalMovement[t].period = p.volatility[t].period
            = widest;
    }
    return p;
}

std::string dateText(float day)
{
    // The negated test also catches NaN, since every comparison with NaN is false; zero, negative
    // days and anything at or past qb::kNoDate print as "-".
    if (!(day > 0.0f && day < qb::kNoDate))
        return "-";
    return qb::yyyymmdd(day);
}

void printBytes(const std::vector<std::uint8_t> &bytes, std::int64_t from, std::int64_t to)
{
    // Prints bytes[from, to) as hex, 32 to a line, each line indented four spaces; the count
    // restarts at from, so a 40-byte record gives a line of 32 and a line of 8, the last ended by
    // i + 1 == to; from == to prints nothing.
    for (std::int64_t i = from; i < to; ++i)
        std::printf("%s%02x%s",
                    (i - from) % 32 == 0 ? "    " : " ",
                    bytes[static_cast<std::size_t>(i)],
                    (i - from) % 32 == 31 || i + 1 == to ? "\n" : "");
}

int runDumpState(Context &context)
{
    if (context.args.size() != 1)
        return usageError(Command{kDumpStateName, kDumpStateUsage, "", {}});
    // A file that cannot be read is thrown as a FileError rather than returned as status 1, with a
    // message naming both ways readStateFileBytes can fail.
    const std::optional<std::vector<std::uint8_t>> file = qb::readStateFileBytes(context.args[0]);
    if (!file)
        throw qb::FileError("Unable to read " + context.args[0]
                            + ": it does not open, or is far larger than a state file");
    const std::vector<std::uint8_t> &bytes = *file;

    // Only the extension picks the .qb handling below; the header and states are read the same way
    // for every kind.
    const bool isQb = std::filesystem::path(context.args[0]).extension() == ".qb";
    qb::BufferReader reader(bytes);
    qb::StateFileHeader header;
    if (!qb::readStateHeader(reader, header))
        throw qb::FormatError(context.args[0] + " ends inside its header");
    // "size" is the whole file's byte count; each date is shown both as the stored float and as
    // yyyymmdd (or "-").
    std::printf(
        "version %d\npending offset %.9g\nfirst date %.9g %s\nlast date %.9g %s\nsize %zu\n",
        header.version,
        static_cast<double>(header.pendingOffset),
        static_cast<double>(header.firstDate),
        dateText(header.firstDate).c_str(),
        static_cast<double>(header.lastDate),
        dateText(header.lastDate).c_str(),
        bytes.size());

    qb::TechniqueSet techniques(widestParameters());
    // Starts just after the header; an empty pendingName means no record has been seen yet, so the
    // first flush prints nothing.
    std::int64_t recordStart = reader.position();
    std::string pendingName;
    std::string pendingSummary;
    // A record's length is known only when the next one starts, so flush prints the remembered
    // record from recordStart up to end, with its bytes.
    auto flush = [&](std::int64_t end) {
        if (pendingName.empty())
            return;
        std::printf("%-10s at %lld, %lld bytes: %s\n",
                    pendingName.c_str(),
                    static_cast<long long>(recordStart),
                    static_cast<long long>(end - recordStart),
                    pendingSummary.c_str());
        printBytes(bytes, recordStart, end);
    };
    // DescribeStates calls back once per record; each call first closes the previous record with
    // flush(start) and then remembers the new one, e.g. records at 12 and 40 make the second call
    // print the first as 28 bytes.
    const bool statesRead = techniques.DescribeStates(reader,
                                                      header.version,
                                                      [&](const char *name,
                                                          std::int64_t start,
                                                          const std::string &summary) {
                                                          flush(start);
                                                          pendingName = name;
                                                          pendingSummary = summary;
                                                          recordStart = start;
                                                      });
    // The last record ends wherever the reader stopped, also after a failed read.
    flush(reader.position());
    if (!statesRead)
        std::printf("a state record cannot be read at %lld\n",
                    static_cast<long long>(reader.position()));

    // Empty when the header's pending offset does not fit within the file's size.
    const auto listStart = qb::pendingListStart(header, static_cast<std::int64_t>(bytes.size()));
    // For a .qb whose offset lies outside the file this test fails, so it falls through to the
    // message below and status 1.
    if (isQb && listStart) {
        // A .qb has no pending list; bytes after its states are left over and ignored by its readers.
        std::printf("trailing bytes %lld\n",
                    static_cast<long long>(static_cast<std::int64_t>(bytes.size()) - *listStart));
        return statesRead ? 0 : 1;
    }
    if (!listStart) {
        std::printf("pending list: the offset lies outside the file\n");
        return 1;
    }
    // The note appears only when the states were read fully and the list still starts elsewhere.
    std::printf("pending list at %lld%s\n",
                static_cast<long long>(*listStart),
                statesRead && *listStart != reader.position() ? " (not where the states end)" : "");
    // The list is read from the header's offset, not from where the states ended.
    reader.seek(*listStart);
    qb::PendingEntry entry;
    qb::ListRead read;
    // End is the only clean stop; any other result prints the damage position and makes the status
    // 1.
    while ((read = qb::readPendingEntry(reader, entry)) == qb::ListRead::Entry)
        std::printf("  %s at %d\n", entry.fileName.c_str(), entry.offset);
    if (read != qb::ListRead::End)
        std::printf("  the list is damaged at %lld\n", static_cast<long long>(reader.position()));
    // Status 0 only when both the state records and the whole pending list were read.
    return statesRead && read == qb::ListRead::End ? 0 : 1;
}

QB_COMMAND(kDumpStateName,
           kDumpStateUsage,
           "prints a calculation-state file: header, state records, pending list",
           runDumpState);

} // namespace
} // namespace qbtool
