// A line rate that has no termios constant (14400, 56000, 128000, 256000 baud), set through the
// kernel's arbitrary-rate call, and the rate read back the same way. Apart from the rest of the port's code, whose termios header the
// kernel's own definitions clash with.
#pragma once

#include <cstdint>

namespace qb {

// Sets both directions of the terminal to `rate`; false (errno set) when the device refuses it.
bool setArbitraryRate(int fd, std::uint32_t rate);
// The terminal's output rate in baud, whether set by constant or arbitrarily; false (errno set)
// when it cannot be read.
bool readOutputRate(int fd, std::uint32_t &rate);

} // namespace qb
