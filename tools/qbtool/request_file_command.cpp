// qbtool request-file: writes what the client sends the data server, as the download, the SMS upload
// and the maintenance command write it, and prints its records as stored.
//   request-file --data-dir DIR [--row N | --list CODE] [--group G] [--sms | --test] [--out F]
// The download request ("quill.tx") is for all stocks, the list on row N of the list table (or the
// list CODE) and group G; --sms writes the upload of every SMS alert instead, --test the test request
// "com2x.rcv" from the main stock list's first row; F is relative to the working directory. Prints "record <i> L=<L> terminator=<t>" per
// record (for com2x.rcv L as stored, without the terminator), then "bytes <n>"; exit status 1 after the
// writer's error.
#include <cstdio>
#include <filesystem>
#include <string>

#include "command.h"
#include "data_module_session.h"
#include "link/block_encoding.h"
#include "link/request_files.h"
#include "options.h"
#include "platform/binary_io.h"
#include "platform/locale_format.h"
#include "platform/query.h"

namespace qbtool {
namespace {

constexpr const char *kRequestFileName = "request-file";
constexpr const char *kRequestFileUsage
    = "--data-dir DIR [--row N | --list CODE] [--group G] [--sms | --test] [--out F]";

int requestFileUsageError()
{
    return usageError(Command{kRequestFileName, kRequestFileUsage, "", {}});
}

void printRecord(int index, unsigned length, unsigned terminator)
{
    std::printf("record %d L=%u terminator=%u\n", index, length, terminator);
}

// Records of u16 L and L bytes, the last of them the terminator.
bool printRequestRecords(std::FILE *file)
{
    qb::RequestFileReader reader(file);
    qb::RecordBuffer record;
    for (int index = 1;; ++index) {
        const auto result = reader.next(record);
        if (result == qb::RequestFileReader::Result::End)
            return true;
        if (result != qb::RequestFileReader::Result::Record || record.length() == 0)
            return false;
        printRecord(index, record.length(), record.data()[record.length() - 1]);
    }
}

// Records of u16 L, L bytes and the terminator.
bool printTestRecords(std::FILE *file)
{
    std::uint8_t word[2];
    for (int index = 1; std::fread(word, 1, 2, file) == 2; ++index) {
        const unsigned length = static_cast<unsigned>(word[0] | (word[1] << 8));
        if (std::fseek(file, static_cast<long>(length), SEEK_CUR) != 0)
            return false;
        const int terminator = std::fgetc(file);
        if (terminator == EOF)
            return false;
        printRecord(index, length, static_cast<unsigned>(terminator));
    }
    return std::feof(file) != 0;
}

std::optional<int> numberOption(std::vector<std::string> &args, std::string_view name)
{
    const std::optional<std::string> text = takeOption(args, name);
    if (!text)
        return 0;
    const std::optional<long long> n = qb::parseInteger(*text);
    if (!n || *n < 0 || *n > 1'000'000)
        return std::nullopt;
    return static_cast<int>(*n);
}

int runRequestFile(Context &context)
{
    std::vector<std::string> &args = context.args;
    const std::filesystem::path dir = dataDirectoryFrom(context);
    const bool sms = takeFlag(args, "--sms");
    const bool test = takeFlag(args, "--test");
    const std::optional<std::string> list = takeOption(args, "--list");
    const bool hasRow = std::find(args.begin(), args.end(), "--row") != args.end();
    const std::optional<int> row = numberOption(args, "--row");
    const std::optional<int> group = numberOption(args, "--group");
    // Relative to the working directory: the session then enters the data directory.
    std::optional<std::filesystem::path> out;
    if (const std::optional<std::string> given = takeOption(args, "--out"))
        out = std::filesystem::absolute(*given);
    if (!args.empty() || !row || !group || (sms && test) || (list && hasRow))
        return requestFileUsageError();

    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    dm.ProgressListBox = &context.progress;
    const std::filesystem::path path = out ? *out
                                           : dir / (test ? qb::kTestRequestFile : qb::kRequestFile);
    bool written = false;
    if (test) {
        written = qb::WriteTestRequestFile(dm, path);
    } else if (sms) {
        qb::Query alerts(session.db(), "SELECT * FROM sms ORDER BY UNIQUEID");
        alerts.Open();
        written = qb::SmsDataToFile(dm, path, alerts);
    } else {
        int chosenRow = *row;
        if (list) {
            const std::optional<int> listRow = listRowOf(session.db(), *list);
            if (!listRow) {
                std::fprintf(stderr, "qbtool %s: no list %s\n", kRequestFileName, list->c_str());
                return 1;
            }
            chosenRow = *listRow;
        }
        written = qb::WriteRequestFile(dm, path, chosenRow, *group);
    }
    dm.ProgressListBox = nullptr;
    if (!written)
        return 1;

    const qb::UniqueFile file = qb::openFile(path, "rb");
    if (!file || !(test ? printTestRecords(file.get()) : printRequestRecords(file.get()))) {
        std::fprintf(stderr, "qbtool %s: unable to read %s back\n", kRequestFileName, path.c_str());
        return 1;
    }
    std::printf("bytes %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(path)));
    return 0;
}

QB_COMMAND(kRequestFileName,
           kRequestFileUsage,
           "writes the download request, the SMS upload request or the test request file and "
           "prints its records",
           runRequestFile);

} // namespace
} // namespace qbtool
