// The pending list at the end of a stock's ".tdf": entries that name a received file and the position
// of the stock's record block in it; and that block as the readers take it: the abbreviation, a signed
// count byte and count day records of 24 bytes. Every length and count is bounded by the limits below
// and by the bytes present.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/stock_key.h"
#include "platform/binary_io.h"

namespace qb {

class Notifier;

// A received file's name in an entry, before its NUL (stored relative to the data directory).
inline constexpr std::size_t kMaxReceivedNameLength = 255;
// An abbreviation in a record block, before its NUL.
inline constexpr std::size_t kMaxAbbreviationLength = 19;

struct PendingEntry
{
    std::string fileName;
    std::int32_t offset = 0;
};

enum class ListRead {
    Entry,         // an entry was read
    End,           // the list ended where an entry would begin
    ReadError,     // an I/O error, or a name longer than the limit
    UnexpectedEof, // the list ended inside an entry
};
ListRead readPendingEntry(BinaryReader &tdf, PendingEntry &entry);
// Writes the entry as readPendingEntry reads it: the name, its NUL, the offset. False when the writer
// failed.
bool writePendingEntry(BinaryWriter &out, const PendingEntry &entry);

// The received file an entry names: a relative name lies in the data directory; an absolute one is
// taken as it is. nullopt for an empty name or one that leads outside the data directory.
std::optional<std::filesystem::path> receivedFilePath(const std::filesystem::path &dataDirectory,
                                                      std::string_view name);

// The name under which a received file is recorded (in pending lists and the queue): relative to the
// data directory. nullopt when the file does not lie in it or the name is longer than the limit.
std::optional<std::string> receivedFileName(const std::filesystem::path &dataDirectory,
                                            const std::filesystem::path &receivedFile);

// A day record of a received file: the day number, then open, close, low, high, and the volume.
struct DayRecord
{
    float date = 0;
    float open = 0;
    float close = 0;
    float low = 0;
    float high = 0;
    std::int32_t volume = 0;
};

// Reads the record blocks that pending entries point to. Consecutive entries that name the same file
// read it through the one open stream.
class ReceivedFileReader
{
public:
    enum class Read { Ok, Skip, ReadError, UnexpectedEof };

    // Opens the file unless it is the one already open; false when it does not open.
    bool open(const std::filesystem::path &file);
    // Goes to the block at offset and reads its abbreviation and count (a count byte of 128 or more is
    // negative: no records). Skip when the offset lies outside the file; ReadError also for an
    // abbreviation longer than the limit.
    Read openBlock(std::int32_t offset, std::string &abbreviation, int &count);
    Read nextRecord(DayRecord &record);

private:
    UniqueFile file_;
    std::filesystem::path path_;
    std::int64_t size_ = 0;
};

// True when a received day record can be stored: it breaks none of the rules every day follows
// (tradingDayFault). Any other record is damage.
bool plausibleDay(const DayRecord &day);

// What a reader of a pending list does after a received day: go on, end that block's days, or stop.
enum class DayAction { Next, EndOfBlock, Stop };

struct PendingListRead
{
    bool complete = false;   // followed to its end
    std::size_t skipped = 0; // entries whose days could not be had (see followPendingList)
    // Damaged records were left out: the last day read before the earliest of them (0 when none was
    // read before it), from which the stock's days are to be asked for again.
    std::optional<float> leftOutAfter;
};

// The day from which a stock's days are asked for again after damaged records were left out of them:
// the whole day before the earliest (leftOutAfter), or, when none was read before it, the stock's last
// day before them (lastDate); 0 when it had none.
float askAgainAfterLeftOut(float leftOutAfter, float lastDate);

// Follows the pending list that tdf stands at, handing every day of every entry's block to onDay. An
// entry whose received file does not open (or whose name leads outside the data directory), or whose
// offset lies beyond the end of its file, is skipped and counted: its days cannot be had. A block must
// name the stock in its list (blockNamesStock). A damaged record (plausibleDay) is reported ("Damaged day record N of
// KEY ...") and left out, as the reply decoder leaves it out; the block's other days are handed on.
// Failures to read the list or a received file and a block of another stock are reported through the
// notifier ("File Read Error", "Receive File Read Error", "Received File Abbrev does not match
// AbbrevPfo") and end the reading; complete is false then, as after a day that stopped it.
PendingListRead followPendingList(BinaryReader &tdf,
                                  const std::filesystem::path &dataDirectory,
                                  const std::string &abbrevPfo,
                                  const StockList &list,
                                  Notifier &notifier,
                                  const std::function<DayAction(const DayRecord &)> &onDay);

// Keeps a copy of a pending list whose skipped entries are about to be dropped: the first of
// "<tdf>.bad", "<tdf>.bad-2", "<tdf>.bad-3", ... that does not exist yet (an earlier copy is never
// written over). Returns the copy's path; throws FileError when it cannot be made.
std::filesystem::path keepPendingListAside(const std::filesystem::path &tdf);
// True when the file is such a copy of a stock's pending list ("<key>.tdf.bad", "<key>.tdf.bad-<n>"),
// whose received files are kept so that its days can still be brought in by hand.
bool isPendingListAside(const std::filesystem::path &file);

// The report of entries skipped in the stock's pending list, whose old list was kept as `aside`.
void reportSkippedEntries(Notifier &notifier,
                          const std::string &abbrevPfo,
                          std::size_t skipped,
                          const std::filesystem::path &aside);

// What became of the received day of a stock whose pending list was set aside.
enum class DayAskedAgain {
    MovedBack,    // moved back: the next download asks for the days after it again
    NothingTells, // no day tells from where: the user is to set the stock's Day1
    NotMoved,     // it could not be moved back: the list stays in the stock's .tdf
};

// The one report of the stock's pending list that could not be followed to its end and was kept as
// `aside` (the days read before the damage were taken), made once it is known what became of the
// stock's received day. NotMoved names the failure and the .tdf in which the list stays.
void reportPendingListSetAside(Notifier &notifier,
                               const std::string &abbrevPfo,
                               const std::filesystem::path &aside,
                               DayAskedAgain day,
                               const std::string &failure = {},
                               const std::filesystem::path &tdf = {});

struct PendingListSetAside
{
    std::filesystem::path aside;       // the copy of the whole list
    std::optional<float> askAgainFrom; // none when nothing tells
};
// Sets aside a pending list that could not be followed to its end, before it is dropped: keeps a copy of
// the whole list (keepPendingListAside; throws FileError when none can be made). The day from which
// the stock's days are to be asked for again is the last day the table holds once the days read before
// the stop are in it (lastDayHeld), since each entry carries days after those of the entries before
// it; for an empty table the first day the list's states cover (statesFirstDate, as the .tdf's header
// holds it; 0 when unknown); none when neither tells. Nothing is reported: the caller reports
// (reportPendingListSetAside) once the day was moved back, or could not be.
PendingListSetAside setPendingListAside(const std::filesystem::path &tdf,
                                        float lastDayHeld,
                                        float statesFirstDate);

// The report of a pending list that stopped early and stays in its .tdf, none of its days taken,
// because of the failure e (no copy of it could be kept, or the days could not be written).
void reportPendingListKept(Notifier &notifier,
                           const std::string &abbrevPfo,
                           const std::filesystem::path &tdf,
                           const std::exception &e);

// Moves the stock's received day (RECDATE and DAY1) back to the day given, never forward, so that the
// next download asks for its days from that day again; throws when it cannot. The recalculation and
// the update call it after the days read before a stop are committed and before the state files drop
// the list, so that a crash at any point leaves either the list in place or the days asked for again.
using AskAgainFrom = std::function<void(float day)>;

// Appends an entry to the pending list of the ".tdf" (which must exist): the received file's name
// relative to the data directory and the block's offset. Throws FileError when the received file does
// not lie in the data directory, its relative name is longer than the limit, or the write fails.
void appendPendingEntry(const std::filesystem::path &tdf,
                        const std::filesystem::path &dataDirectory,
                        const std::filesystem::path &receivedFile,
                        std::int32_t offset);

} // namespace qb
