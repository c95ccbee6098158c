// qbtool's headless services: messages to stderr, progress lines to stdout.
#pragma once

#include <string>

#include "platform/notifier.h"
#include "platform/progress_sink.h"

namespace qbtool {

// Prints each message as "<kind>: <caption>: <text>" on stderr; a question takes its first button
// unless the answers were fixed with --yes (Yes/OK) or --no (No/Cancel).
class StderrNotifier final : public qb::Notifier
{
public:
    enum class Policy { FirstButton, Yes, No };
    explicit StderrNotifier(Policy policy = Policy::FirstButton)
        : policy_(policy)
    {}
    qb::Answer show(qb::MessageKind kind,
                    std::string_view caption,
                    std::string_view text,
                    qb::Buttons buttons) override;

private:
    Policy policy_;
};

// Passes every message on to another notifier and keeps count of the errors, and the text of the last
// error or question (a question asks what to do about a failure), for subcommands whose result or
// output depends on what was reported.
class WatchingNotifier final : public qb::Notifier
{
public:
    explicit WatchingNotifier(qb::Notifier &next)
        : next_(next)
    {}
    qb::Answer show(qb::MessageKind kind,
                    std::string_view caption,
                    std::string_view text,
                    qb::Buttons buttons) override;
    int errors() const { return errors_; }
    // "<caption>: <text>" of the last error or question; empty when none was shown.
    const std::string &lastError() const { return lastError_; }
    void forgetLastError() { lastError_.clear(); }

private:
    qb::Notifier &next_;
    int errors_ = 0;
    std::string lastError_;
};

// Prints each log line on stdout; the bar is silent; never cancelled.
class PrintingProgressSink final : public qb::ProgressSink
{
public:
    void logLine(std::string_view line) override;
    void setupBar(int, int, int) override {}
    void stepBar() override {}
    void hideBar() override {}
    bool cancelRequested() const override { return false; }
    void pump() override {}
};

} // namespace qbtool
