// The test data server's own pieces: its CRC, request parser, choice of reply, cutting into blocks
// that never split a field, block framing with faults, and its options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "faults.h"
#include "framing.h"
#include "reply_content.h"
#include "request.h"
#include "server.h"
#include "server_crc.h"

namespace qbserver {
namespace {

using qb::replies::DayRecord;
using qb::replies::ReplyBuilder;
using Bytes = std::vector<std::uint8_t>;

// Request bytes, little-endian.
class Put
{
public:
    Put &byte(std::uint8_t v) { return raw(&v, 1); }
    Put &i32(std::int32_t v) { return raw(&v, 4); }
    Put &f32(float v) { return raw(&v, 4); }
    Put &text(const std::string &v) { return raw(v.c_str(), v.size() + 1); }
    Bytes bytes;

private:
    Put &raw(const void *p, std::size_t n)
    {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
        return *this;
    }
};

Bytes downloadBytes()
{
    Put p;
    // 40 bytes in all: account 42, kind '*', an empty text, services 1 and 2 with received dates
    // 12 and -1, and two zero bytes at offsets 16 and 17. List one (service 1) names B from 11 and
    // C from 3 and ends with a zero at 31. List two (service 2) names D from 5 and ends with the
    // zero at 39.
    p.i32(42).byte('*').text("").byte(1).f32(12).byte(2).f32(-1).byte(0);
    p.byte(0).byte(1).text("B").f32(11).text("C").f32(3);
    p.byte(0).byte(2).text("D").f32(5);
    p.byte(0);
    return p.bytes;
}

Bytes smsBytes()
{
    Put p;
    p.i32(7).byte('+').text("").byte(254);
    // Five alerts with ids 100 to 104, each uploaded with status id - 100. The reply tests rely on
    // that pairing.
    for (std::int32_t status = 0; status <= 4; ++status)
        p.text("BHP")
            .text("ASX")
            .byte(2)
            .i32(100 + status)
            .text("6140000000")
            .f32(45000.5f)
            .f32(41.5f)
            .f32(35.25f)
            .i32(status);
    // A zero byte ends the alerts; the trailing-byte case below shows that anything after it is
    // refused.
    p.byte(0);
    return p.bytes;
}

TEST(ServerCrc, KnownValues)
{
    const Bytes digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The two CRC functions are checked apart only on bytes with the top bit set (0x80, 0xFF),
    // where their values differ.
    EXPECT_EQ(blockCrc(digits), 0x31C3);
    EXPECT_EQ(blockCrc(Bytes{'a', 'b', 'c'}), 0x9DD6);
    EXPECT_EQ(blockCrc(Bytes{0x80}), 0x9277);
    EXPECT_EQ(blockCrc(Bytes{0xFF}), 0x1D0F);
    EXPECT_EQ(xmodemCrc(Bytes{0x80}), 0x9188);
    EXPECT_EQ(xmodemCrc(Bytes{0xFF}), 0x1EF0);
}

TEST(ServerRequest, ParsesDownloadAndSmsRequests)
{
    const auto download = std::get<DownloadRequest>(parseRequest(downloadBytes()));
    EXPECT_EQ(download.account, 42);
    ASSERT_EQ(download.services.size(), 2u);
    EXPECT_EQ(download.services[1].received, -1.0f);
    ASSERT_EQ(download.lists.size(), 2u);
    EXPECT_EQ(download.lists[0].service, 1);
    ASSERT_EQ(download.lists[0].stocks.size(), 2u);
    EXPECT_EQ(download.lists[0].stocks[1].abbrev, "C");
    EXPECT_EQ(download.lists[1].stocks[0].day1, 5.0f);

    const auto sms = std::get<SmsRequest>(parseRequest(smsBytes()));
    EXPECT_EQ(sms.account, 7);
    ASSERT_EQ(sms.alerts.size(), 5u);
    EXPECT_EQ(sms.alerts[3].uniqueId, 103);
    EXPECT_EQ(sms.alerts[3].phone, "6140000000");
    EXPECT_EQ(sms.alerts[3].stopLoss, 35.25f);
}

// Every strict prefix of each request is parsed. Only the listed sizes may parse; all others must
// throw RequestError.
TEST(ServerRequest, RefusesEveryCutAndOddForms)
{
    // A download request cut right after a list is a whole request for fewer lists.
    const struct
    {
        Bytes whole;
        std::vector<std::size_t> wholeAt;
    } requests[] = {{downloadBytes(), {18, 32}}, {smsBytes(), {}}};
    for (const auto &r : requests) {
        std::vector<std::size_t> accepted;
        for (std::size_t size = 0; size < r.whole.size(); ++size) {
            try {
                // The cast to long fits the iterator's difference type for the prefix end.
                parseRequest(Bytes(r.whole.begin(), r.whole.begin() + static_cast<long>(size)));
                accepted.push_back(size);
            } catch (const RequestError &) {
            }
        }
        EXPECT_EQ(accepted, r.wholeAt);
    }
    // A 256-character text after the kind byte must be refused.
    Bytes longText = Put().i32(1).byte('*').bytes;
    longText.insert(longText.end(), 256, 'x');
    longText.push_back(0);
    Bytes trailing = smsBytes();
    trailing.push_back(9);
    // Refused in turn: an unknown kind '?', the over-long text, an SMS request with 0 where
    // smsBytes has 254, and a whole SMS request with one byte appended.
    for (const Bytes &odd : {Put().i32(1).byte('?').text("").byte(0).byte(0).bytes,
                             longText,
                             Put().i32(1).byte('+').text("").byte(0).bytes,
                             trailing})
        EXPECT_THROW(parseRequest(odd), RequestError);
}

// Successive days have their first member counting up by one from first and their last member
// rising by 100; the other members are fixed.
std::vector<DayRecord> daysFrom(float first, int count)
{
    std::vector<DayRecord> days;
    for (int i = 0; i < count; ++i)
        days.push_back({first + static_cast<float>(i), 1, 2, 0.5f, 3, 100 * i});
    return days;
}

TEST(ServerReply, ChoosesTheDaysTheRequestAsksFor)
{
    MarketService one{1, "NZSE", "New Zealand", {}, {}};
    one.groupNames[0] = "Banks";
    one.stocks = {{"A", "Stock A", 1, daysFrom(10, 5)},
                  {"B", "Stock B", 0, daysFrom(10, 5)},
                  {"C", "Stock C", 2, daysFrom(10, 5)}};
    // Service one's stocks hold days dated 10 to 14 and service two's stock holds days dated 1 to
    // 3, so the catalogue carries 14 and 3.
    MarketService two{2, "ASX", "Australia", {}, {{"D", "Stock D", 0, daysFrom(1, 3)}}};
    const auto request = std::get<DownloadRequest>(parseRequest(downloadBytes()));

    ReplyBuilder expected;
    expected.header(kReplyVersion, 42);
    expected.service("NZSE", 1, "New Zealand", one.groupNames, 14);
    expected.stock("A", "Stock A", 1).stock("B", "Stock B", 0).stock("C", "Stock C", 2);
    expected.endStockList();
    expected.service("ASX", 2, "Australia", two.groupNames, 3).stock("D", "Stock D", 0);
    expected.endStockList().endCatalogue();
    const auto a = daysFrom(10, 5);
    expected.priceSection(1);
    // A is in no list, so the service's received date 12 applies and only days 13 and 14 go out
    // (subspan(3)). B's DAY1 11 sends 11 to 14, and C's DAY1 3 lies before all days, so all five
    // go.
    expected.prices("A", std::span(a).subspan(3)); // after RECEIVED 12
    expected.prices("B", std::span(a).subspan(1)); // named: from DAY1 11
    expected.prices("C", a);                       // named: from DAY1 3
    expected.endPriceSection().endPrices();        // service 2 was sent as -1

    const ReplyContent reply = downloadReply(request, {one, two}, {});
    EXPECT_EQ(reply.bytes, expected.bytes());
    // Block cuts may fall only at the builder's recorded boundaries, so those must match as well
    // as the bytes.
    EXPECT_EQ(reply.boundaries, expected.boundaries());

    DownloadRequest anonymous = request;
    anonymous.account = 0;
    ReplySettings settings;
    settings.account = 9;
    // An account of 0 in the request is replaced by the settings' account; its low byte sits at
    // index 1, after the leading byte.
    EXPECT_EQ(downloadReply(anonymous, {one}, settings).bytes[1], 9);
    const ReplyContent message = downloadReply(request, {one}, {.message = "Closed today"});
    // With a message set, the reply is just a leading 5, four zero bytes and the NUL-ended
    // message: no catalogue, no prices, and not the request's account 42.
    EXPECT_EQ(message.bytes,
              (Bytes{5, 0, 0, 0, 0, 'C', 'l', 'o', 's', 'e', 'd', ' ', 't', 'o', 'd', 'a', 'y', 0}));
}

TEST(ServerReply, SmsAlertsComeBackWithTheirNewStatus)
{
    const ReplyContent reply = smsReply(std::get<SmsRequest>(parseRequest(smsBytes())), {});
    // Header: a byte, the account, four bytes; then per alert key, id, phone, three floats, status.
    ASSERT_EQ(reply.bytes[1], 7);
    // The alerts start after the 9-byte header.
    std::size_t at = 9;
    std::vector<std::pair<std::int32_t, std::int32_t>> returned; // id, status
    // An empty key (a lone NUL) ends the alerts.
    while (reply.bytes[at] != 0) {
        const std::string key(reinterpret_cast<const char *>(&reply.bytes[at]));
        EXPECT_EQ(key, "BHPASX");
        at += key.size() + 1;
        std::int32_t id, status;
        std::memcpy(&id, &reply.bytes[at], 4);
        at += 4;
        // This skips the phone with its NUL and the 12 bytes of three floats, leaving the status.
        at += std::strlen(reinterpret_cast<const char *>(&reply.bytes[at])) + 1 + 12;
        std::memcpy(&status, &reply.bytes[at], 4);
        at += 4;
        returned.emplace_back(id, status);
    }
    // Exactly one byte, the empty key, follows the last alert.
    EXPECT_EQ(at + 1, reply.bytes.size());
    // New and waiting alerts confirmed, confirmed and sent ones kept, the deleted one gone.
    EXPECT_EQ(returned,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 1},
                                                                  {101, 1},
                                                                  {103, 3},
                                                                  {104, 1}}));
}

TEST(ServerReply, HeldSmsAlertsFollowTheUploadedOnes)
{
    SmsRequest request;
    request.account = 7;
    ReplySettings settings;
    settings.heldSmsAlerts.push_back({"XYZASX", 77, "021", 45300.5f, 1.25f, 0.5f, 4});
    const ReplyContent reply = smsReply(request, settings);
    // Header, then the held alert field by field, then the empty key; a block may end after each.
    const Bytes alert = {'X', 'Y', 'Z', 'A', 'S', 'X', 0, 77, 0, 0, 0, '0', '2', '1', 0};
    // 9 header bytes, then 15 bytes of key, id and phone, 16 bytes of three floats and status, and
    // 1 terminator: 41 in all.
    ASSERT_EQ(reply.bytes.size(), 9 + alert.size() + 16 + 1);
    EXPECT_TRUE(std::equal(alert.begin(), alert.end(), reply.bytes.begin() + 9));
    std::int32_t status = 0;
    std::memcpy(&status, &reply.bytes[9 + alert.size() + 12], 4);
    // The held alert's status 4 comes back unchanged, whereas an uploaded status 4 comes back as
    // 1.
    EXPECT_EQ(status, 4);
    // The boundaries fall after the header (9), key (16), id (20), phone "021" with its NUL (24),
    // each float (28, 32, 36), the status (40) and the terminator (41).
    EXPECT_EQ(reply.boundaries, (std::vector<std::size_t>{9, 16, 20, 24, 28, 32, 36, 40, 41}));
}

TEST(ReplyBuilder, LongHistoriesGoOutInEntriesOf127Days)
{
    ReplyBuilder builder;
    const auto days = daysFrom(100, 300);
    builder.priceSection(1).prices("LONG", days);
    // 300 days split into entries of 127, 127 and 46.
    ASSERT_EQ(builder.entries().size(), 3u);
    EXPECT_EQ(builder.entries()[0].count, 127u);
    EXPECT_EQ(builder.entries()[2].count, 46u);
    const std::size_t second = builder.entries()[1].offset;
    // Each day takes 24 bytes. The first entry is one section byte, "LONG" with its NUL (5), a
    // count byte (1) and 127 days, so the second entry starts at 3055.
    EXPECT_EQ(second, 1 + 127 * 24 + 5 + 1);
    EXPECT_EQ(builder.bytes()[second + 5], 127); // the count after "LONG" and its NUL
    float date;
    std::memcpy(&date, &builder.bytes()[second + 6], 4);
    // The second entry repeats the name and count and starts at the 128th day, dated 100 + 127.
    EXPECT_EQ(date, 227.0f);
}

TEST(CutReply, BlocksEndOnlyBetweenFields)
{
    MarketService service = syntheticService(1, "NZSE", 5, 20);
    service.groupNames[31] = "Last group";
    const auto request = std::get<DownloadRequest>(
        parseRequest(Put().i32(1).byte('*').text("").byte(1).f32(0).byte(0).byte(0).bytes));
    const ReplyContent reply = downloadReply(request, {service}, {});
    // The last group name and the received date travel together.
    const std::string_view lastGroup = "Last group";
    const auto groupEnd = std::search(reply.bytes.begin(), reply.bytes.end(), lastGroup.begin(), lastGroup.end())
                          - reply.bytes.begin() + 11;
    EXPECT_EQ(std::count(reply.boundaries.begin(),
                         reply.boundaries.end(),
                         static_cast<std::size_t>(groupEnd)),
              0);

    // 24 is the smallest size tried, one day's record. 1021 is the largest the options accept (see
    // --max-data 1022 refused below).
    for (const std::size_t maxData : {24u, 60u, 125u, 126u, 1021u}) {
        SCOPED_TRACE(maxData);
        const std::vector<Piece> pieces = cutReply(reply, maxData);
        std::size_t at = 0;
        for (const Piece &piece : pieces) {
            EXPECT_EQ(piece.begin, at);
            // Pieces must run back to back from 0, each no longer than maxData and each ending on
            // a recorded boundary; together they must cover the whole reply.
            EXPECT_LE(piece.end - piece.begin, maxData);
            EXPECT_TRUE(
                std::binary_search(reply.boundaries.begin(), reply.boundaries.end(), piece.end));
            at = piece.end;
        }
        EXPECT_EQ(at, reply.bytes.size());
    }
    EXPECT_THROW(cutReply(reply, 23), std::runtime_error);                // a day does not fit
    // With no boundaries the reply is raw and may be cut anywhere: 250 bytes at 100 give pieces of
    // 100, 100 and 50.
    EXPECT_EQ(cutReply(ReplyContent{Bytes(250, 1), {}}, 100).size(), 3u); // raw: anywhere
    // Even an empty reply yields one (empty) block.
    EXPECT_EQ(cutReply(ReplyContent{}, 100).size(), 1u);                  // one empty block
}

TEST(FrameReplyBlock, SizesEndMarkAndFaults)
{
    const Bytes small(125, 0x90), large(126, 0x90);
    const Bytes soh = frameReplyBlock(300, small, false, {});
    // 125 bytes fit an SOH frame: 3 header bytes, a 128-byte area holding the 2 length bytes, the
    // data and the end mark, then 2 CRC bytes, 133 in all.
    ASSERT_EQ(soh.size(), 133u);
    // SOH, block 300 modulo 256 = 44, its complement 255 - 44 = 211, then the length 125 as two
    // little-endian bytes.
    EXPECT_EQ((Bytes{soh[0], soh[1], soh[2], soh[3], soh[4]}), (Bytes{1, 44, 211, 125, 0}));
    EXPECT_EQ(soh[3 + 2 + 125], 0); // more blocks follow
    const Bytes stx = frameReplyBlock(0, large, true, {});
    // 126 bytes plus 3 do not fit 128, so STX with a 1024-byte area: 3 + 1024 + 2 = 1029.
    ASSERT_EQ(stx.size(), 1029u);
    EXPECT_EQ(stx[0], 2);
    EXPECT_EQ(stx[3 + 2 + 126], 0xFF); // the last block
    const auto crcOf = [](const Bytes &block) {
        // The CRC is read high byte first from the frame's last two bytes.
        return static_cast<std::uint16_t>(block[block.size() - 2] << 8 | block.back());
    };
    // It covers the whole padded 1024-byte area after the 3 header bytes.
    EXPECT_EQ(crcOf(stx), blockCrc(std::span(stx).subspan(3, 1024)));

    const Bytes longer = frameReplyBlock(0, large, true, {parseFault("length@0")});
    // The length@0 fault writes 1022 into block 0's length field in place of 126.
    EXPECT_EQ(longer[3] | longer[4] << 8, 1022);
    EXPECT_EQ(crcOf(longer), blockCrc(std::span(longer).subspan(3, 1024))); // the CRC fits it
    const Bytes plain = frameReplyBlock(0, large, true, {parseFault("plain-crc")});
    EXPECT_EQ(crcOf(plain), xmodemCrc(std::span(plain).subspan(3, 1024)));
    // The data bytes 0x90 have the top bit set, so the two CRCs differ.
    EXPECT_NE(crcOf(plain), crcOf(stx));
    // A fault aimed at block 1 leaves block 0's frame byte for byte unchanged.
    EXPECT_EQ(frameReplyBlock(0, large, true, {parseFault("number@1")}), stx); // another block's
}

TEST(ServerOptions, FaultsAndOptions)
{
    // The form is kind, an optional ":seconds" and "@block".
    const Fault stall = parseFault("stall:1.5@7");
    EXPECT_EQ(stall.kind, FaultKind::Stall);
    EXPECT_EQ(stall.block, 7u);
    EXPECT_EQ(stall.seconds, 1.5);
    EXPECT_EQ(parseFault("no-first-byte").kind, FaultKind::NoFirstByte);
    // Refused: a stall without seconds, an empty or non-numeric block, an unknown kind, negative
    // seconds and a second "@".
    for (const char *bad : {"stall", "crc-high@", "crc-high@x", "nonsense", "stall:-1", "close@1@2"})
        EXPECT_THROW(parseFault(bad), std::invalid_argument) << bad;

    const ServerOptions options = parseServerOptions({"--listen",
                                                      "::1:0",
                                                      "--once",
                                                      "--max-data",
                                                      "125",
                                                      "--account",
                                                      "9",
                                                      "--synthetic",
                                                      "3,XNZ,2,4",
                                                      "--fault",
                                                      "short@2",
                                                      "--message",
                                                      "Hello, world",
                                                      "--sms-extra",
                                                      "XYZASX,77,021 555,45300.5,1.25,0.5,4"});
    // "::1:0" splits at its last colon, so an IPv6 host keeps its own colons.
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 0);
    EXPECT_TRUE(options.once);
    EXPECT_EQ(options.maxData, 125u);
    EXPECT_EQ(options.reply.account, 9);
    ASSERT_EQ(options.market.size(), 1u);
    // "3,XNZ,2,4" gives one service with 2 stocks of 4 days each.
    EXPECT_EQ(options.market[0].stocks.size(), 2u);
    EXPECT_EQ(options.market[0].stocks[0].days.size(), 4u);
    EXPECT_EQ(options.faults.size(), 1u);
    EXPECT_EQ(options.reply.message, "Hello, world");
    ASSERT_EQ(options.reply.heldSmsAlerts.size(), 1u);
    const HeldSmsAlert &held = options.reply.heldSmsAlerts[0];
    EXPECT_EQ(held.abbrevPfo, "XYZASX");
    EXPECT_EQ(held.uniqueId, 77);
    EXPECT_EQ(held.phone, "021 555");
    EXPECT_EQ(held.expire, 45300.5f);
    EXPECT_EQ(held.startGain, 1.25f);
    EXPECT_EQ(held.stopLoss, 0.5f);
    EXPECT_EQ(held.statusCode, 4);
    // Refused: a max-data over 1021, a listen address without a colon, an unknown option, a
    // synthetic spec of three fields, an SMS extra of six fields or with a non-number float, and
    // an option missing its value.
    for (const std::vector<std::string> &bad : {std::vector<std::string>{"--max-data", "1022"},
                                                {"--listen", "nocolon"},
                                                {"--bogus", "1"},
                                                {"--synthetic", "1,X,2"},
                                                {"--sms-extra", "K,1,P,1,2,3"},
                                                {"--sms-extra", "K,1,P,x,2,3,4"},
                                                {"--account"}})
        EXPECT_THROW(parseServerOptions(bad), std::invalid_argument);
}

TEST(ServerOptions, ModemOptionsAndFaultsOfRepeatedSendings)
{
    const Fault lost = parseFault("lost-header@3*2");
    EXPECT_EQ(lost.kind, FaultKind::LostHeader);
    EXPECT_EQ(lost.block, 3u);
    // "*2" gives the number of times the fault repeats; without it, times is 1, and 0 is refused.
    EXPECT_EQ(lost.times, 2);
    EXPECT_EQ(parseFault("lost-crc").times, 1);
    EXPECT_THROW(parseFault("crc-high@1*0"), std::invalid_argument);

    const ServerOptions options = parseServerOptions({"--modem",
                                                      "--pty-link",
                                                      "/tmp/ttyQ",
                                                      "--dial-answer",
                                                      "\\r\\nBUSY\\r\\n",
                                                      "--dial-split",
                                                      "3",
                                                      "--ignore-openers",
                                                      "2",
                                                      "--opener-can",
                                                      "--nak",
                                                      "1:2",
                                                      "--can",
                                                      "4"});
    ASSERT_TRUE(options.modem);
    EXPECT_EQ(options.modem->ptyLink, "/tmp/ttyQ");
    // The escaped \r and \n in the argument become real carriage returns and line feeds.
    EXPECT_EQ(options.modem->dialAnswer, "\r\nBUSY\r\n");
    EXPECT_EQ(options.modem->dialSplit, 3u);
    EXPECT_EQ(options.modem->ignoreOpeners, 2);
    EXPECT_TRUE(options.modem->openerCan);
    // "--nak 1:2" maps 1 to 2; a value without the colon is refused below.
    EXPECT_EQ(options.modem->nakRequest, (std::map<std::uint32_t, int>{{1, 2}}));
    EXPECT_EQ(options.modem->canRequest, 4u);
    // --modem needs --pty-link, and --pty-link needs --modem.
    for (const std::vector<std::string> &bad : {std::vector<std::string>{"--modem"},
                                                {"--pty-link", "/tmp/x"},
                                                {"--modem", "--pty-link", "/x", "--nak", "1"}})
        EXPECT_THROW(parseServerOptions(bad), std::invalid_argument);
}

} // namespace
} // namespace qbserver
