// The dial-up download against the fake modem: the settings of "phone.dat", the request, the reply in
// "pfo.rcv" and the loader started on it; breaks, failures before and after the connection, and the
// lines that end a failed download. And "phone.dat" itself, read and written.
#include <gtest/gtest.h>

#include <fstream>

#include "database/settings_records.h"
#include "link/dial_download.h"
#include "modem_support.h"

namespace qb {
namespace {

using Texts = std::vector<std::string>;

// Accepts every call and reports itself shown, so the download runs as if the window were open but
// draws nothing.
class SilentLoaderView final : public LoaderView
{
public:
    bool LoaderViewShown() const override { return true; }
    void AddLoaderLine(const std::string &) override {}
    void SetLoaderProgressRange(int, int) override {}
    void SetLoaderProgress(int) override {}
    void SetWaitButton() override {}
    void SetCloseButton() override {}
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes one string under the product key of the local-machine root. ASSERT_TRUE returns only from
// this helper if the key cannot be opened.
void setProductString(Registry &registry, const std::string &name, const std::string &value)
{
    registry.setRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(std::string(kProductKey), true));
    registry.WriteString(name, value);
    registry.CloseKey();
}

class DialDownloadTest : public test::ModemFixture
{
protected:
    // The fixture's own link is dropped, and the module is restarted with the recording loader
    // hooks, so a started loader is recorded instead of run. The registry supplies the dial number
    // used when "phone.dat" holds none, and the help address of the closing line.
    DialDownloadTest()
    {
        link.reset();
        hooks = &loader;
        restart();
        setProductString(registry, "DialNumber", "5550100");
        setProductString(registry, "SupportEmail", "help@example.org");
    }

    // The download with the settings of "phone.dat", as the window starts it.
    int download(const std::function<void(DialDownload &)> &prepare = {})
    {
        // The download is built with the silent loader view, so its progress calls go to
        // SilentLoaderView.
        DialDownload course(*dm, log, &loaderView, opener);
        if (prepare)
            prepare(course);
        // Each pump of the log asks breakWhen and raises UserBreak once it says yes, as the
        // window's break button would.
        log.onPump = [&] {
            if (breakWhen && breakWhen())
                course.UserBreak = true;
        };
        // Running is set before Download, as the window does, and must be false again afterwards.
        course.Running = true;
        const int result = course.Download(0, 0);
        // The hook is cleared before the download object is destroyed, because the hook holds a
        // reference to it.
        log.onPump = nullptr;
        EXPECT_FALSE(course.Running);
        // The module's progress list box must be cleared once the download ends, whatever the
        // result.
        EXPECT_EQ(dm->ProgressListBox, nullptr);
        return result;
    }
    // The lines as the list shows them, the link's without their date.
    Texts lines() const
    {
        // A dated line with empty text is the date prefix alone; stripping it lets the tests
        // compare the link's lines as plain text.
        const std::string prefix = datedLine(clock, dm->locale(), "");
        Texts out;
        for (const std::string &line : log.lines)
            out.push_back(line.starts_with(prefix) ? line.substr(prefix.size()) : line);
        return out;
    }
    bool shown(const std::string &line) const
    {
        const Texts all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    test::RecordingLoaderHooks loader;
    SilentLoaderView loaderView;
    std::function<bool()> breakWhen;
};

// Byte i is i times 13 plus 1, a pattern that changes from byte to byte, so a lost or moved byte
// shows in the saved file.
qbserver::ReplyContent replyOf(std::size_t size)
{
    qbserver::ReplyContent reply;
    for (std::size_t i = 0; i < size; ++i)
        reply.bytes.push_back(static_cast<std::uint8_t>(i * 13 + 1));
    return reply;
}

TEST_F(DialDownloadTest, TheReplyIsSavedAndLoadedWithThePhoneSettings)
{
    // Port 3, rate 14400, an init string, a number and an empty reset.
    ASSERT_TRUE(SavePhoneSettings(*dm, {3, 14400, "ATE0V1", "5550123", ""}));
    qbserver::ServerOptions options = test::modemOptions(device);
    options.fixedReply = replyOf(2500); // three blocks
    test::InProcessModem modem(options);

    // Download returns 1 on success and 0 on every failure below.
    EXPECT_EQ(download(), 1);
    const qbserver::CallReport report = modem.report();
    EXPECT_EQ(report.problem, "");
    // No reset string: no reset sent.
    const Texts commands(report.events.begin(), report.events.begin() + 2);
    // The modem sees the init string, then the dial command built from the number.
    EXPECT_EQ(commands, (Texts{"ATE0V1", "ATDT5550123"}));
    EXPECT_EQ(report.replyBlocks, 3u);
    EXPECT_TRUE(report.hungUp);

    const std::filesystem::path reply = data / kDialReplyFile;
    EXPECT_EQ(fileBytes(reply), options.fixedReply->bytes);
    // The loader is started once, on the reply file, with " resynchronised" after its name.
    EXPECT_EQ(loader.started, Texts{reply.string() + " resynchronised"});
    EXPECT_EQ(lines().front(), "Zipping request...");
    EXPECT_FALSE(shown("Resetting Modem"));
    // Blocks are counted from 0, so block 2 is the third and last block of this reply.
    EXPECT_TRUE(shown("Received Block 2"));
    EXPECT_TRUE(shown("Hung up"));
    EXPECT_FALSE(shown("Complete with errors"));
    // The request is the download request for all stocks.
    EXPECT_TRUE(
        std::holds_alternative<qbserver::DownloadRequest>(qbserver::parseRequest(report.request)));
}

TEST_F(DialDownloadTest, ABreakDuringTheReplyCancelsAndHangsUp)
{
    qbserver::ServerOptions options = test::modemOptions(device);
    // 5000 bytes make more blocks than arrive before the break.
    options.fixedReply = replyOf(5000);
    test::InProcessModem modem(options);
    breakWhen = [&] { return shown("Received Block 1"); };

    // The break fails the download, and the loader is never started.
    EXPECT_EQ(download(), 0);
    const Texts all = lines();
    const Texts ending(all.end() - 5, all.end());
    EXPECT_EQ(ending,
              (Texts{"User Break",
                     "Terminating Call",
                     "Hung up",
                     "Complete with errors",
                     "For help email help@example.org"}));
    EXPECT_TRUE(loader.started.empty());
    const qbserver::CallReport report = modem.report();
    const Texts tail(report.events.end() - 5, report.events.end());
    // The link cancels with three CAN bytes, takes the modem back to command mode with +++, and
    // hangs up with ATH0. Two blocks, 0 and 1, were sent before the break was seen.
    EXPECT_EQ(tail, (Texts{"CAN", "CAN", "CAN", "+++", "ATH0"}));
    EXPECT_EQ(report.replyBlocks, 2u);
}

TEST_F(DialDownloadTest, FailuresBeforeTheConnectionOpenNoLineOrDoNotHangUp)
{
    struct Case
    {
        const char *name;
        std::function<void(DialDownload &)> prepare;
        const char *line;    // shown, if any
        const char *message; // the box, if any
        bool modemCalled;
    };
    // An unknown port or rate shows a message box and never reaches the modem. A missing number is
    // found only after the modem has been spoken to. A loader that is still busy stops the
    // download before the modem is touched. None of these cases hangs up.
    const Case cases[] = {
        {"port 9", [](DialDownload &d) { d.Settings.port = 9; }, nullptr, "Unknown COM port", false},
        {"rate",
         [](DialDownload &d) { d.Settings.rate = 12345; },
         nullptr,
         "Unknown Baud Rate",
         false},
        {"no number",
         [](DialDownload &d) { d.Settings.telephone.clear(); },
         "No dial number specified",
         nullptr,
         true},
        {"loader still running",
         [this](DialDownload &) { loader.running = true; },
         "The last download is still being loaded",
         nullptr,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared across the cases, so the lines, the boxes and the loader's state
        // are cleared first.
        log.lines.clear();
        notifier.clear();
        loader.running = false;
        test::InProcessModem modem(test::modemOptions(device));
        EXPECT_EQ(download(c.prepare), 0);
        if (c.line) {
            EXPECT_TRUE(shown(c.line));
        }
        if (c.message) {
            ASSERT_EQ(notifier.messages().size(), 1u);
            EXPECT_EQ(notifier.messages()[0].text, c.message);
        }
        EXPECT_FALSE(shown("Terminating Call"));
        EXPECT_FALSE(shown("Hung up"));
        // Every failure ends with the help line, last in the list.
        EXPECT_EQ(lines().back(), "For help email help@example.org");
        const qbserver::CallReport report = modem.report(true);
        EXPECT_EQ(!report.events.empty(), c.modemCalled);
        EXPECT_FALSE(report.hungUp);
    }
}

TEST_F(DialDownloadTest, AReplyFileThatCannotBeCreatedEndsTheCall)
{
    // A directory in the reply file's place makes opening it for writing fail after the connection
    // is made.
    std::filesystem::create_directories(data / kDialReplyFile);
    qbserver::ServerOptions options = test::modemOptions(device);
    options.fixedReply = replyOf(10);
    test::InProcessModem modem(options);
    EXPECT_EQ(download(), 0);
    EXPECT_TRUE(shown("Unable to open " + (data / kDialReplyFile).string() + " for writing."));
    // The call is still ended and hung up, and nothing is loaded.
    EXPECT_TRUE(shown("Terminating Call"));
    EXPECT_TRUE(modem.report().hungUp);
    EXPECT_TRUE(loader.started.empty());
}

class PhoneSettingsTest : public test::ModuleFixture
{
protected:
    void writePhoneFile(const std::string &bytes)
    {
        std::ofstream(data / kPhoneSettingsFile, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(PhoneSettingsTest, WhatAFileDoesNotHoldWholeTakesItsDefault)
{
    setProductString(registry, "DialNumber", "5559999");
    // Two bytes of port, then four of rate, low byte first, the same order the save test checks.
    const std::string head("\x03\x00\x00\x38\x00\x00", 6); // COM3, 14336
    struct Case
    {
        const char *name;
        std::string bytes;
        DialSettings expected;
    };
    // Port 2, rate 19200, the default init, the registry's dial number and ATZ.
    const DialSettings defaults{2, 19200, kDefaultModemInit, "5559999", "ATZ"};
    // After the six-byte head come the init, the number and the reset, each ended by a zero byte.
    // A reset that is missing or has no end byte takes ATZ, but an ended empty reset stays empty.
    // If the number is cut short, the init is over 50 characters or the number is over 20, the
    // init, number and reset all take their defaults. A head cut short keeps the port it read and
    // defaults the rest.
    const Case cases[] = {
        {"missing", "", defaults},
        {"whole",
         head
             + std::string("ATE0\0"
                           "555\0"
                           "ATZ0\0",
                           14),
         {3, 14336, "ATE0", "555", "ATZ0"}},
        {"ends after the number",
         head
             + std::string("ATE0\0"
                           "555\0",
                           9),
         {3, 14336, "ATE0", "555", "ATZ"}},
        {"empty reset",
         head
             + std::string("ATE0\0"
                           "555\0\0",
                           10),
         {3, 14336, "ATE0", "555", ""}},
        {"reset cut short",
         head
             + std::string("ATE0\0"
                           "555\0"
                           "AT",
                           11),
         {3, 14336, "ATE0", "555", "ATZ"}},
        {"number cut short",
         head
             + std::string("ATE0\0"
                           "55",
                           7),
         {3, 14336, kDefaultModemInit, "5559999", "ATZ"}},
        {"init too long",
         head + std::string(51, 'A')
             + std::string("\0"
                           "555\0\0",
                           5),
         {3, 14336, kDefaultModemInit, "5559999", "ATZ"}},
        {"number too long",
         head + "ATE0" + std::string(1, '\0') + std::string(21, '5') + std::string(2, '\0'),
         {3, 14336, kDefaultModemInit, "5559999", "ATZ"}},
        {"rate cut short",
         std::string("\x09\x00\x01", 3),
         {9, 19200, kDefaultModemInit, "5559999", "ATZ"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data / kPhoneSettingsFile);
        // Each case starts with no file; only "missing" leaves it that way.
        if (std::string(c.name) != "missing")
            writePhoneFile(c.bytes);
        const DialSettings s = LoadDialSettings(*dm);
        EXPECT_EQ(s.port, c.expected.port);
        EXPECT_EQ(s.rate, c.expected.rate);
        EXPECT_EQ(s.init, c.expected.init);
        EXPECT_EQ(s.telephone, c.expected.telephone);
        EXPECT_EQ(s.reset, c.expected.reset);
    }
}

TEST_F(PhoneSettingsTest, SavingWritesDefaultsForWhatCannotBeDialledAndKeepsStringsReadable)
{
    ASSERT_TRUE(SavePhoneSettings(*dm, {4, 57600, "ATE0", "5550123", ""}));
    // The port is written as two bytes and 57600 as four, low byte first, then each string with
    // its end byte; the empty reset is a lone zero.
    EXPECT_EQ(fileBytes(data / kPhoneSettingsFile),
              (std::vector<std::uint8_t>{4, 0,   0x00, 0xE1, 0,   0,   'A', 'T', 'E', '0',
                                         0, '5', '5',  '5',  '0', '1', '2', '3', 0,   0}));
    ASSERT_TRUE(
        SavePhoneSettings(*dm, {9, 12345, std::string(60, 'I'), "12345678901234567890123", "ATZ"}));
    const DialSettings s = LoadDialSettings(*dm);
    EXPECT_EQ(s.port, kDefaultCommPort);
    EXPECT_EQ(s.rate, kDefaultBaudRate);
    EXPECT_EQ(s.init, std::string(50, 'I'));
    EXPECT_EQ(s.telephone, "12345678901234567890");
    EXPECT_EQ(s.reset, "ATZ");

    std::filesystem::remove(data / kPhoneSettingsFile);
    // A directory in place of "phone.dat" makes the save return false with one message.
    std::filesystem::create_directories(data / kPhoneSettingsFile);
    EXPECT_FALSE(SavePhoneSettings(*dm, {}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "File Open Error: Unable to open phone.dat for writing. Using defaults");
}

} // namespace
} // namespace qb
