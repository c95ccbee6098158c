// qbtool decode --data-dir DIR FILE [--blocks N|at:O1,O2,..|random:SEED] [--csv]: decodes a received
// file as a download would, in blocks of 1021 bytes or cut as --blocks says (with --csv the "Make CSV
// File" box checked: each service's prices go to "<CODE>/<CODE>.CSV"), then (unless decoding stopped) runs
// the delisting check and the reconciliation. A file outside DIR is copied in under its own name
// first (refused when another file has that name there). Prints every log line without its date; exit 1 when
// decoding stopped, days were left out (damaged day records, or a stock another program held past the
// busy timeout, whose days wait for the background worker, which brings them in once it is free) or a
// stock could not move to its delisted list.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "data_module_session.h"
#include "link/internet_download.h"
#include "link/record_buffer.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "received/received_files.h"
#include "received/reply_decoder.h"
#include "replies/reply_cuts.h"
#include "reply_input.h"

namespace qbtool {
namespace {

constexpr const char *kDecodeName = "decode";
constexpr const char *kDecodeUsage
    = "--data-dir DIR FILE [--blocks N|at:O1,O2,..|random:SEED] [--csv]";

// The download window as the decoder sees it: log lines printed, no bar.
class PrintingHost final : public qb::ReplyDecoderHost
{
public:
    explicit PrintingHost(bool csv)
        : csv_(csv)
    {}
    void DisplayMessage(const std::string &text) override
    {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
    void SetProgressRange(int, int) override {}
    void SetProgressPosition(int) override {}
    void ProcessMessages() override {}
    bool MakeCsvFile() const override { return csv_; }

private:
    bool csv_;
};

bool parseCount(const std::string &text, std::size_t &value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return false;
    value = std::stoul(text);
    return true;
}

// The blocks that --blocks asks for; false when it cannot be read.
bool cut(const std::string &how, std::span<const std::uint8_t> stream, qb::replies::Blocks &blocks)
{
    std::size_t value = 0;
    if (how.starts_with("at:")) {
        std::vector<std::size_t> offsets;
        std::string rest = how.substr(3);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            if (!parseCount(rest.substr(0, comma), value)
                || (!offsets.empty() && value < offsets.back()))
                return false;
            offsets.push_back(value);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        blocks = qb::replies::cutAt(stream, offsets);
    } else if (how.starts_with("random:")) {
        if (!parseCount(how.substr(7), value))
            return false;
        blocks = qb::replies::cutRandomly(stream,
                                          static_cast<std::uint32_t>(value),
                                          qb::kLargeReplyLimit);
    } else {
        if (!parseCount(how, value) || value == 0)
            return false;
        blocks = qb::replies::cutEvery(stream, value);
    }
    return true;
}

int runDecode(Context &context)
{
    const Command self{kDecodeName, kDecodeUsage, "", {}};
    const std::filesystem::path dir = dataDirectoryFrom(context);
    std::string how = std::to_string(qb::kLargeReplyLimit);
    std::vector<std::string> files;
    bool csv = false;
    const auto &args = context.args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--blocks" && i + 1 < args.size())
            how = args[++i];
        else if (args[i] == "--csv")
            csv = true;
        else
            files.push_back(args[i]);
    }
    if (files.size() != 1)
        return usageError(self);
    const std::optional<std::vector<std::uint8_t>> stream = readReplyInput(kDecodeName, files[0]);
    if (!stream)
        return 1;
    qb::replies::Blocks blocks;
    if (!cut(how, *stream, blocks))
        return usageError(self);

    const std::filesystem::path file = std::filesystem::absolute(files[0]);
    DataModuleSession session(context, dir); // enters the data directory
    std::optional<qb::PlacedReceivedFile> placed;
    try {
        placed.emplace(qb::placeReceivedFile(file, dir));
    } catch (const qb::FileError &e) {
        std::fprintf(stderr, "qbtool decode: %s\n", e.what());
        return 1;
    }
    const std::filesystem::path &received = placed->path;
    PrintingHost host(csv);
    qb::ReplyDecoder decoder(session.dm(), host);
    decoder.sReceivedFileName = std::filesystem::absolute(received).string();
    decoder.CreateTechniques();
    const bool stopped = qb::decodeBlocks(decoder, blocks);
    const bool followedUp = !stopped
                            && qb::FollowUpReply(session.dm(),
                                                 decoder,
                                                 received.string(),
                                                 nullptr,
                                                 [&](const std::string &text) {
                                                     host.DisplayMessage(text);
                                                 });
    decoder.FreeTechniques();
    return followedUp && !decoder.bDaysLeftOut() && !decoder.bStocksStayed() ? 0 : 1;
}

QB_COMMAND(kDecodeName,
           kDecodeUsage,
           "decodes a received file as a download, then delists and reconciles; prints the log",
           runDecode);

} // namespace
} // namespace qbtool
