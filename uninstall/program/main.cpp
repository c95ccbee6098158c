// quillbarrow-uninstall: removes what an installation of Quillbarrow left. Without arguments it shows
// its window, whose worker asks before it removes anything; --yes or --no answers that question
// beforehand and runs without a window (no display needed), printing the log.
#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

#include "platform/data_dir.h"
#include "platform/registry.h"
#include "uninstall/console_report.h"
#include "uninstall/program/uninstall_window.h"

namespace {

using qb::uninstall::UninstallPlaces;

int usageError()
{
    std::fprintf(stderr, "usage: quillbarrow-uninstall [--yes | --no]\n");
    return 2;
}

std::filesystem::path standardLocation(QStandardPaths::StandardLocation location)
{
    return QFile::encodeName(QStandardPaths::writableLocation(location)).toStdString();
}

// The settings store by the main program's rule; the menu and desktop folders by Qt's standard
// locations ($XDG_DATA_HOME/applications, the XDG desktop directory).
UninstallPlaces standardPlaces()
{
    UninstallPlaces places;
    places.settingsStore = qb::registryFilePath();
    places.applicationsDir = standardLocation(QStandardPaths::ApplicationsLocation);
    places.desktopDir = standardLocation(QStandardPaths::DesktopLocation);
    places.home = qb::processEnvironment("HOME").value_or(std::string());
    return places;
}

int UninstallWinMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QApplication::arguments().size() > 1)
        return usageError();
    qb::uninstall::UninstallWindow window(standardPlaces());
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0)
            continue; // the window's Qt options
        const bool yes = std::strcmp(argv[i], "--yes") == 0;
        if (argc != 2 || (!yes && std::strcmp(argv[i], "--no") != 0))
            return usageError();
        return qb::uninstall::runWithoutWindow(yes, standardPlaces());
    }
    return UninstallWinMain(argc, argv);
}
