// TSmsUploadForm ("SMS Alert Upload to the Quillbarrow Server"): shows the user's SMS alerts and,
// on Connect, uploads them to the data server and applies the server's answer; the upload's log
// takes the grid's place. The main window's command makes one for each showing.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QProgressBar>
#include <memory>

#include "link/sms_upload.h"
#include "platform/query.h"
#include "ui/widget_progress_sink.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb::ui {

class QueryModel;
class TqDbGrid;

class TSmsUploadForm final : public QDialog, private SmsUploadWindow
{
    Q_OBJECT

public:
    explicit TSmsUploadForm(TQuillbarrowDataModule &dm, QWidget *owner = nullptr);
    ~TSmsUploadForm() override;

    // Each activation: the grid with the alerts, Connect and Help; the address loaded.
    void FormActivate();
    // Fills the grid with the alerts, read-only.
    void ComboBox1Change();
    // The address box from "inet.dat".
    void LoadInternetAddress();
    // Shrinks the window to the screen when it does not fit.
    void FitToScreen(int screenHeight);
    // Connect: the upload, then its result in the log and Cancel reading "Close".
    void Button1Click();
    bool uploading() const { return uploading_; }
    // The course's link waits (tests shorten them) and the server's port (tests name their own).
    void setLinkTimeouts(LinkTimeouts timeouts);
    void setServerPort(std::uint16_t port) { course_->ServerPort = port; }

    // Cancel, Escape and closing do nothing while the upload runs.
    void reject() override;

    QFrame *Panel1, *Panel2, *Bevel1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *Button1, *CancelBtn, *Button2;
    TqDbGrid *DBGrid1;
    QListWidget *ListBox1;
    Query Query1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // SmsUploadWindow
    ProgressSink &logList() override { return log_; }
    int logLineCount() const override { return log_.lineCount(); }
    void clearLog() override { log_.clear(); }
    void scrollLogTo(int topIndex) override { log_.scrollTo(topIndex); }
    void showUploading() override;
    std::string serverAddress() const override;
    void showDone() override;

    TQuillbarrowDataModule &dm_;
    QueryModel *alerts_;
    WidgetProgressSink log_;
    std::unique_ptr<SmsUploadCourse> course_;
    bool uploading_ = false;
};

} // namespace qb::ui
