// The SMS alert reply decoder over a real main database: returned alerts rewriting or adding rows,
// the look-ups that fail, replies cut into blocks at every field, the server's message, and the
// replies it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "database/module_fixture_support.h"
#include "database/schema.h"
#include "link/sms_reply_decoder.h"

namespace qb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// An SMS reply; ends() holds the offset after every field.
class SmsReply
{
public:
    // Writes the leading byte 5 and the 32-bit account in host byte order, then four zero bytes
    // only when the account is nonzero, and records one offset for the whole header. Account 7
    // therefore takes 1 + 4 + 4 = 9 bytes, and account 0 takes 5 bytes with the server's text
    // right after them.
    SmsReply &header(std::int32_t account)
    {
        bytes_.push_back(5);
        put(account);
        // The header(0) case makes the server-message test's cut of 11 land just before the NUL: 5
        // header bytes plus the 6 characters of "Closed" end at offset 11.
        if (account != 0)
            put(std::uint32_t{0});
        ends_.push_back(bytes_.size());
        return *this;
    }
    // A string of n characters takes n + 1 bytes, because of its NUL. end() is an empty text, a
    // lone NUL that closes the alert list in every reply built here.
    SmsReply &text(const std::string &value)
    {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.push_back(0);
        ends_.push_back(bytes_.size());
        return *this;
    }
    // Fields are written in this order, each recording its own end offset. With key "BHPASX" and
    // phone "0274" an alert takes 7 + 4 + 5 + 4 + 4 + 4 + 4 = 32 bytes and adds seven offsets.
    SmsReply &alert(const std::string &key,
                    std::int32_t id,
                    const std::string &phone,
                    float expire,
                    float startGain,
                    float stopLoss,
                    std::int32_t status)
    {
        text(key).field(id).text(phone).field(expire).field(startGain).field(stopLoss);
        return field(status);
    }
    SmsReply &end() { return text(""); }
    // Every int32 and float used here adds 4 raw bytes.
    template<class T>
    SmsReply &field(T value)
    {
        put(value);
        ends_.push_back(bytes_.size());
        return *this;
    }
    const Bytes &bytes() const { return bytes_; }
    const std::vector<std::size_t> &ends() const { return ends_; }

private:
    // Copies through memcpy so the value's bytes go out as they lie in memory, with no conversion
    // of byte order.
    template<class T>
    void put(T value)
    {
        std::uint8_t raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes_.insert(bytes_.end(), raw, raw + sizeof value);
    }
    Bytes bytes_;
    std::vector<std::size_t> ends_;
};

class SmsReplyDecoderTest : public test::ModuleFixture
{
public:
    SmsReplyDecoderTest()
    {
        addList(50, "ASX", 2);
        addStock("ASX", "BHP");
        addStock("ASX", "RIO");
        // The stock exists, but "SABJSE" still fails on its list, giving the "unable to Locate
        // PfoCode JSE" line.
        addStock("JSE", "SAB"); // its list is not in PFOList
        resetAlerts();
    }

    // Alerts 100 and 101 of BHPASX, both waiting for confirmation.
    void resetAlerts()
    {
        // Clearing the table first lets every loop iteration start from the same two rows,
        // whatever an earlier decode rewrote or added.
        db().exec("DELETE FROM sms");
        for (int id : {100, 101})
            appendRow(db(),
                      kSmsTable,
                      {{"UNIQUEID", Value(id)},
                       {"ABBREVPFO", Value(std::string("BHPASX"))},
                       {"STARTGAIN", Value(1.0)},
                       {"STOPLOSS", Value(2.0)},
                       {"EXPIRE", Value(45000.0)},
                       {"STATUS", Value(std::string("Waiting Confirm"))},
                       {"STATUSCODE", Value(4)},
                       {"SMSPHONE", Value(std::string("021"))},
                       {"PFOCODE", Value(std::string("ASX"))},
                       {"SERVICE", Value(2)},
                       {"ABBREV", Value(std::string("BHP"))}});
    }

    // Feeds the reply in blocks ending at the given offsets (the last block ends at its size and
    // carries the end mark); returns the lines logged.
    Lines decode(const Bytes &reply, std::vector<std::size_t> cuts = {})
    {
        // The reply's size becomes the final cut, so with no cuts the whole reply is one block.
        // The cuts given must ascend and must not exceed the size.
        cuts.push_back(reply.size());
        Lines lines;
        // A fresh decoder for each call, reset before its first block; every line it logs is
        // collected in order.
        SmsReplyDecoder decoder(*dm, [&](const std::string &text) { lines.push_back(text); });
        decoder.Reset();
        std::size_t from = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            RecordBuffer block;
            // The length is narrowed to 16 bits. With cuts {9} on a 41-byte reply, the blocks hold
            // 9 and then 32 bytes.
            block.setLength(static_cast<std::uint16_t>(cuts[i] - from));
            std::copy(reply.begin() + from, reply.begin() + cuts[i], block.data());
            // Writes the byte just past the block's data: only the final block gets kReplyEndMark,
            // and the earlier ones get 0.
            block.data()[cuts[i] - from] = i + 1 == cuts.size() ? kReplyEndMark : 0;
            // The second argument is the offset of the block's first byte within the whole reply:
            // 0, then each earlier cut.
            decoder.UpdateDataWithRxBuffer(block, static_cast<std::int32_t>(from));
            from = cuts[i];
        }
        // Read once, after every block has been fed, whether or not decoding stopped early.
        stopped = decoder.StopFlag;
        return lines;
    }

    std::string alerts()
    {
        return rows("SELECT UNIQUEID, ABBREVPFO, SMSPHONE, STATUSCODE, STATUS, EXPIRE, STARTGAIN, "
                    "STOPLOSS, PFOCODE, ABBREV, SERVICE FROM sms ORDER BY UNIQUEID");
    }

    bool stopped = false;
};

// Every kind of returned alert once: one rewritten, one added, two not found, one whose key differs
// only in letter case.
SmsReply mixedReply()
{
    SmsReply reply;
    reply.header(7)
        .alert("BHPASX", 100, "0274", 45300.5f, 12.34567f, 10.5f, 1)
        .alert("ABCDEFGHIJKLMNOPQRST", 555, "1", 1, 1, 1, 1)
        .alert("RIOASX", 200, "0275", 45301, 99.99999f, 0, 3)
        .alert("SABJSE", 300, "2", 1, 1, 1, 1)
        .alert("rioASX", 400, "3", 1, 1, 1, 1)
        .end();
    return reply;
}

// Alert 100 is rewritten (12.34567f shows as 12.3457), 101 is untouched, and 200 is added with
// status 3 and with list ASX, abbreviation RIO and service 2 taken from its stock. The alerts 555,
// 300 and 400 leave no rows.
const std::string kMixedRows = "100,BHPASX,0274,1,Confirmed,45300.5,12.3457,10.5,ASX,BHP,2;"
                               "101,BHPASX,021,4,Waiting Confirm,45000,1,2,ASX,BHP,2;"
                               "200,RIOASX,0275,3,SMS Message Sent,45301,100,0,ASX,RIO,2;";

// One line for each alert that is skipped, in reply order. The last key matches "RIOASX" in
// everything but letter case and still is not found.
const Lines kMixedLines = {"LoadSmsReturn unable to Locate AbbrevPfo ABCDEFGHIJKLMNOPQRST",
                           "LoadSmsReturn unable to Locate PfoCode JSE",
                           "LoadSmsReturn unable to Locate AbbrevPfo rioASX"};

TEST_F(SmsReplyDecoderTest, ReturnedAlertsRewriteOrAddRowsAndUnknownStocksAreSkipped)
{
    // No cuts, so the reply arrives in one block.
    EXPECT_EQ(decode(mixedReply().bytes()), kMixedLines);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(alerts(), kMixedRows);
}

TEST_F(SmsReplyDecoderTest, ABlockMayEndAfterAnyField)
{
    const SmsReply reply = mixedReply();
    // The header must lie in the first block: cut after each later field.
    for (std::size_t i = 0; i + 1 < reply.ends().size(); ++i) {
        resetAlerts();
        EXPECT_EQ(decode(reply.bytes(), {reply.ends()[i]}), kMixedLines) << reply.ends()[i];
        EXPECT_EQ(alerts(), kMixedRows) << reply.ends()[i];
    }
    // One field a block.
    resetAlerts();
    // 1 header + 5 × 7 alert fields + 1 end = 37 offsets. Dropping the last gives 36 cuts, so 37
    // blocks, the final one being end()'s lone NUL.
    std::vector<std::size_t> everyField(reply.ends().begin(), reply.ends().end() - 1);
    EXPECT_EQ(decode(reply.bytes(), everyField), kMixedLines);
    EXPECT_EQ(alerts(), kMixedRows);
}

TEST_F(SmsReplyDecoderTest, BytesAfterTheEndOfTheListAreIgnored)
{
    SmsReply reply;
    reply.header(7).alert("BHPASX", 100, "0274", 45300.5f, 12.34567f, 10.5f, 1).end();
    Bytes bytes = reply.bytes();
    // The offset just past end()'s NUL, where the list is over.
    const std::size_t listEnd = bytes.size();
    // An alert that would be applied, then bytes that are no alert at all.
    const SmsReply after
        = SmsReply().alert("BHPASX", 101, "9", 1, 1, 1, 1).text(std::string(300, 'x'));
    bytes.insert(bytes.end(), after.bytes().begin(), after.bytes().end());
    struct Case
    {
        const char *name;
        std::vector<std::size_t> cuts;
    };
    // The three cases: the trailing bytes in the list's own block; the list ending exactly at a
    // block boundary with the trailing bytes split further; a cut 3 bytes into the trailing alert.
    const std::vector<Case> cases = {{"in the same block", {}},
                                     {"in later blocks", {listEnd, listEnd + 7, listEnd + 100}},
                                     {"partly in the same block", {listEnd + 3}}};
    for (const Case &c : cases) {
        resetAlerts();
        EXPECT_EQ(decode(bytes, c.cuts), Lines{}) << c.name;
        EXPECT_FALSE(stopped) << c.name;
        // Row 101 still at status 4 shows the trailing alert was never applied.
        EXPECT_EQ(rows("SELECT UNIQUEID, STATUSCODE FROM sms ORDER BY UNIQUEID"), "100,1;101,4;")
            << c.name;
    }
}

TEST_F(SmsReplyDecoderTest, AccountZeroLogsTheServersMessageAndStops)
{
    SmsReply reply;
    reply.header(0).text("Your account has expired");
    EXPECT_EQ(decode(reply.bytes()), Lines{"Your account has expired"});
    EXPECT_TRUE(stopped);
    // Both rows keep status 4: the message stops decoding before any alert.
    EXPECT_EQ(rows("SELECT UNIQUEID, STATUSCODE FROM sms ORDER BY UNIQUEID"), "100,4;101,4;");
}

TEST_F(SmsReplyDecoderTest, RepliesThatBreakTheFormatStopDecoding)
{
    // Every format failure logs this line first and the case's own message second.
    const std::string kind = "TSmsUploadForm::UpdateDataWithRxBuffer Exception type FormatError";
    SmsReply oneAlert;
    oneAlert.header(7).alert("BHPASX", 100, "0274", 1, 1, 1, 1);
    // 9 bytes for account 7. afterAlert is the size of a reply whose list has no end().
    const std::size_t afterHeader = oneAlert.ends()[0];
    const std::size_t afterAlert = oneAlert.bytes().size();
    struct Case
    {
        const char *name;
        Bytes reply;
        std::vector<std::size_t> cuts;
        std::string message;
        const char *rows; // UNIQUEID, STATUSCODE after decoding
    };
    // In the UNIQUEID case the key "BHPASX" with its NUL occupies offsets 9–15 and the id 16–19,
    // so a cut at 18 splits it 2 and 2. The afterAlert cut leaves an empty final block, so alert
    // 100, already applied, keeps status 1.
    const std::vector<Case> cases = {
        {"header cut by the block's end",
         SmsReply().header(7).end().bytes(),
         {3},
         "The reply's account runs past the end of its block",
         "100,4;101,4;"},
        {"header after an empty first block",
         SmsReply().header(7).end().bytes(),
         {0},
         "The reply's header is not in its first block",
         "100,4;101,4;"},
        {"server message without its NUL",
         SmsReply().header(0).text("Closed").bytes(),
         {11},
         "The reply's server message runs past the end of its block",
         "100,4;101,4;"},
        {"UNIQUEID split between blocks",
         SmsReply().header(7).alert("BHPASX", 100, "0274", 1, 1, 1, 1).end().bytes(),
         {afterHeader + 9},
         "The reply's UNIQUEID runs past the end of its block",
         "100,4;101,4;"},
        {"ABBREVPFO of 21 characters",
         SmsReply().header(7).alert(std::string(21, 'A'), 100, "0274", 1, 1, 1, 1).end().bytes(),
         {},
         "The reply's ABBREVPFO is longer than 20 characters",
         "100,4;101,4;"},
        {"SMSPHONE of 51 characters",
         SmsReply().header(7).alert("BHPASX", 100, std::string(51, '1'), 1, 1, 1, 1).end().bytes(),
         {},
         "The reply's SMSPHONE is longer than 50 characters",
         "100,4;101,4;"},
        {"reply ending inside its list, alerts before kept",
         oneAlert.bytes(),
         {afterAlert},
         "The reply ends before its list of alerts does",
         "100,1;101,4;"},
    };
    for (const Case &c : cases) {
        resetAlerts();
        // Exactly two lines are expected: the generic one, then the case's message.
        EXPECT_EQ(decode(c.reply, c.cuts), (Lines{kind, c.message})) << c.name;
        EXPECT_TRUE(stopped) << c.name;
        EXPECT_EQ(rows("SELECT UNIQUEID, STATUSCODE FROM sms ORDER BY UNIQUEID"), c.rows) << c.name;
    }
}

TEST_F(SmsReplyDecoderTest, AnAlertThatCannotBeStoredStopsDecoding)
{
    // A level beyond every currency amount fails the write; the alert after it is not applied.
    const float huge = std::numeric_limits<float>::max();
    struct Case
    {
        std::int32_t id;
        const char *routine;
    };
    // Id 100 already has a row, so the failure comes from the edit path; id 300 has none, so it
    // comes from the append path.
    for (const Case &c : {Case{100,
                               "TSmsUploadForm::LoadSmsReturn Edit Post Exception type "
                               "ConvertError"},
                          Case{300,
                               "TSmsUploadForm::LoadSmsReturn Append Post Exception type "
                               "ConvertError"}}) {
        resetAlerts();
        SmsReply reply;
        reply.header(7)
            .alert("RIOASX", c.id, "1", 1, huge, 1, 1)
            .alert("BHPASX", 101, "1", 1, 1, 1, 1)
            .end();
        const Lines lines = decode(reply.bytes());
        // ASSERT so that lines[0] is only read when two lines exist; only the first of them, the
        // failing routine, is checked.
        ASSERT_EQ(lines.size(), 2u) << c.id;
        EXPECT_EQ(lines[0], c.routine);
        EXPECT_TRUE(stopped);
        // Row 100 keeps "BHPASX" and status 4, so the failed edit changed nothing, and alert 101,
        // after the failure, was never applied.
        EXPECT_EQ(rows("SELECT UNIQUEID, ABBREVPFO, STATUSCODE FROM sms ORDER BY UNIQUEID"),
                  "100,BHPASX,4;101,BHPASX,4;")
            << c.id;
    }
}

} // namespace
} // namespace qb
