// The program's start-up, in its fixed order: the splash picture, the main window, the data module,
// the splash removed, the restart marker, the conditions of use, the hint when no account number is
// stored, then the message loop until the main window closes; at the end the data module's
// destruction handler (which waits for the background worker). A main window or data module that
// cannot be made is shown and ends the program with status 1, as does an exception from a later step.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <functional>

#include "platform/locale_format.h"

namespace qb {
class Clock;
class MainThread;
class Registry;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class HelpService;
class TMainForm;
class WindowNotifier;

struct StartupEnvironment
{
    // The data directory, already the current directory.
    std::filesystem::path dataDirectory;
    Registry &registry;
    WindowNotifier &notifier;
    DialogRunner &dialogs;
    HelpService &help;
    const Clock &clock;
    MainThread &mainThread;
    LocaleFormat locale;
    QByteArray splashPicture;
    // Shows the main window and runs the message loop until it has closed.
    std::function<void(TMainForm &)> messageLoop;
};

// The exit status.
int runStartup(const StartupEnvironment &env);

} // namespace qb::ui
