// A pseudo-terminal standing in for a serial line: the program opens its device (`device()`), while
// the test holds the other end and the device itself open, as another program would, so that it can
// set the line up and the line never reads as hung up.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace qb::test {

class PtyLine
{
public:
    PtyLine()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            std::abort();
        device_ = ::ptsname(master_);
        peer_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
        if (peer_ < 0)
            std::abort();
    }
    ~PtyLine()
    {
        ::close(peer_);
        ::close(master_);
    }
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    const std::string &device() const { return device_; }
    // Sets the line raw at `rate`, then as `change` makes it; false when the line refuses.
    bool set(speed_t rate, const std::function<void(termios &)> &change = {}) const
    {
        termios t{};
        if (::tcgetattr(peer_, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, rate);
        if (change)
            change(t);
        return ::tcsetattr(peer_, TCSANOW, &t) == 0;
    }
    termios settings() const
    {
        termios t{};
        ::tcgetattr(peer_, &t);
        return t;
    }

private:
    int master_ = -1;
    int peer_ = -1;
    std::string device_;
};

} // namespace qb::test
