// qbtool crc [--hex HEX | TEXT]: the block protocol's CRC of the bytes, as "0xHHHH".
#include <cstdio>
#include <vector>

#include "command.h"
#include "hex_text.h"
#include "link/block_crc.h"

namespace qbtool {
namespace {

constexpr const char *kCrcName = "crc";
constexpr const char *kCrcUsage = "[--hex HEX | TEXT]";

// Picks the bytes from the arguments: "--hex HEX" parses two hex digits per byte, one argument
// takes the text's bytes as they are, no argument leaves the bytes empty, and any other shape is a
// usage error.
int runCrc(Context &context)
{
    const auto &args = context.args;
    std::vector<std::uint8_t> bytes;
    if (args.size() == 2 && args[0] == "--hex") {
        if (!parseHex(args[1], bytes)) {
            std::fprintf(stderr,
                         "qbtool crc: '%s' is not hex (two digits a byte)\n",
                         args[1].c_str());
            return 2;
        }
    } else if (args.size() == 1) {
        // A lone "--hex" lands here and is taken as text, so its own five characters are checked.
        bytes.assign(args[0].begin(), args[0].end());
    } else if (!args.empty()) {
        return usageError(Command{kCrcName, kCrcUsage, "", {}});
    }
    // The CRC is printed zero-padded to at least four upper-case hex digits, so 0x1A prints as
    // "0x001A".
    std::printf("0x%04X\n", qb::BlockCrc::of(bytes));
    return 0;
}

QB_COMMAND(kCrcName,
           kCrcUsage,
           "prints the block protocol's CRC of the text or the hex bytes (nothing: no bytes)",
           runCrc);

} // namespace
} // namespace qbtool
