// The stock dialogs' test fixture.
#include "dialog_support.h"

#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <fstream>

namespace qb::ui::test {

// The help service's handler records each page it is asked to open. For example,
// ".../context-17.html" gives the base name "context-17", and the text after the '-' gives 17.
DialogFixture::DialogFixture()
    : help(notifier,
           QString::fromStdString((dir / "help").string()),
           [this](const QUrl &url, const HelpService::NotOpened &) {
               const QString name = QFileInfo(url.toLocalFile()).completeBaseName(); // "context-<n>"
               helpContexts.push_back(name.mid(name.indexOf('-') + 1).toInt());
           })
{
    // Makes sure the application object exists before any dialog a test builds.
    app();
    // Writes one stub page per context number, so each of these contexts has a file for the help
    // service to find.
    std::filesystem::create_directories(dir / "help");
    for (int context : {0, 7, 16, 17, 23, 56, 64, 65})
        std::ofstream(dir / "help" / ("context-" + std::to_string(context) + ".html")) << "<p/>";
}

void pick(QComboBox &box, int line)
{
    // Setting the index alone does not emit activated(), which is Qt's user-action signal.
    // Emitting it by hand runs the handlers connected to it.
    box.setCurrentIndex(line);
    Q_EMIT box.activated(line);
}

void showAndShoot(QDialog &dialog, const QString &name)
{
    if (!dialog.isVisible())
        dialog.show();
    // Lets pending show, layout and paint events run, so the picture is taken of the settled
    // dialog.
    QCoreApplication::processEvents();
    saveScreenshot(dialog, name);
}

void addGroupedStocks(qb::test::ModuleFixture &fixture)
{
    // DESCBIT1 and DESCBIT3 on the NZSE row name its groups 1 and 3.
    fixture.db().exec(
        "UPDATE PFOList SET DESCBIT1 = 'Banks', DESCBIT3 = 'Miners' WHERE CODE = 'NZSE'");
    fixture.addStock("NZSE", "AIR", "Air New Zealand");
    fixture.addStock("NZSE", "FBU", "Fletcher Building");
    fixture.addStock("ASX", "BHP", "BHP Group");
    // BIT3 set marks FBU as a member of group 3.
    fixture.db().exec("UPDATE mainPFO SET BIT3 = 1 WHERE ABBREV = 'FBU'");
}

} // namespace qb::ui::test
