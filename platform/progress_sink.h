// Progress of long operations: log lines, a progress bar, a cancel flag and a pump that lets the
// user interface breathe between steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/locale_format.h"

namespace qb {

class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void logLine(std::string_view line) = 0;
    virtual void setupBar(int minimum, int maximum, int step) = 0;
    virtual void stepBar() = 0;
    virtual void hideBar() = 0;
    virtual bool cancelRequested() const = 0;
    // Handles pending user-interface events; a no-op where there are none.
    virtual void pump() = 0;
};

// The width at which a progress line is cut in two.
inline constexpr std::size_t kProgressLineWidth = 60;

// The current date and time + " " + text (the date alone at exactly midnight).
std::string datedLine(const Clock &clock, const LocaleFormat &locale, std::string_view text);
// A line of 60 or more characters becomes its first 60 characters and the rest; shorter lines stay whole.
std::vector<std::string> splitProgressLine(std::string_view line);
// Logs the dated text, split as above.
void logProgress(ProgressSink &sink,
                 const Clock &clock,
                 const LocaleFormat &locale,
                 std::string_view text);
// The first item a progress list shows so that its newest lines are in view: count - 8 from 10 items on.
int progressTopIndex(int itemCount);

// Keeps everything it is told, for tests.
class RecordingProgressSink final : public ProgressSink
{
public:
    void logLine(std::string_view line) override { lines.emplace_back(line); }
    void setupBar(int minimum, int maximum, int step) override;
    void stepBar() override { barPosition += barStep; }
    void hideBar() override { barVisible = false; }
    bool cancelRequested() const override { return cancel; }
    void pump() override { ++pumps; }

    std::vector<std::string> lines;
    int barMinimum = 0, barMaximum = 0, barStep = 0, barPosition = 0, pumps = 0;
    bool barVisible = false;
    bool cancel = false;
};

} // namespace qb
