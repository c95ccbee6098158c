// The one reader of a download's reply stream, which is also the layout of a received file: the
// header, the catalogue of services with their stock lists, the price data. It takes the stream in
// pieces of any size (the blocks of a download, or chunks of a file), holds a field that a piece cuts
// over to the next one, and yields whole items. Every text is bounded, every count checked against
// the bytes present; a failure says what happened and at which field, so that each caller reports
// it in its own words.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "analysis/pending_list.h"

namespace qb {

inline constexpr std::size_t kReplyGroupCount = 32;
// Texts before their NUL: a service's CODE and a catalogue ABBREV, a price entry's ABBREV,
// descriptions and group names, the server message.
inline constexpr std::size_t kMaxReplyCodeLength = 10;
inline constexpr std::size_t kMaxReplyStockAbbrevLength = 10;
inline constexpr std::size_t kMaxReplyPriceAbbrevLength = 19;
inline constexpr std::size_t kMaxReplyDescriptionLength = 127;
inline constexpr std::size_t kMaxServerMessageLength = 255;
inline constexpr std::size_t kDayRecordSize = 24;

// A version byte that is an ASCII letter marks an older format that no reader accepts.
bool isOldReplyVersion(std::uint8_t version);

// The fields of the stream, in stream order: where a read stands or failed.
enum class ReplyField : std::uint8_t {
    Version,
    Account,
    Reserved,
    ServerMessage,
    Code,
    Service,
    ServiceDescription,
    GroupName,
    Received,
    Abbrev,
    StockDescription,
    GroupWord,
    PriceService,
    PriceAbbrev,
    RecordCount,
    DayRecord,
    AfterEnd, // behind the closing byte of the price data
};

enum class ReplyDamage : std::uint8_t {
    ReadError,        // the file could not be read
    EndOfData,        // the stream ended inside the reply
    TextTooLong,      // a text did not end within its limit
    ControlCharacter, // a CODE or ABBREV holds a control character
    DataAfterEnd,     // bytes follow the end of the price data
};

struct ReplyFailure
{
    ReplyDamage damage = ReplyDamage::EndOfData;
    ReplyField field = ReplyField::Version;
    std::int64_t offset = 0;     // of the field that failed
    std::int64_t itemOffset = 0; // of the item it belongs to
    std::size_t limit = 0;       // of a text too long

    // "Error reading file.", "Unexpected end of file.", "Received text longer than <n> characters",
    // "Received text with a control character", "Received data after the end of the reply".
    std::string text() const;
};
// "CODE", "group name 12", ...: the field for messages.
std::string fieldName(ReplyField field, std::size_t groupIndex = 0);

struct ReplyService
{
    std::string code;
    std::int8_t number = 0;
    std::string description;
    std::array<std::string, kReplyGroupCount> groupNames;
    float received = 0;
};

struct ReplyStock
{
    std::string abbrev;
    std::string description;
    std::uint32_t groupWord = 0;
};

struct ReplyPriceEntry
{
    std::string abbrev;
    std::uint8_t countByte = 0;     // as sent; read as signed, so 128 and above mean no records
    std::vector<DayRecord> records; // count records when the count is above 0
};

enum class ReplyItemKind : std::uint8_t {
    OldVersion,    // a letter as version: nothing further is read
    Header,        // version, a non-zero account, the reserved word
    ServerMessage, // account 0 and the message: nothing further is read
    Service,       // a catalogue entry up to its received date; its stock list follows
    Stock,
    EndOfStockList,
    EndOfCatalogue,
    PriceSection,
    PriceEntry,
    EndOfPriceSection,
    EndOfPrices,
};

// One item; the reader reuses it, so it is valid until the next read.
struct ReplyItem
{
    ReplyItemKind kind = ReplyItemKind::Header;
    std::int64_t offset = 0; // of its first byte
    std::int64_t end = 0;    // after its last byte
    std::uint8_t version = 0;
    std::int32_t account = 0;
    std::uint32_t reserved = 0;
    std::string message;
    ReplyService service;
    ReplyStock stock;
    std::int8_t priceService = 0;
    ReplyPriceEntry entry;
};

class ReplyStream
{
public:
    enum class Next { Item, NeedData, End, Failed };

    // Hands over the next piece of the stream; it must stay valid until next() asks for more.
    void feed(std::span<const std::uint8_t> piece);
    // No piece follows: a field or item left open is a failure (EndOfData).
    void endOfData() { dataEnded_ = true; }
    // The source could not be read: the read fails with ReadError at the field it stands on.
    void readFailed();

    // The next whole item (item()), NeedData at the end of the piece, End once the reply is over
    // (after the price data, a server message or an old version; what follows those last two is
    // not read), or Failed (failure()); End and Failed stay.
    Next next();
    const ReplyItem &item() const { return item_; }
    const ReplyFailure &failure() const { return failure_; }
    // The stream offset of the next byte not yet taken.
    std::int64_t position() const { return base_ + static_cast<std::int64_t>(pos_); }
    // Where the reader stands: the field it reads next (or failed at).
    ReplyField field() const { return field_; }

private:
    enum class Take { Done, More, TooLong, Control };
    Take takeText(std::string &text, std::size_t limit, bool key);
    bool takeFixed(std::size_t size);
    Next fail(ReplyDamage damage, std::size_t limit = 0);
    Next step();
    Next yield(ReplyItemKind kind, ReplyField nextField);
    void startField(ReplyField field);
    Next textField(std::string &text, std::size_t limit, bool key);

    const std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::int64_t base_ = 0; // stream offset of data_[0]
    bool dataEnded_ = false;
    bool readFailed_ = false;

    ReplyField field_ = ReplyField::Version;
    bool inField_ = false;
    std::int64_t fieldOffset_ = 0;
    std::int64_t itemOffset_ = 0;
    std::array<std::uint8_t, kDayRecordSize> fixed_{};
    std::size_t fixedHave_ = 0;
    std::size_t groupIndex_ = 0;
    int recordsLeft_ = 0;
    bool finished_ = false; // the reply is over
    bool failed_ = false;
    ReplyItem item_;
    ReplyFailure failure_;
};

// Reads a received file through the stream, from the file's current position, which is taken as
// offset 0. Never asks for data: the end of the file is the end of the data.
class ReplyFileReader
{
public:
    explicit ReplyFileReader(std::FILE *file)
        : file_(file)
    {}
    ReplyStream::Next next();
    const ReplyItem &item() const { return stream_.item(); }
    const ReplyFailure &failure() const { return stream_.failure(); }

private:
    std::FILE *file_;
    ReplyStream stream_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace qb
