// What the removal tells its user: log lines, the progress bar over one directory's files, and the
// message boxes (the opening question and error boxes). The window shows them; the command-line mode
// prints them; tests record them.
#pragma once

#include <string_view>

namespace qb::uninstall {

class UninstallReport
{
public:
    virtual ~UninstallReport() = default;
    virtual void addLogLine(std::string_view line) = 0;
    // The bar runs from 0 to count in steps of one, starting at 0.
    virtual void setProgressRange(int count) = 0;
    virtual void stepProgress() = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool askYesNo(std::string_view caption, std::string_view text) = 0;
    virtual void showError(std::string_view caption, std::string_view text) = 0;
};

} // namespace qb::uninstall
