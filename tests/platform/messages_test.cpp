// Notifier recording and scripting, the exception text, and progress lines.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/errors.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"

namespace qb {
namespace {

TEST(Notifier, RecordsAndAnswersFromScript)
{
    // Scripted answers are used in order. Once they run out, the first button of the offered set
    // answers.
    RecordingNotifier n;
    n.script({Answer::No});
    EXPECT_EQ(n.question("Delete", "Delete it?"), Answer::No);
    EXPECT_EQ(n.question("Delete", "Really?", kOkCancel),
              Answer::Ok); // script used up: first button
    n.error("Main Form Error", "boom");
    // Both questions and the error are recorded in order, each with kind, caption, text and
    // answer.
    ASSERT_EQ(n.messages().size(), 3u);
    EXPECT_EQ(n.messages()[0].kind, MessageKind::Question);
    EXPECT_EQ(n.messages()[0].answer, Answer::No);
    EXPECT_EQ(n.messages()[2].caption, "Main Form Error");
    EXPECT_EQ(n.messages()[2].text, "boom");
    EXPECT_EQ((Answer::No | Answer::Cancel).first(), Answer::Cancel);
}

TEST(Errors, StandardExceptionText)
{
    EXPECT_EQ(exceptionText(KeyViolation("Key violation.")),
              "Exception type KeyViolation returned error message: Key violation.");
    // An exception outside the program's own types is reported as "Exception". The two-string form
    // takes its type name as given.
    EXPECT_EQ(exceptionText(std::runtime_error("x")),
              "Exception type Exception returned error message: x");
    EXPECT_EQ(exceptionText("EInOutError", "I/O error 32"),
              "Exception type EInOutError returned error message: I/O error 32");
}

TEST(Progress, DatedLinesSplitAtSixtyCharacters)
{
    // Each line starts with the 20-character date-and-time prefix. Below 60 characters in all, one
    // item is written. From 60 on, the first 60 characters form one item and the rest follows
    // without a prefix: 20+100 splits into 60 and 60.
    FixedClock clock(dayNumberFromDateTime({2024, 3, 5}, {7, 8, 9, 0}));
    const LocaleFormat locale;
    const std::string prefix = "05/03/2024 07:08:09 "; // 20 characters
    struct Case
    {
        std::size_t textLength;
        std::size_t items;
    } cases[] = {{39, 1}, {40, 2}, {100, 2}};
    for (const Case &c : cases) {
        RecordingProgressSink sink;
        logProgress(sink, clock, locale, std::string(c.textLength, 'x'));
        ASSERT_EQ(sink.lines.size(), c.items) << c.textLength;
        EXPECT_EQ(sink.lines[0].substr(0, prefix.size()), prefix);
        if (c.items == 2) {
            EXPECT_EQ(sink.lines[0].size(), 60u);
            EXPECT_EQ(sink.lines[1].size(), prefix.size() + c.textLength - 60);
        }
    }
    // A whole day number drops the time, leaving only the date in the prefix.
    clock.set(std::floor(clock.now()));
    EXPECT_EQ(datedLine(clock, locale, "Done"), "05/03/2024 Done");
    EXPECT_EQ(progressTopIndex(9), 0);
    EXPECT_EQ(progressTopIndex(10), 2);
}

} // namespace
} // namespace qb
