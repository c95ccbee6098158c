// The reply stream reader: one field at a time, each taken whole before the item moves on.
#include "received/reply_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qb {

static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

namespace {

// Copies sizeof(T) bytes, which the caller must have, into a value; memcpy avoids reading through
// a misaligned or differently typed pointer. It reads numbers as the machine stores them, so the
// stream's little-endian words come out right only on a little-endian machine, which the assertion
// above demands at build time.
template<class T>
T fromBytes(const std::uint8_t *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Only bytes below space and DEL count, so bytes of 0x80 and above pass. Only key texts (CODE,
// ABBREV, price ABBREV) are checked with it.
bool isControl(std::uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// ReplyFileReader reads the file in pieces of this size. The stream carries a cut field over to
// the next piece, so the size changes only the number of reads.
constexpr std::size_t kFileChunk = 64 * 1024;

} // namespace

// A version byte that is an ASCII letter marks the older reply form: step yields an OldVersion
// item for it and finishes the stream; any other byte goes on to the account.
bool isOldReplyVersion(std::uint8_t version)
{
    return (version >= 'A' && version <= 'Z') || (version >= 'a' && version <= 'z');
}

// limit only matters for TextTooLong: a limit of 40 gives "Received text longer than 40
// characters". A damage value outside the switch gives an empty text.
std::string ReplyFailure::text() const
{
    switch (damage) {
    case ReplyDamage::ReadError:
        return "Error reading file.";
    case ReplyDamage::EndOfData:
        return "Unexpected end of file.";
    case ReplyDamage::TextTooLong:
        return "Received text longer than " + std::to_string(limit) + " characters";
    case ReplyDamage::ControlCharacter:
        return "Received text with a control character";
    case ReplyDamage::DataAfterEnd:
        return "Received data after the end of the reply";
    }
    return {};
}

// groupIndex counts from zero and is shown from one, so index 0 names "group name 1"; the other
// fields ignore it.
std::string fieldName(ReplyField field, std::size_t groupIndex)
{
    switch (field) {
    case ReplyField::Version:
        return "version";
    case ReplyField::Account:
        return "account";
    case ReplyField::Reserved:
        return "reserved";
    case ReplyField::ServerMessage:
        return "server message";
    case ReplyField::Code:
        return "CODE";
    case ReplyField::Service:
        return "SERVICE";
    case ReplyField::ServiceDescription:
        return "service DESCRIP";
    case ReplyField::GroupName:
        return "group name " + std::to_string(groupIndex + 1);
    case ReplyField::Received:
        return "RECEIVED";
    case ReplyField::Abbrev:
        return "ABBREV";
    case ReplyField::StockDescription:
        return "stock DESCRIP";
    case ReplyField::GroupWord:
        return "group word";
    case ReplyField::PriceService:
        return "price SERVICE";
    case ReplyField::PriceAbbrev:
        return "price ABBREV";
    case ReplyField::RecordCount:
        return "record count";
    case ReplyField::DayRecord:
        return "day record";
    case ReplyField::AfterEnd:
        return "end";
    }
    return {};
}

// data_ points into the caller's piece with no copy, so the piece must stay valid until the stream
// has read it. base_ gains the size of the piece before, so offsets count from the start of the
// whole reply: after pieces of 100 and 50 bytes, the third piece starts at 150.
void ReplyStream::feed(std::span<const std::uint8_t> piece)
{
    base_ += static_cast<std::int64_t>(size_);
    data_ = piece.data();
    size_ = piece.size();
    pos_ = 0;
}

// Only recorded here; next reports it once the bytes already fed have been decoded.
void ReplyStream::readFailed()
{
    readFailed_ = true;
}

// The failure sticks: failed_ makes every later next return Failed at once. The offset is the
// start of the field when it had begun (a text cut over pieces is reported where it began), else
// the current position.
ReplyStream::Next ReplyStream::fail(ReplyDamage damage, std::size_t limit)
{
    failed_ = true;
    failure_.damage = damage;
    failure_.field = field_;
    failure_.offset = inField_ ? fieldOffset_ : position();
    failure_.itemOffset = itemOffset_;
    failure_.limit = limit;
    return Next::Failed;
}

// With inField_ false, step's next call records the field's offset, resets fixedHave_ and clears
// the item's text for this field before reading.
void ReplyStream::startField(ReplyField field)
{
    field_ = field;
    inField_ = false;
}

// The item runs from itemOffset_ to the current position, and the next item starts there: a header
// read from offset 0 (1 version byte, 4 account, 4 reserved) spans 0 to 9.
ReplyStream::Next ReplyStream::yield(ReplyItemKind kind, ReplyField nextField)
{
    item_.kind = kind;
    item_.offset = itemOffset_;
    item_.end = position();
    itemOffset_ = item_.end;
    startField(nextField);
    return Next::Item;
}

// Takes a NUL-terminated text of at most `limit` characters into `text`, which keeps what an earlier
// piece held of it.
ReplyStream::Take ReplyStream::takeText(std::string &text, std::size_t limit, bool key)
{
    // Bytes still allowed, the NUL included: with a limit of 8 and 5 characters already held, room
    // is 4 (3 characters and the NUL). Text never grows past limit, so room is at least 1.
    const std::size_t room = limit + 1 - text.size(); // bytes still allowed, the NUL included
    const std::size_t available = size_ - pos_;
    const std::size_t look = std::min(room, available);
    const std::uint8_t *from = data_ + pos_;
    const auto *nul = static_cast<const std::uint8_t *>(std::memchr(from, 0, look));
    const std::size_t length = nul ? static_cast<std::size_t>(nul - from) : look;
    // A control character is reported ahead of a too-long text, and only bytes before the NUL are
    // checked.
    if (key && std::any_of(from, from + length, isControl))
        return Take::Control;
    // Too long only when the whole room lay in this piece and held no NUL; a piece that ends
    // sooner leaves the text open for the next piece.
    if (!nul && available >= room)
        return Take::TooLong;
    text.append(reinterpret_cast<const char *>(from), length);
    // The NUL is passed over but never appended to the text.
    pos_ += nul ? length + 1 : length;
    return nul ? Take::Done : Take::More;
}

// Gathers a fixed-size field in fixed_ across pieces; fixedHave_ is reset when the field begins,
// so a field cut after 3 of 4 bytes finishes with 1 byte of the next piece.
bool ReplyStream::takeFixed(std::size_t size)
{
    const std::size_t n = std::min(size - fixedHave_, size_ - pos_);
    std::memcpy(fixed_.data() + fixedHave_, data_ + pos_, n);
    fixedHave_ += n;
    pos_ += n;
    return fixedHave_ == size;
}

ReplyStream::Next ReplyStream::textField(std::string &text, std::size_t limit, bool key)
{
    switch (takeText(text, limit, key)) {
    case Take::Done:
        return Next::Item;
    case Take::More:
        return Next::NeedData;
    case Take::TooLong:
        return fail(ReplyDamage::TextTooLong, limit);
    case Take::Control:
        return fail(ReplyDamage::ControlCharacter);
    }
    return Next::NeedData;
}

// Steps until an item, the end or a failure. At the end of a piece a read error wins; without the
// end of data it asks for more. At the end of data the reply ends cleanly only between fields
// awaiting AfterEnd, after the price data ended; anywhere else it fails with EndOfData.
ReplyStream::Next ReplyStream::next()
{
    if (failed_)
        return Next::Failed;
    for (;;) {
        if (finished_)
            return Next::End;
        if (pos_ == size_) {
            if (readFailed_)
                return fail(ReplyDamage::ReadError);
            if (!dataEnded_)
                return Next::NeedData;
            if (field_ == ReplyField::AfterEnd && !inField_)
                return finished_ = true, Next::End;
            return fail(ReplyDamage::EndOfData);
        }
        const Next result = step();
        if (result != Next::NeedData)
            return result;
    }
}

// Reads on in the field that field_ names: NeedData when the piece ran out inside it (or the field
// was taken and the item goes on), Item when an item was completed, Failed.
ReplyStream::Next ReplyStream::step()
{
    // The first step of a field clears its text, so a field cut over pieces appends to a fresh
    // string while a half-taken one keeps what it holds.
    if (!inField_) {
        inField_ = true;
        fieldOffset_ = position();
        fixedHave_ = 0;
        switch (field_) {
        case ReplyField::ServerMessage:
            item_.message.clear();
            break;
        case ReplyField::Code:
            item_.service.code.clear();
            break;
        case ReplyField::ServiceDescription:
            item_.service.description.clear();
            break;
        case ReplyField::GroupName:
            item_.service.groupNames[groupIndex_].clear();
            break;
        case ReplyField::Abbrev:
            item_.stock.abbrev.clear();
            break;
        case ReplyField::StockDescription:
            item_.stock.description.clear();
            break;
        case ReplyField::PriceAbbrev:
            item_.entry.abbrev.clear();
            break;
        default:
            break;
        }
    }

    // A field taken whole moves on to the next one; a piece that ran out leaves it open. A text
    // field's Item means taken whole.
    Next r = Next::NeedData;
    switch (field_) {
    case ReplyField::Version:
        if (!takeFixed(1))
            return Next::NeedData;
        item_.version = fixed_[0];
        if (isOldReplyVersion(item_.version)) {
            yield(ReplyItemKind::OldVersion, ReplyField::Version);
            finished_ = true;
            return Next::Item;
        }
        startField(ReplyField::Account);
        return Next::NeedData;
    case ReplyField::Account:
        if (!takeFixed(4))
            return Next::NeedData;
        item_.account = fromBytes<std::int32_t>(fixed_.data());
        item_.reserved = 0;
        // Account 0 means a server message follows in place of the reserved word and catalogue;
        // reserved is left 0 for it.
        startField(item_.account == 0 ? ReplyField::ServerMessage : ReplyField::Reserved);
        return Next::NeedData;
    case ReplyField::Reserved:
        if (!takeFixed(4))
            return Next::NeedData;
        item_.reserved = fromBytes<std::uint32_t>(fixed_.data());
        return yield(ReplyItemKind::Header, ReplyField::Code);
    case ReplyField::ServerMessage:
        if ((r = textField(item_.message, kMaxServerMessageLength, false)) != Next::Item)
            return r;
        yield(ReplyItemKind::ServerMessage, ReplyField::Version);
        finished_ = true;
        return Next::Item;
    case ReplyField::Code:
        if ((r = textField(item_.service.code, kMaxReplyCodeLength, true)) != Next::Item)
            return r;
        // An empty CODE ends the catalogue; the price data's service byte comes next.
        if (item_.service.code.empty())
            return yield(ReplyItemKind::EndOfCatalogue, ReplyField::PriceService);
        startField(ReplyField::Service);
        return Next::NeedData;
    case ReplyField::Service:
        if (!takeFixed(1))
            return Next::NeedData;
        item_.service.number = static_cast<std::int8_t>(fixed_[0]);
        startField(ReplyField::ServiceDescription);
        return Next::NeedData;
    case ReplyField::ServiceDescription:
        if ((r = textField(item_.service.description, kMaxReplyDescriptionLength, false))
            != Next::Item)
            return r;
        groupIndex_ = 0;
        startField(ReplyField::GroupName);
        return Next::NeedData;
    case ReplyField::GroupName:
        if ((r = textField(item_.service.groupNames[groupIndex_], kMaxReplyDescriptionLength, false))
            != Next::Item)
            return r;
        // kReplyGroupCount group names follow one another, then the RECEIVED float.
        startField(++groupIndex_ < kReplyGroupCount ? ReplyField::GroupName : ReplyField::Received);
        return Next::NeedData;
    case ReplyField::Received:
        if (!takeFixed(4))
            return Next::NeedData;
        item_.service.received = fromBytes<float>(fixed_.data());
        return yield(ReplyItemKind::Service, ReplyField::Abbrev);
    case ReplyField::Abbrev:
        if ((r = textField(item_.stock.abbrev, kMaxReplyStockAbbrevLength, true)) != Next::Item)
            return r;
        // An empty ABBREV ends one service's stock list, and CODE of the next service follows.
        if (item_.stock.abbrev.empty())
            return yield(ReplyItemKind::EndOfStockList, ReplyField::Code);
        startField(ReplyField::StockDescription);
        return Next::NeedData;
    case ReplyField::StockDescription:
        if ((r = textField(item_.stock.description, kMaxReplyDescriptionLength, false))
            != Next::Item)
            return r;
        startField(ReplyField::GroupWord);
        return Next::NeedData;
    case ReplyField::GroupWord:
        if (!takeFixed(4))
            return Next::NeedData;
        item_.stock.groupWord = fromBytes<std::uint32_t>(fixed_.data());
        return yield(ReplyItemKind::Stock, ReplyField::Abbrev);
    case ReplyField::PriceService:
        if (!takeFixed(1))
            return Next::NeedData;
        item_.priceService = static_cast<std::int8_t>(fixed_[0]);
        // Service byte 0 ends the price data; any byte after it fails with DataAfterEnd.
        if (item_.priceService == 0)
            return yield(ReplyItemKind::EndOfPrices, ReplyField::AfterEnd);
        return yield(ReplyItemKind::PriceSection, ReplyField::PriceAbbrev);
    case ReplyField::PriceAbbrev:
        if ((r = textField(item_.entry.abbrev, kMaxReplyPriceAbbrevLength, true)) != Next::Item)
            return r;
        if (item_.entry.abbrev.empty())
            return yield(ReplyItemKind::EndOfPriceSection, ReplyField::PriceService);
        startField(ReplyField::RecordCount);
        return Next::NeedData;
    case ReplyField::RecordCount:
        if (!takeFixed(1))
            return Next::NeedData;
        item_.entry.countByte = fixed_[0];
        item_.entry.records.clear();
        // The count is read as a signed byte: 0x05 gives 5 records, while 0xFE gives -2, taken as
        // 0, and the entry is yielded empty. countByte keeps the raw byte.
        recordsLeft_ = std::max(0, static_cast<int>(static_cast<std::int8_t>(fixed_[0])));
        if (recordsLeft_ == 0)
            return yield(ReplyItemKind::PriceEntry, ReplyField::PriceAbbrev);
        startField(ReplyField::DayRecord);
        return Next::NeedData;
    case ReplyField::DayRecord: {
        if (!takeFixed(kDayRecordSize))
            return Next::NeedData;
        DayRecord &day = item_.entry.records.emplace_back();
        // A record holds floats date, open, close, low and high at offsets 0, 4, 8, 12 and 16
        // (close before low and high), then the int32 volume at 20.
        day.date = fromBytes<float>(fixed_.data());
        day.open = fromBytes<float>(fixed_.data() + 4);
        day.close = fromBytes<float>(fixed_.data() + 8);
        day.low = fromBytes<float>(fixed_.data() + 12);
        day.high = fromBytes<float>(fixed_.data() + 16);
        day.volume = fromBytes<std::int32_t>(fixed_.data() + 20);
        if (--recordsLeft_ > 0) {
            startField(ReplyField::DayRecord);
            return Next::NeedData;
        }
        return yield(ReplyItemKind::PriceEntry, ReplyField::PriceAbbrev);
    }
    case ReplyField::AfterEnd:
        // Reached only with a byte present after the end, since next checks for the end of data
        // first.
        return fail(ReplyDamage::DataAfterEnd);
    }
    return Next::NeedData;
}

// Reads chunks into the stream until it yields something other than NeedData. A read of 0 bytes is
// a read error when ferror says so, else the end of the file; the stream's next call then reports
// either one.
ReplyStream::Next ReplyFileReader::next()
{
    for (;;) {
        const ReplyStream::Next r = stream_.next();
        if (r != ReplyStream::Next::NeedData)
            return r;
        buffer_.resize(kFileChunk);
        const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        buffer_.resize(n);
        stream_.feed(buffer_);
        if (n == 0) {
            if (std::ferror(file_))
                stream_.readFailed();
            else
                stream_.endOfData();
        }
    }
}

} // namespace qb
