// Posts a drain of the call queue to the application's event loop.
#include "ui/qt_main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qb::ui {

void QtMainThread::wake()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [this] { drain(); }, Qt::QueuedConnection);
}

} // namespace qb::ui
