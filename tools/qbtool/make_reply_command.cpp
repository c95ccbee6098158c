// qbtool make-reply SCRIPT OUT: writes the reply stream that the reply script describes (see
// tools/replies/reply_script.h; "-" reads standard input) and prints "entry <ABBREV> <offset> <count>"
// for each price entry, then "end <size>". A script that cannot be read, or longer than a reply may be
// (a device without end among them), is refused before it is built (exit 1).
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "command.h"
#include "replies/reply_script.h"
#include "reply_input.h"

namespace qbtool {
namespace {

constexpr const char *kMakeReplyName = "make-reply";
constexpr const char *kMakeReplyUsage = "SCRIPT OUT";

int runMakeReply(Context &context)
{
    if (context.args.size() != 2)
        return usageError(Command{kMakeReplyName, kMakeReplyUsage, "", {}});
    const std::string &scriptPath = context.args[0];
    const std::optional<std::string> script = readReplyScript(kMakeReplyName, scriptPath);
    if (!script)
        return 1;
    qb::replies::ReplyBuilder reply;
    try {
        reply = qb::replies::buildReply(*script);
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
