// qbtool's headless notifier and progress sink.
#include "headless.h"

#include <cstdio>
#include <string>

namespace qbtool {
namespace {
const char *messageKindName(qb::MessageKind kind)
{
    switch (kind) {
    case qb::MessageKind::Error:
        return "error";
    case qb::MessageKind::Warning:
        return "warning";
    case qb::MessageKind::Information:
        return "information";
    case qb::MessageKind::Question:
        return "question";
    }
    // "message" covers a kind outside the four named cases.
    return "message";
}
} // namespace

qb::Answer StderrNotifier::show(qb::MessageKind kind,
                                std::string_view caption,
                                std::string_view text,
                                qb::Buttons buttons)
{
    // The first button is the answer under every policy unless a preferred one is offered. For
    // example, --yes with only No and Cancel still gives the first button.
    qb::Answer answer = buttons.first();
    if (policy_ == Policy::Yes) {
        if (buttons.has(qb::Answer::Yes))
            answer = qb::Answer::Yes;
        else if (buttons.has(qb::Answer::Ok))
            answer = qb::Answer::Ok;
    } else if (policy_ == Policy::No) {
        if (buttons.has(qb::Answer::No))
            answer = qb::Answer::No;
        else if (buttons.has(qb::Answer::Cancel))
            answer = qb::Answer::Cancel;
    }
    std::string line = messageKindName(kind);
    line += ": ";
    line += caption;
    line += ": ";
    line += text;
    // Only questions print the chosen answer, though every kind returns it.
    if (kind == qb::MessageKind::Question) {
        line += " -> ";
        line += qb::answerName(answer);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return answer;
}

void PrintingProgressSink::logLine(std::string_view line)
{
    // fwrite with the view's size is used because a string_view need not end in a null.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace qbtool
