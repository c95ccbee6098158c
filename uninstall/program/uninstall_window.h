// The uninstaller's window "Uninstall Quillbarrow": the log list, the Exit button and the progress bar
// at fixed places, and the worker that runs the removal from the moment the window exists. The worker
// reaches the window only through queued calls, and waits for the answers of the boxes it shows.
// Exit or close ends the program at any time: the worker is asked to stop, its waits end at once, and
// it stops after its current file or key; nothing it has done is undone.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <thread>

#include "uninstall/uninstaller.h"

class QListWidget;
class QProgressBar;
class QPushButton;

namespace qb::uninstall {

class UninstallWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit UninstallWindow(UninstallPlaces places);
    ~UninstallWindow() override;

    QListWidget *logList() const { return logList_; }
    QPushButton *exitButton() const { return exitButton_; }
    QProgressBar *progressBar() const { return progressBar_; }

    // Appends a line; from the eleventh line on, line count - 10 becomes the top line.
    void AddLogLine(const QString &text);
    // Shows a box owned by this window (which it blocks while open); answer gets true for Yes.
    // While the window closes, answer gets false at once and no box is shown.
    void showBox(QMessageBox::Icon icon,
                 const QString &caption,
                 const QString &text,
                 QMessageBox::StandardButtons buttons,
                 std::function<void(bool)> answer);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void stopWorker();

    QPushButton *exitButton_;
    QListWidget *logList_;
    QProgressBar *progressBar_;
    QPointer<QMessageBox> openBox_;
    bool closing_ = false;
    std::jthread worker_;
};

} // namespace qb::uninstall
