// The program's help: one page per help context number in the help directory ("context-<n>.html",
// the contents "index.html"), opened in the desktop's viewer. When a page is not installed, or cannot
// be opened, an information box says so.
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
    // Opens a page; false when it could not.
    using Opener = std::function<bool(const QUrl &)>;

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
