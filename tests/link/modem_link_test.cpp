// The modem link on a pseudo-terminal: the modem's commands and answers, the conversation with the
// fake modem (which frames and checks blocks with the server's own code), the block numbers, sizes,
// acknowledgements and retries in both directions, and the port's errors. Deadlines run on a clock
// many times faster than real time.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>

#include "database/settings_records.h"
#include "modem_support.h"
#include "platform/binary_io.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// A download request of `size` content bytes: one service, then a list of stocks whose last name
// takes up what is left.
std::vector<std::uint8_t> requestOfSize(std::size_t size)
{
    // Builds a request of exactly `size` bytes, so `size` must be at least 20. For example,
    // requestOfSize(30) gives 12 + 2 + a 10-letter name + its NUL + 4 + 1 = 30 bytes.
    test::RequestContent request;
    // The account (4 bytes), '*' (1), the empty text with its NUL (1), service 1 (1), its float
    // date (4) and a 0 (1) make the 12.
    request.i32(7).byte('*').text("").byte(1).f32(0).byte(0); // 12 bytes
    request.byte(0).byte(1);                                  // a list of service 1
    // The name's NUL, the stock's float day and the closing 0 are the other bytes that don't
    // depend on `size`. The name fills the gap: for 249 bytes, 249 - 20 = 229 'S'.
    const std::size_t fixed = 12 + 2 + 1 + 4 + 1;             // + NUL, day 1, the final 0
    request.text(std::string(size - fixed, 'S')).f32(40000).byte(0);
    return request.bytes();
}

// Writes the content as records of the given data sizes (each followed by its terminator).
void writeRecords(const std::filesystem::path &path,
                  const std::vector<std::uint8_t> &content,
                  const std::vector<std::size_t> &sizes)
{
    // Each record is a little-endian 16-bit L (the data plus its terminator), then the data, then
    // the terminator. The sizes must add up to no more than the content, since `at` walks through
    // it unchecked.
    std::ofstream out(path, std::ios::binary);
    std::size_t at = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // L counts the terminator. A 124-byte record writes 0x7D 0x00 here, so L is 125.
        const auto length = static_cast<std::uint16_t>(sizes[i] + 1);
        out.put(static_cast<char>(length & 0xFF)).put(static_cast<char>(length >> 8));
        out.write(reinterpret_cast<const char *>(content.data() + at),
                  static_cast<std::streamsize>(sizes[i]));
        // Only the last record ends in 255; every record before it ends in 0.
        out.put(static_cast<char>(i + 1 == sizes.size() ? 255 : 0));
        at += sizes[i];
    }
}

// Byte i is i*7 truncated to 8 bits, so byte 40 is 280 - 256 = 24. The reply is not one repeated
// byte, so a lost, doubled or reordered block changes the data the test compares.
qbserver::ReplyContent modemReplyOf(std::size_t size)
{
    qbserver::ReplyContent reply;
    for (std::size_t i = 0; i < size; ++i)
        reply.bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return reply;
}

class ModemLinkTest : public test::ModemFixture
{
protected:
    // Receives the reply blocks into a file until the last or a failure; the data written.
    LinkStepResult receiveReply(std::vector<std::uint8_t> &data)
    {
        // Each reply block is written to this file as it arrives, and the file is read back
        // afterwards as the received data.
        const std::filesystem::path path = dir / "pfo.rcv";
        // This stays LinkDone when WriteReceiveBuffer fails, so a write failure ends the loop
        // without turning the result into a failure.
        LinkStepResult result = LinkDone;
        {
            // The file lives in its own scope, so it is closed and its writes flushed before the
            // read below.
            const UniqueFile out = openFile(path, "wb");
            for (;;) {
                // The buffer is reset before each block, so every block starts empty.
                link->ResetReceiveBuffer();
                // Each block is received with its own poll. The loop stops on any result other
                // than LinkDone, on a write failure, or after the block that IsLastBlock marks as
                // last.
                result = poll([&] { return link->ReceiveBuffer(); });
                if (result != LinkDone || !link->WriteReceiveBuffer(out.get())
                    || link->IsLastBlock())
                    break;
            }
        }
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return result;
    }
    void hangUp()
    {
        // Every test hangs up this way, so the modem sees the hang-up its report records. Closing
        // afterwards releases the port.
        EXPECT_EQ(poll([&] { return link->HangUp(); }), LinkDone);
        EXPECT_TRUE(link->CloseCommPort());
    }
    std::size_t count(const std::string &text) const
    {
        // Counts log texts that equal `text` exactly, so a line logged again for each retry shows
        // up as a count greater than one.
        const Texts all = texts();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), text));
    }
};

TEST_F(ModemLinkTest, RecordsGoOutInBlocksOfTheirSizeAndRepliesAreNumberedOnPast255)
{
    qbserver::ServerOptions options = test::modemOptions(device);
    options.fixedReply = modemReplyOf(300);
    // With one data byte per block, the 300-byte reply takes 300 blocks, numbered 0 to 299. That
    // crosses the wrap at 256 once.
    options.maxData = 1; // 300 blocks
    test::InProcessModem modem(options);

    // 124 + 125 = 249 bytes, split over two records of different sizes.
    const std::vector<std::uint8_t> request = requestOfSize(124 + 125);
    writeRecords(dir / "quill.tx", request, {124, 125}); // L = 125 and 126
    ASSERT_TRUE(connect()) << ::testing::PrintToString(texts());
    ASSERT_TRUE(link->SendZipFile(dir / "quill.tx"));
    std::vector<std::uint8_t> data;
    EXPECT_EQ(receiveReply(data), LinkDone);
    hangUp();

    const qbserver::CallReport report = modem.report();
    // The server refuses a record of up to 125 bytes in a large block and one above in a small one,
    // and checks the first block's number 0 and complement 255.
    EXPECT_EQ(report.problem, "");
    EXPECT_EQ(report.request, request);
    EXPECT_EQ(data, options.fixedReply->bytes);
    EXPECT_EQ(report.replyBlocks, 300u);
    for (const char *line : {"Sent Tx Buffer 0",
                             "Sent Tx Buffer 1",
                             "Received Block 0",
                             "Received Block 255",
                             "Received Block 256",
                             "Received Block 299"})
        EXPECT_TRUE(logged(line)) << line;
    // One wrap at 256 and 300 blocks leave the block number at 300 - 256 = 44.
    EXPECT_EQ(link->ReceiveWrapCount, 1);
    EXPECT_EQ(link->ReceiveBlockNumber, 300 - 256);
    EXPECT_TRUE(report.hungUp);
    // The modem's last two events are the escape and ATH0 that hangUp sends.
    const Texts tail(report.events.end() - 2, report.events.end());
    EXPECT_EQ(tail, (Texts{"+++", "ATH0"}));
}

TEST_F(ModemLinkTest, ReplyBlockFaultsAreAnsweredWithOneNakThenCan)
{
    struct Case
    {
        const char *fault;
        Texts lines;   // logged in this order
        Texts answers; // the client's answers to block 0, as the modem saw them
        LinkStepResult result;
    };
    const Case cases[] = {
        {"crc-high@0", {"CRC error", "CRC Error - retrying block"}, {"NAK", "ACK"}, LinkDone},
        {"crc-low@0*2",
         {"CRC error", "CRC Error - retrying block", "CRC error"},
         {"NAK", "CAN"},
         LinkFailed},
        {"lost-crc@0*2",
         {"Lost CRC - retrying block", "Server failed to send CRC"},
         {"NAK", "CAN"},
         LinkFailed},
        {"lost-header@0", {"Lost Block - retrying"}, {"NAK", "ACK"}, LinkDone},
        {"lost-header@0*2",
         {"Lost Block - retrying", "Sender failed to complete block"},
         {"NAK", "CAN"},
         LinkFailed},
        // A crc error and a lost header of the same block share its one retry.
        {"number@0", {"Bad block number"}, {}, LinkFailed},
        {"complement@0", {"Bad complement block number"}, {}, LinkFailed},
        {"length@0", {"Wrong block length"}, {"CAN"}, LinkFailed},
    };
    // Each case clears the log, builds its own modem with one fault and runs a whole call, so one
    // case's lines and answers can't leak into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        log.lines.clear();
        qbserver::ServerOptions options = test::modemOptions(device);
        options.fixedReply = modemReplyOf(40);
        options.faults.push_back(qbserver::parseFault(c.fault));
        test::InProcessModem modem(options);
        writeRecords(dir / "quill.tx", requestOfSize(30), {30});
        ASSERT_TRUE(connect());
        ASSERT_TRUE(link->SendZipFile(dir / "quill.tx"));
        std::vector<std::uint8_t> data;
        EXPECT_EQ(receiveReply(data), c.result);
        // A failed receive is cancelled before hanging up. A call that succeeded just hangs up.
        if (c.result == LinkFailed) {
            EXPECT_TRUE(link->CancelTransmission());
        }
        hangUp();
        const qbserver::CallReport report = modem.report();

        // Only the case's own lines are kept, in log order. Other lines don't matter, but a
        // missing, extra or reordered expected line fails the check.
        Texts seen;
        for (const std::string &line : texts())
            if (std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end())
                seen.push_back(line);
        EXPECT_EQ(seen, c.lines);
        Texts answers;
        // Answers are counted from the modem's "reply 0" event, up to the case's number of
        // answers. A case with an empty list therefore checks no answers at all.
        const auto first = std::find(report.events.begin(), report.events.end(), "reply 0");
        for (auto e = first; e != report.events.end() && answers.size() < c.answers.size(); ++e)
            if (*e == "ACK" || *e == "NAK" || *e == "CAN")
                answers.push_back(*e);
        EXPECT_EQ(answers, c.answers);
        // A failed case writes no data, and a successful one writes the whole 40-byte reply.
        EXPECT_EQ(data.empty(), c.result == LinkFailed);
    }
}

TEST_F(ModemLinkTest, ARequestBlockIsSentAtMostThreeTimes)
{
    struct Case
    {
        // How many NAKs the modem gives each request block, by block number. `can` is the block it
        // cancels.
        std::map<std::uint32_t, int> naks;
        std::optional<std::uint32_t> can;
        bool sent;
        const char *line;
        int sendings; // of block 0
    };
    // Two NAKs mean three sendings and success. Three NAKs use up the third sending and fail. A
    // CAN ends the send after the first.
    const Case cases[] = {
        {{{0, 2}}, {}, true, "Noisy line - retrying", 3},
        {{{0, 3}}, {}, false, "Line too noisy", 3},
        {{}, 0, false, "The Server cancelled this transmission. Try again later", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        log.lines.clear();
        qbserver::ServerOptions options = test::modemOptions(device);
        options.fixedReply = modemReplyOf(3);
        options.modem->nakRequest = c.naks;
        options.modem->canRequest = c.can;
        test::InProcessModem modem(options);
        writeRecords(dir / "quill.tx", requestOfSize(30), {30});
        ASSERT_TRUE(connect());
        EXPECT_EQ(link->SendZipFile(dir / "quill.tx"), c.sent);
        EXPECT_TRUE(logged(c.line));
        // Counts how many times block 0 went out, each sending logging its own line.
        EXPECT_EQ(count("Sent Tx Buffer 0"), static_cast<std::size_t>(c.sendings));
        // Only a failed send is cancelled before the hang-up.
        if (!c.sent)
            link->CancelTransmission();
        hangUp();
        modem.report();
    }
}

TEST_F(ModemLinkTest, TheOpenerIsSentFiveTimesThenTheCallFails)
{
    qbserver::ServerOptions options = test::modemOptions(device);
    // The modem ignores as many openers as the link sends before giving up, so StartTalking never
    // hears an answer.
    options.modem->ignoreOpeners = 5;
    test::InProcessModem modem(options);
    // COM2 at 19200 baud, 8 data bits, no parity, 1 stop bit. This test opens the port and dials
    // itself instead of calling connect, so StartTalking can be timed on its own.
    ASSERT_TRUE(link->OpenCommPort(2, 19200, 8, 'n', 1));
    ASSERT_EQ(poll([&] { return link->InitialiseModem("", "ATE0"); }), LinkDone);
    ASSERT_EQ(poll([&] { return link->Dial("5550100"); }), LinkDone);
    // The time is measured on the scaled clock, so the five waits are checked without taking that
    // long in real time.
    const auto start = scaledClock.now();
    EXPECT_EQ(poll([&] { return link->StartTalking(); }), LinkFailed);
    const auto spent = scaledClock.now() - start;
    EXPECT_GE(spent, 26500ms);
    EXPECT_LT(spent, 30000ms);
    EXPECT_EQ(count("Initiating Conversation"), 5u);
    EXPECT_TRUE(logged("No response from server"));
    hangUp();
    const Texts events = modem.report().events;
    // The modem must have received and ignored all five openers, not just the link having logged
    // them.
    EXPECT_EQ(std::count(events.begin(), events.end(), "opener ignored"), 5);
}

TEST_F(ModemLinkTest, AnOpenerSentAgainBeforeTheServersAnswerArrivedIsIgnored)
{
    // The client sends the opener again when the answer to the first comes after its wait, and
    // then takes that answer: the second opener reaches the server where a request block begins.
    qbserver::ServerOptions options = test::modemOptions(device);
    options.fixedReply = modemReplyOf(40);
    test::InProcessModem modem(options);
    writeRecords(dir / "quill.tx", requestOfSize(30), {30});
    ASSERT_TRUE(connect());
    // One opener byte, written straight onto the port outside the link, plays the second opener.
    ASSERT_EQ(port->WriteFile(std::span(&kConversationOpener, 1)), 1u);
    ASSERT_TRUE(link->SendZipFile(dir / "quill.tx"));
    std::vector<std::uint8_t> data;
    EXPECT_EQ(receiveReply(data), LinkDone);
    hangUp();
    const qbserver::CallReport report = modem.report();
    // An empty problem means the modem took the extra opener and still got the whole request.
    EXPECT_EQ(report.problem, "");
    EXPECT_EQ(data, options.fixedReply->bytes);
}

TEST_F(ModemLinkTest, TheOpenerAnsweredWithCanIsARemoteAbort)
{
    qbserver::ServerOptions options = test::modemOptions(device);
    // The modem answers the opener with CAN, so connect fails at the start of the conversation.
    options.modem->openerCan = true;
    test::InProcessModem modem(options);
    EXPECT_FALSE(connect());
    EXPECT_TRUE(logged("Remote Abort"));
    hangUp();
    modem.report();
}

// The modem's side of the line driven by the test itself.
class ModemCommandTest : public ModemLinkTest
{
protected:
    ModemCommandTest()
    {
        // The test holds the pseudo-terminal's master side, and `device` is a link to its slave.
        // The link opens the slave as its port, and everything it writes shows up on the master.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        std::filesystem::create_symlink(::ptsname(master), device);
        // The test also keeps its own handle on the slave, so the pseudo-terminal stays open while
        // the link opens and closes the device.
        peer = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    }
    ~ModemCommandTest() override
    {
        // The link is destroyed first, so its port is closed before the test's descriptors.
        link.reset();
        ::close(peer);
        ::close(master);
    }
    void answer(const std::string &text) const
    {
        // Everything written here is queued for the link to read as the modem's answer. An ASSERT
        // in a helper ends only the helper, not the test.
        ASSERT_EQ(::write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Everything the link wrote so far.
    std::string written() const
    {
        std::string out;
        char buffer[512];
        // A zero timeout drains only what is already queued and never blocks. It returns an empty
        // string when the link wrote nothing.
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Calls Dial until it leaves its waiting states or has read what is queued.
    LinkStepResult dialUntilRead(const std::string &number, std::size_t lines)
    {
        // Keeps calling Dial while it is pending and either DialState is below 4 or the log has
        // fewer than `lines` lines. With `lines` 0, only the state stops it.
        LinkStepResult result;
        do
            result = link->Dial(number);
        while (result == LinkPending && (link->DialState < 4 || log.lines.size() < lines));
        return result;
    }

    int master = -1;
    int peer = -1;
};

TEST_F(ModemCommandTest, InitialisationSendsTheResetOnlyWhenThereIsOne)
{
    ASSERT_TRUE(link->OpenCommPort(2, 19200, 8, 'n', 1));
    EXPECT_EQ(poll([&] { return link->InitialiseModem("ATZ", "AT&F"); }), LinkDone);
    // Both commands go out, each ending in a carriage return, and the reset goes first.
    EXPECT_EQ(written(), "ATZ\rAT&F\r");
    EXPECT_EQ(texts(), (Texts{"Resetting Modem", "Initialising Modem", "Modem Initialised"}));

    log.lines.clear();
    // The OK is queued before the second initialisation and must be gone afterwards, as the queue
    // check below shows.
    answer("\r\nOK\r\n"); // thrown away at the end of the initialisation
    EXPECT_EQ(poll([&] { return link->InitialiseModem("", "ATE0"); }), LinkDone);
    EXPECT_EQ(written(), "ATE0\r");
    EXPECT_EQ(texts(), (Texts{"Initialising Modem", "Modem Initialised"}));
    // An initialisation with an empty reset writes only the init command.
    EXPECT_EQ(port->ClearCommError()->queued, 0u);
}

TEST_F(ModemCommandTest, DialAnswersAreMatchedOnEverythingSinceTheDial)
{
    struct Case
    {
        std::vector<std::string> pieces; // each read on its own
        LinkStepResult result;
        const char *line;
    };
    const Case cases[] = {
        {{"\r\nCONNECT 19200\r\n"}, LinkDone, "Connected"},
        {{"\r\nCON", "NECT 19200\r\n"}, LinkDone, "Connected"},
        {{"\r\nNO CARRIER\r\n"}, LinkFailed, "No Carrier"},
        {{"\r\nNO DIALTONE\r\n"}, LinkFailed, "No Dial Tone"},
        {{"BUSY", "\r\n"}, LinkFailed, "The Server is engaged. Try again shortly"},
        {{"\r\nRING\r\n"}, LinkFailed, "Dial timeout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        log.lines.clear();
        ASSERT_TRUE(link->OpenCommPort(2, 19200, 8, 'n', 1));
        LinkStepResult result = LinkPending;
        std::size_t queued = 0;
        // Each piece is queued and read before the next, so a word split across reads must still
        // match on everything received since the dial.
        for (std::size_t i = 0; i < c.pieces.size() && result == LinkPending; ++i) {
            answer(c.pieces[i]);
            queued += c.pieces[i].size();
            // "BUSY" alone is 4 bytes, which are not read: the call stays pending.
            const std::size_t before = log.lines.size();
            // Once more than 4 bytes are queued, Dial is called until one more line is logged than
            // before. For "BUSY" (4 bytes) `lines` is 0, and the extra calls below show that only
            // "Dialling 5550100" is logged.
            result = dialUntilRead("5550100", queued > 4 ? before + 1 : 0);
            if (queued <= 4) {
                for (int calls = 0; calls < 5; ++calls)
                    result = link->Dial("5550100");
                EXPECT_EQ(log.lines.size(), before + 1); // "Dialling ..." only
            }
        }
        // A call still pending after the last piece is polled until it ends, either by matching or
        // by its timeout.
        if (result == LinkPending)
            result = poll([&] { return link->Dial("5550100"); });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(texts());
        EXPECT_TRUE(logged("Dialling 5550100"));
        // The whole case writes only the dial command, with no retries.
        EXPECT_EQ(written(), "ATDT5550100\r");
        // DialState is back at 1 after every case, whether it connected or failed, so the next
        // case starts a fresh dial.
        EXPECT_EQ(link->DialState, 1);
        link->CloseCommPort();
    }
    // An empty number fails at once without writing to the port.
    EXPECT_EQ(link->Dial(""), LinkFailed);
    EXPECT_TRUE(logged("No dial number specified"));
}

TEST_F(ModemCommandTest, ALineErrorWordSelectsItsTextAndFailsTheStep)
{
    ASSERT_TRUE(link->OpenCommPort(2, 19200, 8, 'n', 1));
    // Gets the dial into its waiting state, where the port's error word is read.
    ASSERT_EQ(dialUntilRead("5550100", 1), LinkPending);
    for (const auto &[word, text] : std::vector<std::pair<std::uint32_t, std::string>>{
             {3, "Unknown error returned from ClearComm"},
             {4, "The hardware detected a parity error."},
             {32768,
              "The requested mode is not supported, or the port handle is invalid. If this "
              "value is specified, it is the only valid error."}}) {
        port->errorWord = word;
        log.lines.clear();
        // DialState is set to 4 by hand, so each word is checked on the same step. Each word's
        // text is the only line logged.
        link->DialState = 4;
        EXPECT_EQ(link->Dial("5550100"), LinkFailed);
        EXPECT_EQ(texts(), Texts{text});
    }
}

TEST_F(ModemCommandTest, HangUpEscapesAndSendsAth0AndCancelSendsThreeCans)
{
    ASSERT_TRUE(link->OpenCommPort(2, 19200, 8, 'n', 1));
    // The cancel writes three CAN bytes (0x18) ahead of the hang-up's escape.
    EXPECT_TRUE(link->CancelTransmission());
    const auto start = scaledClock.now();
    EXPECT_EQ(poll([&] { return link->HangUp(); }), LinkDone);
    // On the scaled clock, the hang-up takes at least 3.4 seconds.
    EXPECT_GE(scaledClock.now() - start, 3400ms);
    EXPECT_EQ(written(), "\x18\x18\x18+++ATH0\r");
    EXPECT_EQ(texts(), Texts{"Hung up"});
    EXPECT_TRUE(link->CloseCommPort());
    // A second close reports false because the port is already closed.
    EXPECT_FALSE(link->CloseCommPort());
}

TEST_F(ModemLinkTest, PortsThatCannotBeOpenedOrSetUpAreReported)
{
    // No modem exists yet, so `device` names nothing and CreateFile fails. The failure is both
    // logged and shown as a message.
    EXPECT_FALSE(link->OpenCommPort(2, 19200, 8, 'n', 1)); // no such device
    EXPECT_TRUE(logged("No such file or directory Comm Initialisation Error (CreateFile)"));
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(notifier.messages()[0].caption, "Comm Initialisation Error (CreateFile)");

    // The device of COM<n> is the setting's, or /dev/ttyS<n-1>.
    EXPECT_EQ(GetCommDevice(registry, 3), "/dev/ttyS2");
    registry.setRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(std::string(kProductKey), true));
    // Sets COM4's device to a path that doesn't exist. The new link below reads this setting, so
    // it fails the same way the missing default device does.
    registry.WriteString("CommDevice4", (dir / "nothing").string());
    registry.CloseKey();
    ModemLink settingsLink(*dm);
    notifier.clear();
    log.lines.clear();
    EXPECT_FALSE(settingsLink.OpenCommPort(4, 19200, 8, 'n', 1));
    EXPECT_EQ(texts(), Texts{"No such file or directory Comm Initialisation Error (CreateFile)"});

    // A stop-bit argument other than 1 makes a control string the port refuses.
    test::InProcessModem modem(test::modemOptions(device));
    notifier.clear();
    log.lines.clear();
    EXPECT_FALSE(link->OpenCommPort(2, 19200, 8, 'n', 2));
    EXPECT_EQ(texts(), Texts{"Invalid argument Comm Initialisation Error (BuildCommDCB)"});
    // Closing still succeeds after the setup error, since the device itself was opened.
    EXPECT_TRUE(link->CloseCommPort());
    modem.report(true);
}

TEST_F(ModemLinkTest, AnEmptyReplyBlockWithTheEndMarkWritesNothing)
{
    qbserver::ServerOptions options = test::modemOptions(device);
    // An empty reply still takes one block, which carries the end mark.
    options.fixedReply = qbserver::ReplyContent{};
    test::InProcessModem modem(options);
    writeRecords(dir / "quill.tx", requestOfSize(30), {30});
    ASSERT_TRUE(connect());
    ASSERT_TRUE(link->SendZipFile(dir / "quill.tx"));
    std::vector<std::uint8_t> data;
    EXPECT_EQ(receiveReply(data), LinkDone);
    EXPECT_TRUE(link->IsLastBlock());
    EXPECT_TRUE(data.empty());
    hangUp();
    EXPECT_EQ(modem.report().replyBlocks, 1u);
}

TEST_F(ModemLinkTest, ACallThatNeverEndsIsReportedAsAFailureInsteadOfWaitedFor)
{
    test::InProcessModem modem(test::modemOptions(device), 100ms);
    qbserver::CallReport report;
    // No hang-up ever comes, so report() raises a nonfatal failure. gtest-spi catches it and
    // checks its text, so this test itself passes.
    EXPECT_NONFATAL_FAILURE(report = modem.report(), "never saw the hang-up");
    EXPECT_FALSE(report.hungUp);
}

TEST_F(ModemLinkTest, RequestFilesThatCannotBeSentWhole)
{
    test::InProcessModem modem(test::modemOptions(device));
    ASSERT_TRUE(connect());
    const std::filesystem::path path = dir / "quill.tx";
    {
        // L says 10, but only 3 bytes follow, so the read runs out.
        std::ofstream(path, std::ios::binary)
            .write("\x0A\x00"
                   "abc",
                   5); // L = 10, 3 bytes
    }
    EXPECT_FALSE(link->SendZipFile(path));
    EXPECT_TRUE(logged("Unexpected eof in zipfile"));
    {
        // L = 1023 is above 1022, the largest L the request writer makes (1021 data bytes plus the
        // terminator).
        std::ofstream(path, std::ios::binary | std::ios::trunc).write("\xFF\x03", 2); // L = 1023
    }
    EXPECT_FALSE(link->SendZipFile(path));
    EXPECT_TRUE(logged("Error reading zip file (Length)"));
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    log.lines.clear();
    // An empty file sends nothing, logs nothing and counts as success.
    EXPECT_TRUE(link->SendZipFile(path)); // empty: nothing to send
    EXPECT_TRUE(texts().empty());
    EXPECT_FALSE(link->SendZipFile(dir / "missing.tx"));
    EXPECT_TRUE(logged("Unable to open file " + (dir / "missing.tx").string()));
    link->CancelTransmission();
    hangUp();
    const qbserver::CallReport report = modem.report();
    // None of the bad files put a request block on the line.
    EXPECT_EQ(std::count(report.events.begin(), report.events.end(), "request 0"), 0);
}

} // namespace
} // namespace qb
