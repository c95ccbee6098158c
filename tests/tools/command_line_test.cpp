// The programs as scripts use them: qbtool's --help and --version, qbtool crc and blocks, qbtool
// exchange, download and sms-upload against a qbserver process on a free port, the transactions'
// file, table deletion and regeneration subcommands, and the arguments and files that qbtool refuses
// rather than store or report something wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qbtool_session.h"

namespace {

using qb::test::Outcome;
using qb::test::run;

// Each command in this file is a shell line built on these two paths. The shell handles the
// environment prefixes, the redirections such as 2>&1 and the background loop used further down.
const std::string kQbtool = QBTOOL_PATH;
const std::string kQbserver = QBSERVER_PATH;

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    // The temporary stream flushes and closes at the end of this statement, so the file is
    // complete before the next command reads it. Binary mode writes every byte of the string,
    // including zero bytes, with no newline translation.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CommandLine, HelpAndVersionFlags)
{
    // The exact text is compared: the program name, a space, QB_VERSION_TEXT and a single newline.
    const Outcome version = run(kQbtool + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("qbtool ") + QB_VERSION_TEXT + "\n");
    const Outcome help = run(kQbtool + " --help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 returns 0 only when the output starts with the prefix. Otherwise it
    // returns npos, so this is a starts-with check.
    EXPECT_EQ(help.output.rfind("usage: qbtool", 0), 0u) << help.output;
    // Each of these command synopses must appear somewhere in the help text.
    for (const char *command : {"calc PRICES.csv", "recalc --data-dir DIR", "update --data-dir DIR"})
        EXPECT_NE(help.output.find(command), std::string::npos) << command;
    // Every subcommand registers once, and the list is in order of names.
    std::vector<std::string> names;
    // Parsing starts at the "Commands:" heading. If the heading is absent, find returns npos and
    // substr throws std::out_of_range, which fails the test.
    std::istringstream lines(help.output.substr(help.output.find("Commands:\n")));
    // A command line is indented by exactly two spaces, so deeper-indented lines are skipped. The
    // name runs from column 2 to the next space, so "  calc PRICES.csv" yields "calc"; with no
    // space, the whole rest of the line is taken.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("  ") && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    // adjacent_find only proves there are no duplicates because the list has already been checked
    // as sorted, which puts equal names next to each other.
    EXPECT_TRUE(std::ranges::is_sorted(names)) << help.output;
    EXPECT_EQ(std::ranges::adjacent_find(names), names.end()) << help.output;
    // Status 2 marks an argument error throughout these tests (a bad hex string, --group 2,
    // host:x, an unknown query, a hyphenated date). Status 1 marks a command that ran and failed.
    EXPECT_EQ(run(kQbtool + " 2>/dev/null").status, 2); // no command: the usage, on standard error
}

TEST(CommandLine, CrcAndBlocks)
{
    // A plain argument is checksummed as its characters, while --hex reads the argument as
    // hexadecimal bytes. The expected values are fixed, so any change to the checksum shows up
    // here.
    EXPECT_EQ(run(kQbtool + " crc 123456789").output, "0x31C3\n");
    EXPECT_EQ(run(kQbtool + " crc abc").output, "0x9DD6\n");
    EXPECT_EQ(run(kQbtool + " crc --hex 80").output, "0x9277\n");
    EXPECT_EQ(run(kQbtool + " crc --hex FF").output, "0x1D0F\n");
    // "8" is an odd number of hex digits, which is not a whole byte; it is refused as an argument
    // error rather than padded.
    EXPECT_EQ(run(kQbtool + " crc --hex 8 2>/dev/null").status, 2);

    // The record literal is split after each \x00 because "\x00ab" would parse as a single hex
    // escape. Its length of 9 is passed explicitly, since a const char* constructor would stop at
    // the first zero byte: 5 bytes for the first record and 4 for the second.
    qb::test::TempDir dir;
    // Two records: "ab" with terminator 0, "c" with 255.
    writeFile(dir / "quill.tx",
              std::string("\x03\x00"
                          "ab\x00"
                          "\x02\x00"
                          "c\xff",
                          9));
    // --first 255 numbers the first block 255, and the second line shows 256, so the numbering
    // passes 255 without wrapping. Each output line is the block number followed by the block in
    // hex.
    const Outcome blocks = run(kQbtool + " blocks --first 255 " + (dir / "quill.tx").string());
    EXPECT_EQ(blocks.status, 0);
    // Each a 128-byte payload, zeros behind the record, the CRC last.
    EXPECT_EQ(blocks.output,
              "255 01ff00"
              "0300616200"
                  + std::string(2 * 123, '0') + "43ce\n"
                  + "256 0100ff"
                    "020063ff"
                  + std::string(2 * 124, '0') + "0821\n");
    // A two-byte file that cannot be read as records. 2>&1 brings the error message into the
    // output, and the status is 1, a failed read rather than an argument error.
    writeFile(dir / "bad.tx", std::string("\xff\x0f", 2));
    const Outcome bad = run(kQbtool + " blocks " + (dir / "bad.tx").string() + " 2>&1");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "Error reading zip file (Length)\n");
}

// qbserver started on a free port, serving one connection; finish() waits for it to end.
class ServerProcess
{
public:
    // Port 0 lets the system choose a free port, and 2>&1 sends the server's messages and errors
    // through the same pipe. The constructor blocks on the first line, so the port is known before
    // any client starts; if popen fails or nothing is printed, port stays empty.
    explicit ServerProcess(const std::string &options)
        : pipe_(
            ::popen((kQbserver + " --listen 127.0.0.1:0 --once " + options + " 2>&1").c_str(), "r"))
    {
        char line[256] = {};
        if (pipe_ && std::fgets(line, sizeof line, pipe_)) { // "qbserver: listening on port N"
            const std::string announced = line;
            // The port is the text after the last space. For "qbserver: listening on port
            // 40123\n", substr gives "40123\n" and pop_back drops the newline, leaving "40123".
            port = announced.substr(announced.rfind(' ') + 1);
            port.pop_back();
        }
    }
    // Waits for the server when finish was not called, for example when an assertion leaves the
    // scope early. The faulty server in ExchangeWithTheServer is only ever reaped here.
    ~ServerProcess()
    {
        if (pipe_)
            finish();
    }
    // The exit status, 0 when the client's request was good.
    int finish(std::string *log = nullptr)
    {
        char line[256];
        // The log is drained up to end of file before pclose. End of file comes once the server
        // closes its output, normally when it exits. finish must run at most once, since it reads
        // pipe_ without checking it.
        while (std::fgets(line, sizeof line, pipe_))
            if (log)
                *log += line;
        // pclose waits for the shell and returns its wait status rather than the exit code itself.
        const int status = ::pclose(pipe_);
        // Clearing the pointer makes the destructor skip a second pclose.
        pipe_ = nullptr;
        // A server killed by a signal gives -1, which never equals the expected 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Decimal port text, or empty when the server announced nothing.
    std::string port;

private:
    // Null after finish or when popen failed.
    FILE *pipe_;
};

TEST(CommandLine, ExchangeWithTheServer)
{
    qb::test::TempDir dir;
    // Points the settings store at a file in the temporary directory, so the ServerPort setting
    // written below stays within this test.
    const std::string registry = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " ";
    // Account 5, a download request for all stocks of service 1.
    writeFile(dir / "quill.tx",
              std::string("\x0e\x00"
                          "\x05\x00\x00\x00*\x00"
                          "\x01\x00\x00\x00\x00"
                          "\x00\x00\xff",
                          16));
    // The leading space lets the input and output paths follow an option directly.
    std::string files = " "; // in steps: GCC 12 warns falsely on the one expression
    files += (dir / "quill.tx").string();
    files += " ";
    files += (dir / "out.rvb").string();
    {
        // --dump-request writes the request the server received to a file, which is checked once
        // the server has exited.
        ServerProcess server("--synthetic 1,NZSE,3,10 --dump-request " + (dir / "request").string());
        // Without an announced port, the setting and the client below would get an empty value, so
        // the test stops here.
        ASSERT_FALSE(server.port.empty());
        // The port from the setting.
        ASSERT_EQ(
            run(registry + kQbtool
                + " reg set '\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow' ServerPort integer "
                + server.port)
                .status,
            0);
        // Only the host is given, with no port, so the port must come from the ServerPort setting
        // just stored.
        const Outcome exchange = run(registry + kQbtool + " exchange --server 127.0.0.1" + files);
        EXPECT_EQ(exchange.status, 0);
        EXPECT_EQ(exchange.output, "UpLoading request for stock data\nDownload complete\n");
        std::string log;
        // On failure, the server's whole output is attached to the message.
        EXPECT_EQ(server.finish(&log), 0) << log;
    }
    // The server has been finished by the end of the block above, so the dump file is complete
    // before its size is read.
    EXPECT_EQ(std::filesystem::file_size(dir / "request"), 13u);
    // Version 5, account 5, then the catalogue: the received file starts with the header.
    std::ifstream out(dir / "out.rvb", std::ios::binary);
    char header[5] = {};
    out.read(header, 5);
    EXPECT_EQ(std::string(header, 5), std::string("\x05\x05\x00\x00\x00", 5));
    // The received file must be larger than 3 × 10 × 24 = 720 bytes.
    EXPECT_GT(std::filesystem::file_size(dir / "out.rvb"), 3 * 10 * 24u);

    ServerProcess faulty("--synthetic 1,NZSE,3,10 --max-data 200 --fault crc-low@1");
    // Here the port follows the host after a colon, and the output shows the client reporting the
    // checksum complement failure and ending with errors.
    const Outcome failed = run(registry + kQbtool + " exchange --server 127.0.0.1:" + faulty.port
                               + files);
    // Status 1, not 0, when the exchange completes with errors.
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(
        failed.output,
        "UpLoading request for stock data\nCRC complement failure\nComplete with errors...\n");
}

TEST(CommandLine, DownloadFromTheServer)
{
    qb::test::TempDir dir;
    const std::string data = (dir / "data").string();
    // --now fixes the clock, so the received file's name is predictable: 20240305120000.rvb.
    const std::string qbtool = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " "
                               + kQbtool + " --now 20240305120000";
    // init must create the data directory before any download can write into it.
    ASSERT_EQ(run(qbtool + " init --data-dir " + data).status, 0);
    const std::string log = "Zipping request...\n"
                            "UpLoading request for stock data\n"
                            "Loading NZSE Descriptions\n"
                            "Loading NZSE stocks\n"
                            "Delisting NZSE Stocks\n"
                            "Recalculating Stock Financial Values\n"
                            "Recalculating Portfolio Financial Values\n"
                            "Download complete\n";
    {
        ServerProcess server("--synthetic 1,NZSE,3,10");
        const Outcome first = run(qbtool + " download --data-dir " + data
                                  + " --server 127.0.0.1:" + server.port);
        EXPECT_EQ(first.status, 0);
        // The printed size is compared with the size of the file actually written, so the report
        // and the file must agree.
        EXPECT_EQ(first.output,
                  log + "received-file 20240305120000.rvb "
                      + std::to_string(std::filesystem::file_size(dir / "data/20240305120000.rvb"))
                      + "\n");
        EXPECT_EQ(server.finish(), 0);
    }
    {
        // The address the first download kept, the port from the setting; the stocks of one list.
        ServerProcess server("--synthetic 1,NZSE,3,10 --dump-request " + (dir / "request").string());
        // The second download passes no --server, so its port comes from this setting.
        ASSERT_EQ(run(qbtool + " reg set '\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow' ServerPort "
                      + "integer " + server.port)
                      .status,
                  0);
        const Outcome second = run(qbtool + " download --data-dir " + data + " --list NZSE");
        EXPECT_EQ(second.status, 0);
        // The fixed time gives the same base name again. The second file is expected as
        // 20240305120000-2.rvb, so the first one is not overwritten.
        EXPECT_NE(second.output.find("received-file 20240305120000-2.rvb"), std::string::npos)
            << second.output;
        EXPECT_EQ(server.finish(), 0);
    }
    std::ifstream request(dir / "request", std::ios::binary);
    const std::string requested{std::istreambuf_iterator<char>(request), {}};
    // --list NZSE asks for that list's stocks, and the dumped request must name each of the three
    // synthetic ones.
    for (const char *stock : {"S0000", "S0001", "S0002"})
        EXPECT_NE(requested.find(stock), std::string::npos) << stock;

    // Cancel in the question: no request, no received file, exit 1.
    const std::string declined = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " "
                                 + kQbtool + " --no download --data-dir " + data;
    // quill.tx is removed so that its absence afterwards shows the declined download zipped no
    // request.
    std::filesystem::remove(dir / "data/quill.tx");
    // --no answers the confirmation question with no: nothing is printed on standard output and
    // the status is 1.
    const Outcome cancelled = run(declined + " 2>/dev/null");
    EXPECT_EQ(cancelled.status, 1);
    EXPECT_EQ(cancelled.output, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/quill.tx"));
    // --group 2 is refused as an argument error, status 2, so no server is needed.
    EXPECT_EQ(run(kQbtool + " download --data-dir " + data + " --group 2 2>/dev/null").status, 2);
}

TEST(CommandLine, SmsUploadToTheServer)
{
    qb::test::TempDir dir;
    const std::string data = " --data-dir " + (dir / "data").string();
    const std::string registry = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " ";
    const std::string qbtool = registry + kQbtool + " --now 20240305120000 ";
    ASSERT_EQ(run(qbtool + "init" + data).status, 0);
    ASSERT_EQ(run(qbtool + "stock add" + data + " ASX BHP BHP 45.5 20240301").status, 0);
    ASSERT_EQ(run(qbtool + "stock add" + data + " NZSE AIR Air 1.5 20240301").status, 0);
    // sms new prints the new alert's number: the first is 4500 and the second 4499, so numbers
    // count down. Listings show them in ascending order.
    ASSERT_EQ(run(qbtool + "sms new" + data + " BHPASX 0274 50 40").output, "4500\n");
    ASSERT_EQ(run(qbtool + "sms new" + data + " AIRNZSE 0275 2 1").output, "4499\n");
    {
        // Account 0: the server's message; every alert waits for the next upload.
        ServerProcess server("--message 'Account closed'");
        const Outcome refused = run(qbtool + "sms-upload" + data
                                    + " --server 127.0.0.1:" + server.port);
        EXPECT_EQ(refused.status, 1);
        // After the refusal, both alerts still show status 4, Waiting Confirm.
        EXPECT_EQ(refused.output,
                  "Zipping request...\nUpLoading SMS Alerts\nAccount closed\n"
                  "Complete with errors...\n"
                  "4499 AIRNZSE 4 Waiting Confirm\n4500 BHPASX 4 Waiting Confirm\n");
        // The exit status of the refusing server is not checked.
        server.finish();
    }
    {
        // Small blocks; an alert the server holds for a stock here and one for a stock not here.
        ServerProcess server("--max-data 12 --sms-extra AIRNZSE,77,021,45400,3.5,2.5,3 "
                             "--sms-extra GONEASX,78,021,45400,1,1,1");
        const Outcome done = run(qbtool + "sms-upload" + data
                                 + " --server 127.0.0.1:" + server.port);
        EXPECT_EQ(done.status, 0);
        // Alert 77 arrives with status 3, and the two uploaded alerts move to status 1, Confirmed.
        EXPECT_EQ(done.output,
                  "Zipping request...\nUpLoading SMS Alerts\n"
                  "LoadSmsReturn unable to Locate AbbrevPfo GONEASX\nDownload complete\n"
                  "77 AIRNZSE 3 SMS Message Sent\n4499 AIRNZSE 1 Confirmed\n"
                  "4500 BHPASX 1 Confirmed\n");
        EXPECT_EQ(server.finish(), 0);
    }
    // Cancel in the question: no request, no status changed.
    std::filesystem::remove(dir / "data/quill.tx");
    // Port 1 is never contacted, because --no declines first. The missing quill.tx and the
    // unchanged statuses show that no request was built.
    const Outcome cancelled = run(registry + kQbtool + " --no sms-upload" + data
                                  + " --server 127.0.0.1:1 2>/dev/null");
    EXPECT_EQ(cancelled.status, 1);
    EXPECT_EQ(cancelled.output,
              "77 AIRNZSE 3 SMS Message Sent\n4499 AIRNZSE 1 Confirmed\n4500 BHPASX 1 Confirmed\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/quill.tx"));
    // A port that is not a number is an argument error, status 2.
    EXPECT_EQ(run(kQbtool + " sms-upload" + data + " --server host:x 2>/dev/null").status, 2);
}

TEST(CommandLine, TransactionFileDeletionAndRegeneration)
{
    qb::test::TempDir dir;
    const std::string data = (dir / "data").string();
    const std::string qbtool = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " "
                               + kQbtool;
    // in takes the options before the subcommand, as given. at appends --data-dir, then rest, and
    // discards standard error, so only standard output is compared.
    auto in = [&](const std::string &command) { return run(qbtool + " " + command); };
    auto at = [&](const std::string &command, const std::string &rest = "") {
        return run(qbtool + " " + command + " --data-dir " + data + " " + rest + " 2>/dev/null");
    };
    ASSERT_EQ(at("init").status, 0);
    ASSERT_EQ(at("stock add", "ASX BHP BHP 45.5 20240301").status, 0);
    ASSERT_EQ(at("stock add", "ASX GONE Gone 1 20240301").status, 0);
    ASSERT_EQ(at("trans add", "BHPASX B 20230315 1000 12.5 29.95").status, 0);
    ASSERT_EQ(at("trans add", "GONEASX B 20230315 10 1 0").status, 0);

    // trans save writes Trans.xml into the data directory and prints the path it used.
    EXPECT_EQ(at("trans save").output, "Saved to " + data + "/Trans.xml\n");
    EXPECT_EQ(at("delete-tables", "mainpfo").output, "deleted mainPFO\nprogram ends\n");
    // Only BHPASX goes back into the emptied stock table, so GONEASX is now unlisted.
    ASSERT_EQ(at("stock add", "ASX BHP BHP 45.5 20240301").status, 0);
    // With GONEASX missing from the stock list, regeneration removes one transaction and leaves
    // the counts shown.
    EXPECT_EQ(at("regenerate", "transactions").output, "removed 1\nre-added 0\ncleared 0\nkept 0\n");
    // The file written before the transaction went, the one before it kept. It restores once its
    // stock is listed again: a transaction of a stock not in the list is refused, with all the file.
    const Outcome refused = run(qbtool + " trans restore --data-dir " + data + " " + data
                                + "/Trans.xml 2>&1");
    // Restore is all or nothing: transaction 2, the GONEASX purchase added second, refuses the
    // whole file with status 1.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("Transaction 2: the stock GONEASX is not in the stock list"),
              std::string::npos)
        << refused.output;
    ASSERT_EQ(at("stock add", "ASX GONE Gone 1 20240301").status, 0);
    // Once GONEASX is listed again, both transactions in the file restore.
    EXPECT_EQ(at("trans restore", data + "/Trans.xml").output, "restored 2 transactions\n");
    // A file that does not exist is a failure, status 1.
    EXPECT_EQ(at("trans restore", data + "/none.xml").status, 1);
    // A file with a transaction of a type the program does not know appends none of its transactions,
    // and the holdings can still be worked out after it.
    const std::string allTrans = qbtool + " sql " + data + "/Quillbarrow.db 'SELECT * FROM Trans'";
    const std::string transBefore = run(allTrans).output;
    for (const char *type : {"X", ""}) {
        std::ifstream saved(data + "/Trans.xml", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        // rfind picks the last "<TRANSTYPE>B<", the second transaction, and replaces its 11 + 1 +
        // 1 = 13 characters. The type becomes "X" or empty. If the tag were absent, replace would
        // throw std::out_of_range.
        text.replace(text.rfind("<TRANSTYPE>B<"), 13, std::string("<TRANSTYPE>") + type + "<");
        writeFile(dir / "unknown.xml", text);
        const Outcome unknown = run(qbtool + " trans restore --data-dir " + data + " "
                                    + (dir / "unknown.xml").string() + " 2>&1");
        EXPECT_EQ(unknown.status, 1) << type;
        EXPECT_NE(unknown.output.find(std::string("Transaction 2: the transaction type \"") + type
                                      + "\" is not B, S, D or I"),
                  std::string::npos)
            << unknown.output;
        // After each refused file, reconcile must still work out the holdings with no error.
        const Outcome holdings = run(qbtool + " reconcile --data-dir " + data + " 2>&1");
        EXPECT_EQ(holdings.status, 0) << type;
        EXPECT_EQ(holdings.output.find("error"), std::string::npos) << holdings.output;
    }
    EXPECT_EQ(run(allTrans).output, transBefore);
    EXPECT_EQ(at("regenerate", "mainpfo").status, 0);
    const Outcome regenerated = run(qbtool + " regenerate --data-dir " + data + " stock 2>&1");
    EXPECT_EQ(regenerated.output, "information: Regenerating Stock: Successful Completion\n");

    // The rename-restore question is declined with --no, giving status 1. With --yes, Trans is set
    // aside as LastTrans.
    EXPECT_EQ(in("--no trans rename-restore --data-dir " + data + " 2>/dev/null").status, 1);
    EXPECT_EQ(in("--yes trans rename-restore --data-dir " + data + " 2>/dev/null").output,
              "Trans set aside as LastTrans\n");
    // Dates are given as YYYYMMDD. No rows fall between 1995 and 1997, so 0 are deleted.
    EXPECT_EQ(at("delete-stock-days", "19950101 19970101").output, "deleted 0 rows\n");
    // A hyphenated date is an argument error, status 2, not a date that matches nothing.
    EXPECT_EQ(at("delete-stock-days", "1995-01-01 19970101").status, 2);
    // all deletes the tables in this order, and each deletion is reported.
    EXPECT_EQ(at("delete-tables", "all").output,
              "deleted Trans\ndeleted PFOList\ndeleted mainPFO\ndeleted PFO\ndeleted "
              "Stock\nprogram ends\n");
}

// A transactions file longer than any is refused at the bound, before it fills the memory: a file by
// its size, an endless stream once the bound is read; nothing is appended.
TEST(CommandLine, TransactionsRestoreReadsWithinABound)
{
    qb::test::TempDir dir;
    const std::string data = (dir / "data").string();
    // timeout kills qbtool after 60 seconds, and its own exit status is then not 1. A reader that
    // never stops on /dev/zero therefore fails this test instead of hanging it.
    const std::string qbtool = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string()
                               + " timeout 60 " + kQbtool;
    ASSERT_EQ(run(qbtool + " init --data-dir " + data).status, 0);
    const std::filesystem::path large = dir / "large.xml";
    std::ofstream(large).close();
    // 256 << 20 = 268435456 bytes, the bound named in the message, and the +1 puts the file one
    // byte over it.
    std::filesystem::resize_file(large, (std::uintmax_t{256} << 20) + 1); // sparse
    // /dev/zero reports no size, so it can only be refused once the bound has been read. The large
    // file is refused by its size.
    for (const std::string &input : {std::string("/dev/zero"), large.string()}) {
        SCOPED_TRACE(input);
        const Outcome refused = run(qbtool + " trans restore --data-dir " + data + " " + input
                                    + " 2>&1");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(
            refused.output,
            "error: RestoreTransTable Error: Exception type FileError returned error message: "
                + input + " is longer than any transactions file (more than 268435456 bytes)\n");
    }
    // The sql command prints the column names and then each row, so "0" means no transaction was
    // appended.
    EXPECT_EQ(run(qbtool + " sql " + data + "/Quillbarrow.db 'SELECT COUNT(*) FROM Trans'").output,
              "COUNT(*)\n0\n");
}

// The stock dialogs' work and the list queries, as a script drives them.
TEST(CommandLine, DialogsWorkAndListQueries)
{
    qb::test::TempDir dir;
    std::string qbtool = "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " " + kQbtool;
    const std::string data = " --data-dir " + (dir / "data").string() + " ";
    // Standard error is merged, so refusal messages can be compared.
    auto qb = [&](const std::string &command) { return run(qbtool + " " + command + " 2>&1"); };
    ASSERT_EQ(qb("init" + data).status, 0);
    ASSERT_EQ(qb("stock add" + data + "ASX BHP 'BHP Billiton' 40.5 20240102").status, 0);
    ASSERT_EQ(qb("stock add" + data + "ASX ANZ 'ANZ Bank' 25 20240102").status, 0);
    std::string mine = qb("portfolio new" + data + "'My shares'").output;
    std::string things = qb("portfolio new" + data + "--other Things").output;
    // portfolio new prints a 4-character code and a newline, 5 bytes in all.
    ASSERT_EQ(mine.size(), 5u);
    ASSERT_EQ(things.size(), 5u);
    mine.pop_back(); // the line's end
    things.pop_back();

    // The printed key is the abbreviation followed by OINV. Its prices live in
    // data/OINV/GoldOINV.db, read further down.
    EXPECT_EQ(qb("other add" + data + things + " Gold 'Gold coins'").output, "GoldOINV\n");
    const Outcome again = qb("other add" + data + things + " Gold 'Other coins'");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "Please enter a unique abbreviation\n");
    EXPECT_EQ(qb("price add" + data + "GoldOINV 20240201 2.3 2.2 2.4 2.345 1000").output, "added\n");
    // The same date for the same investment is refused, whatever the other values are.
    const Outcome twice = qb("price add" + data + "GoldOINV 20240201 2.3 2.2 2.4 2.5 1000");
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.output, "Please enter a unique date\n");
    // Days that cannot have been traded are refused as every other way in refuses them.
    const std::string days = qb("sql " + (dir / "data/OINV/GoldOINV.db").string()
                                + " 'SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM data'")
                                 .output;
    // The arguments follow the selected columns: open, low, high, close, volume. The cases are a
    // low of 2.5 above a high of 2.4, an open of 1e30 above the high, negative prices, and a
    // negative volume.
    for (const char *day : {"2.3 2.5 2.4 2.4 1000",
                            "1e30 2.2 2.4 2.3 1000",
                            "-1 -1 -1 -1 1000",
                            "2.3 2.2 2.4 2.3 -5"}) {
        const Outcome traded = qb("price add" + data + "GoldOINV 20240202 " + day);
        EXPECT_EQ(traded.status, 1) << day;
        EXPECT_TRUE(traded.output.starts_with("Please correct the entries: ")) << traded.output;
    }
    // The table must read exactly as it did before the refused days.
    EXPECT_EQ(qb("sql " + (dir / "data/OINV/GoldOINV.db").string()
                 + " 'SELECT STKDATE, OPEN, LOW, HIGH, CLOSE, VOLUME FROM data'")
                  .output,
              days);
    // Only the first day is stored, with 2.345 as its close.
    EXPECT_NE(days.find("2.3|2.2|2.4|2.345|1000"), std::string::npos) << days;

    // The quantity must be an integer, so 10.5 is refused during conversion rather than rounded.
    const Outcome refused = qb("trans add" + data + "BHPASX B 20240103 10.5 3.456 10");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output,
              "error: Transaction Error: Exception type ConvertError returned error message: "
              "'10.5' is not a valid integer value\n");
    // 2500 × 3.456 + 10 commission gives 8650, and it is printed as -8650.0002. The exact text is
    // compared, so any change in the arithmetic's precision shows up here.
    EXPECT_EQ(qb("trans add" + data + "BHPASX B 20240103 2500 3.456 10 --portfolio " + mine).output,
              "added BHPASX B 20240103 EFFB4TAX -8650.0002\n");

    EXPECT_EQ(qb("query PortfolioStocks" + data + mine).output,
              "ABBREVPFO,DESCRIP,PRICE,RECDATE,DAY1\nBHPASX,BHP Billiton,40.5,20240102,\n");
    // The price of 2.345 is the close of the investment's only day, and its holdings are all zero.
    EXPECT_EQ(qb("query OtherInvestmentHoldings" + data + things).output,
              "ABBREVPFO,PRICE,QUANTITY,BOUGHTFOR,DIVIDEND,SOLDFOR,IRR\n"
              "GoldOINV,2.345,0,0,0,0,0\n");
    EXPECT_EQ(qb("query PortfolioTransactions" + data).output,
              "TRNDATE,EFFB4TAX,BOUGHTFOR,TRANSTYPE,QUANTITY,UNITPRICE,COMM,DIVIDEND\n"
              "20240103,-8650.0002,8650.0002,B,2500,3.456,10,\n");
    // The worth is 2500 × 40.5 = 101250.
    EXPECT_EQ(qb("query GroupWorth" + data + "ASX 0").output, "WORTH,ABBREVPFO\n101250,BHPASX\n");
    EXPECT_EQ(qb("query Nothing" + data).status, 2);
    // Lower-case "anz" finds ANZASX, "ANZ Bank".
    EXPECT_EQ(qb("find-text" + data + "anz").output, "ANZASX ANZ Bank\n");
    EXPECT_EQ(qb("find-text" + data + "zzz").output, "GoldOINV Gold coins\n");
}

// A data directory with the stock BHPASX of two days, made as a script would.
class DataDirectory
{
public:
    // ASSERT macros cannot be used in a constructor, so EXPECT records a failed setup and the test
    // goes on. Each row is a code, a date and five numbers, and it is stored as BHPASX under
    // data/ASX.
    DataDirectory()
    {
        writeFile(dir / "bhp.csv", "BHP,20200101,1,1,2,1,100\nBHP,20200102,1,1,2,1.5,100\n");
        EXPECT_EQ(run(qbtool("init") + " >/dev/null").status, 0);
        EXPECT_EQ(run(qbtool("import-prices") + " " + (dir / "bhp.csv").string() + " >/dev/null")
                      .status,
                  0);
    }
    // qbtool with the settings store and the data directory of this one; the subcommand's action
    // (if any) goes before --data-dir.
    std::string qbtool(const std::string &subcommand) const
    {
        // The subcommand, with any action it takes, comes before --data-dir, and callers may
        // append further arguments after it.
        return "QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " " + kQbtool + " "
               + subcommand + " --data-dir " + (dir / "data").string();
    }
    qb::test::TempDir dir;
};

TEST(CommandLine, ArgumentsThatWouldStoreSomethingWrongAreErrors)
{
    DataDirectory data;
    // Each case must fail with status 1 and print its message somewhere in the output.
    const struct
    {
        std::string arguments;
        std::string message; // on standard error; the exit status is 1 for each
    } cases[] = {
        {"portfolio add ../../../tmp/x BHPASX", "no portfolio ../../../tmp/x"},
        {"portfolio remove ASX BHPASX", "no portfolio ASX"},
        {"sms new BHPASX 0211234567 lots 1", "must be numbers, not \"lots\""},
        {"trans add BHPASX B 20200101 -5 1.0 0", "the quantity is negative"},
        {"trans add BHPASX B 20200101 5 -1.0 0", "the unit price is negative"},
        {"trans add BHPASX I 20200101 0 -1.0 0", "the unit price is negative"},
        {"stock add NOPE RIO desc 1.0 20200101", "No list NOPE"},
        {"stock add ASX ABCDEFGHIJKLMNOPQR desc 1.0 20200101", "must have 1 to 10 characters"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(data.qbtool(c.arguments) + " 2>&1");
        EXPECT_EQ(outcome.status, 1) << c.arguments << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos)
            << c.arguments << ": " << outcome.output;
    }
    // Nothing of it was stored.
    const Outcome stored = run(kQbtool + " sql " + (data.dir / "data/Quillbarrow.db").string()
                               + " \"SELECT (SELECT count(*) FROM PFO) + (SELECT count(*) FROM "
                                 "Trans) + (SELECT count(*) FROM sms) + (SELECT count(*) FROM "
                                 "mainPFO)\"");
    // Only the BHPASX row in mainPFO remains, so 0 + 0 + 0 + 1 = 1: no refused case stored
    // anything.
    EXPECT_EQ(stored.output.substr(stored.output.find('\n') + 1), "1\n") << stored.output;
}

TEST(CommandLine, AnAbbreviationTooLongForItsColumnIsRefusedBeforeAnythingIsImported)
{
    DataDirectory data;
    // ABBREV holds 10 characters: cut to them, the history would lie under a key that names no file.
    writeFile(data.dir / "long.csv", "ABCDEFGHIJKLMNOPQR,20200101,1,1,2,1,100\n");
    const Outcome refused = run(data.qbtool("import-prices") + " "
                                + (data.dir / "long.csv").string() + " 2>&1");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("\"ABCDEFGHIJKLMNOPQR\" must have 1 to 10 characters"),
              std::string::npos)
        << refused.output;
    // rfind with position 0 tests the prefix. Every file left in data/ASX still belongs to BHPASX,
    // so the refused import wrote nothing.
    for (const auto &entry : std::filesystem::directory_iterator(data.dir / "data/ASX"))
        EXPECT_EQ(entry.path().filename().string().rfind("BHPASX", 0), 0u) << entry.path();
}

TEST(CommandLine, ImportsOfOneNewStockAtOnceEndAsOneWould)
{
    DataDirectory data;
    writeFile(data.dir / "rio.csv", "RIO,20200101,3,3,4,3,100\nRIO,20200102,3,3,4,3.5,200\n");
    // Each finds the stock's row the others made, or makes it: none stops on its key.
    const std::string import = data.qbtool("import-prices") + " " + (data.dir / "rio.csv").string()
                               + " >/dev/null 2>&1; echo $?";
    // The four imports run at the same time in background subshells, and wait holds the shell
    // until every one has ended. Output order can vary, but all four lines must be 0.
    const Outcome statuses = run("for i in 1 2 3 4; do (" + import + ") & done; wait");
    EXPECT_EQ(statuses.output, "0\n0\n0\n0\n");
    const Outcome rows = run(kQbtool + " sql " + (data.dir / "data/Quillbarrow.db").string()
                             + " \"SELECT count(*) FROM mainPFO WHERE ABBREVPFO = 'RIOASX'\"");
    // One mainPFO row and two days despite four imports: none added a duplicate row or duplicate
    // days.
    EXPECT_EQ(rows.output.substr(rows.output.find('\n') + 1), "1\n") << rows.output;
    const Outcome days = run(kQbtool + " sql " + (data.dir / "data/ASX/RIOASX.db").string()
                             + " \"SELECT count(*) FROM data\"");
    EXPECT_EQ(days.output.substr(days.output.find('\n') + 1), "2\n") << days.output;
}

TEST(CommandLine, RecalcGoesOnPastAStockThatFailsAndCountsIt)
{
    DataDirectory data;
    writeFile(data.dir / "rio.csv", "RIO,20200101,3,3,4,3,100\n");
    ASSERT_EQ(run(data.qbtool("import-prices") + " " + (data.dir / "rio.csv").string()).status, 0);
    // BHPASX's table is damaged: it fails, and RIOASX is still done.
    writeFile(data.dir / "data/ASX/BHPASX.db", std::string(4096, 'x'));
    const Outcome recalc = run(data.qbtool("recalc") + " --all 2>/dev/null");
    // Status 1 when any stock fails, even though the others are done.
    EXPECT_EQ(recalc.status, 1);
    EXPECT_NE(recalc.output.find("BHPASX 0 rows FAILED: "), std::string::npos) << recalc.output;
    EXPECT_NE(recalc.output.find("RIOASX 1 rows\n"), std::string::npos) << recalc.output;
    EXPECT_NE(recalc.output.find("1 stocks FAILED\n"), std::string::npos) << recalc.output;
}

TEST(CommandLine, SqlOnlyReadsOneStatement)
{
    DataDirectory data;
    const std::string sql = kQbtool + " sql " + (data.dir / "data/Quillbarrow.db").string() + " ";
    // VACUUM INTO would write a new file; it is refused, and copy.db must not appear.
    const Outcome vacuum = run(sql + "\"VACUUM INTO '" + (data.dir / "copy.db").string()
                               + "'\" 2>&1");
    EXPECT_EQ(vacuum.status, 1) << vacuum.output;
    EXPECT_FALSE(std::filesystem::exists(data.dir / "copy.db"));
    EXPECT_EQ(run(sql + "\"DELETE FROM mainPFO\" 2>/dev/null").status, 1);
    // A second statement after the semicolon is refused as a whole, so the DELETE never runs.
    const Outcome two = run(sql + "\"SELECT 1; DELETE FROM mainPFO\" 2>&1");
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.output, "qbtool sql: one statement only\n");
    // A trailing comment after the semicolon is accepted, because it is not a second statement.
    EXPECT_EQ(run(sql + "\"SELECT count(*) FROM mainPFO; -- the stocks\"").output, "count(*)\n1\n");
}

TEST(CommandLine, FilesThatCannotBeReadOrSolvedAreErrors)
{
    qb::test::TempDir dir;
    // A directory and an endless device both fail with status 1 rather than hanging or reporting
    // empty results.
    EXPECT_EQ(run(kQbtool + " calc " + dir.path().string() + " 2>/dev/null").status, 1);
    EXPECT_EQ(run(kQbtool + " calc /dev/zero 2>/dev/null").status, 1);
    writeFile(dir / "two.csv", "BHP,20200101,1,1,2,1,100\nRIO,20200101,1,1,2,1,100\n");
    // Two different stocks in one price file is refused.
    EXPECT_EQ(run(kQbtool + " calc " + (dir / "two.csv").string() + " 2>/dev/null").status, 1);
    // Two inflows: no rate makes their present value zero.
    writeFile(dir / "flows.csv", "20200101,100\n20210101,50\n");
    const Outcome irr = run(kQbtool + " irr " + (dir / "flows.csv").string());
    EXPECT_EQ(irr.status, 1);
    // Whatever is printed, it must not report status 0 for an unsolved rate.
    EXPECT_EQ(irr.output.find("status 0"), std::string::npos) << irr.output;
}

TEST(CommandLine, DumpStateTakesAPaddedStateFileAndRefusesDamage)
{
    DataDirectory data;
    const std::filesystem::path qb = data.dir / "data/ASX/BHPASX.qb";
    const std::string dump = kQbtool + " dump-state ";
    // recalc writes the stock's state file data/ASX/BHPASX.qb, which the padding below extends.
    ASSERT_EQ(run(data.qbtool("recalc") + " BHPASX >/dev/null").status, 0);
    {
        // The stream closes at the end of the block, so the 3 appended bytes are on disk before
        // dump-state reads the file.
        std::ofstream(qb, std::ios::binary | std::ios::app) << "xyz";
    }
    const Outcome padded = run(dump + qb.string());
    EXPECT_EQ(padded.status, 0) << padded.output;
    // The 3 extra bytes are reported as trailing bytes, and the rest of the file is still dumped.
    EXPECT_NE(padded.output.find("trailing bytes 3\n"), std::string::npos) << padded.output;
    // Every date of it NaN: refused, not converted.
    writeFile(data.dir / "junk.qb", std::string(600, '\xff'));
    // 600 bytes of 0xff are refused with status 1.
    EXPECT_EQ(run(dump + (data.dir / "junk.qb").string() + " >/dev/null 2>&1").status, 1);
}

TEST(CommandLine, InitFailsWhenTheStartReportedAnError)
{
    DataDirectory data;
    // The main database emptied where data was expected: reported, and init says it did not start
    // cleanly.
    std::filesystem::resize_file(data.dir / "data/Quillbarrow.db", 0);
    const Outcome init = run(data.qbtool("init") + " 2>&1");
    // Any nonzero status is accepted, and the output is attached when the check fails.
    EXPECT_NE(init.status, 0) << init.output;
}

} // namespace
