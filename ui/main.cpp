// quillbarrow: start-up of the Qt program. Resolves and enters the data directory, then shows the
// main window and runs the event loop.
#include <QApplication>
#include <string>
#include <vector>

#include "platform/data_dir.h"
#include "platform/errors.h"
#include "ui/main_form.h"
#include "ui/qt_main_thread.h"
#include "ui/qt_notifier.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillbarrow");
    QApplication::setOrganizationName("Orvelle Systems Ltd");

    qb::ui::QtNotifier notifier;
    qb::ui::QtMainThread mainThread;

    std::vector<std::string> args;
    for (const QString &a : QApplication::arguments().mid(1))
        args.push_back(a.toStdString());
    try {
        qb::DataDirSources sources{qb::takeDataDirArgument(args), qb::processEnvironment, {}};
        qb::enterDataDirectory(qb::chooseDataDirectory(sources));
    } catch (const std::exception &e) {
        notifier.error("Quillbarrow", qb::exceptionText(e));
        return 1;
    }

    qb::ui::TMainForm mainForm;
    notifier.setParent(&mainForm);
    mainForm.show();
    return QApplication::exec();
}
