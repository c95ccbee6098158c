// The version-upgrade window at start-up, offscreen: shown for an older data version only, one loader
// per showing, the window kept open while the button reads "Wait..." and closed by "Close".
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "database/registry_keys.h"
#include "main_form_support.h"
#include "ui/received/version_upgrade_form.h"
#include "ui/ui_data_module_hooks.h"

namespace qb::ui {
namespace {

class VersionUpgradeFormTest : public test::MainFormFixture
{
protected:
    ~VersionUpgradeFormTest() override
    {
        windows.StopLoader();
        dm.reset();
    }

    // Starts the data module with an account and the stored data version (none: no account); while
    // a version-upgrade window is up, serves the loader's calls, tries to close the window while its
    // button reads "Wait..." and clicks "Close".
    void startWith(std::optional<float> version)
    {
        if (version) {
            ASSERT_TRUE(writeInKey(registry, kProductKey, true, [&] {
                registry.WriteInteger("Id", 1234);
                registry.WriteFloat("Version", *version);
            }));
        }
        hooks = &windows;
        QTimer serve;
        QObject::connect(&serve, &QTimer::timeout, [this] { watch(); });
        serve.start(1);
        restart();
        serve.stop();
        form->SetDataModule(dm.get());
    }

    void watch()
    {
        auto *window = dynamic_cast<TVersionUpgradeForm *>(QApplication::activeModalWidget());
        if (window) {
            if (shown.empty() || shown.back() != window)
                shown.push_back(window);
            const QString caption = window->CancelBtn->text();
            if (caption == "Wait..." && !closeTried) {
                closeTried = true;
                window->close();
                window->CancelBtn->click();
                openWhileWaiting = window->isVisible();
            } else if (caption == "Close") {
                for (int i = 0; i < window->ListBox1->count(); ++i)
                    lines.push_back(window->ListBox1->item(i)->text().toStdString());
                test::saveScreenshot(*window, "version-upgrade-complete");
                window->CancelBtn->click();
            }
        }
        mainThread.drain();
    }

    UiDataModuleHooks windows{*form};
    std::vector<TVersionUpgradeForm *> shown;
    bool closeTried = false;
    bool openWhileWaiting = false;
    std::vector<std::string> lines;
};

TEST_F(VersionUpgradeFormTest, AnOlderDataVersionShowsTheWindowWhichRecalculatesOnceAndClosesOnClose)
{
    addStock("ASX", "BHP");
    startWith(4.0f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(closeTried);
    EXPECT_TRUE(openWhileWaiting);
    // One loader: its first and last lines, once each.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" Calculating...Please wait"));
    EXPECT_TRUE(lines[1].ends_with(" Complete"));
    // The loader ends right after its "Close".
    windows.StopLoader();
    EXPECT_FALSE(windows.LoadStockTableRunning(*dm));
    EXPECT_EQ(rows("SELECT CALCD FROM mainPFO"), "0;");
}

TEST_F(VersionUpgradeFormTest, NoWindowWithoutAnAccountOrFromTheCurrentVersionOn)
{
    for (const std::optional<float> version :
         {std::optional<float>(), std::optional<float>(4.15f)}) {
        startWith(version);
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(VersionUpgradeFormTest, TheWindowsLayout)
{
    LoaderController loaders(mainThread, notifier);
    TVersionUpgradeForm window(*dm, loaders);
    EXPECT_EQ(window.windowTitle(), "Version 4.2 Upgrade");
    EXPECT_EQ(window.size(), QSize(468, 373));
    EXPECT_EQ(window.Panel1->geometry(), QRect(24, 16, 417, 89));
    EXPECT_EQ(window.ProgressBar1->geometry(), QRect(16, 64, 385, 16));
    EXPECT_EQ(window.ProgressBar1->maximum(), 100);
    EXPECT_EQ(window.ListBox1->geometry(), QRect(24, 120, 417, 169));
    EXPECT_EQ(window.CancelBtn->geometry(), QRect(196, 320, 75, 25));
    EXPECT_EQ(window.CancelBtn->text(), "Cancel");
    EXPECT_TRUE(window.CancelBtn->isDefault());
}

} // namespace
} // namespace qb::ui
