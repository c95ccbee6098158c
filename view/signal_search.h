// The signal search: reads the candidates, tests each stock, lists the hits in the search window's
// log and collects them in a new selection portfolio, which it shows in the investment tree under
// "Selection" as it goes. One search at a time: a search asked for while one runs (the window lets
// user input through while it searches) returns at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/signal_tests.h"
#include "view/search_candidates.h"

namespace qb {

class Database;
class Registry;
class TQuillbarrowDataModule;

// The search window: its caption, its log (scrolled so that its newest lines are in view) and the
// caption of its one button; Pump lets pending user input run, a press of the button among it.
class SearchProgress
{
public:
    virtual ~SearchProgress() = default;
    virtual void SetCaption(const std::string &caption) = 0;
    virtual void SetButtonCaption(const std::string &caption) = 0;
    virtual void AddLine(const std::string &line) = 0;
    // The log's top line becomes progressTopIndex(line count).
    virtual void Scroll() = 0;
    virtual void Pump() = 0;
};

// The investment tree's "Selection" branch, which the stock view keeps.
class SelectionTree
{
public:
    virtual ~SelectionTree() = default;
    // A run node under "Selection" (made when missing) for the new selection portfolio.
    virtual void AddSelectionRun(const std::string &runName, std::int64_t pfoIndex) = 0;
    // A stock node under the last run node; its text is selectionStockText.
    virtual void AddSelectionStock(const std::string &abbrevPfo) = 0;
    // Shows the last run's first stock.
    virtual void LoadLastSelection() = 0;
};

// The text of a stock's node: its key, then a blank and its description when the stock list has it.
std::string selectionStockText(Database &db, const std::string &abbrevPfo);

// The technique's name as the search dialog lists it and the search window's caption shows it.
std::string_view signalTechniqueName(SignalTechnique technique);

class SignalSearch
{
public:
    SignalSearch(TQuillbarrowDataModule &dm, SearchProgress &progress)
        : dm_(dm)
        , progress_(progress)
    {}

    bool busy() const { return busy_; }
    // The window's button: while a search runs, the search stops before its next stock ("User Break"
    // in the log) and true; false when none runs (the button then closes the window).
    bool Cancel();

    // One technique's search (break-out has none: nothing happens).
    void SelectTechnique(SignalTechnique technique,
                         const SearchCandidates &candidates,
                         SelectionTree &tree,
                         bool buy,
                         std::int32_t minimumVolume,
                         bool shortTerm,
                         float percent);
    // The stocks whose letters match the 22-letter lights pattern.
    void SelectLights(const SearchCandidates &candidates,
                      SelectionTree &tree,
                      std::string_view pattern,
                      std::int32_t minimumVolume);

private:
    struct Run;
    void begin(const std::string &caption);
    void addHit(Run &run, const std::string &abbrevPfo);
    void summarise(const Run &run);
    void finish();
    std::int64_t portfolioIndex(const std::string &code);

    TQuillbarrowDataModule &dm_;
    SearchProgress &progress_;
    bool busy_ = false;
    bool cancel_ = false;
    std::vector<SearchCandidate> rows_; // the running search's candidates, kept for the next one
};

// The search that the stored settings ask for, as the stock view's Select command runs it: with
// `advanced` the technique of the stored selection settings (break-out and an unknown technique run
// nothing), else the stored lights pattern; both with the stored minimum volume.
void RunStoredSearch(SignalSearch &search,
                     const SearchCandidates &candidates,
                     SelectionTree &tree,
                     Registry &registry,
                     bool advanced);

} // namespace qb
