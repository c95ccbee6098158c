// The search runs: the steps every technique search shares, the lights search, and the stored
// settings' search.
#include "view/signal_search.h"

#include <array>
#include <optional>

#include "database/data_module.h"
#include "database/schema.h"
#include "database/selection_settings.h"
#include "database/settings_records.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "view/search_candidates.h"

namespace qb {

namespace {

// The one caption that both searches give to every warning about a run that found nothing to keep.
constexpr const char *kNoEntriesCaption = "No Entries Matched the set criteria";

// An entry's index is its technique's value: namesOf indexes kTechniques by the cast enum, so
// entries must stay in the order of SignalTechnique.
struct TechniqueNames
{
    std::string_view name;   // the dialog's item and the window's caption
    std::string_view prefix; // of the run's name; empty: the technique has no search
};

// Break Out is the only entry with an empty prefix, which makes SelectTechnique return before it
// starts anything.
constexpr std::array<TechniqueNames, kSignalTechniqueCount> kTechniques{{
    {"Bollinger Bands", "BB"},
    {"Break Out", ""},
    {"Directional Movement", "DM"},
    {"Exponential Moving Average", "EM"},
    {"Moving Average", "MA"},
    {"Moving Average Convergence/Divergence", "MACD"},
    {"Parabolic System", "PS"},
    {"Relative Strength Index", "RSI"},
    {"Volatility System", "VS"},
    {"Volume Moving Average", "VA"},
}};

const TechniqueNames &namesOf(SignalTechnique technique)
{
    // at() throws std::out_of_range for any value at or past kSignalTechniqueCount.
    // RunStoredSearch range-checks stored values before casting, so they never reach this throw.
    return kTechniques.at(static_cast<std::size_t>(technique));
}

// The lights run's node: the MACD light first, then the nine techniques, for the short and then the
// long term.
std::string lightsNodeText(const std::string &pattern)
{
    // Reads positions 0 to 17, 20 and 21, so the pattern needs at least 22 letters; positions 18
    // and 19 are left out. The result is always 21 characters: position 20 then 0..8, a blank,
    // then position 21 then 9..17.
    std::string text;
    text += pattern[20];
    for (std::size_t i = 0; i < 9; ++i)
        text += pattern[i];
    text += ' ';
    text += pattern[21];
    for (std::size_t i = 9; i < 18; ++i)
        text += pattern[i];
    return text;
}

} // namespace

std::string selectionStockText(Database &db, const std::string &abbrevPfo)
{
    // The statement is cached, so it is bound anew on each call and reset before returning; this
    // leaves it ready for the next stock.
    Statement &s = db.cached(std::string("SELECT DESCRIP FROM ") + kMainPfoTable
                             + " WHERE ABBREVPFO = :key");
    s.bind("key", Value(abbrevPfo));
    // Without a matching row the text is just the key.
    std::string text = abbrevPfo;
    if (s.step()) {
        text += ' ';
        text += s.column(0).toText();
    }
    s.reset();
    return text;
}

std::string_view signalTechniqueName(SignalTechnique technique)
{
    return namesOf(technique).name;
}

// One search's working values.
struct SignalSearch::Run
{
    // One Run lives on the stack of each search; the tree it refers to must outlive that search.
    Run(SelectionTree &t, std::string name, std::string node)
        : tree(t)
        , portfolioName(std::move(name))
        , nodeText(std::move(node))
    {}

    SelectionTree &tree;
    std::string portfolioName; // of the selection portfolio
    std::string nodeText;      // of the run's node
    // Counts every candidate examined before a break, whether or not it was a hit.
    int total = 0;
    // Counts hits even when creating the portfolio failed, so it can exceed the stocks actually
    // stored.
    int hits = 0;
    bool data = false; // some stock had a usable value
    bool noHit = true; // no stock found yet
    bool created = false;
    // Filled by NewSelectionPortfolio; portfolioIndex then looks up this code.
    std::string code; // of the selection portfolio, once created
};

bool SignalSearch::Cancel()
{
    // Only raises the flag. The loops test it before each candidate, so the current stock is
    // finished first.
    if (!busy_)
        return false;
    cancel_ = true;
    progress_.AddLine("User Break");
    progress_.Scroll();
    progress_.Pump();
    return true;
}

void SignalSearch::begin(const std::string &caption)
{
    // busy_ is set before anything touches the window, so a search asked for from pumped input
    // returns at once.
    busy_ = true;
    progress_.SetCaption(caption);
    progress_.SetButtonCaption("Cancel");
    // Clears a break left over from an earlier run, which would otherwise stop this one before its
    // first stock.
    cancel_ = false;
}

void SignalSearch::finish()
{
    busy_ = false;
    // With busy_ false, the next press of the button makes Cancel return false and so closes the
    // window.
    progress_.SetButtonCaption("Close");
    progress_.AddLine("Complete");
    progress_.Scroll();
}

std::int64_t SignalSearch::portfolioIndex(const std::string &code)
{
    Statement &s = dm_.QuillbarrowDb->cached(std::string("SELECT PFOINDEX FROM ") + kPfoListTable
                                             + " WHERE CODE = :code");
    s.bind("code", Value(code));
    const std::optional<std::int64_t> index = s.step() ? std::optional(s.columnInteger(0))
                                                       : std::nullopt;
    // Reset before the throw, so the cached statement is not left mid-step.
    s.reset();
    if (!index)
        throw DatabaseError("The list " + code + " is not in " + kPfoListTable);
    return *index;
}

void SignalSearch::addHit(Run &run, const std::string &abbrevPfo)
{
    progress_.AddLine(abbrevPfo);
    progress_.Scroll();
    // Pumping here lets a Cancel press take effect; the loop stops at the next candidate.
    progress_.Pump();
    ++run.hits;
    if (!run.created) {
        // Cleared even when creation fails below, so the "no hit" warning is skipped once any
        // stock matched.
        run.noHit = false;
        if (!dm_.NewSelectionPortfolio(run.code, run.portfolioName))
            return; // listed and counted; the next hit tries again
        // The run node is added before the first stock, because AddSelectionStock places stocks
        // under the last run node.
        run.tree.AddSelectionRun(run.nodeText, portfolioIndex(run.code));
        run.created = true;
    }
    dm_.NewPortfolioAbbrev(run.code, abbrevPfo);
    run.tree.AddSelectionStock(abbrevPfo);
}

void SignalSearch::summarise(const Run &run)
{
    // A run that stored nothing leaves the tree as it was and writes no totals.
    if (!run.created)
        return;
    progress_.AddLine("Selected " + std::to_string(run.hits) + " from a total of "
                      + std::to_string(run.total));
    progress_.AddLine("Updating tree...");
    progress_.Scroll();
    // Shown while the tree reloads; finish sets it back to Close.
    progress_.SetButtonCaption("Wait...");
    progress_.Pump();
    run.tree.LoadLastSelection();
}

void SignalSearch::SelectTechnique(SignalTechnique technique,
                                   const SearchCandidates &candidates,
                                   SelectionTree &tree,
                                   bool buy,
                                   std::int32_t minimumVolume,
                                   bool shortTerm,
                                   float percent)
{
    const TechniqueNames &names = namesOf(technique);
    // Both early returns happen before begin, so the window's caption and button are untouched.
    if (busy_ || names.prefix.empty())
        return;
    begin(std::string(names.name));
    // For example, MovingAverage short term gives "MA Short Term", used both as the portfolio's
    // name and as the node's text.
    const std::string runName = std::string(names.prefix)
                                + (shortTerm ? " Short Term" : " Long Term");
    Run run{tree, runName, runName};
    // Starting true means the insufficient-data warning never appears for the volume average
    // search.
    run.data = technique == SignalTechnique::VolumeAverage;
    const SignalRequest request{technique,
                                buy,
                                shortTerm ? kShortTerm : kLongTerm,
                                percent,
                                minimumVolume};
    try {
        // rows_ is reused as the buffer from one search to the next.
        candidates.read(*dm_.QuillbarrowDb, rows_);
        for (const SearchCandidate &candidate : rows_) {
            if (cancel_)
                break;
            ++run.total;
            const SignalOutcome outcome = testSignal(candidate.row, request);
            run.data = run.data || outcome.data;
            if (outcome.hit)
                addHit(run, candidate.abbrevPfo);
        }
        // No warning follows a break. The insufficient-data warning takes precedence over the
        // no-hit one.
        if (!cancel_ && !run.data)
            dm_.notifier().warning(kNoEntriesCaption,
                                   "There is insufficient number of days trading information to "
                                   "look for the requested signal. To run this technique collect "
                                   "more data from the Quillbarrow server.");
        else if (!cancel_ && run.noHit)
            dm_.notifier().warning(kNoEntriesCaption,
                                   "Try a larger percentage or less average volume.");
        // Also runs after a break, so the hits found before it are shown.
        summarise(run);
    } catch (...) {
        // The failure goes to the caller; the window must not stay busy for ever.
        busy_ = false;
        progress_.SetButtonCaption("Close");
        throw;
    }
    finish();
}

void SignalSearch::SelectLights(const SearchCandidates &candidates,
                                SelectionTree &tree,
                                std::string_view pattern,
                                std::int32_t minimumVolume)
{
    if (busy_)
        return;
    // Normalised before begin; every later step uses these letters rather than the text passed in.
    const std::string letters = normalisedLightsPattern(pattern);
    begin("Select Lights");
    Run run{tree, letters, lightsNodeText(letters)};
    try {
        if (letters.find('B') == std::string::npos) {
            dm_.notifier().warning(kNoEntriesCaption, "No buttons selected!");
        } else {
            candidates.read(*dm_.QuillbarrowDb, rows_);
            for (const SearchCandidate &candidate : rows_) {
                if (cancel_)
                    break;
                ++run.total;
                if (matchesLights(candidate.row, letters, minimumVolume))
                    addHit(run, candidate.abbrevPfo);
            }
        }
        if (!cancel_ && run.noHit)
            dm_.notifier().warning(kNoEntriesCaption, "Try less techniques.");
        summarise(run);
    } catch (const std::exception &e) {
        dm_.notifier().error("Light Selection Error", exceptionText(e));
    }
    finish();
}

void RunStoredSearch(SignalSearch &search,
                     const SearchCandidates &candidates,
                     SelectionTree &tree,
                     Registry &registry,
                     bool advanced)
{
    // Loaded in both branches, since both searches take its minimum volume.
    SelectionSettings settings;
    LoadSelection(registry, settings);
    if (!advanced) {
        std::string pattern;
        LoadTechniques(registry, pattern);
        search.SelectLights(candidates, tree, pattern, settings.minimumVolume);
        return;
    }
    // The check keeps the cast within the table's range. Break Out passes it, and SelectTechnique
    // then does nothing.
    if (settings.technique < 0 || settings.technique >= kSignalTechniqueCount)
        return;
    // Direction 0 means buy and term 0 means short; any other value, -1 included, gives sell or
    // long. closeness is passed on as the percent.
    search.SelectTechnique(static_cast<SignalTechnique>(settings.technique),
                           candidates,
                           tree,
                           settings.direction == 0,
                           settings.minimumVolume,
                           settings.term == 0,
                           static_cast<float>(settings.closeness));
}

} // namespace qb
