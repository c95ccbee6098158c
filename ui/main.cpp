// quillbarrow: the Qt program. Answers --help, --version and wrong arguments (status 2), else enters
// the data directory and runs the start-up; the exit status is the start-up's.
#include <QApplication>
#include <string>
#include <utility>
#include <vector>

#include "database/data_module.h"
#include "platform/aliases.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "ui/command_line.h"
#include "ui/desktop_opener.h"
#include "ui/dialog_runner.h"
#include "ui/help_service.h"
#include "ui/main_form.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_notifier.h"
#include "ui/splash_screen.h"
#include "ui/startup.h"
#include "ui/system_locale.h"

int main(int argc, char **argv)
{
    // The arguments are read before any QApplication exists, so help, version and refused
    // arguments are answered without starting the GUI.
    const qb::ui::CommandLine line = qb::ui::readCommandLine({argv + 1, argv + argc});
    if (line.action != qb::ui::CommandLine::Action::Run)
        return qb::ui::answer(line);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillbarrow");
    QApplication::setOrganizationName("Orvelle Systems Ltd");

    qb::ui::QtNotifier notifier;
    qb::ui::QtMainThread mainThread;

    // The arguments are read again from QApplication::arguments, which no longer holds the options
    // Qt consumed; mid(1) drops the program name.
    std::vector<std::string> args;
    for (const QString &a : QApplication::arguments().mid(1))
        args.push_back(a.toStdString());
    // Qt has taken its own options out: what is left besides the data directory is not understood.
    const std::optional<std::string> dataDirArgument = qb::takeDataDirArgument(args);
    // Only the first leftover argument is named, and the refusal goes through the same answer path
    // as a bad first reading.
    if (!args.empty())
        return qb::ui::answer(
            {qb::ui::CommandLine::Action::Refuse, "unknown argument " + args.front()});
    std::filesystem::path dataDirectory;
    std::unique_ptr<qb::Registry> registry;
    // Making the registry, finding the alias and entering the directory can all throw; any
    // std::exception is shown in a message box and the program exits with status 1 before a window
    // is built.
    try {
        registry = std::make_unique<qb::Registry>();
        qb::Aliases aliases(*registry);
        // The alias lookup is wrapped in a lambda, so the registry is searched only if
        // chooseDataDirectory calls it.
        qb::DataDirSources sources{dataDirArgument, qb::processEnvironment, [&] {
                                       return aliases.find(qb::kDataAlias);
                                   }};
        dataDirectory = qb::chooseDataDirectory(sources);
        qb::enterDataDirectory(dataDirectory);
    } catch (const std::exception &e) {
        notifier.error("Quillbarrow", qb::exceptionText(e));
        return 1;
    }

    qb::SystemClock clock;
    qb::ui::ModalDialogRunner dialogs;
    qb::ui::DesktopOpener pages;
    // The help service opens pages through pages, captured by reference; pages is declared first,
    // so it is destroyed after help.
    qb::ui::HelpService help(notifier,
                             {},
                             [&pages](const QUrl &page, qb::ui::HelpService::NotOpened notOpened) {
                                 pages.open(page, std::move(notOpened));
                             });
    // The callback shows the main window maximized and stays in the Qt event loop until it ends;
    // the value of exec is discarded, and the exit status is whatever runStartup returns.
    return qb::ui::runStartup({dataDirectory,
                               *registry,
                               notifier,
                               dialogs,
                               help,
                               clock,
                               mainThread,
                               qb::ui::systemLocaleFormat(),
                               qb::ui::TSplashScreen::storedPicture(),
                               [](qb::ui::TMainForm &mainForm) {
                                   mainForm.showMaximized();
                                   QApplication::exec();
                               }});
}
