// What qbtool's server-link commands share: the --server option's HOST[:PORT] and a log list that
// prints each line's text without its date and time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/progress_sink.h"

namespace qbtool {

// The text of a log line without the "dd/mm/yyyy" and " hh:mm:ss" in front of it.
std::string_view undated(std::string_view line);

// HOST[:PORT]; false when the port is not a number 1..65535.
bool splitServer(const std::string &server, std::string &host, std::optional<std::uint16_t> &port);

// A window's log list on stdout: every line printed undated as it comes.
class PrintedLog final : public qb::ProgressSink
{
public:
    int lineCount() const { return lines_; }
    void clear() { lines_ = 0; }

    void logLine(std::string_view line) override;
    void setupBar(int, int, int) override {}
    void stepBar() override {}
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override {}

private:
    int lines_ = 0;
};

} // namespace qbtool
