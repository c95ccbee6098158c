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
