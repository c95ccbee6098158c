// The words in which the background worker, a download's reply decoder and the loader report the
// failures met while a stock's pending list is followed and its table brought up to date: each has a
// failure table of its own. A failure is told in one box or in log lines; none where the unit's own
// words are kept.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/update_failures.h"

namespace qb {

struct FailureWords
{
    std::string caption; // a box with text, when not empty
    std::string text;
    std::vector<std::string> lines; // else log lines
};

// Tells a failure in the words given: a box through box(caption, text), log lines through line(text);
// without words, the unit's own (caption and text) as a box, unless its caption is empty.
void tellFailure(const std::optional<FailureWords> &words,
                 std::string_view caption,
                 std::string_view text,
                 const std::function<void(const std::string &caption, const std::string &text)> &box,
                 const std::function<void(const std::string &line)> &line);

// The background worker's (received files named relative to the data directory given).
std::optional<FailureWords> workerFailureWords(const UpdateFailureReport &failure,
                                               const std::filesystem::path &dataDirectory);
// The reply decoder's, while it writes a download's days into a stock's table.
std::optional<FailureWords> decoderFailureWords(const UpdateFailureReport &failure);
// The loader's, in its recalculation and when it loads a saved received file.
std::optional<FailureWords> loaderFailureWords(const UpdateFailureReport &failure);

} // namespace qb
