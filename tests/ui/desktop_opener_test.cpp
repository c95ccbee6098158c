// Help opened through the desktop's opener, as the program opens its pages: xdg-open on the path is
// given the page; when it ends with a status other than 0 (a desktop with no browser set up), or when
// there is none on the path, a box names the page that did not open, from F1 as from a Help button.
#include "ui/desktop_opener.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "dialog_support.h"
#include "ui/help_key.h"
#include "ui/link/day1_forms.h"
#include "ui/link/internet_download_form.h"

namespace qb::ui {
namespace {

class DesktopOpenerTest : public test::DialogFixture
{
protected:
    DesktopOpenerTest()
        : path_(qgetenv("PATH"))
    {
        std::filesystem::create_directories(bin);
        qputenv("PATH", QByteArray::fromStdString(bin.string()));
    }
    ~DesktopOpenerTest() override { qputenv("PATH", path_); }

    // An xdg-open on the path that notes each page it is given and ends with the status.
    void installOpener(int status)
    {
        const std::filesystem::path opener = bin / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << (dir / "opened").string()
                              << "'\nexit " << status << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    // The pages given to xdg-open, a line each.
    std::string opened() const
    {
        std::ifstream file(dir / "opened");
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Lets the event loop run until no xdg-open runs, for at most 10 s; false when one still does.
    bool openerEnded()
    {
        const QDeadlineTimer deadline(10000);
        while (!opener.findChildren<QProcess *>().isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        return opener.findChildren<QProcess *>().isEmpty();
    }

    const std::filesystem::path bin = dir / "bin";
    DesktopOpener opener;
    HelpService pages{notifier,
                      QB_HELP_DIR,
                      [this](const QUrl &page, HelpService::NotOpened notOpened) {
                          opener.open(page, std::move(notOpened));
                      }};
    DialogEnvironment windows{*dm, pages, lists};
    test::ScriptedDialogRunner dialogs;
    HelpKey key{pages};

private:
    QByteArray path_;
};

TEST_F(DesktopOpenerTest, APageThatDoesNotOpenIsNamedInABox)
{
    TDay1EditStockForm day1(windows);
    TInternetDownload download(windows, dialogs);
    const auto page = [](int context) {
        return QDir::cleanPath(QString(QB_HELP_DIR) + QString("/context-%1.html").arg(context));
    };
    const auto box = [&](int context, const std::string &reason) {
        return std::vector<std::string>{"Quillbarrow Help: The help page "
                                        + page(context).toStdString()
                                        + " could not be opened: " + reason + "."};
    };
    const struct
    {
        const char *how;
        std::function<void()> ask;
        int context;
    } asks[] = {{"F1",
                 [&] {
                     day1.show();
                     QTest::keyClick(&day1, Qt::Key_F1);
                 },
                 7},
                {"Help button",
                 [&] {
                     download.show();
                     QTest::mouseClick(download.Button2, Qt::LeftButton);
                 },
                 57}};
    const struct
    {
        int status; // of xdg-open; none on the path: -1
        const char *reason;
    } openers[] = {{-1, "xdg-open was not found"},
                   {1, "xdg-open ended with status 1"},
                   {0, nullptr}};
    for (const auto &o : openers) {
        if (o.status >= 0)
            installOpener(o.status);
        for (const auto &a : asks) {
            SCOPED_TRACE(std::string(a.how) + ", xdg-open " + std::to_string(o.status));
            std::filesystem::remove(dir / "opened");
            notifier.clear();
            a.ask();
            ASSERT_TRUE(openerEnded());
            EXPECT_EQ(messages(), o.reason ? box(a.context, o.reason) : std::vector<std::string>{});
            EXPECT_EQ(opened(),
                      o.status < 0
                          ? std::string()
                          : QUrl::fromLocalFile(page(a.context)).toEncoded().toStdString() + "\n");
        }
    }
}

} // namespace
} // namespace qb::ui
