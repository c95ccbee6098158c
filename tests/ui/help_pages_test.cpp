// The help pages as the build places them beside the program: the page of its topic for every help
// context that a window opens, none for a context that no window opens, a contents page that lists
// them all, and no link that leads nowhere. A window's Help button shows its page; screenshots of a
// page and of the contents, as Qt's own browser draws them, go to $QB_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <set>
#include <string>

#include "platform/notifier.h"
#include "ui/disclaimer_form.h"
#include "ui/help_service.h"
#include "ui/help_topics.h"
#include "ui_support.h"

namespace qb::ui {
namespace {

const QString kHelpDir = QB_HELP_DIR;

QString pageText(const QString &name)
{
    QFile file(QDir(kHelpDir).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString contextPage(int context)
{
    return QString("context-%1.html").arg(context);
}

TEST(HelpPages, EveryContextAWindowOpensHasThePageOfItsTopic)
{
    const QString contents = pageText("index.html");
    ASSERT_FALSE(contents.isEmpty()) << "no index.html in " << QB_HELP_DIR;
    std::set<std::string> opened;
    for (const HelpPage &topic : kHelpPages) {
        const QString name = contextPage(topic.context);
        SCOPED_TRACE(name.toStdString());
        opened.insert(name.toStdString());
        const QString text = pageText(name);
        ASSERT_FALSE(text.isEmpty()) << "missing from " << QB_HELP_DIR;
        EXPECT_TRUE(text.contains(QString("<title>Quillbarrow Help: %1</title>").arg(topic.title)));
        EXPECT_TRUE(text.contains(QString("<h1>%1</h1>").arg(topic.title)));
        EXPECT_TRUE(contents.contains(QString("href=\"%1\"").arg(name)));
    }
    std::set<std::string> shipped;
    for (const QString &name : QDir(kHelpDir).entryList({"context-*.html"}, QDir::Files))
        shipped.insert(name.toStdString());
    EXPECT_EQ(shipped, opened);
}

TEST(HelpPages, EveryLinkLeadsToAPageAndToThePlaceItNames)
{
    const QRegularExpression link("(?:href|src)=\"([^\"#]*)(?:#([^\"]*))?\"");
    const QStringList pages = QDir(kHelpDir).entryList({"*.html"}, QDir::Files);
    ASSERT_GT(pages.size(), 1);
    for (const QString &name : pages) {
        for (auto links = link.globalMatch(pageText(name)); links.hasNext();) {
            const QRegularExpressionMatch found = links.next();
            SCOPED_TRACE((name + ": " + found.captured(0)).toStdString());
            const QString target = found.captured(1).isEmpty() ? name : found.captured(1);
            ASSERT_TRUE(QFileInfo(QDir(kHelpDir).filePath(target)).isFile());
            if (!found.captured(2).isEmpty()) {
                EXPECT_TRUE(pageText(target).contains(QString("id=\"%1\"").arg(found.captured(2))));
            }
        }
    }
}

TEST(HelpPages, AHelpButtonShowsThePageOfItsWindow)
{
    test::app();
    RecordingNotifier notifier;
    QTextBrowser browser;
    browser.resize(760, 600);
    HelpService help(notifier, kHelpDir, [&](const QUrl &url, const HelpService::NotOpened &) {
        browser.setSource(url);
        browser.show();
    });
    TDisclaimerForm conditions(help);
    conditions.show();
    QTest::mouseClick(conditions.HelpBtn, Qt::LeftButton);
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_TRUE(conditions.isVisible());
    EXPECT_EQ(browser.documentTitle(), "Quillbarrow Help: Conditions Of Use");
    EXPECT_TRUE(browser.toPlainText().contains("Declines the conditions and ends Quillbarrow"));
    test::saveScreenshot(browser, "help-conditions-of-use");

    help.contents();
    EXPECT_TRUE(notifier.messages().empty());
    EXPECT_EQ(browser.documentTitle(), "Quillbarrow Help: Contents");
    test::saveScreenshot(browser, "help-contents");
}

} // namespace
} // namespace qb::ui
