// The programs as scripts use them: qbtool crc and blocks, and qbtool exchange against a qbserver
// process on a free port.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace {

struct Outcome
{
    std::string output;
    int status = -1;
};

// Runs the command line in a shell; its standard output (and error with 2>&1 in it).
Outcome run(const std::string &command)
{
    Outcome result;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const std::string kQbtool = QBTOOL_PATH;
const std::string kQbserver = QBSERVER_PATH;

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CommandLine, CrcAndBlocks)
{
    EXPECT_EQ(run(kQbtool + " crc 123456789").output, "0x31C3\n");
    EXPECT_EQ(run(kQbtool + " crc abc").output, "0x9DD6\n");
    EXPECT_EQ(run(kQbtool + " crc --hex 80").output, "0x9277\n");
    EXPECT_EQ(run(kQbtool + " crc --hex FF").output, "0x1D0F\n");
    EXPECT_EQ(run(kQbtool + " crc --hex 8 2>/dev/null").status, 2);

    qb::test::TempDir dir;
    // Two records: "ab" with terminator 0, "c" with 255.
    writeFile(dir / "quill.tx",
              std::string("\x03\x00"
                          "ab\x00"
                          "\x02\x00"
                          "c\xff",
                          9));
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
    writeFile(dir / "bad.tx", std::string("\xff\x0f", 2));
    const Outcome bad = run(kQbtool + " blocks " + (dir / "bad.tx").string() + " 2>&1");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "Error reading zip file (Length)\n");
}

TEST(CommandLine, ExchangeWithTheServer)
{
    qb::test::TempDir dir;
    // Account 5, a download request for all stocks of service 1.
    writeFile(dir / "quill.tx",
              std::string("\x0e\x00"
                          "\x05\x00\x00\x00*\x00"
                          "\x01\x00\x00\x00\x00"
                          "\x00\x00\xff",
                          16));
    FILE *server = ::popen((kQbserver + " --listen 127.0.0.1:0 --once --synthetic 1,NZSE,3,10"
                            + " --dump-request " + (dir / "request").string() + " 2>&1")
                               .c_str(),
                           "r");
    ASSERT_NE(server, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, server), nullptr); // "... listening on port N"
    const std::string announced = line;
    const std::string port = announced.substr(announced.rfind(' ') + 1);

    const Outcome exchange = run(kQbtool + " exchange --server 127.0.0.1:"
                                 + port.substr(0, port.size() - 1) + " "
                                 + (dir / "quill.tx").string() + " " + (dir / "out.rvb").string());
    EXPECT_EQ(exchange.status, 0);
    EXPECT_EQ(exchange.output, "UpLoading request for stock data\nDownload complete\n");
    std::string rest;
    while (std::fgets(line, sizeof line, server))
        rest += line;
    EXPECT_EQ(::pclose(server), 0) << rest;
    EXPECT_EQ(std::filesystem::file_size(dir / "request"), 13u);
    // Version 5, account 5, then the catalogue: the received file starts with the header.
    std::ifstream out(dir / "out.rvb", std::ios::binary);
    char header[5] = {};
    out.read(header, 5);
    EXPECT_EQ(std::string(header, 5), std::string("\x05\x05\x00\x00\x00", 5));
    EXPECT_GT(std::filesystem::file_size(dir / "out.rvb"), 3 * 10 * 24u);
}

} // namespace
