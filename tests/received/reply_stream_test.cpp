// The reply stream reader: the items of a whole reply with their offsets, the same items however the
// stream is cut, and every kind of damage at the field where it lies.
#include <gtest/gtest.h>

#include <sstream>

#include "decoder_support.h"
#include "received/reply_stream.h"
#include "replies/reply_script.h"

namespace qb {
namespace {

using replies::ReplyBuilder;

// Builds count records whose date, third field and volume rise by one with i: days(130) gives
// dates 45000 to 45129, and the record at i = 127 reads back in describe as 45127/128.25/1127.
std::vector<replies::DayRecord> days(int count, float first = 45000)
{
    std::vector<replies::DayRecord> out;
    for (int i = 0; i < count; ++i)
        out.push_back({first + static_cast<float>(i), 1.5f, 1.25f + i, 1.0f, 2.0f, 1000 + i});
    return out;
}

// Every offset asserted in the first test follows from this exact layout, so adding or reordering
// a call here shifts them all.
ReplyBuilder sampleReply()
{
    ReplyBuilder b;
    b.header(5, 77, 0xA1B2C3D4)
        .service("NZSE", 1, "New Zealand", test::groupNames({"Banks", "", "Energy"}), 45290.0f)
        .stock("AIR", "Air New Zealand", 0x80000001)
        .stock("FBU", "Fletcher", 2)
        .endStockList()
        .service("ASX", 2, "", test::groupNames(), 45291.0f)
        .endStockList()
        .endCatalogue()
        .priceSection(1)
        .prices("AIR", days(130))
        .prices("FBU", days(0))
        .endPriceSection()
        .priceSection(2)
        .endPriceSection()
        .endPrices();
    return b;
}

// Renders one item as "offset-end kind fields". Kinds without a case of their own, such as the
// ends of stock lists, sections and the reply, all print "end".
std::string describe(const ReplyItem &item)
{
    std::ostringstream line;
    line << item.offset << '-' << item.end << ' ';
    switch (item.kind) {
    case ReplyItemKind::OldVersion:
        line << "old " << int(item.version);
        break;
    case ReplyItemKind::Header:
        line << "header " << int(item.version) << ' ' << item.account << ' ' << item.reserved;
        break;
    case ReplyItemKind::ServerMessage:
        line << "message " << item.message;
        break;
    case ReplyItemKind::Service:
        line << "service " << item.service.code << ' ' << int(item.service.number) << ' '
             << item.service.description << ' ' << item.service.received;
        // Each name is prefixed with '|', so an empty name shows as "||". The expected lines in
        // the first test show 32 names per service.
        for (const std::string &name : item.service.groupNames)
            line << '|' << name;
        break;
    case ReplyItemKind::Stock:
        line << "stock " << item.stock.abbrev << ' ' << item.stock.description << ' '
             << item.stock.groupWord;
        break;
    case ReplyItemKind::PriceSection:
        line << "section " << int(item.priceService);
        break;
    case ReplyItemKind::PriceEntry:
        line << "entry " << item.entry.abbrev << ' ' << int(item.entry.countByte);
        for (const DayRecord &d : item.entry.records)
            line << ' ' << d.date << '/' << d.close << '/' << d.volume;
        break;
    default:
        line << "end";
        break;
    }
    return line.str();
}

std::string describe(const ReplyFailure &failure)
{
    std::ostringstream line;
    // The field is printed through fieldName, so the expected strings below name fields such as
    // "CODE" or "price ABBREV" rather than enum values.
    line << "failed " << failure.text() << " at " << failure.offset << " in "
         << fieldName(failure.field) << " of item at " << failure.itemOffset;
    return line.str();
}

// Every item read through the stream as one line of text, the pieces fed as given; the failure, if
// any, last.
std::vector<std::string> readAll(const replies::Blocks &pieces)
{
    ReplyStream stream;
    std::vector<std::string> out;
    bool ended = false;
    // Pulls items until the stream asks for more data, ends or fails. Because every item is taken
    // before the next feed, a test sees the same lines whether the bytes arrive at once or one at
    // a time.
    auto drain = [&] {
        for (;;) {
            const ReplyStream::Next next = stream.next();
            if (next == ReplyStream::Next::Item) {
                out.push_back(describe(stream.item()));
                continue;
            }
            if (next == ReplyStream::Next::Failed)
                out.push_back(describe(stream.failure()));
            // A failure and the reply's end both set ended, so no further pieces are fed after
            // either.
            ended = next != ReplyStream::Next::NeedData;
            return;
        }
    };
    for (const auto piece : pieces) {
        stream.feed(piece);
        drain();
        if (ended)
            return out;
    }
    // Only after endOfData can a reply cut short be reported as an unexpected end of file instead
    // of waiting for more data.
    stream.endOfData();
    drain();
    return out;
}

std::vector<std::string> readWhole(std::span<const std::uint8_t> bytes)
{
    // The whole reply goes in as a single piece.
    return readAll({bytes});
}

TEST(ReplyStream, ItemsOfAWholeReplyWithTheirOffsets)
{
    const ReplyBuilder reply = sampleReply();
    const std::vector<std::string> items = readWhole(reply.bytes());
    ASSERT_EQ(items.size(), 16u) << ::testing::PrintToString(items);
    // The header spans 9 bytes: a version byte, then the account and the reserved word at 4 bytes
    // each; 0xA1B2C3D4 prints in decimal.
    EXPECT_EQ(items[0], "0-9 header 5 77 2712847316");
    EXPECT_EQ(items[1],
              "9-74 service NZSE 1 New Zealand 45290|Banks||Energy" + std::string(29, '|'));
    // The group word 0x80000001 prints as 2147483649, so it is read unsigned.
    EXPECT_EQ(items[2], "74-98 stock AIR Air New Zealand 2147483649");
    EXPECT_EQ(items[3], "98-115 stock FBU Fletcher 2");
    EXPECT_EQ(items[4], "115-116 end");
    EXPECT_EQ(items[5], "116-158 service ASX 2  45291" + std::string(32, '|'));
    // The unchecked items[6] covers 158-159, between ASX's service and the catalogue's end.
    EXPECT_EQ(items[7], "159-160 end"); // the catalogue
    EXPECT_EQ(items[8], "160-161 section 1");
    // 130 days go out as 127 and 3, each entry at the offset of its ABBREV.
    EXPECT_EQ(items[9].substr(0, 51), "161-3214 entry AIR 127 45000/1.25/1000 45001/2.25/1");
    EXPECT_EQ(items[10],
              "3214-3291 entry AIR 3 45127/128.25/1127 45128/129.25/1128 45129/130.25/1129");
    // FBU's entry is just its 4-byte ABBREV and a count byte of 0. Each section end and the end of
    // the prices then take a byte, through 3300.
    EXPECT_EQ(items[11], "3291-3296 entry FBU 0");
    EXPECT_EQ(items[15], "3299-3300 end"); // the price data
    ASSERT_EQ(reply.entries().size(), 3u);
    // The builder's own record of where it wrote the second entry agrees with the offset the
    // stream reports.
    EXPECT_EQ(reply.entries()[1].offset, 3214u);
}

TEST(ReplyStream, TheSameItemsHoweverTheStreamIsCut)
{
    const ReplyBuilder reply = sampleReply();
    const std::vector<std::string> whole = readWhole(reply.bytes());
    // Cutting into one-byte pieces forces every field to straddle a feed boundary.
    EXPECT_EQ(readAll(replies::cutEvery(reply.bytes(), 1)), whole);
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
        EXPECT_EQ(readAll(replies::cutRandomly(reply.bytes(), seed, 40)), whole) << seed;
    // Empty pieces anywhere change nothing.
    EXPECT_EQ(readAll(replies::cutAt(reply.bytes(), {0, 0, 10, 10, 3300})), whole);
}

TEST(ReplyStream, VersionsAndServerMessages)
{
    struct Case
    {
        std::string script;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"version 65\nraw 01000000", {"0-1 old 65"}}, // 'A': nothing further is read
        {"version 122\n", {"0-1 old 122"}},           // 'z'
        {"version 5\naccount 0\nmessage \"Pay up\"", {"0-12 message Pay up"}},
        // A letter-free version is taken; the closing bytes of an empty reply follow.
        {"version 5\naccount -3\nreserved 00000001", {"0-9 header 5 -3 1", "9-10 end", "10-11 end"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readWhole(replies::buildReply(c.script).bytes()), c.items) << c.script;
}

TEST(ReplyStream, DamageIsReportedAtItsField)
{
    const std::string header = "version 5\naccount 1\n";
    const std::string service = "service \"NZSE\" 1 \"\" 20240105\n";
    const std::string longText(128, 'd');
    struct Case
    {
        std::string script;
        std::string failure;
    };
    const Case cases[] = {
        {"raw 0501", "failed Unexpected end of file. at 1 in account of item at 0"},
        {header
             + "raw 4E5A53454E5A5345"
               "4E5A5345",
         "failed Received text longer than 10 characters at 9 in CODE of item at 9"},
        {header + "raw 4E5A090000",
         "failed Received text with a control character at 9 in CODE of item at 9"},
        {header + "service \"NZSE\" 1 \"" + longText + "\" 20240105",
         "failed Received text longer than 127 characters at 15 in service DESCRIP of item at 9"},
        {header + service + "stock \"ABCDEFGHIJK\" \"\" 0",
         "failed Received text longer than 10 characters at 52 in ABBREV of item at 52"},
        {header + service + "stock \"A\" \"\" 0\nraw 42000000",
         "failed Unexpected end of file. at 62 in group word of item at 59"},
        {header + "prices 1\nentry \"ABCDEFGHIJKLMNOPQRST\"",
         "failed Received text longer than 19 characters at 11 in price ABBREV of item at 11"},
        {header + "prices 1\nentry \"A\" count 2\nday 20240105 1 1 1 1 1\n",
         "failed Unexpected end of file. at 38 in day record of item at 11"},
        {header + "raw 0000 09",
         "failed Received data after the end of the reply at 11 in end of item at 11"},
        {"version 5\naccount 0\nmessage \"" + std::string(256, 'm') + "\"",
         "failed Received text longer than 255 characters at 5 in server message of item at 0"},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> items = readWhole(replies::buildReply(c.script).bytes());
        ASSERT_FALSE(items.empty()) << c.script;
        EXPECT_EQ(items.back(), c.failure) << c.script;
    }
    // At their limits the texts pass: a price ABBREV of 19, a description of 127, a message of 255.
    EXPECT_EQ(readWhole(replies::buildReply(header + "prices 1\nentry \"ABCDEFGHIJKLMNOPQRS\"")
                            .bytes())[3],
              "11-32 entry ABCDEFGHIJKLMNOPQRS 0");
    EXPECT_EQ(readWhole(replies::buildReply(header + "service \"NZSE\" 1 \"" + longText.substr(1)
                                            + "\" 20240105")
                            .bytes())
                  .size(),
              5u);
    EXPECT_EQ(readWhole(replies::buildReply("version 5\naccount 0\nmessage \""
                                            + std::string(255, 'm') + "\"")
                            .bytes())
                  .size(),
              1u);
}

TEST(ReplyStream, ACountByteOf200MeansNoRecords)
{
    const std::vector<std::string> items = readWhole(
        replies::buildReply("version 5\naccount 1\nprices 1\nentry \"A\" count 200\nentry \"B\"\n")
            .bytes());
    ASSERT_EQ(items.size(), 7u);
    // The count byte of 200 takes no records after it, so A's entry is just "A", its terminator
    // and the count (11-14), and B starts at 14.
    EXPECT_EQ(items[3], "11-14 entry A 200");
    EXPECT_EQ(items[4], "14-17 entry B 0");
}

TEST(ReplyStream, AFileThatCannotBeReadFailsWithAReadError)
{
    // Reads from this file fail once they reach byte 100 of the sample reply.
    const test::FailingReads source(sampleReply().bytes(), 100);
    ASSERT_NE(source.file(), nullptr);
    ReplyFileReader reader(source.file());
    int items = 0;
    ReplyStream::Next next;
    while ((next = reader.next()) == ReplyStream::Next::Item)
        ++items;
    EXPECT_EQ(next, ReplyStream::Next::Failed);
    // The header ends at 9, NZSE at 74 and AIR at 98, so FBU's ABBREV fills 98-101 and holds byte
    // 100.
    EXPECT_EQ(items, 3); // the header, NZSE and AIR; byte 100 lies in FBU's ABBREV
    EXPECT_EQ(reader.failure().damage, ReplyDamage::ReadError);
    EXPECT_EQ(reader.failure().field, ReplyField::Abbrev);
    EXPECT_EQ(reader.failure().text(), "Error reading file.");
}

} // namespace
} // namespace qb
