// Pending entries and the record blocks they point to.
#include "analysis/pending_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "analysis/state_file.h"
#include "analysis/trading_day.h"
#include "analysis/update_failures.h"
#include "platform/errors.h"
#include "platform/notifier.h"

namespace qb {

namespace {

// The first byte of an entry is already read when its name is read, so the list ending inside the
// name is UnexpectedEof, not End; any other failure, a name over the limit among them, is
// ReadError.
ListRead fromStringRead(StringReadStatus status)
{
    switch (status) {
    case StringReadStatus::Ok:
        return ListRead::Entry;
    case StringReadStatus::EndOfFile:
        return ListRead::UnexpectedEof;
    default:
        return ListRead::ReadError;
    }
}

// Called only after a read failed: an I/O error is ReadError, and any other failure is taken as
// the file ending inside the block or record.
ReceivedFileReader::Read fromReaderStatus(const BinaryReader &in)
{
    return in.status() == ReadStatus::IoError ? ReceivedFileReader::Read::ReadError
                                              : ReceivedFileReader::Read::UnexpectedEof;
}

// The path made plain ("a/./b/../c" is "a/c"), without a trailing separator.
std::filesystem::path plain(const std::filesystem::path &path)
{
    // lexically_normal keeps a trailing separator ("a/b/" stays "a/b/"), which would add an empty
    // last element and upset lexically_relative; the root itself ("/") has no filename either but
    // must stay as it is.
    std::filesystem::path p = path.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

bool liesIn(const std::filesystem::path &file, const std::filesystem::path &dir)
{
    // The result is empty when the two paths cannot be related (one absolute, one relative, or
    // different roots), begins with ".." when the file lies outside, and is "." for the directory
    // itself, which is not a file in it. Example: "/data/x/../../etc" against "/data" gives
    // "../etc", so false.
    const std::filesystem::path relative = plain(file).lexically_relative(plain(dir));
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

ListRead readPendingEntry(BinaryReader &tdf, PendingEntry &entry)
{
    std::uint8_t first;
    // The first byte is read on its own so that a list ending exactly where an entry would begin
    // is End, while ending after it is UnexpectedEof.
    if (!tdf.u8(first))
        return tdf.status() == ReadStatus::IoError ? ListRead::ReadError : ListRead::End;
    std::string rest;
    std::string name;
    // A NUL first byte is an empty name: no more name bytes follow, only the offset.
    if (first != 0) {
        const ListRead read = fromStringRead(tdf.cString(rest, kMaxReceivedNameLength));
        if (read != ListRead::Entry)
            return read;
        name.reserve(rest.size() + 1);
        name.push_back(static_cast<char>(first));
        name += rest;
    }
    std::int32_t offset;
    if (!tdf.i32(offset))
        return tdf.status() == ReadStatus::IoError ? ListRead::ReadError : ListRead::UnexpectedEof;
    // The entry is changed only once all of it was read, so a failed read leaves the caller's last
    // entry as it was.
    entry.fileName = std::move(name);
    entry.offset = offset;
    return ListRead::Entry;
}

bool writePendingEntry(BinaryWriter &out, const PendingEntry &entry)
{
    // The writer's failures are checked once, after both writes.
    out.cString(entry.fileName);
    out.i32(entry.offset);
    return !out.failed();
}

std::optional<std::filesystem::path> receivedFilePath(const std::filesystem::path &dataDirectory,
                                                      std::string_view name)
{
    // An embedded NUL cannot be stored in the NUL-ended name of an entry, so such a name is
    // refused like an empty or overlong one.
    if (name.empty() || name.size() > kMaxReceivedNameLength
        || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::filesystem::path given(name);
    const std::filesystem::path file = given.is_absolute() ? given : dataDirectory / given;
    // The containment test applies to absolute names too: an absolute name outside the data
    // directory is refused.
    if (!liesIn(file, dataDirectory))
        return std::nullopt;
    // Returned in plain form, so two entries that spell the same file differently ("sub/../r.rcv"
    // and "r.rcv") give equal paths and open() can reuse the open stream.
    return plain(file);
}

bool ReceivedFileReader::open(const std::filesystem::path &file)
{
    // The same path keeps the stream and its position; any other path drops the open file first,
    // so a failed open leaves nothing open and openBlock then gives ReadError.
    if (file_ && file == path_)
        return true;
    file_.reset();
    path_.clear();
    UniqueFile opened = openFile(file, "rb");
    struct stat info;
    // fstat on the opened stream refuses directories and other non-regular files; its size bounds
    // the offsets openBlock accepts.
    if (!opened || ::fstat(::fileno(opened.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    file_ = std::move(opened);
    path_ = file;
    size_ = info.st_size;
    return true;
}

ReceivedFileReader::Read ReceivedFileReader::openBlock(std::int32_t offset,
                                                       std::string &abbreviation,
                                                       int &count)
{
    if (!file_)
        return Read::ReadError;
    FileReader in(file_.get());
    // An offset outside the file is Skip, not an error: the caller counts the entry as one whose
    // days cannot be had.
    if (offset < 0 || offset >= size_ || !in.seek(offset))
        return Read::Skip;
    switch (in.cString(abbreviation, kMaxAbbreviationLength + 1)) {
    case StringReadStatus::Ok:
        break;
    case StringReadStatus::EndOfFile:
        return Read::UnexpectedEof;
    default:
        return Read::ReadError;
    }
    std::int8_t countByte;
    if (!in.i8(countByte))
        return fromReaderStatus(in);
    // The count byte is signed, so 200 reads as -56 and the caller's record loop runs zero times.
    count = countByte;
    return Read::Ok;
}

ReceivedFileReader::Read ReceivedFileReader::nextRecord(DayRecord &record)
{
    if (!file_)
        return Read::ReadError;
    // FileReader works on the shared stream, so each record follows the one before in the file,
    // beginning right after the count byte openBlock read.
    FileReader in(file_.get());
    DayRecord r;
    // Six 4-byte fields in file order, 24 bytes a record; reading into a local keeps the caller's
    // record unchanged when any field fails.
    if (!(in.f32(r.date) && in.f32(r.open) && in.f32(r.close) && in.f32(r.low) && in.f32(r.high)
          && in.i32(r.volume)))
        return fromReaderStatus(in);
    record = r;
    return Read::Ok;
}

namespace {

constexpr const char *kFileReadError = "File Read Error";

// Reports a failed read of the list itself (firstEntry: no entry was read before); false for a read
// that failed.
bool listReadOk(Notifier &notifier, const std::string &abbrevPfo, ListRead read, bool firstEntry)
{
    // The report starts as an unreadable list and is changed to one that ends early only for
    // UnexpectedEof; Entry and End report nothing.
    UpdateFailureReport failure{UpdateFailure::ListUnreadable, abbrevPfo};
    failure.firstEntry = firstEntry;
    if (read == ListRead::ReadError)
        reportUpdateFailure(notifier, failure, kFileReadError, "Unable to read tdf file");
    if (read == ListRead::UnexpectedEof) {
        failure.failure = UpdateFailure::ListEndsEarly;
        reportUpdateFailure(notifier, failure, kFileReadError, "Unexpected eof");
    }
    return read == ListRead::Entry || read == ListRead::End;
}

// Reports a failed read of the stock's block in the received file; false for a read that failed.
bool receivedReadOk(Notifier &notifier,
                    const std::string &abbrevPfo,
                    const std::string &file,
                    ReceivedFileReader::Read read)
{
    UpdateFailureReport failure{UpdateFailure::BlockUnreadable, abbrevPfo};
    failure.file = file;
    if (read == ReceivedFileReader::Read::ReadError)
        reportUpdateFailure(notifier, failure, kFileReadError, "Unable to read receive file");
    if (read == ReceivedFileReader::Read::UnexpectedEof) {
        failure.failure = UpdateFailure::BlockEndsEarly;
        reportUpdateFailure(notifier, failure, "Receive File Read Error", "Unexpected eof");
    }
    // Skip counts as a good read here; followPendingList handles it as a skipped entry itself.
    return read == ReceivedFileReader::Read::Ok || read == ReceivedFileReader::Read::Skip;
}

} // namespace

bool plausibleDay(const DayRecord &day)
{
    // tradingDayFault takes open, low, high, close in that order, which differs from the record's
    // field order; the volume is widened to double.
    return tradingDayFault({day.date, day.open, day.low, day.high, day.close, double(day.volume)})
           == DayFault::None;
}

float askAgainAfterLeftOut(float leftOutAfter, float lastDate)
{
    // leftOutAfter is 0 when the damage came before any day was read, so lastDate is used then.
    // Example: 0 and 45123.5 give 45123; both at or below 0 give 0.
    const float from = leftOutAfter > 0.0f ? leftOutAfter : lastDate;
    return from > 0.0f ? std::trunc(from) : 0.0f;
}

PendingListRead followPendingList(BinaryReader &tdf,
                                  const std::filesystem::path &dataDirectory,
                                  const std::string &abbrevPfo,
                                  const StockList &list,
                                  Notifier &notifier,
                                  const std::function<DayAction(const DayRecord &)> &onDay)
{
    PendingListRead read;
    float lastRead = 0; // the last day handed on
    PendingEntry entry;
    ListRead next = readPendingEntry(tdf, entry);
    // True when not even one entry could be read: the list is empty or its first read failed.
    const bool firstEntry = next != ListRead::Entry;
    ReceivedFileReader received;
    // Only repeats of the same name in a row are left unreported; a name seen again after another
    // one is reported again.
    std::string unopened; // the received file last reported as not opened
    for (; next == ListRead::Entry; next = readPendingEntry(tdf, entry)) {
        const std::optional<std::filesystem::path> file = receivedFilePath(dataDirectory,
                                                                           entry.fileName);
        if (!file || !received.open(*file)) {
            ++read.skipped;
            if (entry.fileName != unopened) {
                // Passed over without a message of this unit's own.
                unopened = entry.fileName;
                UpdateFailureReport failure{UpdateFailure::ReceivedNotOpened, abbrevPfo};
                failure.file = entry.fileName;
                failure.fileExists = file && std::filesystem::exists(*file);
                reportUpdateFailure(notifier, failure, {}, {});
            }
            continue;
        }
        std::string blockAbbreviation;
        int count = 0;
        const ReceivedFileReader::Read block = received.openBlock(entry.offset,
                                                                  blockAbbreviation,
                                                                  count);
        // A block that cannot be read ends the whole list with complete still false.
        if (!receivedReadOk(notifier, abbrevPfo, entry.fileName, block))
            return read;
        if (block == ReceivedFileReader::Read::Skip) {
            ++read.skipped;
            continue;
        }
        // A block of another stock ends the reading rather than skipping the entry.
        if (!blockNamesStock(blockAbbreviation, abbrevPfo, list)) {
            UpdateFailureReport failure{UpdateFailure::AbbrevMismatch, abbrevPfo};
            failure.file = entry.fileName;
            failure.found = blockAbbreviation;
            reportUpdateFailure(notifier,
                                failure,
                                "Received File Abbrev does not match AbbrevPfo",
                                blockAbbreviation + " does not equal " + abbrevPfo);
            return read;
        }
        for (int i = 0; i < count; ++i) {
            DayRecord day;
            // A record read failure ends the reading like a failed block; records already handed
            // to onDay stay handed on.
            if (!receivedReadOk(notifier, abbrevPfo, entry.fileName, received.nextRecord(day)))
                return read;
            if (!plausibleDay(day)) {
                notifier.error("Receive File Read Error",
                               "Damaged day record " + std::to_string(i + 1) + " of " + abbrevPfo
                                   + " in " + entry.fileName + " at " + std::to_string(entry.offset)
                                   + ": it is left out");
                // Keeps the earliest point: lastRead is the last good day before this damaged
                // record, and the minimum keeps the first damage's value. Example: days 10 and 11
                // read, damage, 12 read, damage: both give min(11, ...) = 11; damage before any
                // day gives 0.
                read.leftOutAfter = std::min(read.leftOutAfter.value_or(lastRead), lastRead);
                continue;
            }
            const DayAction action = onDay(day);
            // Stop returns at once with complete false; EndOfBlock passes to the next entry
            // without moving lastRead, which moves only for days answered Next.
            if (action == DayAction::Stop)
                return read;
            if (action == DayAction::EndOfBlock)
                break;
            lastRead = day.date;
        }
    }
    // Reached only when the list read failed or ended; complete is true only for End.
    read.complete = listReadOk(notifier, abbrevPfo, next, firstEntry);
    return read;
}

namespace {

constexpr int kMostPendingListsAside = 1000;
constexpr std::string_view kAsideSuffix = ".tdf.bad";

// The n-th copy of the pending list (from 1): "<tdf>.bad", "<tdf>.bad-2", "<tdf>.bad-3", ...
std::filesystem::path pendingListAside(const std::filesystem::path &tdf, int n)
{
    // Appended to the whole file name, extension included: "AB.tdf" gives "AB.tdf.bad", then
    // "AB.tdf.bad-2".
    std::filesystem::path aside = tdf;
    aside += n == 1 ? std::string(".bad") : ".bad-" + std::to_string(n);
    return aside;
}

} // namespace

std::filesystem::path keepPendingListAside(const std::filesystem::path &tdf)
{
    for (int n = 1; n <= kMostPendingListsAside; ++n) {
        const std::filesystem::path aside = pendingListAside(tdf, n);
        std::error_code ec;
        // copy_options::none makes the copy fail with file_exists when the target is there, so an
        // earlier copy is never written over and the next number is tried.
        if (std::filesystem::copy_file(tdf, aside, std::filesystem::copy_options::none, ec))
            return aside;
        // Any failure other than an existing copy ends the search at once.
        if (ec != std::errc::file_exists)
            throw FileError("Unable to keep " + tdf.string() + " as " + aside.string() + ": "
                            + ec.message());
    }
    throw FileError("Unable to keep " + tdf.string() + ": too many copies kept already");
}

bool isPendingListAside(const std::filesystem::path &file)
{
    const std::string name = file.filename().string();
    const std::size_t at = name.rfind(kAsideSuffix);
    // The suffix must have a key before it: ".tdf.bad" alone is not a copy.
    if (at == std::string::npos || at == 0)
        return false;
    const std::string_view number = std::string_view(name).substr(at + kAsideSuffix.size());
    if (number.empty())
        return true;
    int n = 0;
    const auto [end, error] = std::from_chars(number.data() + 1, number.data() + number.size(), n);
    // The name is rebuilt from n and compared, which refuses forms pendingListAside never makes:
    // "AB.tdf.bad-1" (the first copy is ".bad"), "AB.tdf.bad-02" and a bare "-". The "+ 4" keeps
    // ".tdf" in the base.
    return number[0] == '-' && error == std::errc() && end == number.data() + number.size()
           && pendingListAside(name.substr(0, at + 4), n).string() == name;
}

void reportSkippedEntries(Notifier &notifier,
                          const std::string &abbrevPfo,
                          std::size_t skipped,
                          const std::filesystem::path &aside)
{
    notifier.error("Receive File Read Error",
                   std::to_string(skipped) + " pending entries of " + abbrevPfo
                       + " could not be read: their received file is missing or ends before "
                         "their block. The pending list was kept as "
                       + aside.string() + ".");
}

void reportPendingListSetAside(Notifier &notifier,
                               const std::string &abbrevPfo,
                               const std::filesystem::path &aside,
                               DayAskedAgain day,
                               const std::string &failure,
                               const std::filesystem::path &tdf)
{
    std::string text = "The pending list of " + abbrevPfo
                       + " could not be read to its end. The days read before the damage were "
                         "added; the list was kept as "
                       + aside.string() + ". ";
    switch (day) {
    case DayAskedAgain::MovedBack:
        text += "Its Day1 was moved back so that the next download asks for the other days again.";
        break;
    case DayAskedAgain::NothingTells:
        text += "Set its Day1 to ask for the other days again.";
        break;
    case DayAskedAgain::NotMoved:
        text += "Its Day1 could not be moved back (" + failure + "), so the pending list stays in "
                + tdf.string() + ".";
        break;
    }
    notifier.error("Receive File Read Error", text);
}

PendingListSetAside setPendingListAside(const std::filesystem::path &tdf,
                                        float lastDayHeld,
                                        float statesFirstDate)
{
    // The copy is made first, so when it throws nothing about the day has been worked out or
    // changed.
    PendingListSetAside setAside{keepPendingListAside(tdf), std::nullopt};
    // The last day the table holds wins; the first day the states cover is used only when it is
    // positive and below kNoDate. Either is cut to the whole day: 45123.7 gives 45123.
    if (lastDayHeld > 0.0f)
        setAside.askAgainFrom = std::trunc(lastDayHeld);
    else if (statesFirstDate > 0.0f && statesFirstDate < kNoDate)
        setAside.askAgainFrom = std::trunc(statesFirstDate);
    return setAside;
}

void reportPendingListKept(Notifier &notifier,
                           const std::string &abbrevPfo,
                           const std::filesystem::path &tdf,
                           const std::exception &e)
{
    notifier.error("RecalculateStock1",
                   abbrevPfo + " " + exceptionText(e) + ". The pending list stays in "
                       + tdf.string() + ".");
}

std::optional<std::string> receivedFileName(const std::filesystem::path &dataDirectory,
                                            const std::filesystem::path &receivedFile)
{
    const std::filesystem::path file = receivedFile.is_absolute() ? receivedFile
                                                                  : dataDirectory / receivedFile;
    if (!liesIn(file, dataDirectory))
        return std::nullopt;
    // Both paths are made plain before relativizing, so "/d/in/./r.rcv" against "/d/" is stored as
    // "in/r.rcv", the form receivedFilePath reads back.
    std::string name = plain(file).lexically_relative(plain(dataDirectory)).string();
    // The limit is checked on the relative name, the one that is stored.
    if (name.size() > kMaxReceivedNameLength)
        return std::nullopt;
    return name;
}

void appendPendingEntry(const std::filesystem::path &tdf,
                        const std::filesystem::path &dataDirectory,
                        const std::filesystem::path &receivedFile,
                        std::int32_t offset)
{
    const std::optional<std::string> name = receivedFileName(dataDirectory, receivedFile);
    if (!name)
        throw FileError(receivedFile.string()
                        + " does not lie in the data directory or its name is too long");
    // "r+b" does not create the file, so a missing .tdf fails here; the seek puts the new entry
    // after the existing list.
    UniqueFile out = openFile(tdf, "r+b");
    if (!out || std::fseek(out.get(), 0, SEEK_END) != 0)
        throw FileError("Unable to open " + tdf.string() + " for writing");
    FileWriter writer(out.get());
    // release hands the stream to fclose so the UniqueFile does not close it a second time; fclose
    // flushes the buffered entry, so its failure counts as a failed write.
    if (!writePendingEntry(writer, {*name, offset}) || std::fclose(out.release()) != 0)
        throw FileError("Unable to write " + tdf.string());
}

} // namespace qb
