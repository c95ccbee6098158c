// qbtool request-file and day1 as a script uses them, on a data directory of its own: the records of
// the download request for all stocks and for one list, of the SMS upload and of the test request, the
// writer's error on stderr with exit status 1; the list a node value opens the Day1 dialog on, its
// preset dates and the rows its OK changes; serial-view on a pseudo-terminal as COM3; dial against the
// fake modem, its reply loaded into the stock list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "database/registry_keys.h"
#include "platform/registry.h"
#include "pty_line.h"

#include "qbtool_session.h"

namespace {

using LinkCommands = qb::test::QbtoolSession;
using qb::test::Outcome;

TEST_F(LinkCommands, RequestFilesAndTheirRecords)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " NZSE AIR 'Air NZ' 1.5 20191213").status, 0);

    // Header 6, two services 10, 0; per list 0, SERVICE, a stock of 3 letters 8; the final 0.
    EXPECT_EQ(qbtool("request-file" + data()).output, "record 1 L=39 terminator=255\nbytes 41\n");
    EXPECT_EQ(qbtool("request-file" + data() + " --list NZSE").output,
              "record 1 L=29 terminator=255\nbytes 31\n");
    // --out relative to the working directory, not to the data directory.
    EXPECT_EQ(qb::test::run("cd " + dir.path().string()
                            + " && QUILLBARROW_REGISTRY=" + (dir / "registry.db").string() + " "
                            + QBTOOL_PATH + " request-file" + data() + " --sms --out sms.tx 2>&1")
                  .output,
              "record 1 L=9 terminator=255\nbytes 11\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "sms.tx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "sms.tx"));
    EXPECT_EQ(qbtool("request-file" + data() + " --test").output,
              "record 1 L=11 terminator=255\nrecord 2 L=20 terminator=255\nbytes 37\n");

    const Outcome failed = qbtool("request-file" + data() + " --row 9");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find("The list table has no row 9"), std::string::npos)
        << failed.output;
    EXPECT_EQ(qbtool("request-file" + data() + " --list NOPE").status, 1);
    EXPECT_EQ(qbtool("request-file" + data() + " --sms --test").status, 2);
}

TEST_F(LinkCommands, Day1)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " NZSE AIR 'Air NZ' 1.5 20191213").status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " NZSE FBU 'Fletcher' 3.5 20191213").status, 0);
    ASSERT_EQ(qbtool("stock add" + data() + " ASX BHP 'BHP Group' 39 20191213").status, 0);

    // Lists ASX (PFOINDEX 1), NZSE (2), ZDELISTED (3) in code order.
    EXPECT_EQ(qbtool("day1" + data() + " --node 2.03").output, "2 3 2\n");
    EXPECT_EQ(qbtool("day1" + data() + " --node 9.01").output, "9 0 0\n");

    EXPECT_EQ(qbtool("day1" + data() + " --list NZSE --set 20240105").output,
              "AIRNZSE 20240105\nFBUNZSE 20240105\n");
    EXPECT_EQ(qbtool("day1" + data() + " --list NZSE").output, "20240105\n");
    EXPECT_EQ(qbtool("day1" + data() + " --stock FBUNZSE --set 20240201").output,
              "FBUNZSE 20240201\n");
    EXPECT_EQ(qbtool("day1" + data() + " --stock NONE --set 20240201").status, 1);
    EXPECT_EQ(qbtool("day1" + data() + " --all --set 20240201").output,
              "AIRNZSE 20240201\nBHPASX 20240201\n");
    EXPECT_EQ(qbtool("day1" + data() + " --list NOPE").status, 1);
    EXPECT_EQ(qbtool("day1" + data() + " --all --stock AIRNZSE").status, 2);
}

TEST_F(LinkCommands, SerialView)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    const Outcome missing = qbtool("serial-view" + data());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("Unable to open phone.dat for reading."), std::string::npos);

    auto line = std::make_unique<qb::test::PtyLine>();
    ASSERT_TRUE(line->set(B19200, [](termios &t) {
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 1;
    }));
    {
        qb::Registry registry(dir / "registry.db");
        registry.setRootKey(qb::RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(std::string(qb::kProductKey), true));
        registry.WriteString("CommDevice3", line->device());
    }
    ASSERT_EQ(qbtool("phone-settings" + data() + " --set 3 19200 AT 5550100 ATZ").status, 0);
    const Outcome view = qbtool("serial-view" + data());
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.output,
              "COM3\nDCBlength 28\nBaudRate 19200\nfBinary 1\nfParity 0\nfOutxCtsFlow 0\n"
              "fOutxDsrFlow 0\nfDtrControl 0\nfDsrSensitivity 0\nfTXContinueOnXoff 0\nfOutX 0\n"
              "fInX 0\nfErrorChar 0\nfNull 0\nfRtsControl 0\nfAbortOnError 0\nfDummy2 0\n"
              "wReserved 0\nXonLim 0\nXoffLim 0\nByteSize 8\nParity 0\nStopBits 0\n"
              "XonChar 17\nXoffChar 19\nErrorChar 0\nEofChar 4\nEvtChar 0\nwReserved1 0\n"
              "ReadIntervalTimeout 0\nReadTotalTimeoutMultiplier 0\nReadTotalTimeoutConstant 100\n"
              "WriteTotalTimeoutMultiplier 0\nWriteTotalTimeoutConstant 0\n");
    line.reset();

    // The port's device is gone: the caption line, then the reason. A closed pty's number may be
    // taken at once by another program's pty, so the port names a device that never existed.
    {
        qb::Registry registry(dir / "registry.db");
        registry.setRootKey(qb::RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(std::string(qb::kProductKey), true));
        registry.WriteString("CommDevice3", (dir / "unplugged-tty").string());
    }
    const Outcome gone = qbtool("serial-view" + data());
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.output.find("COM3\n"), std::string::npos);
    EXPECT_NE(gone.output.find("Comm Initialisation Error (CreateFile)"), std::string::npos)
        << gone.output;
}

// A dial-up download as the program makes it: the reply's catalogue is loaded by the loader, so a
// fresh data directory has the stock list the server sent (without the loader it stays empty).
TEST_F(LinkCommands, DialLoadsTheReply)
{
    ASSERT_EQ(qbtool("init" + data()).status, 0);
    const std::string tty = path("modem");
    FILE *modem = ::popen((std::string(QBSERVER_PATH) + " --modem --once --pty-link " + tty
                           + " --synthetic 1,ASX,3,20 2>&1")
                              .c_str(),
                          "r");
    ASSERT_NE(modem, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, modem), nullptr); // "qbserver: modem on <tty>"
    {
        qb::Registry registry(dir / "registry.db");
        registry.setRootKey(qb::RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(std::string(qb::kProductKey), true));
        registry.WriteString("CommDevice2", tty);
    }
    ASSERT_EQ(qbtool("phone-settings" + data() + " --set 2 19200 ATZ 5550100 ATZ").status, 0);

    const Outcome dialled = qbtool("--yes dial" + data());
    std::string served;
    while (std::fgets(line, sizeof line, modem))
        served += line;
    ::pclose(modem);
    EXPECT_EQ(dialled.status, 0) << dialled.output;
    EXPECT_NE(dialled.output.find("Loading ASX stocks\n"), std::string::npos) << dialled.output;
    EXPECT_NE(dialled.output.find("Complete...\n"), std::string::npos) << dialled.output;
    EXPECT_NE(served.find("call hung up"), std::string::npos) << served;
    EXPECT_EQ(qbtool("sql " + path("data/Quillbarrow.db")
                     + " \"SELECT ABBREVPFO, PFOCODE FROM mainPFO ORDER BY 1\"")
                  .output,
              "ABBREVPFO|PFOCODE\nS0000ASX|ASX\nS0001ASX|ASX\nS0002ASX|ASX\n");
}

} // namespace
