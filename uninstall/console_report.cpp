// The removal without a window.
#include "uninstall/console_report.h"

namespace qb::uninstall {

// "%.*s" prints exactly line.size() bytes, since a string_view need not end in a null. The flush
// makes each line appear at once, even when output is piped.
void ConsoleReport::addLogLine(std::string_view line)
{
    std::fprintf(out_, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(out_);
}

void ConsoleReport::showError(std::string_view caption, std::string_view text)
{
    std::fprintf(err_,
                 "%.*s: %.*s\n",
                 static_cast<int>(caption.size()),
                 caption.data(),
                 static_cast<int>(text.size()),
                 text.data());
    std::fflush(err_);
}

// The exit status is 1 only for Abandoned; every other outcome gives 0.
int runWithoutWindow(bool answer, const UninstallPlaces &places)
{
    ConsoleReport report(answer, stdout, stderr);
    Uninstaller uninstaller(report, places);
    return uninstaller.UninstallThread() == UninstallOutcome::Abandoned ? 1 : 0;
}

} // namespace qb::uninstall
