// qbtool dump-reply FILE: prints a received file (a reply stream) as a reply script, which make-reply turns
// into the same bytes: each item with "# at <offset>", a damage as "# damaged at <offset>: <what>"
// and the bytes from there on as raw bytes. Needs no database; exit 1 when the stream is damaged, is
// no reply the decoder reads (the old version's, whose version byte is a letter) or the file is
// longer than any reply.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "replies/reply_dump.h"
#include "reply_input.h"

namespace qbtool {
namespace {

constexpr const char *kDumpReplyName = "dump-reply";
constexpr const char *kDumpReplyUsage = "FILE";

int runDumpReply(Context &context)
{
    if (context.args.size() != 1)
        return usageError(Command{kDumpReplyName, kDumpReplyUsage, "", {}});
    const std::optional<std::vector<std::uint8_t>> bytes = readReplyInput(kDumpReplyName,
                                                                          context.args[0]);
    if (!bytes)
        return 1;
    const qb::replies::ReplyDump dump = qb::replies::dumpReply(*bytes);
    std::fwrite(dump.text.data(), 1, dump.text.size(), stdout);
    if (dump.oldVersion)
        std::fprintf(stderr,
                     "qbtool %s: %s: Unable to read old version\n",
                     kDumpReplyName,
                     context.args[0].c_str());
    return dump.damaged || dump.oldVersion ? 1 : 0;
}

QB_COMMAND(kDumpReplyName,
           kDumpReplyUsage,
           "prints a received file as the reply script of make-reply",
           runDumpReply);

} // namespace
} // namespace qbtool
