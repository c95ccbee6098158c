// The termios serial port.
#include "link/termios_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "link/arbitrary_rate.h"

namespace qb {
namespace {

// The rates with a termios constant; any other goes through the arbitrary-rate call.
std::optional<speed_t> speedConstant(std::uint32_t rate)
{
    // A rate with no constant here, e.g. 250000, gives nullopt, and SetCommState then sets it
    // through setArbitraryRate.
    switch (rate) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return std::nullopt;
    }
}

tcflag_t parityFlags(char parity)
{
    // 'm' and 's' use CMSPAR, with and without PARODD; any other character gives no parity bit.
    switch (parity) {
    case 'e':
        return PARENB;
    case 'o':
        return PARENB | PARODD;
    case 'm':
        return PARENB | PARODD | CMSPAR;
    case 's':
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

// A device without modem control lines (a pty) refuses their calls this way.
bool noModemLines(int error)
{
    // These errors are taken as a device without modem lines rather than as a failure.
    return error == ENOTTY || error == EINVAL;
}

} // namespace

std::unique_ptr<TermiosSerialPort> TermiosSerialPort::open(const std::string &device, int &error)
{
    // Without O_NONBLOCK the open of a real port would wait for the carrier.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // The terminal's exclusive mode keeps other opens out, except those of root; the lock keeps out
    // every program that locks the device too, root's included.
    const int flags = ::fcntl(fd, F_GETFL);
    // Each check keeps the failing call's errno; clearing O_NONBLOCK after the open makes later
    // reads follow VMIN and VTIME.
    if (!::isatty(fd) || ::ioctl(fd, TIOCEXCL) != 0 || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held by another open is reported as EBUSY rather than EWOULDBLOCK.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<TermiosSerialPort>(new TermiosSerialPort(fd));
}

TermiosSerialPort::TermiosSerialPort(int fd)
    : fd_(fd)
{}

TermiosSerialPort::~TermiosSerialPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TermiosSerialPort::fail()
{
    lastError_ = errno;
    return false;
}

bool TermiosSerialPort::SetCommState(const DeviceControlBlock &dcb)
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return fail();
    // cfmakeraw overwrites VMIN and VTIME, so they are saved and put back, which keeps timeouts
    // from SetCommTimeouts across a later SetCommState.
    const cc_t minimum = settings.c_cc[VMIN], time = settings.c_cc[VTIME];
    ::cfmakeraw(&settings);
    settings.c_cc[VMIN] = minimum;
    settings.c_cc[VTIME] = time;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // All size, parity, stop and flow bits are cleared first so the OR below sets exactly the
    // requested ones; a ByteSize other than 7 gives 8 bits, and a StopBits other than 2 gives one.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | HUPCL | (dcb.ByteSize == 7 ? CS7 : CS8)
                        | parityFlags(dcb.Parity) | (dcb.StopBits == 2 ? CSTOPB : 0);
    const std::optional<speed_t> constant = speedConstant(dcb.BaudRate);
    // For a rate with no constant the speed fields are left as they were; tcsetattr applies the
    // rest, and only then is the arbitrary rate set.
    if (constant && ::cfsetspeed(&settings, *constant) != 0)
        return fail();
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        return fail();
    if (!constant && !setArbitraryRate(fd_, dcb.BaudRate))
        return fail();
    const int lines = TIOCM_DTR | TIOCM_RTS;
    // DTR and RTS are raised; a device without modem lines refuses this, and that error is
    // ignored.
    if (::ioctl(fd_, TIOCMBIS, &lines) != 0 && !noModemLines(errno))
        return fail();
    return true;
}

bool TermiosSerialPort::SetCommTimeouts(std::chrono::milliseconds readTotal)
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return fail();
    settings.c_cc[VMIN] = 0;
    // With VMIN 0, a read returns as soon as any byte arrives, or with none after VTIME tenths of
    // a second; e.g. 250 ms becomes 3, 0 ms becomes 1, and 60000 ms is clamped to 255.
    settings.c_cc[VTIME] = static_cast<cc_t>(
        std::clamp<long>((readTotal.count() + 99) / 100, 1, 255));
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        return fail();
    return true;
}

std::optional<CommStatus> TermiosSerialPort::ClearCommError()
{
    int queued = 0;
    if (::ioctl(fd_, TIOCINQ, &queued) != 0) {
        fail();
        return std::nullopt;
    }
    CommStatus status;
    status.queued = static_cast<std::size_t>(std::max(queued, 0));
    serial_icounter_struct now{};
    // Without counters, status.errors stays 0 and counters_ keeps its last value.
    if (::ioctl(fd_, TIOCGICOUNT, &now) != 0)
        return status; // the driver keeps no counters
    const ErrorCounters current{now.buf_overrun, now.overrun, now.parity, now.frame, now.brk};
    // The first call with counters only records them; later calls report the kinds that changed
    // since the previous call, e.g. a parity count going from 3 to 4 sets kCommParity.
    if (counters_) {
        const auto grew = [](int before, int after, std::uint32_t bit) {
            return after != before ? bit : 0u;
        };
        status.errors = grew(counters_->bufferOverrun, current.bufferOverrun, kCommReceiveOverflow)
                        | grew(counters_->overrun, current.overrun, kCommOverrun)
                        | grew(counters_->parity, current.parity, kCommParity)
                        | grew(counters_->frame, current.frame, kCommFrame)
                        | grew(counters_->breaks, current.breaks, kCommBreak);
    }
    counters_ = current;
    return status;
}

bool TermiosSerialPort::PurgeComm(PurgeQueue queue)
{
    // Any queue other than Receive flushes the output queue.
    if (::tcflush(fd_, queue == PurgeQueue::Receive ? TCIFLUSH : TCOFLUSH) != 0)
        return fail();
    return true;
}

std::optional<std::size_t> TermiosSerialPort::ReadFile(std::span<std::uint8_t> into)
{
    for (;;) {
        // With VMIN 0 a timed-out read returns 0, which is passed back as a count, not as a
        // failure.
        const ssize_t got = ::read(fd_, into.data(), into.size());
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR) {
            fail();
            return std::nullopt;
        }
    }
}

std::optional<std::size_t> TermiosSerialPort::WriteFile(std::span<const std::uint8_t> bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A partial write continues from where it stopped; the descriptor is blocking since open
        // cleared O_NONBLOCK.
        const ssize_t sent = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            fail();
            return std::nullopt;
        }
        written += static_cast<std::size_t>(sent);
    }
    return written;
}

bool TermiosSerialPort::waitForInput(std::chrono::milliseconds span)
{
    pollfd p{fd_, POLLIN, 0};
    int rc;
    do
        rc = ::poll(&p, 1, static_cast<int>(std::max<long>(span.count(), 0)));
    while (rc < 0 && errno == EINTR);
    // Only POLLIN means there is data; a timeout returns false straight away.
    if (rc > 0 && (p.revents & POLLIN))
        return true;
    // A line that hung up stays "ready" with nothing to read: rest for the span instead.
    if (rc > 0)
        std::this_thread::sleep_for(span);
    return false;
}

std::optional<termios> TermiosSerialPort::lineSettings()
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) {
        fail();
        return std::nullopt;
    }
    return settings;
}

std::optional<std::uint32_t> TermiosSerialPort::outputRate()
{
    std::uint32_t rate = 0;
    if (!readOutputRate(fd_, rate)) {
        fail();
        return std::nullopt;
    }
    return rate;
}

std::optional<int> TermiosSerialPort::modemLines()
{
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0)
        return lines;
    // A device without modem lines reports no lines set rather than an error.
    if (noModemLines(errno))
        return 0;
    fail();
    return std::nullopt;
}

bool TermiosSerialPort::CloseHandle()
{
    // fd_ is set to -1 before close, so the destructor never closes it again, even when close
    // fails.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail();
    return true;
}

} // namespace qb
