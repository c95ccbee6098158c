// The stock dialogs' test fixture.
#include "dialog_support.h"

#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <fstream>

namespace qb::ui::test {

DialogFixture::DialogFixture()
    : help(notifier, QString::fromStdString((dir / "help").string()), [this](const QUrl &url) {
        const QString name = QFileInfo(url.toLocalFile()).completeBaseName(); // "context-<n>"
        helpContexts.push_back(name.mid(name.indexOf('-') + 1).toInt());
        return true;
    })
{
    app();
    std::filesystem::create_directories(dir / "help");
    for (int context : {0, 7, 16, 17, 23, 56, 64, 65})
        std::ofstream(dir / "help" / ("context-" + std::to_string(context) + ".html")) << "<p/>";
}

void pick(QComboBox &box, int line)
{
    box.setCurrentIndex(line);
    Q_EMIT box.activated(line);
}

void DialogFixture::showAndShoot(QDialog &dialog, const QString &name)
{
    if (!dialog.isVisible())
        dialog.show();
    QCoreApplication::processEvents();
    saveScreenshot(dialog, name);
}

} // namespace qb::ui::test
