// The program's help: one page per help context number in the help directory ("context-<n>.html",
// the contents "index.html"), opened in the desktop's viewer. When a page is not installed, or does
// not open, now or once the viewer's opener has answered, an information box names it.
#pragma once

#include <QString>
#include <functional>

class QUrl;

namespace qb {
class Notifier;
}

namespace qb::ui {

class HelpService
{
public:
    // Why a page did not open.
    using NotOpened = std::function<void(const QString &reason)>;
    // Opens a page; calls notOpened, at once or later from the event loop, when it did not open.
    using Opener = std::function<void(const QUrl &page, NotOpened notOpened)>;

    HelpService(Notifier &notifier, QString helpDirectory, Opener opener);
    // The help directory: $QUILLBARROW_HELP_DIR, else "share/quillbarrow/help" beside the program's
    // directory.
    static QString installedHelpDirectory();

    const QString &helpDirectory() const { return directory_; }
    void setHelpDirectory(QString directory) { directory_ = std::move(directory); }

    void showContext(int context);
    void contents();

private:
    void open(const QString &page);

    Notifier &notifier_;
    QString directory_;
    Opener opener_;
};

} // namespace qb::ui
