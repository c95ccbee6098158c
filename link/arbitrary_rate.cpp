// The arbitrary-rate call: termios2 with BOTHER.
#include "link/arbitrary_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace qb {

bool setArbitraryRate(int fd, std::uint32_t rate)
{
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    if (::ioctl(fd, TCSETS2, &settings) != 0)
        return false;
    // A driver may take the call and keep another rate.
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    if (settings.c_ospeed != rate) {
        errno = EINVAL;
        return false;
    }
    return true;
}

bool readOutputRate(int fd, std::uint32_t &rate)
{
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    rate = settings.c_ospeed;
    return true;
}

} // namespace qb
