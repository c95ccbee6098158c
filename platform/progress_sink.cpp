// Dated, split progress lines and the recording sink.
#include "platform/progress_sink.h"

namespace qb {

std::string datedLine(const Clock &clock, const LocaleFormat &locale, std::string_view text)
{
    std::string line = formatDateTime(clock.now(), locale);
    line += ' ';
    line += text;
    return line;
}

std::vector<std::string> splitProgressLine(std::string_view line)
{
    if (line.size() < kProgressLineWidth)
        return {std::string(line)};
    // A line of exactly 60 characters yields its 60 characters and an empty second line.
    return {std::string(line.substr(0, kProgressLineWidth)),
            std::string(line.substr(kProgressLineWidth))};
}

void logProgress(ProgressSink &sink,
                 const Clock &clock,
                 const LocaleFormat &locale,
                 std::string_view text)
{
    // Only the first part carries the date; each part goes to the sink as a separate log line.
    for (const std::string &part : splitProgressLine(datedLine(clock, locale, text)))
        sink.logLine(part);
}

int progressTopIndex(int itemCount)
{
    // 12 items start at index 4, keeping 8 in view; 9 items start at 0, and 10 items start at 2.
    return itemCount >= 10 ? itemCount - 8 : 0;
}

void RecordingProgressSink::setupBar(int minimum, int maximum, int step)
{
    barMinimum = minimum;
    barMaximum = maximum;
    barStep = step;
    // The position restarts at 0 whatever the minimum.
    barPosition = 0;
    barVisible = true;
}

} // namespace qb
