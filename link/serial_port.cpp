// The device-control string.
#include "link/serial_port.h"

#include <charconv>
#include <vector>

namespace qb {
namespace {

// Keeps empty parts and always returns at least one: "a,,b" gives "a", "", "b", and "" gives one
// empty part.
std::vector<std::string_view> splitCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

bool BuildCommDCB(std::string_view text, DeviceControlBlock &dcb)
{
    // Only the text after the first colon counts: "COM2:19200,n,8,1" becomes "19200,n,8,1".
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos)
        text.remove_prefix(colon + 1);
    const std::vector<std::string_view> parts = splitCommas(text);
    if (parts.size() != 4)
        return false;
    std::uint32_t rate = 0;
    const std::string_view rateText = parts[0];
    const auto [end, error] = std::from_chars(rateText.data(),
                                              rateText.data() + rateText.size(),
                                              rate);
    // from_chars must consume the whole part and fit 32 bits, and the rate must be nonzero, so
    // "19200x", "+19200" and "0" are refused.
    if (error != std::errc() || end != rateText.data() + rateText.size() || rate == 0)
        return false;
    const std::string_view parity = parts[1], data = parts[2], stop = parts[3];
    if (parity.size() != 1 || std::string_view("neoms").find(parity[0]) == std::string_view::npos)
        return false;
    if (data != "7" && data != "8")
        return false;
    if (stop != "1" && stop != "2")
        return false;
    dcb.BaudRate = rate;
    dcb.Parity = parity[0];
    // The checks above leave one digit in data and one in stop, so subtracting '0' gives 7 or 8
    // and 1 or 2.
    dcb.ByteSize = static_cast<std::uint8_t>(data[0] - '0');
    dcb.StopBits = static_cast<std::uint8_t>(stop[0] - '0');
    return true;
}

} // namespace qb
