// The dial-up download windows.
#include "ui/link/dial_server_form.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>

#include "database/data_module.h"
#include "link/dial_download.h"
#include "link/dial_settings.h"
#include "link/internet_address.h"
#include "platform/errors.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/qdb_grid.h"
#include "ui/text_codec.h"

namespace qb::ui {

namespace {

// Shows the modem settings of a dial-up download in boxes above the log list, loads them from the
// stored dial settings and, on Dial, runs a DialDownload built from the boxes' values. Download
// and CancelBtnClick share Running, UserBreak and course_: during a run Cancel only passes a break
// to the live DialDownload, and afterwards it closes with closeResult_. Showings the program makes
// go through the virtual FormActivate. TDialServer overrides it to fill its list and group boxes
// from a DownloadChoice and its Day1Grid, and its Download saves the phone settings and requests
// that choice.
constexpr const char *kDialCaption = "Dial Quillbarrow";

// Enter in the settings' boxes presses none of the window's buttons.
QPushButton *makeNonDefaultButton(QWidget *parent,
                                  const char *name,
                                  const QString &text,
                                  const QRect &at)
{
    QPushButton *button = makeButton(parent, name, text, at);
    button->setAutoDefault(false);
    return button;
}

QLineEdit *makeLimitedEntry(QWidget *parent, const char *name, const QRect &at, std::size_t limit)
{
    QLineEdit *entry = makeEntry(parent, name, at);
    entry->setMaxLength(static_cast<int>(limit));
    return entry;
}

} // namespace

// ---- TDownloadFromServer ----

TDownloadFromServer::TDownloadFromServer(const DialogEnvironment &env, QWidget *owner)
    : TUnzipPreviousDownload(env.dm, owner)
    , Panel1(new QFrame(this))
    , Label1(makeLabel(Panel1, "Label1", "Port", {8, 12}))
    , Label2(makeLabel(Panel1, "Label2", "Baud Rate", {186, 12}))
    , Label3(makeLabel(Panel1, "Label3", "Reset", {8, 40}))
    , Label4(makeLabel(Panel1, "Label4", "Initialisation", {8, 68}))
    , Label5(makeLabel(Panel1, "Label5", "Telephone", {186, 40}))
    , Edit1(makeLimitedEntry(Panel1, "Edit1", {90, 36, 88, 24}, kModemResetLimit))
    , Edit2(makeLimitedEntry(Panel1, "Edit2", {90, 64, 374, 24}, kModemInitLimit))
    , Edit3(makeLimitedEntry(Panel1, "Edit3", {270, 36, 194, 24}, kTelephoneLimit))
    , ComboBox1(makePickList(Panel1, "ComboBox1", {90, 8, 88, 24}))
    , ComboBox2(makePickList(Panel1, "ComboBox2", {270, 8, 100, 24}))
    , Dial(makeNonDefaultButton(this, "Dial", "Dial", {16, 416, 75, 25}))
    , Help(makeNonDefaultButton(this, "Help", "Help", {182, 416, 75, 25}))
    , ProgressBar2(new QProgressBar(this))
    , env_(env)
    , log_(ListBox1, ProgressBar1)
{
    setObjectName("DownloadFromServer");
    setWindowTitle(kDialCaption);
    setFixedSize(504, 454);
    // The loader on the reply shows its progress in ProgressBar2.
    showLoaderIn(this, ListBox1, ProgressBar2, CancelBtn);
    Bevel1->setGeometry(8, 8, 488, 398);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(16, 16, 472, 128);
    Panel2->setGeometry(16, 152, 472, 200);
    ListBox1->setGeometry(Panel2->rect());
    ProgressBar1->setGeometry(16, 360, 472, 16);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setGeometry(16, 382, 472, 16);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    CancelBtn->setGeometry(413, 416, 75, 25);
    // Entry i names COM(i+1), so port 3 sits at index 2; LoadDialSettings subtracts 1 and
    // settingsOfControls adds it back.
    for (int port = 1; port <= 8; ++port)
        ComboBox1->addItem(QString("COM%1").arg(port));
    // Entries follow kDialBaudRates in order, so a box index is an index into that table both
    // ways.
    for (const std::int32_t rate : kDialBaudRates)
        ComboBox2->addItem(QString::number(rate));
    connect(Dial, &QPushButton::clicked, this, &TDownloadFromServer::DialClick);
    LoadDialSettings();
}

TDownloadFromServer::~TDownloadFromServer() = default;

void TDownloadFromServer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program makes reset the window. A spontaneous one from the window system,
    // such as a restore, leaves closeResult_ and the boxes as they are, even mid-download.
    if (!event->spontaneous()) {
        closeResult_ = Rejected;
        FormActivate();
    }
}

void TDownloadFromServer::FormActivate()
{
    Dial->show();
    Help->show();
    ListBox1->hide();
    ProgressBar2->hide();
    CancelBtn->setText("Cancel");
    LoadDialSettings();
}

void TDownloadFromServer::LoadDialSettings()
{
    const DialSettings settings = qb::LoadDialSettings(env_.dm);
    ServerAddress = LoadInternetAddress(env_.dm);
    // A stored port p picks entry p - 1; anything knownCommPort rejects is reported, and the box
    // keeps its previous entry.
    if (knownCommPort(settings.port))
        ComboBox1->setCurrentIndex(settings.port - 1);
    else
        env_.dm.notifier().error("Error", "Unknown COM port");
    // The rate's position in kDialBaudRates is its entry, so the third table rate gives index 2;
    // an unlisted rate is reported and the box is left unchanged.
    const auto rate = std::find(kDialBaudRates.begin(), kDialBaudRates.end(), settings.rate);
    if (rate != kDialBaudRates.end())
        ComboBox2->setCurrentIndex(static_cast<int>(rate - kDialBaudRates.begin()));
    else
        env_.dm.notifier().error("Error", "Unknown Baud Rate");
    Edit1->setText(fromSingleByte(settings.reset));
    Edit2->setText(fromSingleByte(settings.init));
    Edit3->setText(fromSingleByte(settings.telephone));
}

DialSettings TDownloadFromServer::settingsOfControls() const
{
    // A box without a choice gives a port or rate that is not known: the download fails on it and
    // "phone.dat" keeps the default.
    const int rate = ComboBox2->currentIndex();
    // Edit2, Edit3 and Edit1 are passed in that order, not by box number; LoadDialSettings fills
    // the same boxes from init, telephone and reset.
    return {static_cast<std::int16_t>(ComboBox1->currentIndex() + 1),
            rate >= 0 ? kDialBaudRates[static_cast<std::size_t>(rate)] : 0,
            toSingleByte(Edit2->text()),
            toSingleByte(Edit3->text()),
            toSingleByte(Edit1->text())};
}

void TDownloadFromServer::SavePhoneSettings()
{
    qb::SavePhoneSettings(env_.dm, settingsOfControls());
}

void TDownloadFromServer::SaveInternetAddress()
{
    if (!qb::SaveInternetAddress(env_.dm, ServerAddress))
        env_.dm.notifier().error("File Open Error", "Unable to open inet.dat for writing.");
}

void TDownloadFromServer::DialClick()
{
    if (Running || !ConfirmDialCost(env_.dm.notifier()))
        return;
    Running = true;
    UserBreak = false;
    // Virtual: in a TDialServer the override ignores these zeros and requests its chosen list and
    // group.
    Download(0, 0);
    // Download returns only when the course ends, and it sets the button to read Cancel, so Close
    // has to be set afterwards.
    CancelBtn->setText("Close");
}

int TDownloadFromServer::Download(int listIndex, int groupBit)
{
    Dial->hide();
    Help->hide();
    ListBox1->show();
    CancelBtn->setText("Cancel");
    log_.clear();
    Running = true;

    // The course lives in this frame; course_ lets CancelBtnClick reach it only until the reset
    // below, which has to come before the frame ends.
    DialDownload course(env_.dm, log_, this, opener_);
    course.Settings = settingsOfControls();
    course.Running = true;
    course.UserBreak = UserBreak;
    course_ = &course;
    const int result = course.Download(listIndex, groupBit);
    course_ = nullptr;
    // The loader started on the reply reports into the second bar.
    ProgressBar2->setVisible(result == 1);
    Running = false;
    UserBreak = false;
    closeResult_ = result == 1 ? Accepted : Rejected;
    scrollToNewest(*ListBox1);
    return result;
}

void TDownloadFromServer::CancelBtnClick()
{
    // During a download both flags are set, the course's so that it sees the break; the window
    // stays open.
    if (Running) {
        UserBreak = true;
        if (course_)
            course_->UserBreak = true;
        return;
    }
    done(closeResult_);
}

void TDownloadFromServer::reject()
{
    CancelBtnClick();
}

// ---- TDialServer ----

TDialServer::TDialServer(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner)
    : TDownloadFromServer(env, owner)
    , ComboBox3(makePickList(Panel1, "ComboBox3", {8, 96, 224, 24}))
    , ComboBox4(makePickList(Panel1, "ComboBox4", {240, 96, 224, 24}))
    , Button1(makeNonDefaultButton(this, "Button1", "Day1", {99, 416, 75, 25}))
    , qDbGrid1(new TqDbGrid(Panel2))
    , dialogs_(dialogs)
    , choice_(env.dm, PortfolioGroups::Narrow)
    , day1Grid_(*qDbGrid1, choice_, env.dm, kDialCaption)
{
    setObjectName("DialServer");
    qDbGrid1->setObjectName("qDbGrid1");
    qDbGrid1->setGeometry(Panel2->rect());
    setHelpContext(*this, kDialServerHelpContext);
    connect(Help, &QPushButton::clicked, this, &TDialServer::HelpClick);
    connect(Button1, &QPushButton::clicked, this, &TDialServer::Button1Click);
    // activated fires only on the user's choice, so the setCurrentIndex calls in ComboBox3Change
    // do not re-enter these slots.
    connect(ComboBox3, &QComboBox::activated, this, &TDialServer::ComboBox3Change);
    connect(ComboBox4, &QComboBox::activated, this, &TDialServer::ComboBox4Change);
    connect(&day1Grid_.rows(),
            &QStandardItemModel::itemChanged,
            this,
            &TDialServer::GridFieldChange);
}

TDialServer::~TDialServer() = default;

void TDialServer::SetSelection(int entry, int groupBit)
{
    // The box entry and the requested row both take entry; SetSelection(2, 4) asks the next
    // showing for entry 2 and group 4.
    StartEntry = SelectedPfoIndex = entry;
    GroupBit = groupBit;
}

// Unlike the base version, this does not reload the dial settings; the boxes keep what was loaded
// or typed before.
void TDialServer::FormActivate()
{
    qDbGrid1->show();
    Dial->show();
    Help->show();
    Button1->show();
    ListBox1->hide();
    ProgressBar1->hide();
    ProgressBar2->hide();
    CancelBtn->setText("Cancel");
    try {
        choice_.readLists();
        ComboBox3->clear();
        for (const std::string &text : choice_.itemTexts())
            ComboBox3->addItem(fromSingleByte(text));
        // The group asked for is chosen again once its list is.
        const int group = GroupBit;
        // This call sets GroupBit to the new list's narrowing group, which is why the requested
        // group was kept in group first.
        ComboBox3Change(StartEntry);
        const std::vector<GroupChoice> groups = choice_.groupChoices();
        // Item 0 is not searched; a group number that no item carries leaves the group
        // ComboBox3Change picked.
        for (std::size_t item = 1; item < groups.size(); ++item)
            if (groups[item].number == group)
                ComboBox4Change(static_cast<int>(item));
    } catch (const std::exception &e) {
        env_.dm.notifier().error(kDialCaption, exceptionText(e));
    }
}

void TDialServer::ComboBox3Change(int entry)
{
    // chooseItem may settle on another item than entry; StartEntry, the row and the box all follow
    // choice_.SelectedItem, not entry.
    choice_.chooseItem(entry);
    StartEntry = choice_.SelectedItem;
    SelectedPfoIndex = choice_.SelectedRow;
    GroupBit = choice_.narrowingGroup();
    ComboBox3->setCurrentIndex(choice_.SelectedItem);
    ComboBox4->clear();
    for (const GroupChoice &group : choice_.groupChoices())
        ComboBox4->addItem(fromSingleByte(group.name));
    ComboBox4->setVisible(choice_.SelectedItem > 0);
    ComboBox4->setCurrentIndex(choice_.groupItem());
    day1Grid_.fill();
}

void TDialServer::ComboBox4Change(int item)
{
    choice_.chooseGroup(item);
    ComboBox3Change(choice_.SelectedItem);
}

void TDialServer::Button1Click()
{
    if (day1Grid_.editDay1(env_, dialogs_, this))
        ComboBox3Change(choice_.SelectedItem);
}

void TDialServer::HelpClick()
{
    env_.help.showContext(kDialServerHelpContext);
}

int TDialServer::Download(int, int)
{
    Button1->hide();
    qDbGrid1->hide();
    // phone.dat is written before the base run, so the course and the saved file use the same
    // controls.
    SavePhoneSettings();
    return TDownloadFromServer::Download(SelectedPfoIndex, GroupBit);
}

} // namespace qb::ui
