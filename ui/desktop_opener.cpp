// Pages opened through xdg-open, with its answer.
#include "ui/desktop_opener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qb::ui {

namespace {
constexpr const char *kDesktopOpenerProgram = "xdg-open";
}

DesktopOpener::DesktopOpener(QObject *parent)
    : QObject(parent)
{}

DesktopOpener::~DesktopOpener()
{
    // An xdg-open still running waits for the program it started: it ends here, that program goes on.
    for (QProcess *process : findChildren<QProcess *>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished();
    }
}

void DesktopOpener::open(const QUrl &page, NotOpened notOpened)
{
    const QString opener = QString::fromLatin1(kDesktopOpenerProgram);
    const QString program = QStandardPaths::findExecutable(opener);
    if (program.isEmpty()) {
        notOpened(opener + " was not found");
        return;
    }
    auto *process = new QProcess(this);
    // What xdg-open and the program it starts write goes where this program's output goes, as with
    // a detached start: no pipe of theirs closes under them.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process,
            &QProcess::finished,
            this,
            [process, opener, notOpened](int status, QProcess::ExitStatus exit) {
                if (exit == QProcess::CrashExit)
                    notOpened(opener + " ended abnormally");
                else if (status != 0)
                    notOpened(QString("%1 ended with status %2").arg(opener).arg(status));
                process->deleteLater();
            });
    connect(process,
            &QProcess::errorOccurred,
            this,
            [process, opener, notOpened](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                notOpened(opener + " could not be started");
                process->deleteLater();
            });
    process->start(program, {QString::fromUtf8(page.toEncoded())});
}

} // namespace qb::ui
