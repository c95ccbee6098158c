// Writing a reply stream as a reply script.
#include "replies/reply_dump.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "received/reply_stream.h"
#include "replies/reply_script.h"

namespace qb::replies {

namespace {

// Appends the pieces (appending piece by piece keeps clear of a false alarm of GCC 12 about
// "literal" + string).
void add(std::string &out, std::initializer_list<std::string_view> pieces)
{
    for (const std::string_view piece : pieces)
        out.append(piece);
}

// The offset follows "  #", which the script reader takes as the start of a comment, so the line
// reads back the same.
std::string at(std::int64_t offset)
{
    std::string text = "  # at ";
    add(text, {std::to_string(offset), "\n"});
    return text;
}

void writeItem(std::string &out, const ReplyItem &item)
{
    // Each item becomes the script lines that rebuild its bytes, and its offset ends the item's
    // first line.
    switch (item.kind) {
    // Only the version line is written for an old-version reply.
    case ReplyItemKind::OldVersion:
        add(out, {"version ", std::to_string(item.version), at(item.offset)});
        break;
    case ReplyItemKind::Header:
    case ReplyItemKind::ServerMessage:
        add(out, {"version ", std::to_string(item.version), at(item.offset)});
        add(out, {"account ", std::to_string(item.account), "\n"});
        if (item.kind == ReplyItemKind::ServerMessage)
            add(out, {"message ", scriptText(item.message), "\n"});
        else if (item.reserved != 0)
            add(out, {"reserved ", scriptHex8(item.reserved), "\n"});
        break;
    case ReplyItemKind::Service: {
        const ReplyService &s = item.service;
        add(out,
            {"service ",
             scriptText(s.code),
             " ",
             std::to_string(s.number),
             " ",
             scriptText(s.description),
             " ",
             scriptDate(s.received),
             at(item.offset)});
        // Group lines count from 1, as the script's "group I" does. Empty names are left out
        // because a script service starts with every name empty.
        for (std::size_t i = 0; i < kReplyGroupCount; ++i)
            if (!s.groupNames[i].empty())
                add(out, {"group ", std::to_string(i + 1), " ", scriptText(s.groupNames[i]), "\n"});
        break;
    }
    case ReplyItemKind::Stock:
        add(out,
            {"stock ",
             scriptText(item.stock.abbrev),
             " ",
             scriptText(item.stock.description),
             " ",
             scriptHex8(item.stock.groupWord),
             at(item.offset)});
        break;
    case ReplyItemKind::PriceSection:
        add(out, {"prices ", std::to_string(item.priceService), at(item.offset)});
        break;
    case ReplyItemKind::PriceEntry: {
        const ReplyPriceEntry &e = item.entry;
        add(out, {"entry ", scriptText(e.abbrev)});
        // The count is shown only where the count byte differs from the number of records read. An
        // entry whose count matches is then rebuilt through prices() and not as broken input.
        if (e.countByte != e.records.size())
            add(out, {" count ", std::to_string(e.countByte)});
        out += at(item.offset);
        for (const DayRecord &d : e.records)
            add(out,
                {"day ",
                 scriptDate(d.date),
                 " ",
                 scriptFloat(d.open),
                 " ",
                 scriptFloat(d.close),
                 " ",
                 scriptFloat(d.low),
                 " ",
                 scriptFloat(d.high),
                 " ",
                 std::to_string(d.volume),
                 "\n"});
        break;
    }
    default:
        break; // the closing bytes, which the text adds by itself
    }
}

// " HEX..." in words of 32 bytes; nothing for no bytes.
std::string hexWords(std::span<const std::uint8_t> bytes)
{
    // For 70 bytes this gives " " and 64 digits twice, then " " and 12 digits.
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 32)
        add(out, {" ", scriptHex(bytes.subspan(i, std::min<std::size_t>(32, bytes.size() - i)))});
    return out;
}

// These items are not written, because the script adds their closing bytes again where the next
// item needs them.
bool closesAList(ReplyItemKind kind)
{
    return kind == ReplyItemKind::EndOfStockList || kind == ReplyItemKind::EndOfCatalogue
           || kind == ReplyItemKind::EndOfPriceSection || kind == ReplyItemKind::EndOfPrices;
}

} // namespace

ReplyDump dumpReply(std::span<const std::uint8_t> stream)
{
    // The whole stream is fed and marked as ended before any item is read.
    ReplyStream reader;
    reader.feed(stream);
    reader.endOfData();
    std::string out;
    // The first byte that no written line stands for: closing bytes count only where a later item
    // (or the end) implies them.
    std::int64_t unwritten = 0;
    bool oldVersion = false;
    for (;;) {
        const ReplyStream::Next next = reader.next();
        if (next == ReplyStream::Next::Item) {
            const ReplyItem &item = reader.item();
            oldVersion = oldVersion || item.kind == ReplyItemKind::OldVersion;
            // A closing item does not move unwritten. If damage follows it, the raw bytes start
            // before its closing bytes and keep them.
            if (!closesAList(item.kind)) {
                writeItem(out, item);
                unwritten = item.end;
            }
            continue;
        }
        // On damage the raw bytes start at the end of the last written item.
        std::int64_t from = unwritten;
        if (next == ReplyStream::Next::Failed) {
            const ReplyFailure &failure = reader.failure();
            add(out,
                {"# damaged at ",
                 std::to_string(failure.offset),
                 ": ",
                 failure.text(),
                 " (",
                 fieldName(failure.field),
                 ")\n"});
        } else {
            // At the normal end the reader's position is where the raw tail starts, since the
            // closing bytes read before it are implied.
            from = reader.position(); // the end: every closing byte before it is implied
            if (from < static_cast<std::int64_t>(stream.size()))
                add(out, {"# not read from ", std::to_string(from), " on\n"});
        }
        // A damaged stream always gets a raw line, even an empty one, so the script ends with raw
        // bytes and no closing bytes are added to it. An unread tail is kept the same way.
        if (from < static_cast<std::int64_t>(stream.size()) || next == ReplyStream::Next::Failed)
            add(out, {"raw", hexWords(stream.subspan(static_cast<std::size_t>(from))), "\n"});
        return {out, next == ReplyStream::Next::Failed, oldVersion};
    }
}

} // namespace qb::replies
