// TPerformSelection: the signal search's modeless window ("PerformSelection"), made once at start-up
// above the main window. It shows the search's log, emptied as each search starts, and its one
// button, "Cancel" while a search runs (a press stops the search, also by Esc) and "Close" after; it
// refuses to close while a search runs. Its searches run with the candidates and the investment tree
// of the caller; while one runs, user input goes on (so that Cancel works) and a further search
// returns at once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string_view>

#include "view/signal_search.h"

class QListWidget;
class QPushButton;

namespace qb {
class TQuillbarrowDataModule;
}

namespace qb::ui {

class TPerformSelection final : public QWidget, public SearchProgress
{
    Q_OBJECT

public:
    // A modeless dialog window, kept above the owner when there is one.
    explicit TPerformSelection(TQuillbarrowDataModule &dm, QWidget *owner = nullptr);

    QPushButton *Button1;
    QListWidget *ListBox1;

    // While a search runs: stops it before its next stock ("User Break"); otherwise closes the window.
    void Button1Click();
    void FormCloseQuery(bool &CanClose);
    bool busy() const { return search_.busy(); }

    // One technique's search (break-out has none).
    void SelectTechnique(SignalTechnique technique,
                         const SearchCandidates &candidates,
                         SelectionTree &tree,
                         bool buy,
                         std::int32_t minimumVolume,
                         bool shortTerm,
                         float percent);
    void SelectLights(const SearchCandidates &candidates,
                      SelectionTree &tree,
                      std::string_view pattern,
                      std::int32_t minimumVolume);
    // The search that the stored settings ask for (the selection dialog's "Advanced" page or its
    // lights).
    void SelectStored(const SearchCandidates &candidates, SelectionTree &tree, bool advanced);

    // ---- the search's view of the window ----
    void SetCaption(const std::string &caption) override;
    void SetButtonCaption(const std::string &caption) override;
    void AddLine(const std::string &line) override;
    void Scroll() override;
    // Every pending event, the user's input included.
    void Pump() override;

Q_SIGNALS:
    // A search started or ended: the Select commands are disabled while one runs.
    void busyChanged(bool busy);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs the search, telling of the busy state around it when it ran.
    template<class Search>
    void run(Search &&search);

    TQuillbarrowDataModule &dm_;
    SignalSearch search_;
};

} // namespace qb::ui
