// TInternetDownload ("Internet Download"): the user chooses what to request (all stocks, a data
// service and one of its groups, or a portfolio), sees the stocks with their DAY1 (the one column that
// can be edited, stored at once), and connects; the Connect course runs on the main thread and the
// link's waits let the window repaint and take Cancel. The program keeps one, made at start-up.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QProgressBar>
#include <memory>

#include "link/download_choice.h"
#include "link/internet_download.h"
#include "ui/dialog_parts.h"
#include "ui/help_topics.h"
#include "ui/link/day1_grid.h"
#include "ui/link/unzip_previous_download.h"
#include "ui/widget_progress_sink.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qb::ui {

class DialogRunner;
class TqDbGrid;

inline constexpr int kInternetDownloadHelpContext = helpContextOf(HelpTopic::InternetDownload);

class TInternetDownload final : public TUnzipPreviousDownload, private InternetDownloadWindow
{
    Q_OBJECT

public:
    // The grid's columns.
    using enum Day1Grid::Column;

    TInternetDownload(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner = nullptr);
    ~TInternetDownload() override;

    // Each activation: the worker asked to stop, the choosing controls, the lists read again and the
    // last choice made again, the address loaded; with AutoConnect set, the download starts.
    void FormActivate();
    void ComboBox1Change(int item);
    void ComboBox2Change(int item);
    void Day1ButtonClick();
    void CheckBox1Click(bool checked);
    // Connect: an edit still open in the grid ended as Enter ends it (a day that does not exist
    // refused there, and nothing more), then the course, the result in the log and Cancel reading
    // "Close".
    void Button1Click();
    void SetAutoConnect(bool on) { AutoConnect = on; }
    // Shrinks the window to the screen when it does not fit.
    void FitToScreen(int screenHeight);

    bool downloading() const { return course_->downloading(); }
    const DownloadChoice &choice() const { return choice_; }
    const std::string &ReceivedFileName() const { return course_->ReceivedFileName; }
    // The course's link waits (tests shorten them).
    void setLinkTimeouts(LinkTimeouts timeouts);

    TqDbGrid *DBGrid1;
    QPushButton *Button1, *Button2, *Day1Button;
    QFrame *Panel1;
    QLabel *Label1, *Label2, *Label3;
    QLineEdit *Edit1;
    QComboBox *ComboBox1, *ComboBox2;
    QCheckBox *CheckBox1;
    bool AutoConnect = false;

    // Cancel, Escape and closing: outside a download the stock view's tree is rebuilt and the window
    // closes; during one the first asks for a break and Cancel reads "Close".
    void reject() override;

protected:
    void CancelBtnClick() override;
    void showEvent(QShowEvent *event) override;

private:
    // InternetDownloadWindow
    ProgressSink &logList() override { return log_; }
    int logLineCount() const override { return log_.lineCount(); }
    void clearLog() override { log_.clear(); }
    void scrollLogTo(int topIndex) override { log_.scrollTo(topIndex); }
    void showDownloading() override;
    void hideCsvBox() override;
    bool makeCsvFile() const override;
    std::string serverAddress() const override;
    void showReceivedBlock(std::uint32_t block) override;
    void showProgressBar() override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgressPosition(int position) override;
    void showDone() override;

    void showChoosing();

    DialogEnvironment env_;
    DialogRunner &dialogs_;
    WidgetProgressSink log_;
    DownloadChoice choice_;
    Day1Grid day1Grid_;
    std::unique_ptr<InternetDownloadCourse> course_;
    bool closesWindow_ = true; // Cancel closes the window (outside a download)
    bool connected_ = false;   // a Connect ran since the activation
};

} // namespace qb::ui
