// The uninstaller's log and error reports: a system error code becomes the log line
// "Error (<context>) <system text>", or an error box when the system has no text for the code;
// a failure of the settings store is logged with its own message in place of the system text.
#pragma once

#include <exception>
#include <string_view>

#include "uninstall/uninstall_report.h"

namespace qb::uninstall {

class UninstallLog
{
public:
    explicit UninstallLog(UninstallReport &report)
        : report_(report)
    {}

    UninstallReport &report() { return report_; }

    void AddLogLine(std::string_view text) { report_.addLogLine(text); }
    // code is an errno value.
    void ReportError(int code, std::string_view context);
    void ReportError(const std::exception &error, std::string_view context);
    // ReportError with the calling thread's errno.
    void ReportLastError(std::string_view context);
    // ReportLastError with the context label + " " + item.
    void ReportLastErrorItem(std::string_view label, std::string_view item);

private:
    UninstallReport &report_;
};

} // namespace qb::uninstall
