// The failures met while a stock's pending list is followed and its price table brought up to date, as
// facts with the words of the unit that meets them. A notifier that has words of its own for these
// failures (the background worker's, the reply decoder's, the loader's) words them itself; any other
// shows the unit's words.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/notifier.h"

namespace qb {

enum class UpdateFailure {
    TdfNotOpened,         // the stock's .tdf did not open (file)
    ListUnreadable,       // a read error in the pending list, or its start not found
    ListEndsEarly,        // the pending list ends inside an entry
    ReceivedNotOpened,    // a received file the list names did not open (file, fileExists)
    BlockUnreadable,      // a read error in the stock's block of a received file (file)
    BlockEndsEarly,       // the received file ends inside the stock's block (file)
    AbbrevMismatch,       // the block carries another stock's abbreviation (file, found)
    DayNotAppended,       // a received day could not be appended (error)
    DayNotEdited,         // a stored day could not be corrected (error)
    DayNotHandled,        // anything else went wrong with a received day (error)
    TableNotRecalculated, // the rows could not be recalculated and written (error)
    StateFilesNotWritten, // the state files could not be written (error)
};

struct UpdateFailureReport
{
    UpdateFailureReport(UpdateFailure what, std::string stock)
        : failure(what)
        , abbrevPfo(std::move(stock))
    {}
    UpdateFailure failure;
    std::string abbrevPfo;
    bool firstEntry = false; // the list's failure came at its first entry
    std::string file;        // the .tdf, or the received file as the list names it
    bool fileExists = false;
    std::string found;     // the abbreviation the block carries
    std::string errorKind; // the exception's kind and message
    std::string errorMessage;
};

// The failure of the stock with the exception that made it.
UpdateFailureReport failureFrom(UpdateFailure failure,
                                const std::string &abbrevPfo,
                                const std::exception &e);

// A notifier's own words for the failures.
class UpdateFailureWords
{
public:
    virtual ~UpdateFailureWords() = default;
    // caption and text are the words of the unit that met the failure (an empty caption: the unit
    // shows nothing).
    virtual void word(const UpdateFailureReport &failure,
                      std::string_view caption,
                      std::string_view text)
        = 0;
};

// The failure, through the notifier's own words when it has them, else as an error box with the words
// given (none when the caption is empty).
void reportUpdateFailure(Notifier &notifier,
                         const UpdateFailureReport &failure,
                         std::string_view caption,
                         std::string_view text);

// Holds the messages and failures reported through it, in order, until they are passed on (to be
// shown only when the work that met them goes on).
class HeldReports final : public Notifier, public UpdateFailureWords
{
public:
    Answer show(MessageKind kind,
                std::string_view caption,
                std::string_view text,
                Buttons buttons) override;
    void word(const UpdateFailureReport &failure,
              std::string_view caption,
              std::string_view text) override;
    // Reports everything held through the notifier, as it was reported here.
    void passOn(Notifier &notifier) const;

private:
    struct Message
    {
        MessageKind kind;
        std::string caption, text;
        Buttons buttons;
    };
    struct Failure
    {
        UpdateFailureReport report;
        std::string caption, text;
    };
    std::vector<std::variant<Message, Failure>> held_;
};

} // namespace qb
