// The program's own pictures: the splash JPEG through libjpeg (a damaged picture leaves the splash
// blank and never ends the program), the toolbar's image list, and help that is not installed. A
// screenshot of the splash goes to $QB_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <fstream>

#include "temp_dir.h"
#include "ui/help_service.h"
#include "ui/jpeg_picture.h"
#include "ui/main_image_list.h"
#include "ui/splash_screen.h"
#include "ui_support.h"

namespace qb::ui {
namespace {

TEST(Pictures, StoredSplashDecodes)
{
    test::app();
    const QByteArray jpeg = TSplashScreen::storedPicture();
    const QImage image = decodeJpeg(jpeg);
    // The stored picture decodes to 416 by 316.
    EXPECT_EQ(image.size(), QSize(416, 316));
    TSplashScreen splash(jpeg);
    EXPECT_TRUE(splash.hasPicture());
    // The splash window is 4 pixels wider and taller than its picture: 420 by 320.
    EXPECT_EQ(splash.size(), QSize(420, 320));
    EXPECT_EQ(splash.windowTitle(), "SplashScreen");
    test::saveScreenshot(splash, "splash");
}

TEST(Pictures, DamagedJpegLeavesTheSplashBlank)
{
    test::app();
    const QByteArray jpeg = TSplashScreen::storedPicture();
    QByteArray corrupt = jpeg;
    // Overwrites 200 bytes from a third of the way in with 0xFF, keeping the length but spoiling
    // the coded data.
    for (qsizetype i = jpeg.size() / 3; i < jpeg.size() / 3 + 200; ++i)
        corrupt[i] = static_cast<char>(0xFF);
    // Each case fails at a different point: no bytes, a wrong signature, a header with no data,
    // data cut off, and damaged data.
    const std::pair<const char *, QByteArray> damaged[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("GIF89a plainly something else")},
        {"header only", jpeg.left(200)},
        {"cut short", jpeg.left(jpeg.size() / 2)},
        {"scrambled", corrupt},
    };
    for (const auto &[name, bytes] : damaged) {
        EXPECT_TRUE(decodeJpeg(bytes).isNull()) << name;
        // Building the splash from each still returns normally; it just has no picture.
        EXPECT_FALSE(TSplashScreen(bytes).hasPicture()) << name;
    }
}

TEST(Pictures, ImageListHasThirtyFiveTiles)
{
    test::app();
    const MainImageList images;
    for (int i = 0; i < MainImageList::kCount; ++i)
        EXPECT_EQ(images.icon(i).availableSizes().value(0), QSize(20, 20)) << i;
    // An index outside 0 to kCount-1 gives a null icon.
    EXPECT_TRUE(images.icon(35).isNull());
    EXPECT_TRUE(images.icon(-1).isNull());
}

TEST(Help, MissingPagesAreSaidInABox)
{
    test::app();
    qb::test::TempDir dir;
    std::ofstream(dir / "index.html") << "<p>contents</p>";
    RecordingNotifier notifier;
    std::vector<QUrl> opened;
    // Set false later so the opener reports failure through its notOpened callback.
    bool opens = true;
    HelpService help(notifier,
                     QString::fromStdString(dir.path().string()),
                     [&](const QUrl &url, const HelpService::NotOpened &notOpened) {
                         opened.push_back(url);
                         if (!opens)
                             notOpened("no viewer");
                     });
    help.contents();
    // Only index.html exists, so context 7 is reported as not found and nothing is opened.
    help.showContext(7);
    opens = false;
    help.contents();
    // Two opens, from the two contents() calls; showContext added none.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((dir / "index.html").string())));
    ASSERT_EQ(notifier.messages().size(), 2u);
    EXPECT_EQ(notifier.messages()[0].kind, MessageKind::Information);
    EXPECT_NE(notifier.messages()[0].text.find("context-7.html was not found"), std::string::npos);
    EXPECT_NE(notifier.messages()[1].text.find("index.html could not be opened: no viewer."),
              std::string::npos);
}

} // namespace
} // namespace qb::ui
