// qbtool blocks [--first N] FILE: each record of a request file as the block that goes out on the
// wire, one line each: the block number and the block's bytes in lower-case hex.
#include <cstdio>
#include <string>

#include "command.h"
#include "hex_text.h"
#include "link/block_encoding.h"
#include "platform/binary_io.h"

namespace qbtool {
namespace {

constexpr const char *kBlocksName = "blocks";
constexpr const char *kBlocksUsage = "[--first N] FILE";

int runBlocks(Context &context)
{
    const auto &args = context.args;
    std::uint32_t number = 0;
    std::size_t at = 0;
    if (args.size() == 3 && args[0] == "--first") {
        try {
            number = static_cast<std::uint32_t>(std::stoul(args[1]));
        } catch (const std::logic_error &) {
            return usageError(Command{kBlocksName, kBlocksUsage, "", {}});
        }
        at = 2;
    }
    if (args.size() != at + 1)
        return usageError(Command{kBlocksName, kBlocksUsage, "", {}});
    const qb::UniqueFile file = qb::openFile(args[at], "rb");
    if (!file) {
        std::fprintf(stderr, "Unable to open file %s\n", args[at].c_str());
        return 1;
    }
    qb::RequestFileReader reader(file.get());
    qb::RecordBuffer record;
    for (;; ++number) {
        const auto result = reader.next(record);
        if (result == qb::RequestFileReader::Result::End)
            return 0;
        if (result != qb::RequestFileReader::Result::Record) {
            std::fprintf(stderr, "%s\n", qb::requestFileProblemText(result));
            return 1;
        }
        std::printf("%u %s\n", number, toHex(qb::encodeBlock(record, number).bytes()).c_str());
    }
}

QB_COMMAND(kBlocksName,
           kBlocksUsage,
           "prints each record of a request file as the block sent for it, numbered from N (0)",
           runBlocks);

} // namespace
} // namespace qbtool
