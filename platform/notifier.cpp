// Button sets, the watching notifier and the recording notifier.
#include "platform/notifier.h"

namespace qb {

Answer Buttons::first() const
{
    // The bits are walked from Ok upward, so the lowest set bit wins: kYesNoCancel gives Yes. Bits
    // above Ignore are not looked at, and an empty set gives None.
    for (std::uint16_t bit = 1; bit != 0 && bit <= static_cast<std::uint16_t>(Answer::Ignore);
         bit <<= 1)
        if (bits & bit)
            return static_cast<Answer>(bit);
    return Answer::None;
}

std::string_view answerName(Answer a)
{
    switch (a) {
    case Answer::None:
        return "None";
    case Answer::Ok:
        return "OK";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Abort:
        return "Abort";
    case Answer::Retry:
        return "Retry";
    case Answer::Ignore:
        return "Ignore";
    }
    // This is reached only for a value that none of the enumerators names.
    return "None";
}

Answer WatchingNotifier::show(MessageKind kind,
                              std::string_view caption,
                              std::string_view text,
                              Buttons buttons)
{
    if (kind == MessageKind::Error)
        ++errors_;
    // Only errors are counted, but a question also replaces lastError. Warnings and information
    // leave both counts untouched.
    if (kind == MessageKind::Error || kind == MessageKind::Question)
        lastError_ = std::string(caption) + ": " + std::string(text);
    return next_.show(kind, caption, text, buttons);
}

Answer RecordingNotifier::show(MessageKind kind,
                               std::string_view caption,
                               std::string_view text,
                               Buttons buttons)
{
    // The default answer is the first button. Scripted answers override it, one per message, in
    // order.
    Answer answer = buttons.first();
    if (!script_.empty()) {
        answer = script_.front();
        script_.pop_front();
    }
    messages_.push_back({kind, std::string(caption), std::string(text), buttons, answer});
    // A copy is passed rather than a reference into messages_, because a nested show() pushes onto
    // the vector and may move its elements.
    if (onShow) {
        const Message shown = messages_.back(); // the hook may show another
        onShow(shown);
    }
    return answer;
}

} // namespace qb
