// The uninstaller's log and error reports.
#include "uninstall/uninstall_log.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace qb::uninstall {

namespace {

// The system's text for an errno value; none for a code it does not know ("Unknown error N").
std::optional<std::string> systemText(int code)
{
    char buffer[256];
    const char *text = ::strerror_r(code, buffer, sizeof buffer);
    if (text == nullptr || std::string_view(text).starts_with("Unknown error"))
        return std::nullopt;
    return std::string(text);
}

std::string errorLine(std::string_view context, std::string_view text)
{
    return "Error (" + std::string(context) + ") " + std::string(text);
}

} // namespace

void UninstallLog::ReportError(int code, std::string_view context)
{
    if (const std::optional<std::string> text = systemText(code))
        AddLogLine(errorLine(context, *text));
    else
        report_.showError("Error",
                          std::to_string(code) + " - Unable to format error message from "
                              + std::string(context));
}

void UninstallLog::ReportError(const std::exception &error, std::string_view context)
{
    AddLogLine(errorLine(context, error.what()));
}

void UninstallLog::ReportLastError(std::string_view context)
{
    ReportError(errno, context);
}

void UninstallLog::ReportLastErrorItem(std::string_view label, std::string_view item)
{
    const int code = errno; // before building the context can change it
    ReportError(code, std::string(label) + " " + std::string(item));
}

} // namespace qb::uninstall
