// The uninstaller's window and the report through which its worker reaches it.
#include "uninstall/program/uninstall_window.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

namespace qb::uninstall {

namespace {

// Once the log passes this many lines, the line this far from the end is kept at the top. For
// example, after the 11th line, item 1 is at the top.
constexpr int kVisibleLogLines = 10;

// The worker's side: log lines and progress are queued to the window without waiting; a box waits for
// its answer, or for the stop request, whichever comes first.
class WindowReport final : public UninstallReport
{
public:
    // Runs on the worker thread. Every use of the window goes through post, so widgets are touched
    // only on the window's thread.
    WindowReport(UninstallWindow &window, std::stop_token stop)
        : window_(window)
        , stop_(std::move(stop))
    {}

    void addLogLine(std::string_view line) override
    {
        // The text is converted now, so the queued call owns its copy after line's buffer is gone.
        post([w = &window_, text = QString::fromUtf8(line.data(), qsizetype(line.size()))] {
            w->AddLogLine(text);
        });
    }
    void setProgressRange(int count) override
    {
        post([bar = window_.progressBar(), count] {
            bar->setRange(0, count);
            bar->setValue(0);
        });
    }
    void stepProgress() override
    {
        // Adds one to whatever value the bar holds when the queued call runs.
        post([bar = window_.progressBar()] { bar->setValue(bar->value() + 1); });
    }
    bool askYesNo(std::string_view caption, std::string_view text) override
    {
        return waitForBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
    }
    void showError(std::string_view caption, std::string_view text) override
    {
        waitForBox(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    }

private:
    // Shared by shared_ptr between the waiting worker and the box's callback. It outlives
    // whichever side finishes first, such as a worker that stopped waiting while its box is still
    // open.
    struct Reply
    {
        std::mutex mutex;
        std::condition_variable_any given;
        bool answered = false;
        bool yes = false;
    };

    template<class Call>
    void post(Call call)
    {
        // The queued call runs later on the window's event loop, and the worker does not wait for
        // it.
        QMetaObject::invokeMethod(&window_, std::move(call), Qt::QueuedConnection);
    }

    bool waitForBox(QMessageBox::Icon icon,
                    std::string_view caption,
                    std::string_view text,
                    QMessageBox::StandardButtons buttons)
    {
        auto reply = std::make_shared<Reply>();
        post([w = &window_,
              reply,
              icon,
              buttons,
              caption = QString::fromUtf8(caption.data(), qsizetype(caption.size())),
              text = QString::fromUtf8(text.data(), qsizetype(text.size()))] {
            w->showBox(icon, caption, text, buttons, [reply](bool yes) {
                {
                    std::lock_guard lock(reply->mutex);
                    reply->answered = true;
                    reply->yes = yes;
                }
                reply->given.notify_all();
            });
        });
        std::unique_lock lock(reply->mutex);
        // Returns when the box is answered or when a stop is requested. On a stop, answered stays
        // false.
        reply->given.wait(lock, stop_, [&] { return reply->answered; });
        // A stop therefore reads as No, just like a No click.
        return reply->answered && reply->yes;
    }

    UninstallWindow &window_;
    std::stop_token stop_;
};

} // namespace

UninstallWindow::UninstallWindow(UninstallPlaces places)
{
    setWindowTitle("Uninstall Quillbarrow");
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    move(100, 100);
    resize(600, 600);

    exitButton_ = new QPushButton("Exit", this);
    exitButton_->setGeometry(250, 500, 100, 40);
    exitButton_->setDefault(true);
    connect(exitButton_, &QPushButton::clicked, this, &QWidget::close);

    logList_ = new QListWidget(this);
    logList_->setGeometry(10, 10, 570, 480);
    logList_->setSortingEnabled(false);

    // The bar is as thick as a scroll bar and runs along the window's bottom edge.
    const int barHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    progressBar_ = new QProgressBar(this);
    progressBar_->setTextVisible(false);
    progressBar_->setGeometry(0, height() - barHeight, width(), barHeight);

    // The worker starts only after the widgets exist, since its posts use them. jthread passes its
    // stop_token to both the report and the Uninstaller, so one request_stop ends both the waiting
    // and the work.
    try {
        worker_ = std::jthread([this, places = std::move(places)](std::stop_token stop) {
            WindowReport report(*this, stop);
            Uninstaller uninstaller(report, places, stop);
            uninstaller.UninstallThread();
        });
    } catch (const std::system_error &) {
        // Without a thread the window stays open with no worker; stopWorker then finds nothing
        // joinable.
        QMessageBox::critical(nullptr, "Error", "Error starting thread");
    }
}

UninstallWindow::~UninstallWindow()
{
    // closing_ is set before the join, so any box still requested is answered No at once instead
    // of being shown.
    closing_ = true;
    stopWorker();
}

void UninstallWindow::AddLogLine(const QString &text)
{
    logList_->addItem(text);
    const int count = logList_->count();
    if (count > kVisibleLogLines)
        logList_->scrollToItem(logList_->item(count - kVisibleLogLines),
                               QAbstractItemView::PositionAtTop);
}

// The box is window-modal and deletes itself when closed. answer gets true only when Yes was
// clicked, so No, Ok or closing the box give false.
void UninstallWindow::showBox(QMessageBox::Icon icon,
                              const QString &caption,
                              const QString &text,
                              QMessageBox::StandardButtons buttons,
                              std::function<void(bool)> answer)
{
    if (closing_) {
        answer(false);
        return;
    }
    auto *box = new QMessageBox(icon, caption, text, buttons, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)] {
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    // Kept so that closeEvent can close a box that is still open.
    openBox_ = box;
    box->show();
}

void UninstallWindow::closeEvent(QCloseEvent *event)
{
    closing_ = true;
    // Stop first, so that the box closed below does not read as the answer No.
    worker_.request_stop();
    if (openBox_)
        openBox_->close();
    // The join waits for the worker to finish before the window closes.
    stopWorker();
    QWidget::closeEvent(event);
}

// After join, joinable is false, so a later call, such as the destructor's after closeEvent, does
// nothing.
void UninstallWindow::stopWorker()
{
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

} // namespace qb::uninstall
