// The dial-up download without its window: the request written into "quill.tx", carried over the
// modem link to the data server, the reply saved block by block in "pfo.rcv" and handed to the
// loader thread. The course polls the link's steps, lets the user interface run between them and
// honours a break after each step; a failure after the connection cancels the transmission, and every
// call ends with the hang-up.
#pragma once

#include "database/loader_view.h"
#include "link/dial_settings.h"
#include "link/modem_link.h"
#include "platform/notifier.h"
#include "platform/progress_sink.h"

namespace qb {

inline constexpr const char *kDialReplyFile = "pfo.rcv";

// Asks whether to dial the paid telephone service ("Attention", Yes or No); true on Yes.
bool ConfirmDialCost(Notifier &notifier);

class DialDownload
{
public:
    // listBox: the window's log list, which the link's lines reach while a download runs; loaderView:
    // what the loader started on the reply reports to (none: no loader is started).
    DialDownload(TQuillbarrowDataModule &dm,
                 ProgressSink &listBox,
                 LoaderView *loaderView,
                 SerialPortOpener opener = {});

    // Requests the stocks of the list on that 1-based row of the list table (0: all stocks), of one
    // group when above 0: 1 on success, 0 on failure.
    int Download(int listIndex, int groupBit);

    DialSettings Settings;  // as the window's controls hold them
    bool Running = false;   // a download is under way
    bool UserBreak = false; // set while the user interface runs: the download stops after its step
    ModemLink Link;

private:
    // Runs the step until it is no longer pending; a break after any call fails it.
    template<class Step>
    LinkStepResult pollWithBreak(Step step);
    bool breakRequested();
    bool receiveReply(const std::string &path);
    void add(std::string_view line) { listBox_.logLine(line); }
    void pump() { listBox_.pump(); }

    TQuillbarrowDataModule &dm_;
    ProgressSink &listBox_;
    LoaderView *loaderView_;
};

} // namespace qb
