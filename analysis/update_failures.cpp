// Reporting a stock update's failures in the words of the notifier or of the unit.
#include "analysis/update_failures.h"

#include "platform/errors.h"

namespace qb {

// The report keeps its own copy of what() in errorMessage, so it can be used after the exception
// is gone.
UpdateFailureReport failureFrom(UpdateFailure failure,
                                const std::string &abbrevPfo,
                                const std::exception &e)
{
    UpdateFailureReport report{failure, abbrevPfo};
    report.errorKind = exceptionKind(e);
    report.errorMessage = e.what();
    return report;
}

void reportUpdateFailure(Notifier &notifier,
                         const UpdateFailureReport &failure,
                         std::string_view caption,
                         std::string_view text)
{
    // A notifier that also implements UpdateFailureWords receives the whole report. Any other gets
    // an error only when the caption is non-empty, and otherwise nothing is shown.
    if (auto *words = dynamic_cast<UpdateFailureWords *>(&notifier))
        words->word(failure, caption, text);
    else if (!caption.empty())
        notifier.error(caption, text);
}

// The message is held, not shown. Since no user is asked, the answer is always the first button
// offered.
Answer HeldReports::show(MessageKind kind,
                         std::string_view caption,
                         std::string_view text,
                         Buttons buttons)
{
    held_.emplace_back(Message{kind, std::string(caption), std::string(text), buttons});
    return buttons.first();
}

void HeldReports::word(const UpdateFailureReport &failure,
                       std::string_view caption,
                       std::string_view text)
{
    held_.emplace_back(Failure{failure, std::string(caption), std::string(text)});
}

// Reports are replayed in the order they came in, and each failure goes through
// reportUpdateFailure so the target notifier picks its wording. The held list is kept.
void HeldReports::passOn(Notifier &notifier) const
{
    for (const std::variant<Message, Failure> &report : held_) {
        if (const Message *message = std::get_if<Message>(&report))
            notifier.show(message->kind, message->caption, message->text, message->buttons);
        else if (const Failure *failure = std::get_if<Failure>(&report))
            reportUpdateFailure(notifier, failure->report, failure->caption, failure->text);
    }
}

} // namespace qb
