// The serial-port view's data from the termios state.
#include "link/port_view.h"

#include <termios.h>

#include <sys/ioctl.h>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "link/dial_settings.h"
#include "link/modem_link.h"
#include "link/termios_serial_port.h"
#include "platform/binary_io.h"

namespace qb {
namespace {

// Each enumerator is the index of its name in kPortViewNames. The explicit values skip the fields
// that termios has nothing for, and those fields stay 0 from the view's value-initialisation. For
// example, ReadIntervalTimeout is index 28 and ReadTotalTimeoutConstant is index 30.
enum PortViewField : std::size_t {
    DCBlength,
    BaudRate,
    fBinary,
    fParity,
    fOutxCtsFlow,
    fDtrControl = 6,
    fOutX = 9,
    fInX,
    fRtsControl = 13,
    ByteSize = 19,
    Parity,
    StopBits,
    XonChar,
    XoffChar,
    EofChar = 25,
    ReadIntervalTimeout = kDeviceControlFields,
    ReadTotalTimeoutConstant = kDeviceControlFields + 2,
};

// The size of the control block whose fields the view names.
constexpr std::uint32_t kDeviceControlBlockLength = 28;

std::uint32_t byteSize(tcflag_t cflag)
{
    // Any CSIZE value other than CS5, CS6 or CS7 is reported as 8 bits.
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

// 0 none, 1 odd, 2 even, 3 mark, 4 space.
std::uint32_t parity(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return 0;
    // CMSPAR selects stick parity: with PARODD the bit is always 1 (mark, 3), and without it the
    // bit is always 0 (space, 4).
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? 3 : 4;
    return (cflag & PARODD) ? 1 : 2;
}

// Sets only the fields that termios or the modem lines can answer; the caller passes a zeroed
// view, so every other field stays 0.
void fillState(PortView &view, const termios &settings, std::uint32_t rate, int lines)
{
    view[DCBlength] = kDeviceControlBlockLength;
    view[BaudRate] = rate;
    // Non-canonical input counts as binary mode.
    view[fBinary] = (settings.c_lflag & ICANON) ? 0 : 1;
    view[fParity] = (settings.c_iflag & INPCK) ? 1 : 0;
    view[fOutxCtsFlow] = (settings.c_cflag & CRTSCTS) ? 1 : 0;
    view[fDtrControl] = (lines & TIOCM_DTR) ? 1 : 0;
    view[fOutX] = (settings.c_iflag & IXON) ? 1 : 0;
    view[fInX] = (settings.c_iflag & IXOFF) ? 1 : 0;
    view[fRtsControl] = (lines & TIOCM_RTS) ? 1 : 0;
    view[ByteSize] = byteSize(settings.c_cflag);
    view[Parity] = parity(settings.c_cflag);
    // One stop bit is reported as 0 and two as 2.
    view[StopBits] = (settings.c_cflag & CSTOPB) ? 2 : 0;
    view[XonChar] = settings.c_cc[VSTART];
    view[XoffChar] = settings.c_cc[VSTOP];
    view[EofChar] = settings.c_cc[VEOF];
}

// A read waits VTIME tenths of a second between bytes once VMIN of them may come, or in all when
// none need to.
void fillTimeouts(PortView &view, const termios &settings)
{
    // VTIME counts tenths of a second, so VTIME 1 gives 100 ms.
    const std::uint32_t wait = settings.c_cc[VTIME] * 100u;
    // With VMIN above 0 the wait applies between bytes; otherwise it bounds the whole read as a
    // total constant.
    if (settings.c_cc[VMIN] > 0)
        view[ReadIntervalTimeout] = wait;
    else
        view[ReadTotalTimeoutConstant] = wait;
}

} // namespace

// Reads phone.dat from the data path. A file shorter than two bytes is treated the same as one
// that cannot be opened.
std::optional<int> ReadViewedPort(TQuillbarrowDataModule &dm)
{
    std::string name = kPhoneSettingsFile;
    dm.MakeDataPath(name);
    const UniqueFile file = openFile(name, "rb");
    unsigned char bytes[2];
    if (!file || std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) {
        dm.notifier().error("File Open Error", "Unable to open phone.dat for reading.");
        return std::nullopt;
    }
    // The two bytes are a little-endian signed value: bytes 3, 0 give 3, and FF, FF give -1, not
    // 65535.
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

std::optional<PortView> ReadPortView(TQuillbarrowDataModule &dm, int port)
{
    int error = 0;
    std::unique_ptr<TermiosSerialPort> device = TermiosSerialPort::open(GetCommDevice(dm.registry(),
                                                                                      port),
                                                                        error);
    if (!device) {
        ReportCommError(dm, error, "CreateFile", true);
        return std::nullopt;
    }
    PortView view{};
    std::optional<PortView> result;
    const std::optional<termios> settings = device->lineSettings();
    // Each query runs only if the one before it succeeded, so the first failure leaves lines empty
    // and is reported once, under "GetCommState", with the device's last error.
    const std::optional<std::uint32_t> rate = settings ? device->outputRate() : std::nullopt;
    const std::optional<int> lines = rate ? device->modemLines() : std::nullopt;
    if (!lines) {
        ReportCommError(dm, device->lastError(), "GetCommState", true);
    } else {
        fillState(view, *settings, *rate, *lines);
        // The time-outs come from a second read of the line settings, so a failure here is
        // reported separately from the state.
        if (const std::optional<termios> timeouts = device->lineSettings()) {
            fillTimeouts(view, *timeouts);
            result = view;
        } else {
            ReportCommError(dm, device->lastError(), "GetCommTimeouts", true);
        }
    }
    // The close runs on every path after a successful open; if it fails, it is reported and result
    // is kept as it was.
    if (!device->CloseHandle())
        ReportCommError(dm, device->lastError(), "CloseHandle", true);
    return result;
}

} // namespace qb
