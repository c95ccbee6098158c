// The main window offscreen: title, frame and the status-bar progress bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>

#include "ui/main_form.h"
#include "ui/text_codec.h"

namespace qb::ui {
namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

TEST(MainForm, FrameAndProgressBar)
{
    app();
    TMainForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "Quillbarrow");
    EXPECT_NE(form.mdiArea(), nullptr);
    EXPECT_TRUE(form.statusBar()->isVisible());
    EXPECT_FALSE(form.progressBar()->isVisible());

    form.SetupProgressBar(0, 10, 3);
    EXPECT_TRUE(form.progressBar()->isVisible());
    EXPECT_EQ(form.progressBar()->value(), 0);
    form.StepProgressBar();
    form.StepProgressBar();
    EXPECT_EQ(form.progressBar()->value(), 6);
    form.StepProgressBar();
    form.StepProgressBar();
    EXPECT_EQ(form.progressBar()->value(), 10);
    form.HideProgressBar();
    EXPECT_FALSE(form.progressBar()->isVisible());
}

TEST(TextCodec, Windows1252RoundTrip)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const QString text = fromSingleByte(all);
    EXPECT_EQ(text.at(0x80 - 1), QChar(0x20AC)); // euro sign
    EXPECT_EQ(text.at(0xE9 - 1), QChar(0xE9));
    EXPECT_EQ(toSingleByte(text), all);
    EXPECT_EQ(toSingleByte(QString::fromUtf8("\xe2\x98\x83")), "?");
}

} // namespace
} // namespace qb::ui
