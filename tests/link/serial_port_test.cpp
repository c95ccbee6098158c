// The termios serial port on a pseudo-terminal: the device-control string, the line settings it
// makes, reads that return within their time-out, queued counts, purges, and opening failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "link/termios_serial_port.h"
#include "temp_dir.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

// The rate code of a line set through the arbitrary-rate call (the kernel's BOTHER).
constexpr speed_t kArbitraryRate = 010000;

TEST(BuildCommDCBTest, AppliesOnlyWellFormedStrings)
{
    struct Case
    {
        const char *text;
        bool ok;
        std::uint32_t rate = 0;
        char parity = 0;
        int data = 0, stop = 0;
    };
    const Case cases[] = {
        {"COM2:19200,n,8,1", true, 19200, 'n', 8, 1},
        {"COM8:256000,e,7,2", true, 256000, 'e', 7, 2},
        {"14400,o,8,1", true, 14400, 'o', 8, 1},
        {"COM1:2400,m,8,1", true, 2400, 'm', 8, 1},
        {"COM1:2400,s,8,1", true, 2400, 's', 8, 1},
        {"COM2:19200,n,8,0", false}, // what a stop-bit argument other than 1 becomes
        {"COM2:19200,x,8,1", false},
        {"COM2:19200,n,6,1", false},
        {"COM2:0,n,8,1", false},
        {"COM2:19 200,n,8,1", false},
        {"COM2:19200,n,8", false},
        {"COM2:19200,n,8,1,1", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DeviceControlBlock dcb{1234, 8, 'n', 1};
        EXPECT_EQ(BuildCommDCB(c.text, dcb), c.ok);
        if (c.ok) {
            EXPECT_EQ(dcb.BaudRate, c.rate);
            EXPECT_EQ(dcb.Parity, c.parity);
            EXPECT_EQ(dcb.ByteSize, c.data);
            EXPECT_EQ(dcb.StopBits, c.stop);
        } else {
            EXPECT_EQ(dcb.BaudRate, 1234u); // unchanged
        }
    }
}

// A pseudo-terminal whose slave the port opens through a link, as a setting would name it.
class PtyPortTest : public ::testing::Test
{
protected:
    PtyPortTest()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        ::grantpt(master);
        ::unlockpt(master);
        std::filesystem::create_symlink(::ptsname(master), device);
        // The peer side stays open, so the line never reads as hung up.
        peerSlave = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        port = TermiosSerialPort::open(device, openError);
        EXPECT_TRUE(port) << openError;
    }
    ~PtyPortTest() override
    {
        port.reset();
        ::close(peerSlave);
        ::close(master);
    }

    termios slaveSettings() const
    {
        termios t{};
        EXPECT_EQ(::tcgetattr(peerSlave, &t), 0);
        return t;
    }
    void sendToPort(const std::string &bytes) const
    {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string readFromPort(std::size_t n) const
    {
        std::string bytes(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::read(master, bytes.data() + got, n - got);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        bytes.resize(got);
        return bytes;
    }
    // Waits until the port has `n` bytes queued.
    std::size_t queuedOnceThere(std::size_t n)
    {
        for (int i = 0; i < 100; ++i) {
            const auto status = port->ClearCommError();
            if (!status || status->queued >= n)
                return status ? status->queued : 0;
            port->waitForInput(10ms);
        }
        return 0;
    }

    test::TempDir dir;
    std::filesystem::path device = dir / "ttyS1";
    int master = -1;
    int peerSlave = -1;
    int openError = -1;
    std::unique_ptr<TermiosSerialPort> port;
};

TEST_F(PtyPortTest, SetsARawLineWithTheRateAndFraming)
{
    // A pty keeps 8 data bits without parity whatever it is asked; the stop bits it keeps.
    ASSERT_TRUE(port->SetCommState({19200, 8, 'n', 2}));
    ASSERT_TRUE(port->SetCommTimeouts(100ms));
    const termios t = slaveSettings();
    EXPECT_EQ(::cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    for (tcflag_t flag : {CLOCAL, CREAD, HUPCL})
        EXPECT_TRUE(t.c_cflag & flag) << flag;
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 1);
}

TEST_F(PtyPortTest, RatesWithoutATermiosConstantGoThroughTheArbitraryRateCall)
{
    for (std::uint32_t rate : {14400u, 56000u, 128000u, 256000u}) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(port->SetCommState({rate, 8, 'n', 1}));
        const termios t = slaveSettings();
        EXPECT_EQ(::cfgetospeed(&t), kArbitraryRate);
    }
}

TEST_F(PtyPortTest, BytesPassBothWaysUntranslatedAndAReadReturnsEmptyAfterItsTimeOut)
{
    ASSERT_TRUE(port->SetCommState({19200, 8, 'n', 1}));
    ASSERT_TRUE(port->SetCommTimeouts(100ms));
    std::uint8_t buffer[16];
    EXPECT_EQ(port->ReadFile(buffer), std::optional<std::size_t>(0));
    EXPECT_FALSE(port->waitForInput(1ms));

    const std::string sent("AT\r\n\x03\x11\x13\xff\x00", 9);
    sendToPort(sent);
    EXPECT_TRUE(port->waitForInput(1000ms));
    EXPECT_EQ(queuedOnceThere(sent.size()), sent.size());
    const auto status = port->ClearCommError();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->errors, 0u);
    std::uint8_t small[4];
    EXPECT_EQ(port->ReadFile(small), std::optional<std::size_t>(4)); // bounded by the buffer
    EXPECT_EQ(port->ReadFile(buffer), std::optional<std::size_t>(5));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 5), sent.substr(4));

    const std::string reply("\r\nOK\r\n\x18");
    EXPECT_EQ(port->WriteFile({reinterpret_cast<const std::uint8_t *>(reply.data()), reply.size()}),
              std::optional<std::size_t>(reply.size()));
    EXPECT_EQ(readFromPort(reply.size()), reply);
}

TEST_F(PtyPortTest, PurgeDropsWhatIsQueued)
{
    ASSERT_TRUE(port->SetCommState({19200, 8, 'n', 1}));
    sendToPort("CONNECT");
    ASSERT_EQ(queuedOnceThere(7), 7u);
    EXPECT_TRUE(port->PurgeComm(PurgeQueue::Receive));
    EXPECT_EQ(port->ClearCommError()->queued, 0u);
    EXPECT_TRUE(port->PurgeComm(PurgeQueue::Transmit));
}

TEST_F(PtyPortTest, OpeningFailsWithTheSystemErrorNumber)
{
    int error = 0;
    EXPECT_FALSE(TermiosSerialPort::open((dir / "missing").string(), error));
    EXPECT_EQ(error, ENOENT);
    const std::filesystem::path plain = dir / "plain";
    std::FILE *f = std::fopen(plain.c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(TermiosSerialPort::open(plain.string(), error)); // not a terminal
    EXPECT_EQ(error, ENOTTY);
    // The port is held open by the fixture: a second open is refused, for root too.
    EXPECT_FALSE(TermiosSerialPort::open(device.string(), error));
    EXPECT_EQ(error, EBUSY);
}

} // namespace
} // namespace qb
