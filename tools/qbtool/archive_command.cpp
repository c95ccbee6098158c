// qbtool archive: writes the archive files, restores the services and stocks from "ar1.ark", or lists
// what an archive file holds.
//   archive write --data-dir DIR          prints "ar1.ark <bytes> bytes" and "ar2.ark <bytes> bytes"
//   archive read --data-dir DIR [FILE]    restores FILE (default: ar1.ark of DIR); "result true|false"
//   archive dump ar1|ar2 FILE             one line per service, stock or price section; a file that
//                                         breaks off or breaks the format (a service not above 0, a
//                                         code or key that is empty or not printable, a section of
//                                         no days) ends the dump with exit 1
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "maintenance/archive_files.h"
#include "platform/binary_io.h"
#include "platform/printable_text.h"

namespace qbtool {
namespace {

constexpr const char *kArchiveName = "archive";
constexpr const char *kArchiveUsage
    = "write --data-dir DIR | read --data-dir DIR [FILE] | dump ar1|ar2 FILE";

int archiveUsageError()
{
    return usageError(Command{kArchiveName, kArchiveUsage, "", {}});
}

int runWrite(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty())
        return archiveUsageError();
    DataModuleSession session(context, dir);
    if (!qb::WriteArchive(session.dm()))
        return 1;
    for (const char *name : {qb::kServiceArchiveFile, qb::kPriceArchiveFile})
        std::printf("%s %ju bytes\n", name, std::uintmax_t{std::filesystem::file_size(dir / name)});
    return 0;
}

int runRead(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (context.args.size() > 1)
        return archiveUsageError();
    // The session makes the data directory the current one: the file's name is taken before that.
    const std::string file = context.args.empty()
                                 ? std::string()
                                 : std::filesystem::absolute(context.args[0]).string();
    DataModuleSession session(context, dir);
    bool result = false;
    if (file.empty()) {
        result = qb::RestoreArchive(session.dm());
    } else if (const qb::UniqueFile stream = qb::openFile(file, "rb")) {
        result = qb::DataToPfo(session.dm(), stream.get());
    } else {
        context.notifier.error("DataToPfo Error", "Unable to open " + file);
    }
    std::printf("result %s\n", result ? "true" : "false");
    return result ? 0 : 1;
}

int dumpFailure(qb::BinaryReader &in)
{
    std::fprintf(stderr,
                 "qbtool archive: the file breaks off or is damaged at %" PRId64 "\n",
                 in.position());
    return 1;
}

// True when the stream has no byte left.
bool atEnd(std::FILE *file)
{
    const int c = std::fgetc(file);
    if (c == EOF)
        return true;
    std::ungetc(c, file);
    return false;
}

bool text(qb::BinaryReader &in, std::string &value, std::size_t limit)
{
    return in.cString(value, limit) == qb::StringReadStatus::Ok;
}

bool printableCode(qb::BinaryReader &in, std::string &value, std::size_t limit)
{
    return text(in, value, limit) && qb::isPrintableCode(value);
}

int dumpServices(std::FILE *file)
{
    qb::FileReader in(file);
    std::uint8_t format;
    std::int32_t account;
    if (!in.u8(format) || !in.i32(account))
        return dumpFailure(in);
    while (!atEnd(file)) {
        std::uint32_t received;
        std::int32_t service;
        std::string listCode, description;
        std::uint8_t zero;
        if (!in.u32(received) || !in.i32(service) || service <= 0
            || !printableCode(in, listCode, 19) || !text(in, description, 99))
            return dumpFailure(in);
        for (int n = 0; n < 32; ++n)
            if (!text(in, description, 99))
                return dumpFailure(in);
        if (!in.u8(zero) || zero != 0)
            return dumpFailure(in);
        std::printf("service %d %s received %08x\n", service, listCode.c_str(), received);
        for (;;) {
            std::uint32_t groups;
            std::string abbrev;
            if (!in.u32(groups) || !text(in, abbrev, 19))
                return dumpFailure(in);
            if (abbrev.empty() && groups == 0)
                break;
            if (!qb::isPrintableCode(abbrev) || !text(in, description, 99))
                return dumpFailure(in);
            std::printf("stock %08x %s\n", groups, abbrev.c_str());
        }
    }
    return 0;
}

int dumpPrices(std::FILE *file)
{
    qb::FileReader in(file);
    std::int32_t account;
    if (!in.i32(account))
        return dumpFailure(in);
    std::uint8_t days[255 * 24];
    while (!atEnd(file)) {
        const std::int64_t offset = in.position();
        std::string key;
        std::uint8_t count;
        if (!printableCode(in, key, 1022) || !in.u8(count) || count == 0
            || !in.readBytes(days, count * 24u))
            return dumpFailure(in);
        std::printf("section %s %u at %" PRId64 "\n", key.c_str(), count, offset);
    }
    return 0;
}

int runDump(Context &context)
{
    const std::vector<std::string> &args = context.args;
    if (args.size() != 2 || (args[0] != "ar1" && args[0] != "ar2"))
        return archiveUsageError();
    const qb::UniqueFile file = qb::openFile(args[1], "rb");
    if (!file) {
        std::fprintf(stderr, "qbtool archive: cannot open %s\n", args[1].c_str());
        return 1;
    }
    return args[0] == "ar1" ? dumpServices(file.get()) : dumpPrices(file.get());
}

int runArchive(Context &context)
{
    if (context.args.empty())
        return archiveUsageError();
    const std::string action = context.args[0];
    context.args.erase(context.args.begin());
    if (action == "write")
        return runWrite(context);
    if (action == "read")
        return runRead(context);
    if (action == "dump")
        return runDump(context);
    return archiveUsageError();
}

QB_COMMAND(kArchiveName,
           kArchiveUsage,
           "writes the archive files, restores the lists from ar1.ark, or lists an archive file",
           runArchive);

} // namespace
} // namespace qbtool
