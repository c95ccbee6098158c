// The dial-up download windows. TDownloadFromServer ("Dial Quillbarrow") holds the modem settings of
// "phone.dat" in its controls and runs the dial-up download over them with its log in the list;
// TDialServer adds the choice of what to request (all stocks, a data service or a portfolio, one of
// its groups) and the grid of the stocks concerned, whose DAY1 alone can be edited. The program
// makes one TDialServer at start-up; nothing shows it.
#pragma once

#include <QListWidget>
#include <QProgressBar>
#include <memory>
#include <string>

#include "link/download_choice.h"
#include "link/modem_link.h"
#include "ui/dialog_parts.h"
#include "ui/help_topics.h"
#include "ui/link/day1_grid.h"
#include "ui/link/unzip_previous_download.h"
#include "ui/widget_progress_sink.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItem;

namespace qb {
class DialDownload;
struct DialSettings;
} // namespace qb

namespace qb::ui {

class DialogRunner;
class TqDbGrid;

inline constexpr int kDialServerHelpContext = helpContextOf(HelpTopic::DialUpDownload);

class TDownloadFromServer : public TUnzipPreviousDownload
{
    Q_OBJECT

public:
    explicit TDownloadFromServer(const DialogEnvironment &env, QWidget *owner = nullptr);
    ~TDownloadFromServer() override;

    // The controls from "phone.dat", the server address from "inet.dat"; a port or rate the boxes
    // do not offer is shown as an error and leaves its box as it was.
    void LoadDialSettings();
    // "phone.dat" from the controls.
    void SavePhoneSettings();
    // "inet.dat" from ServerAddress; a file that cannot be written is shown as an error.
    void SaveInternetAddress();
    // Asks whether to dial the paid service; on Yes downloads all stocks, and Cancel reads "Close".
    void DialClick();
    // The download of the list on that 1-based row of the list table (0: all stocks) and group:
    // 1 on success, 0 on failure. The log shows its lines; Cancel afterwards closes the window with
    // Accepted after a success and Rejected after a failure.
    virtual int Download(int listIndex, int groupBit);

    // The ports the downloads open (tests put the modem's line behind them); the setting's device
    // of COM<n> otherwise.
    void setPortOpener(SerialPortOpener opener) { opener_ = std::move(opener); }

    // Escape and the close box act as Cancel.
    void reject() override;

    QFrame *Panel1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QComboBox *ComboBox1, *ComboBox2;
    QPushButton *Dial, *Help;
    QProgressBar *ProgressBar2;

    bool Running = false;   // a download is under way: Cancel only asks for a break
    bool UserBreak = false; // the break asked for, honoured after the download's current step
    std::string ServerAddress;

protected:
    // Each showing: Cancel closes with Rejected until a download succeeds, and the controls of the
    // settings are shown and read again.
    virtual void FormActivate();
    void showEvent(QShowEvent *event) override;
    void CancelBtnClick() override;

    DialogEnvironment env_;

private:
    DialSettings settingsOfControls() const;

    WidgetProgressSink log_;
    SerialPortOpener opener_;
    DialDownload *course_ = nullptr; // while a download runs
    int closeResult_ = Rejected;     // what Cancel closes the window with outside a download
};

class TDialServer final : public TDownloadFromServer
{
    Q_OBJECT

public:
    // The grid's columns.
    using enum Day1Grid::Column;

    TDialServer(const DialogEnvironment &env, DialogRunner &dialogs, QWidget *owner = nullptr);
    ~TDialServer() override;

    // What the next showing chooses: the list box's entry and the group number.
    void SetSelection(int entry, int groupBit);
    // The choice of a list: its groups in ComboBox4 (the whole list chosen when the list changed)
    // and its stocks in the grid.
    void ComboBox3Change(int entry);
    void ComboBox4Change(int item);
    // Day1: the Day1 dialog on the chosen list; its OK shows the new dates.
    void Button1Click();
    void HelpClick();
    // Rewrites "phone.dat", then downloads the chosen list and group (the arguments are not used).
    int Download(int listIndex, int groupBit) override;

    QComboBox *ComboBox3, *ComboBox4;
    QPushButton *Button1;
    TqDbGrid *qDbGrid1;

    int SelectedPfoIndex = 0; // the 1-based list-table row requested; 0 all stocks
    int StartEntry = 0;       // the list box's entry chosen at the activation
    int GroupBit = 0;         // the group number requested; 0 the whole list

protected:
    void FormActivate() override;

private:
    // A changed DAY1 is stored at once; one that is not a date shows the stored value again.
    void GridFieldChange(QStandardItem *item) { day1Grid_.storeDay1(item); }

    DialogRunner &dialogs_;
    DownloadChoice choice_;
    Day1Grid day1Grid_;
};

} // namespace qb::ui
