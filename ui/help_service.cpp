// Help pages by context number.
#include "ui/help_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/notifier.h"
#include "ui/text_codec.h"

namespace qb::ui {

namespace {
constexpr const char *kCaption = "Quillbarrow Help";
}

HelpService::HelpService(Notifier &notifier, QString helpDirectory, Opener opener)
    : notifier_(notifier)
    , directory_(std::move(helpDirectory))
    , opener_(std::move(opener))
{}

QString HelpService::installedHelpDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLBARROW_HELP_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Relative to the executable, so a program in /opt/q/bin looks in
    // /opt/q/bin/../share/quillbarrow/help; open() later folds the "..".
    return QDir(QCoreApplication::applicationDirPath()).filePath("../share/quillbarrow/help");
}

void HelpService::showContext(int context)
{
    // Context 8, for example, opens "context-8.html".
    open(QString("context-%1.html").arg(context));
}

void HelpService::contents()
{
    open("index.html");
}

void HelpService::open(const QString &page)
{
    const QString path = QDir::cleanPath(QDir(directory_).filePath(page));
    // A missing page is reported here with its full path and never reaches the opener.
    if (!QFileInfo(path).isFile()) {
        notifier_.information(kCaption,
                              toSingleByte("No help is installed for this topic (" + path
                                           + " was not found)."));
        return;
    }
    // The callback may run later from the event loop; it holds `path` by value but `this` by
    // pointer, so the service must still exist when a late answer arrives.
    opener_(QUrl::fromLocalFile(path), [this, path](const QString &reason) {
        notifier_.information(kCaption,
                              toSingleByte("The help page " + path
                                           + " could not be opened: " + reason + "."));
    });
}

} // namespace qb::ui
