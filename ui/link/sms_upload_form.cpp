// The SMS alert upload window.
#include "ui/link/sms_upload_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "database/data_module.h"
#include "link/internet_address.h"
#include "platform/errors.h"
#include "ui/dialog_parts.h"
#include "ui/link/server_window_parts.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/view/query_model.h"

namespace qb::ui {

// Lists the sms table's alerts read-only in a grid and, on Connect, hands the upload to an
// SmsUploadCourse, which changes the window through showUploading and showDone. Each show re-fits
// the window to the screen, reloads the server address and reruns the alerts query. uploading_
// holds while the course runs, and Button1Click and reject both check it, so a second Connect or
// any Cancel in that time does nothing. setLinkTimeouts swaps in a new course and carries
// ServerPort across.
TSmsUploadForm::TSmsUploadForm(TQuillbarrowDataModule &dm, QWidget *owner)
    : QDialog(owner)
    , Panel1(new QFrame(this))
    , Panel2(new QFrame(this))
    , Bevel1(new QFrame(this))
    , Label1(new QLabel("Quillbarrow Server", Panel1))
    , Edit1(new QLineEdit("127.0.0.1", Panel1))
    , Button1(makeButton(this, "Button1", "Connect", {16, 355, 75, 25}))
    , CancelBtn(makeButton(this, "CancelBtn", "Cancel", {99, 355, 75, 25}))
    , Button2(makeButton(this, "Button2", "Help", {182, 355, 75, 25}))
    , DBGrid1(new TqDbGrid(Panel2))
    , ListBox1(new QListWidget(Panel2))
    , Query1(dm.mainDatabase())
    , dm_(dm)
    , alerts_(new QueryModel(dm.locale(), this))
    , log_(ListBox1, nullptr)
    , course_(std::make_unique<SmsUploadCourse>(dm, static_cast<SmsUploadWindow &>(*this)))
{
    setObjectName("SmsUploadForm");
    setWindowTitle("SMS Alert Upload to the Quillbarrow Server");
    // The buttons sit at y 355 and are 25 high, so they end at 380, inside the 392 height.
    setFixedSize(504, 392);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(16, 16, 472, 40);
    placeServerAddressRow(*Label1, *Edit1);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    // The bevel is 4 pixels larger than Panel2 on each side: 12 against 16, and 480 against 472.
    Bevel1->setGeometry(12, 60, 480, 285);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(16, 64, 472, 277);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(Panel2->rect());
    DBGrid1->setModel(alerts_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(Panel2->rect());
    ListBox1->hide();
    Button1->setDefault(true);

    connect(Button1, &QPushButton::clicked, this, &TSmsUploadForm::Button1Click);
    // The button goes through reject, so it too is ignored during an upload.
    connect(CancelBtn, &QPushButton::clicked, this, &TSmsUploadForm::reject);
}

TSmsUploadForm::~TSmsUploadForm() = default;

void TSmsUploadForm::setLinkTimeouts(LinkTimeouts timeouts)
{
    // The port is read before the swap and set on the new course, so a port set earlier survives.
    const std::optional<std::uint16_t> port = course_->ServerPort;
    course_ = std::make_unique<SmsUploadCourse>(dm_,
                                                static_cast<SmsUploadWindow &>(*this),
                                                timeouts);
    course_->ServerPort = port;
}

void TSmsUploadForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TSmsUploadForm::FormActivate()
{
    DBGrid1->show();
    Button1->show();
    Button2->show();
    ListBox1->hide();
    CancelBtn->setText("Cancel");
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FitToScreen(screen->availableGeometry().height());
    LoadInternetAddress();
    // This refills the grid from the table on every show.
    ComboBox1Change();
}

void TSmsUploadForm::ComboBox1Change()
{
    try {
        // The model is emptied before the query reopens; if an error comes before show, the model
        // stays empty and the error is shown.
        alerts_->clear();
        Query1.Close();
        Query1.SetSql("SELECT ABBREVPFO, UNIQUEID, STARTGAIN, STOPLOSS, EXPIRE, STATUS, SMSPHONE "
                      "FROM sms\n ORDER BY ABBREVPFO");
        Query1.Open();
        alerts_->show(Query1);
    } catch (const std::exception &e) {
        dm_.notifier().error("SMS Alert Upload to the Quillbarrow Server", exceptionText(e));
    }
}

void TSmsUploadForm::LoadInternetAddress()
{
    Edit1->setText(fromSingleByte(qb::LoadInternetAddress(dm_, kSmsAddressReadError)));
}

void TSmsUploadForm::FitToScreen(int screenHeight)
{
    fitToScreen(*this,
                screenHeight,
                *Panel2,
                *Bevel1,
                {ListBox1, DBGrid1},
                {Button1, CancelBtn, Button2});
}

void TSmsUploadForm::Button1Click()
{
    if (uploading_)
        return;
    // The flag holds only for the synchronous run of the course; reject checks it too.
    uploading_ = true;
    course_->Button1Click();
    uploading_ = false;
}

void TSmsUploadForm::reject()
{
    if (!uploading_)
        QDialog::reject();
}

// ---- the window as the course works it ----

void TSmsUploadForm::showUploading()
{
    DBGrid1->hide();
    Button1->hide();
    Button2->hide();
    ListBox1->show();
    CancelBtn->setText("Cancel");
}

std::string TSmsUploadForm::serverAddress() const
{
    return toSingleByte(Edit1->text());
}

void TSmsUploadForm::showDone()
{
    // Only the text changes; with uploading_ clear again, Cancel then closes the window.
    CancelBtn->setText("Close");
}

} // namespace qb::ui
