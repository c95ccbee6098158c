// Message boxes of the core: errors, warnings, information and questions with their buttons. The GUI
// shows them as dialogs, qbtool prints them, tests record them and answer from a script; work whose
// outcome depends on the errors it reported counts them on their way.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class MessageKind { Error, Warning, Information, Question };

enum class Answer : std::uint16_t {
    None = 0,
    Ok = 1 << 0,
    Cancel = 1 << 1,
    Yes = 1 << 2,
    No = 1 << 3,
    Abort = 1 << 4,
    Retry = 1 << 5,
    Ignore = 1 << 6,
};

// A set of Answer bits naming the buttons offered, in the order Ok, Cancel, Yes, No, Abort, Retry, Ignore.
struct Buttons
{
    std::uint16_t bits = 0;
    constexpr Buttons() = default;
    constexpr Buttons(Answer a)
        : bits(static_cast<std::uint16_t>(a))
    {}
    constexpr Buttons operator|(Answer a) const
    {
        return Buttons(static_cast<std::uint16_t>(bits | static_cast<std::uint16_t>(a)));
    }
    constexpr bool has(Answer a) const { return (bits & static_cast<std::uint16_t>(a)) != 0; }
    // The first button offered (the default answer).
    Answer first() const;

private:
    constexpr explicit Buttons(std::uint16_t b)
        : bits(b)
    {}
};

constexpr Buttons operator|(Answer a, Answer b)
{
    return Buttons(a) | b;
}

inline constexpr Buttons kYesNo = Answer::Yes | Answer::No;
inline constexpr Buttons kYesNoCancel = Answer::Yes | Answer::No | Answer::Cancel;
inline constexpr Buttons kOkCancel = Answer::Ok | Answer::Cancel;

std::string_view answerName(Answer a);

class Notifier
{
public:
    virtual ~Notifier() = default;
    // Shows one message and returns the button chosen.
    virtual Answer show(MessageKind kind,
                        std::string_view caption,
                        std::string_view text,
                        Buttons buttons)
        = 0;

    void error(std::string_view caption, std::string_view text)
    {
        show(MessageKind::Error, caption, text, Answer::Ok);
    }
    void warning(std::string_view caption, std::string_view text)
    {
        show(MessageKind::Warning, caption, text, Answer::Ok);
    }
    void information(std::string_view caption, std::string_view text)
    {
        show(MessageKind::Information, caption, text, Answer::Ok);
    }
    Answer question(std::string_view caption, std::string_view text, Buttons buttons = kYesNo)
    {
        return show(MessageKind::Question, caption, text, buttons);
    }
};

// Passes every message on to another notifier and keeps count of the errors, and the text of the last
// error or question (a question asks what to do about a failure), for work whose result or closing
// words depend on what was reported.
class WatchingNotifier final : public Notifier
{
public:
    explicit WatchingNotifier(Notifier &next)
        : next_(next)
    {}
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override;
    int errors() const { return errors_; }
    // "<caption>: <text>" of the last error or question; empty when none was shown.
    const std::string &lastError() const { return lastError_; }
    void forgetLastError() { lastError_.clear(); }

private:
    Notifier &next_;
    int errors_ = 0;
    std::string lastError_;
};

// Records every message; answers each message from the script in order, or with its first button when
// the script is used up.
class RecordingNotifier final : public Notifier
{
public:
    struct Message
    {
        MessageKind kind;
        std::string caption;
        std::string text;
        Buttons buttons;
        Answer answer;
    };

    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override;

    void script(std::initializer_list<Answer> answers) { script_.insert(script_.end(), answers); }
    const std::vector<Message> &messages() const { return messages_; }
    void clear() { messages_.clear(); }
    // Called with each message while it is shown, before the answer returns (for tests that look at
    // what holds while a box waits for its user).
    std::function<void(const Message &)> onShow;

private:
    std::deque<Answer> script_;
    std::vector<Message> messages_;
};

} // namespace qb
