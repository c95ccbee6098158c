// qbtool make-reply SPEC OUT: writes the reply stream that the SPEC text describes (see
// tools/replies/reply_spec.h; "-" reads standard input) and prints "entry <ABBREV> <offset> <count>"
// for each price entry, then "end <size>".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "command.h"
#include "replies/reply_spec.h"

namespace qbtool {
namespace {

constexpr const char *kName = "make-reply";
constexpr const char *kUsage = "SPEC OUT";

int runMakeReply(Context &context)
{
    if (context.args.size() != 2)
        return usageError(Command{kName, kUsage, "", {}});
    const std::string &specPath = context.args[0];
    std::string spec;
    if (specPath == "-") {
        spec.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(specPath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qbtool make-reply: cannot read %s\n", specPath.c_str());
            return 1;
        }
        spec.assign(std::istreambuf_iterator<char>(in), {});
    }
    qb::replies::ReplyBuilder reply;
    try {
        reply = qb::replies::buildReply(spec);
    } catch (const qb::replies::SpecError &e) {
        std::fprintf(stderr, "qbtool make-reply: %s: %s\n", specPath.c_str(), e.what());
        return 1;
    }
    std::ofstream out(context.args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(reply.bytes().data()),
              static_cast<std::streamsize>(reply.bytes().size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "qbtool make-reply: cannot write %s\n", context.args[1].c_str());
        return 1;
    }
    for (const qb::replies::PriceEntry &entry : reply.entries())
        std::printf("entry %s %zu %zu\n", entry.abbrev.c_str(), entry.offset, entry.count);
    std::printf("end %zu\n", reply.bytes().size());
    return 0;
}

QB_COMMAND(kName,
           kUsage,
           "writes the reply stream that a SPEC text describes; prints its price entries' offsets",
           runMakeReply);

} // namespace
} // namespace qbtool
