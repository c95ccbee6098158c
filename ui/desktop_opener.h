// DesktopOpener: opens a page in the desktop's program for it through xdg-open, as Qt's desktop
// services do, and tells when it did not open: no xdg-open on the path, one that does not start, or
// one that ends with a status other than 0 (a desktop where no program is set for the page). Nothing
// waits for xdg-open, which may run as long as the program it started.
#pragma once

#include <QObject>
#include <functional>

class QUrl;

namespace qb::ui {

class DesktopOpener final : public QObject
{
    Q_OBJECT

public:
    // Why the page did not open.
    using NotOpened = std::function<void(const QString &reason)>;

    explicit DesktopOpener(QObject *parent = nullptr);
    ~DesktopOpener() override;

    // notOpened runs at once, or from the event loop once xdg-open has ended, when the page did not
    // open.
    void open(const QUrl &page, NotOpened notOpened);
};

} // namespace qb::ui
