// The search window.
#include "ui/perform_selection.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "database/data_module.h"
#include "ui/text_codec.h"
#include "ui/widget_progress_sink.h"
#include "view/search_candidates.h"

namespace qb::ui {

// search_ gets this window as its SearchProgress; dm_ is declared before search_, so it is set
// first.
TPerformSelection::TPerformSelection(TQuillbarrowDataModule &dm, QWidget *owner)
    // A dialog-type window: the window system keeps it above its owner (a plain window gets no
    // transient hint on X11 and drops behind the main window at its first click).
    : QWidget(owner, Qt::Dialog)
    , Button1(new QPushButton("Cancel", this))
    , ListBox1(new QListWidget(this))
    , dm_(dm)
    , search_(dm, *this)
{
    setObjectName("PerformSelection");
    setWindowTitle("PerformSelection");
    setFixedSize(337, 307);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(8, 8, 321, 249);
    Button1->setObjectName("Button1");
    Button1->setGeometry(131, 270, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TPerformSelection::Button1Click);
    // Esc presses the button whatever its caption.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this),
            &QShortcut::activated,
            this,
            &TPerformSelection::Button1Click);
}

// Cancel returns false when no search was running; only then does the window close, so a press
// during a search never closes it.
void TPerformSelection::Button1Click()
{
    if (!search_.Cancel())
        close();
}

void TPerformSelection::FormCloseQuery(bool &CanClose)
{
    // Closing is refused for as long as a search runs.
    CanClose = !search_.busy();
}

void TPerformSelection::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // Both a close from the window system and close() pass through here, so the busy check holds
    // for each.
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

template<class Search>
void TPerformSelection::run(Search &&search)
{
    // Pump lets user input through mid-search, so a second Select can arrive; it returns here
    // without clearing the running search's log.
    if (search_.busy())
        return;
    Q_EMIT busyChanged(true);
    // Each search's log starts empty: the lines of the one before are no hits of this one.
    ListBox1->clear();
    // The destructor emits the end signal however the search leaves, an exception included, so the
    // Select commands are not left disabled.
    struct Ended
    {
        TPerformSelection &window;
        ~Ended() { Q_EMIT window.busyChanged(false); }
    } ended{*this};
    search();
}

void TPerformSelection::SelectTechnique(SignalTechnique technique,
                                        const SearchCandidates &candidates,
                                        SelectionTree &tree,
                                        bool buy,
                                        std::int32_t minimumVolume,
                                        bool shortTerm,
                                        float percent)
{
    // The lambda captures the arguments by reference; run calls it before returning, so they are
    // still alive while it runs.
    run([&] {
        search_.SelectTechnique(technique, candidates, tree, buy, minimumVolume, shortTerm, percent);
    });
}

void TPerformSelection::SelectLights(const SearchCandidates &candidates,
                                     SelectionTree &tree,
                                     std::string_view pattern,
                                     std::int32_t minimumVolume)
{
    run([&] { search_.SelectLights(candidates, tree, pattern, minimumVolume); });
}

void TPerformSelection::SelectStored(const SearchCandidates &candidates,
                                     SelectionTree &tree,
                                     bool advanced)
{
    // The stored settings are read from the registry by RunStoredSearch.
    run([&] { RunStoredSearch(search_, candidates, tree, dm_.registry(), advanced); });
}

void TPerformSelection::SetCaption(const std::string &caption)
{
    setWindowTitle(fromSingleByte(caption));
}

void TPerformSelection::SetButtonCaption(const std::string &caption)
{
    Button1->setText(fromSingleByte(caption));
}

void TPerformSelection::AddLine(const std::string &line)
{
    ListBox1->addItem(fromSingleByte(line));
}

void TPerformSelection::Scroll()
{
    // Keeps the newest log line in view.
    scrollToNewest(*ListBox1);
}

void TPerformSelection::Pump()
{
    // User input is processed too, which is how a Cancel press reaches a running search and why
    // run must refuse re-entry.
    QCoreApplication::processEvents();
}

} // namespace qb::ui
