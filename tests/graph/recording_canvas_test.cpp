// The recording canvas: pens and brushes recorded when they change, texts quoted so that any bytes
// stay on one line, and its fixed text metrics.
#include <gtest/gtest.h>

#include "graph/recording_canvas.h"

namespace qb {
namespace {

TEST(RecordingCanvas, RecordsChangesAndQuotesTexts)
{
    RecordingCanvas canvas(10, 10);
    canvas.setPen(clBlack, 1); // as a new canvas has it
    canvas.setPen(clBtnFace, 0);
    canvas.setPenColour(clBtnFace);
    canvas.setBrush(clWindowFrame);
    canvas.setBrush(static_cast<TColor>(0x00123456));
    canvas.textOut(1, 2, "a \"b\" \\ \x01\xE9");
    const std::vector<std::string> expected{"pen clBtnFace 0",
                                            "brush clWindowFrame",
                                            "brush 00123456",
                                            "text 1 2 \"a \\\"b\\\" \\\\ \\x01\\xE9\""};
    EXPECT_EQ(canvas.operations(), expected);
    EXPECT_EQ(canvas.textWidth("abc"), 18);
    EXPECT_EQ(canvas.textHeight("abc"), 13);
}

} // namespace
} // namespace qb
