// The uninstaller's error reports: a system text becomes a log line, a code without one an error box.
#include "uninstall/uninstall_log.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/errors.h"
#include "uninstall_fixture.h"

namespace qb::uninstall {
namespace {

TEST(UninstallLog, ErrorsBecomeLinesOrBoxes)
{
    test::RecordingReport report;
    UninstallLog log(report);

    log.ReportError(ENOENT, "DeleteQuillbarrowDirs Error");
    errno = EACCES;
    log.ReportLastErrorItem("IsBdeInstalled", "/cfg/registry.db");
    log.ReportError(FileError("file is not a database"), "IsBdeInstalled /cfg/registry.db");
    log.ReportError(98765, "DeleteAllFilesInDir Count Error"); // no system text for it

    EXPECT_EQ(report.lines,
              (std::vector<std::string>{
                  "Error (DeleteQuillbarrowDirs Error) No such file or directory",
                  "Error (IsBdeInstalled /cfg/registry.db) Permission denied",
                  "Error (IsBdeInstalled /cfg/registry.db) file is not a database",
              }));
    EXPECT_EQ(report.boxes,
              (std::vector<std::string>{
                  "Error: 98765 - Unable to format error message from DeleteAllFilesInDir Count "
                  "Error"}));
}

} // namespace
} // namespace qb::uninstall
