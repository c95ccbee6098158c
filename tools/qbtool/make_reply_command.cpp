// qbtool make-reply SCRIPT OUT: writes the reply stream that the reply script describes (see
// tools/replies/reply_script.h; "-" reads standard input) and prints "entry <ABBREV> <offset> <count>"
// for each price entry, then "end <size>".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "command.h"
#include "replies/reply_script.h"

namespace qbtool {
namespace {

constexpr const char *kMakeReplyName = "make-reply";
constexpr const char *kMakeReplyUsage = "SCRIPT OUT";

int runMakeReply(Context &context)
{
    if (context.args.size() != 2)
        return usageError(Command{kMakeReplyName, kMakeReplyUsage, "", {}});
    const std::string &scriptPath = context.args[0];
    std::string script;
    if (scriptPath == "-") {
        script.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qbtool make-reply: cannot read %s\n", scriptPath.c_str());
            return 1;
        }
        script.assign(std::istreambuf_iterator<char>(in), {});
    }
    qb::replies::ReplyBuilder reply;
    try {
        reply = qb::replies::buildReply(script);
    } catch (const qb::replies::ScriptError &e) {
        std::fprintf(stderr, "qbtool make-reply: %s: %s\n", scriptPath.c_str(), e.what());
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

QB_COMMAND(
    kMakeReplyName,
    kMakeReplyUsage,
    "writes the reply stream that a reply script describes; prints its price entries' offsets",
    runMakeReply);

} // namespace
} // namespace qbtool
