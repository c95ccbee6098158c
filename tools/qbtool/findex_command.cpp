// qbtool findex: the single-precision value of an investment tree's group node.
//   findex encode PFOINDEX N   prints the float's bits as 8 lower-case hex digits
//   findex decode HEX          prints "PFOINDEX N"
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "command.h"
#include "platform/locale_format.h"
#include "view/findex.h"

namespace qbtool {
namespace {

constexpr const char *kFindexName = "findex";
constexpr const char *kFindexUsage = "encode PFOINDEX N | decode HEX";

// Accepts 1 to 8 hex digits of either case, with no prefix or sign: "3F8" gives 0x3f8, "0x1" fails
// on the 'x'. Because there are at most 8 digits, no shift pushes bits out of the 32-bit value.
std::optional<std::uint32_t> parseBits(const std::string &text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t bits = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        bits = bits << 4 | static_cast<std::uint32_t>(digit);
    }
    return bits;
}

int runFindex(Context &context)
{
    const std::vector<std::string> &args = context.args;
    const Command self{kFindexName, kFindexUsage, "", {}};
    if (args.size() == 3 && args[0] == "encode") {
        const std::optional<long long> pfoIndex = qb::parseInteger(args[1]);
        const std::optional<long long> group = qb::parseInteger(args[2]);
        // Only the group is range-checked (0 to 32); the list index goes to encodeFIndex as
        // parsed.
        if (!pfoIndex || !group || *group < 0 || *group > 32)
            return usageError(self);
        const float value = qb::encodeFIndex(*pfoIndex, static_cast<int>(*group));
        // bit_cast prints the float's exact bits, zero-padded to 8 digits, so the same text can be
        // given back to decode.
        std::printf("%08x\n", std::bit_cast<std::uint32_t>(value));
        return 0;
    }
    if (args.size() == 2 && args[0] == "decode") {
        const std::optional<std::uint32_t> bits = parseBits(args[1]);
        if (!bits)
            return usageError(self);
        // Any 32-bit pattern is decoded, including ones that encode never produces.
        const qb::TreeIndex index = qb::decodeFIndex(std::bit_cast<float>(*bits));
        std::printf("%lld %d\n", static_cast<long long>(index.pfoIndex), index.group);
        return 0;
    }
    // Any other count of arguments or any other first word is a usage error.
    return usageError(self);
}

QB_COMMAND(kFindexName, kFindexUsage, "encodes and decodes a tree node's float value", runFindex);

} // namespace
} // namespace qbtool
