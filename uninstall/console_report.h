// The removal without a window: the question is answered beforehand, each log line goes to standard
// output as the log list would show it, and each box to standard error as "<caption>: <text>".
#pragma once

#include <cstdio>

#include "uninstall/uninstall_report.h"
#include "uninstall/uninstaller.h"

namespace qb::uninstall {

class ConsoleReport final : public UninstallReport
{
public:
    ConsoleReport(bool answer, std::FILE *out, std::FILE *err)
        : answer_(answer)
        , out_(out)
        , err_(err)
    {}

    void addLogLine(std::string_view line) override;
    void setProgressRange(int) override {}
    void stepProgress() override {}
    bool askYesNo(std::string_view, std::string_view) override { return answer_; }
    void showError(std::string_view caption, std::string_view text) override;

private:
    bool answer_;
    std::FILE *out_;
    std::FILE *err_;
};

// Runs the whole removal with the answer given; returns the exit status: 0 when the removal ran to
// its end (also after No), 1 when it was abandoned.
int runWithoutWindow(bool answer, const UninstallPlaces &places);

} // namespace qb::uninstall
