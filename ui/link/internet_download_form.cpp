// The Internet Download window.
#include "ui/link/internet_download_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>

#include "database/data_module.h"
#include "database/data_module_hooks.h"
#include "link/internet_address.h"
#include "platform/errors.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/link/server_window_parts.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"
#include "ui/widget_progress_sink.h"

namespace qb::ui {

// Lets the user choose a list and group through a DownloadChoice, shows the stocks in a Day1Grid,
// and on Connect hands the download to an InternetDownloadCourse, which drives the window through
// the private InternetDownloadWindow overrides. Every show runs FormActivate, which stops the data
// module's background load and reads the lists again; reject starts the load again when no Connect
// ran since. Whether Cancel breaks or closes depends on course_->downloading() and closesWindow_,
// which showDownloading clears and showChoosing and showDone set. setLinkTimeouts replaces the
// course and drops the old one's state.
TInternetDownload::TInternetDownload(const DialogEnvironment &env,
                                     DialogRunner &dialogs,
                                     QWidget *owner)
    : TUnzipPreviousDownload(env.dm, owner)
    , DBGrid1(new TqDbGrid(Panel2))
    , Button1(makeButton(this, "Button1", "Connect", {16, 355, 75, 25}))
    , Button2(makeButton(this, "Button2", "Help", {182, 355, 75, 25}))
    , Day1Button(makeButton(this, "Day1Button", "Day1", {99, 355, 75, 25}))
    , Panel1(new QFrame(this))
    , Label1(new QLabel("Quillbarrow Server", Panel1))
    , Label2(new QLabel("Received Block", Panel1))
    , Label3(new QLabel(Panel1))
    , Edit1(new QLineEdit(Panel1))
    , ComboBox1(makePickList(Panel1, "ComboBox1", {8, 36, 224, 24}))
    , ComboBox2(makePickList(Panel1, "ComboBox2", {240, 36, 224, 24}))
    , CheckBox1(new QCheckBox("Make CSV File", Panel1))
    , env_(env)
    , dialogs_(dialogs)
    , log_(ListBox1, ProgressBar1)
    , choice_(env.dm)
    , day1Grid_(*DBGrid1, choice_, env.dm, "Internet Download")
    , course_(std::make_unique<InternetDownloadCourse>(env.dm,
                                                       static_cast<InternetDownloadWindow &>(*this)))
{
    setObjectName("InternetDownload");
    setWindowTitle("Internet Download");
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(16, 16, 472, 68);
    Panel2->setGeometry(16, 92, 472, 245);
    ListBox1->setGeometry(Panel2->rect());
    placeServerAddressRow(*Label1, *Edit1);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(336, 6, 128, 24);
    Label2->setObjectName("Label2");
    Label2->setGeometry(336, 8, 96, 20);
    Label3->setObjectName("Label3");
    Label3->setGeometry(432, 8, 32, 20);
    // The progress bar takes the group box's place once the reply is in.
    ProgressBar1->setParent(Panel1);
    // ProgressBar1 moves into Panel1 over ComboBox2's rectangle; showProgressBar hides the box
    // when the bar appears.
    ProgressBar1->setGeometry(ComboBox2->geometry());

    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(Panel2->rect());
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Enter presses Connect.
    Button1->setDefault(true);

    connect(Button1, &QPushButton::clicked, this, &TInternetDownload::Button1Click);
    setHelpContext(*this, kInternetDownloadHelpContext);
    connect(Button2, &QPushButton::clicked, this, [this] {
        env_.help.showContext(kInternetDownloadHelpContext);
    });
    connect(Day1Button, &QPushButton::clicked, this, &TInternetDownload::Day1ButtonClick);
    connect(ComboBox1, &QComboBox::activated, this, &TInternetDownload::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TInternetDownload::ComboBox2Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TInternetDownload::CheckBox1Click);
    connect(&day1Grid_.rows(), &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        day1Grid_.storeDay1(item);
    });
}

TInternetDownload::~TInternetDownload() = default;

void TInternetDownload::setLinkTimeouts(LinkTimeouts timeouts)
{
    // The new course replaces the old one, which is destroyed along with what it held, such as
    // ReceivedFileName.
    course_ = std::make_unique<InternetDownloadCourse>(env_.dm,
                                                       static_cast<InternetDownloadWindow &>(*this),
                                                       timeouts);
}

void TInternetDownload::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormActivate runs on every show, spontaneous ones included.
    FormActivate();
}

void TInternetDownload::showChoosing()
{
    Label2->hide();
    Label3->hide();
    ListBox1->hide();
    ProgressBar1->hide();
    DBGrid1->show();
    Button1->show();
    Button2->show();
    Day1Button->show();
    CheckBox1->show();
    CancelBtn->setText("Cancel");
    // In the choosing view, Cancel closes the window.
    closesWindow_ = true;
}

void TInternetDownload::FormActivate()
{
    env_.dm.StopBackGroundLoad();
    // The worker stays stopped while the window is open; connected_ false lets reject start it
    // again if no Connect follows.
    connected_ = false;
    showChoosing();
    // With no primary screen the window keeps its size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FitToScreen(screen->availableGeometry().height());
    try {
        choice_.readLists();
        ComboBox1->clear();
        for (const std::string &text : choice_.itemTexts())
            ComboBox1->addItem(fromSingleByte(text));
        // choice_ keeps SelectedItem across showings, so the last list and group are chosen again
        // and the grid is refilled.
        ComboBox1Change(choice_.SelectedItem);
    } catch (const std::exception &e) {
        env_.dm.notifier().error("Internet Download", exceptionText(e));
    }
    Edit1->setText(fromSingleByte(LoadInternetAddress(env_.dm)));
    if (AutoConnect)
        QTimer::singleShot(0, this, &TInternetDownload::Button1Click);
}

void TInternetDownload::FitToScreen(int screenHeight)
{
    fitToScreen(*this,
                screenHeight,
                *Panel2,
                *Bevel1,
                {ListBox1, DBGrid1},
                {Button1, CancelBtn, Day1Button, Button2});
}

void TInternetDownload::ComboBox1Change(int item)
{
    choice_.chooseItem(item);
    // chooseItem may settle on another item, and the box follows choice_; setCurrentIndex does not
    // emit activated, so this does not recurse.
    ComboBox1->setCurrentIndex(choice_.SelectedItem);
    ComboBox2->clear();
    for (const GroupChoice &group : choice_.groupChoices())
        ComboBox2->addItem(fromSingleByte(group.name));
    ComboBox2->setVisible(choice_.groupBoxShown());
    ComboBox2->setCurrentIndex(choice_.groupItem());
    day1Grid_.fill();
}

void TInternetDownload::ComboBox2Change(int item)
{
    choice_.chooseGroup(item);
    ComboBox1Change(choice_.SelectedItem);
}

void TInternetDownload::Day1ButtonClick()
{
    if (day1Grid_.editDay1(env_, dialogs_, this))
        ComboBox1Change(choice_.SelectedItem);
}

void TInternetDownload::CheckBox1Click(bool checked)
{
    // Only checking warns; makeCsvFile reads the box's state when the course asks for it.
    if (checked)
        env_.dm.notifier().information(
            "Make CSV File",
            "Note that making a csv file will add significantly to the download time. It may be "
            "more time effective to right click the mouse on a portfolio or stock in the tree and "
            "export a selected number of files");
}

void TInternetDownload::CancelBtnClick()
{
    reject();
}

void TInternetDownload::reject()
{
    // On the first Cancel during a download, the button reads Close, a break is requested and the
    // window stays. A second Cancel finds closesWindow_ set and closes even if the course still
    // reports downloading.
    if (course_->downloading() && !closesWindow_) {
        CancelBtn->setText("Close");
        closesWindow_ = true;
        course_->RequestBreak();
        return;
    }
    // The activation stopped the worker; a Connect starts it again, and so does closing without one.
    if (!connected_)
        env_.dm.StartBackGroundLoad();
    // The tree is rebuilt only when the data module has hooks.
    if (DataModuleHooks *hooks = env_.dm.hooks())
        hooks->ReloadTree(env_.dm);
    QDialog::reject();
}

void TInternetDownload::Button1Click()
{
    // A Connect while the course runs is ignored.
    if (course_->downloading())
        return;
    // The request asks from the stored days: a DAY1 still being typed is stored first, or refused
    // as Enter refuses it, and then nothing is requested.
    if (!day1Grid_.endEdit())
        return;
    bool hasRows = false;
    try {
        hasRows = choice_.gridHasRows();
    } catch (const std::exception &) {
        // The course requests all stocks, as for an empty grid.
    }
    // This is set before the course runs, so that a reject during the run does not start the
    // background load itself.
    connected_ = true;
    course_->Button1Click(choice_.SelectedRow, choice_.narrowingGroup(), hasRows);
    // This is cleared after the course returns, so the next showing waits for a click.
    AutoConnect = false;
}

// ---- the window as the course works it ----

void TInternetDownload::showDownloading()
{
    DBGrid1->hide();
    Button1->hide();
    Button2->hide();
    Day1Button->hide();
    ListBox1->show();
    CancelBtn->setText("Cancel");
    // From here on, the first Cancel asks for a break rather than closing.
    closesWindow_ = false;
}

void TInternetDownload::hideCsvBox()
{
    // The course decides when the CSV box goes; showChoosing brings it back.
    CheckBox1->hide();
}

bool TInternetDownload::makeCsvFile() const
{
    return CheckBox1->isChecked();
}

std::string TInternetDownload::serverAddress() const
{
    return toSingleByte(Edit1->text());
}

void TInternetDownload::showReceivedBlock(std::uint32_t block)
{
    // The block labels stay hidden until the first block is reported.
    Label2->show();
    Label3->show();
    Label3->setText(QString::number(block));
}

void TInternetDownload::showProgressBar()
{
    ComboBox2->hide();
    ProgressBar1->show();
}

void TInternetDownload::setProgressRange(int minimum, int maximum)
{
    showProgressBar();
    setBarRange(*ProgressBar1, minimum, maximum);
    // The bar starts at the range's minimum each time a range is set.
    ProgressBar1->setValue(minimum);
}

void TInternetDownload::setProgressPosition(int position)
{
    ProgressBar1->setValue(position);
}

void TInternetDownload::showDone()
{
    // Cancel closes from now on, even if downloading() still reports true.
    closesWindow_ = true;
    CancelBtn->setText("Close");
}

} // namespace qb::ui
