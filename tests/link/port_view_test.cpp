// The serial-port view's data on a real pseudo-terminal as COM3: the port of "phone.dat", the
// termios state under the control block's names, and the failures that end it (no settings file,
// a port that will not open).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "database/module_fixture_support.h"
#include "database/settings_records.h"
#include "link/dial_settings.h"
#include "link/port_view.h"
#include "link/termios_serial_port.h"
#include "pty_line.h"

namespace qb {
namespace {

// Each test runs on a fresh pseudo-terminal named in the registry as the device of COM3, so
// ReadPortView reads a real line's termios rather than a serial device the machine may lack.
class PortViewTest : public test::ModuleFixture
{
protected:
    PortViewTest() { setDevice(3, line.device()); }

    // Writes the value "CommDevice" plus the port number, e.g. "CommDevice3", under the product
    // key of the local machine. The key is opened with creation allowed, so this also works when
    // the key does not exist yet.
    void setDevice(int port, const std::string &device)
    {
        registry.setRootKey(RootKey::LocalMachine);
        EXPECT_TRUE(registry.OpenKey(std::string(kProductKey), true));
        registry.WriteString("CommDevice" + std::to_string(port), device);
        registry.CloseKey();
    }
    // Pairs each value of the view with the name of the same index in kPortViewNames. When
    // ReadPortView fails the map stays empty, so the tests detect a failed read with empty().
    std::map<std::string, std::uint32_t> viewOf(int port)
    {
        std::map<std::string, std::uint32_t> named;
        const std::optional<PortView> view = ReadPortView(*dm, port);
        if (view)
            for (std::size_t i = 0; i < view->size(); ++i)
                named[kPortViewNames[i]] = (*view)[i];
        return named;
    }

    test::PtyLine line;
};

TEST_F(PortViewTest, ThePortOfThePhoneSettingsIsRead)
{
    ASSERT_TRUE(SavePhoneSettings(*dm, {3, 19200, "AT", "5550100", "ATZ"}));
    EXPECT_EQ(ReadViewedPort(*dm), 3);
    ASSERT_TRUE(SavePhoneSettings(*dm, {9, 19200, "AT", "5550100", "ATZ"}));
    EXPECT_EQ(ReadViewedPort(*dm), 2); // an unknown port is saved as the default
    EXPECT_TRUE(notifier.messages().empty());

    // Both an empty file and a file of one byte fail to read as settings. With the removed file
    // that follows, these are the three reads behind the three identical messages checked below.
    for (const std::string &bytes : {std::string(), std::string("\x03")}) {
        std::ofstream(data / kPhoneSettingsFile, std::ios::binary) << bytes;
        EXPECT_EQ(ReadViewedPort(*dm), std::nullopt);
    }
    std::filesystem::remove(data / kPhoneSettingsFile);
    EXPECT_EQ(ReadViewedPort(*dm), std::nullopt);
    EXPECT_EQ(messages(),
              std::vector<std::string>(3, "File Open Error: Unable to open phone.dat for reading."));
}

TEST_F(PortViewTest, TheLineSettingsShowUnderTheControlBlocksNames)
{
    // Each case sets a rate and a termios change on the pty, then checks the view's fields. VTIME
    // counts tenths of a second. VMIN 0 with VTIME 1 shows as a 100 ms total read timeout. VMIN 1
    // with VTIME 5 shows as a 500 ms interval timeout.
    struct Case
    {
        const char *what;
        speed_t rate;
        std::function<void(termios &)> change;
        std::map<std::string, std::uint32_t> expected;
    };
    const Case cases[] = {
        {"19200 8N1, reads returning within 100 ms",
         B19200,
         [](termios &t) {
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 1;
         },
         {{"DCBlength", 28},
          {"BaudRate", 19200},
          {"fBinary", 1},
          {"fParity", 0},
          {"fOutxCtsFlow", 0},
          {"fOutX", 0},
          {"fInX", 0},
          {"ByteSize", 8},
          {"Parity", 0},
          {"StopBits", 0},
          {"ReadIntervalTimeout", 0},
          {"ReadTotalTimeoutConstant", 100},
          {"ReadTotalTimeoutMultiplier", 0},
          {"WriteTotalTimeoutMultiplier", 0},
          {"WriteTotalTimeoutConstant", 0}}},
        {"canonical, checked parity, both flow controls, two stop bits, byte waits",
         B2400,
         [](termios &t) {
             // These flags map to fields as the expected values show: ICANON clears fBinary, INPCK
             // sets fParity, IXON sets fOutX, IXOFF sets fInX, CRTSCTS sets fOutxCtsFlow and
             // CSTOPB gives StopBits 2.
             t.c_lflag |= ICANON;
             t.c_iflag |= INPCK | IXON | IXOFF;
             t.c_cflag |= CSTOPB | CRTSCTS;
             t.c_cc[VSTART] = 17;
             t.c_cc[VSTOP] = 19;
             t.c_cc[VEOF] = 4;
             t.c_cc[VMIN] = 1;
             t.c_cc[VTIME] = 5;
         },
         {{"BaudRate", 2400},
          {"fBinary", 0},
          {"fParity", 1},
          {"fOutxCtsFlow", 1},
          {"fOutX", 1},
          {"fInX", 1},
          {"StopBits", 2},
          {"XonChar", 17},
          {"XoffChar", 19},
          {"EofChar", 4},
          {"ReadIntervalTimeout", 500},
          {"ReadTotalTimeoutConstant", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Asserted so that a case whose settings could not be applied stops, instead of checking a
        // view of the previous case's line.
        ASSERT_TRUE(line.set(c.rate, c.change));
        const termios before = line.settings();
        const std::map<std::string, std::uint32_t> view = viewOf(3);
        // The map is keyed by name, so a repeated name in kPortViewNames would shrink it below
        // kPortViewFields. This check therefore also proves every name is distinct.
        ASSERT_EQ(view.size(), kPortViewFields);
        for (const auto &[name, value] : c.expected)
            EXPECT_EQ(view.at(name), value) << name;
        // Fields termios has no counterpart of, and the pty's absent modem lines, read 0.
        for (const char *name : {"fOutxDsrFlow",
                                 "fDsrSensitivity",
                                 "fTXContinueOnXoff",
                                 "fErrorChar",
                                 "fNull",
                                 "fAbortOnError",
                                 "fDummy2",
                                 "wReserved",
                                 "XonLim",
                                 "XoffLim",
                                 "ErrorChar",
                                 "EvtChar",
                                 "wReserved1",
                                 "fDtrControl",
                                 "fRtsControl"})
            EXPECT_EQ(view.at(name), 0u) << name;
        // The view changes nothing.
        const termios after = line.settings();
        // Only the three flag words are compared before and after. The control characters and
        // speeds are not checked here.
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
    }
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(PortViewTest, APortThatWillNotOpenShowsTheSystemsReason)
{
    // While a second open holds the pty, the view cannot open it and reports EBUSY's text. After
    // the holder is released, the full view comes back.
    int error = 0;
    std::unique_ptr<TermiosSerialPort> held = TermiosSerialPort::open(line.device(), error);
    ASSERT_TRUE(held) << error;
    EXPECT_TRUE(viewOf(3).empty());
    held.reset();
    EXPECT_EQ(viewOf(3).size(), kPortViewFields); // free again once the link lets go

    // A path in the test directory that nothing creates, so the open fails with "No such file or
    // directory", the second of the two messages.
    setDevice(3, (dir / "nothing").string());
    EXPECT_TRUE(viewOf(3).empty());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Comm Initialisation Error (CreateFile): " + std::string(std::strerror(EBUSY)),
                  "Comm Initialisation Error (CreateFile): No such file or directory"}));
}

} // namespace
} // namespace qb
