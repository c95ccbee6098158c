// The failure tables of the background worker, the reply decoder and the loader.
#include "received/update_failure_words.h"

#include "analysis/pending_list.h"

namespace qb {

namespace {

// Shared by all three tables: the report's error kind and message in one sentence, such as
// "Exception type E returned error message: M".
std::string errorText(const UpdateFailureReport &f)
{
    return "Exception type " + f.errorKind + " returned error message: " + f.errorMessage;
}

// Builds a box. The caption must be non-empty for tellFailure to show it as a box rather than as
// lines.
FailureWords box(std::string caption, std::string text)
{
    return {std::move(caption), std::move(text), {}};
}

// Builds log lines only. The empty caption is what makes tellFailure write each line instead of a
// box.
FailureWords lines(std::vector<std::string> said)
{
    return {{}, {}, std::move(said)};
}

} // namespace

// Three cases decide the telling. Without words, the unit's own caption and text become a box, and
// nothing is said when that caption is empty. Words with a caption become a box. Otherwise each
// line is logged in order, so words with neither caption nor lines say nothing.
void tellFailure(const std::optional<FailureWords> &words,
                 std::string_view caption,
                 std::string_view text,
                 const std::function<void(const std::string &caption, const std::string &text)> &box,
                 const std::function<void(const std::string &line)> &line)
{
    if (!words) {
        if (!caption.empty())
            box(std::string(caption), std::string(text));
    } else if (!words->caption.empty()) {
        box(words->caption, words->text);
    } else {
        for (const std::string &said : words->lines)
            line(said);
    }
}

std::optional<FailureWords> workerFailureWords(const UpdateFailureReport &f,
                                               const std::filesystem::path &dataDirectory)
{
    const std::string &key = f.abbrevPfo;
    switch (f.failure) {
    case UpdateFailure::TdfNotOpened:
        return box("Background Load tdf File Open Error", f.file + " was not able to be opened");
    case UpdateFailure::ListUnreadable:
        return box("Background Load File Read Error", "Unable to read tdf file for " + key);
    case UpdateFailure::ListEndsEarly:
        // firstEntry chooses the caption. On the first entry it is "Background Load File Read
        // Error"; on a later entry it is "File Read Error", with slightly different text.
        if (f.firstEntry)
            return box("Background Load File Read Error", "Unexpected eof for tdf file for " + key);
        return box("File Read Error", "Unexpected eof while reading tdf file for " + key);
    case UpdateFailure::ReceivedNotOpened: {
        // The received name is resolved against the data directory. When that yields no path, the
        // name as reported is shown instead. fileExists chooses which ending the sentence gets.
        const std::optional<std::filesystem::path> file = receivedFilePath(dataDirectory, f.file);
        return box("Background Load File Open Error",
                   (file ? file->string() : f.file) + " was not able to be opened for " + key
                       + (f.fileExists ? " and it exists!!!" : " because it does not exist"));
    }
    case UpdateFailure::BlockUnreadable:
        return box("Background Load File Read Error", "Unable to read receive file for " + key);
    case UpdateFailure::BlockEndsEarly:
        return box("Background Load Receive File Read Error",
                   "Unexpected eof reading received file for " + key);
    case UpdateFailure::AbbrevMismatch:
        return box("Background Load Received File Abbrev does not match AbbrevPfo",
                   f.found + " does not equal " + key);
    case UpdateFailure::DayNotEdited:
        return box("Background Load Stock Append Edit Error ", errorText(f));
    case UpdateFailure::DayNotAppended:
        return box("Background Load Append Record Error",
                   key + " Background Load AppendRecord " + errorText(f));
    case UpdateFailure::DayNotHandled:
        return box("Background Load AddToStock1IfReqd 3", errorText(f));
    case UpdateFailure::TableNotRecalculated:
        // Here the key and error kind go into the caption, and the text carries only the message.
        return box(key + " ReCalcDbContents Exception type " + f.errorKind,
                   "Error: " + f.errorMessage);
    case UpdateFailure::StateFilesNotWritten:
        return box("Background Load WriteTrendDefaults", errorText(f));
    }
    // Reached only for a failure value that no case above names. nullopt makes tellFailure fall
    // back to the unit's own words.
    return std::nullopt;
}

// Failures on the first entry are logged, and the same failures on later entries become boxes.
// Failures not named here fall to nullopt, so the decoder's own caption and text are used.
std::optional<FailureWords> decoderFailureWords(const UpdateFailureReport &f)
{
    const std::string &key = f.abbrevPfo;
    switch (f.failure) {
    case UpdateFailure::ListUnreadable:
        if (f.firstEntry)
            return lines({"Error returned from reading file in LoadTdfFileNewData"});
        return box("File Read Error", "Unable to read tdf file");
    case UpdateFailure::ListEndsEarly:
        if (f.firstEntry)
            return lines({"Unexpected eof in LoadTdfFileNewData"});
        return box("File Read Error", "Unexpected eof");
    case UpdateFailure::BlockUnreadable:
        return lines({"Unable to read receive file " + f.file});
    case UpdateFailure::BlockEndsEarly:
        return lines({"Unexpected eof in " + f.file});
    case UpdateFailure::AbbrevMismatch:
        return lines({f.file + " - " + f.found + " does not equal " + key});
    case UpdateFailure::DayNotAppended:
        return lines({key + " AppendRecord " + errorText(f)});
    case UpdateFailure::DayNotEdited:
        return lines({errorText(f)});
    case UpdateFailure::DayNotHandled:
        // Two lines are written: the first names the kind and the key, the second gives the
        // message.
        return lines({"LoadTdfFileNewData Error Exception type " + f.errorKind + " for " + key,
                      "Error: " + f.errorMessage});
    default:
        return std::nullopt;
    }
}

// Only three failures get words here. A failed append or edit becomes two log lines, and an
// unhandled day becomes a box. Every other failure returns nullopt.
std::optional<FailureWords> loaderFailureWords(const UpdateFailureReport &f)
{
    switch (f.failure) {
    case UpdateFailure::DayNotAppended:
        return lines(
            {"ReadTdfFile AppendRecord Exception type " + f.errorKind, "Error: " + f.errorMessage});
    case UpdateFailure::DayNotEdited:
        return lines(
            {"ReadTdfFile EditRecord Exception type " + f.errorKind, "Error: " + f.errorMessage});
    case UpdateFailure::DayNotHandled:
        return box("AddToStock1IfReqd 3", errorText(f));
    default:
        return std::nullopt;
    }
}

} // namespace qb
