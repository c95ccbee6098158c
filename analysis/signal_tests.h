// The signal search's tests of one stock: the stored summary of the stock list (the packed indicator
// values, the signal codes and the price) against the signal asked for, as pure functions of the row.
// Values may hold any float bits and codes any integer: nothing here has undefined arithmetic, and a
// value that is not a number gives no hit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/calc_trend.h"
#include "analysis/technique_parameters.h"

namespace qb {

// The techniques in the order in which the search dialog lists them.
enum class SignalTechnique : std::int32_t {
    BollingerBands = 0,
    BreakOut = 1,
    DirectionalMovement = 2,
    ExpMovingAverage = 3,
    MovingAverage = 4,
    Macd = 5,
    ParabolicSystem = 6,
    RelativeStrength = 7,
    VolatilitySystem = 8,
    VolumeAverage = 9,
};
inline constexpr std::int32_t kSignalTechniqueCount = 10;

// The summary columns of a stock that the tests read, each stored for both terms: a packed value
// "f<Stem><Term>" and a signal code "i<Stem><Term>".
enum SignalColumn : std::size_t {
    kRsiColumn,
    kVaColumn,
    kPsColumn,
    kVsColumn,
    kDmColumn,
    kMa1Column,
    kMa2Column,
    kEMa1Column,
    kEMa2Column,
    kMacdColumn,
    kSignalColumnCount
};
// "Rsi", "Va", ... as the column names spell them.
std::string_view signalColumnStem(SignalColumn column);

// One stock's row; a NULL column reads 0.
struct SignalRow
{
    float price = 0;
    TermPair<std::array<float, kSignalColumnCount>> values{};
    TermPair<std::array<SignalCode, kSignalColumnCount>> codes{};
};

// The signal letter of a code (its low byte) and its trend letter (its second byte).
inline char signalLetter(SignalCode code)
{
    return static_cast<char>(static_cast<std::uint32_t>(code) & 0xFFu);
}
inline char trendLetter(SignalCode code)
{
    return static_cast<char>((static_cast<std::uint32_t>(code) >> 8) & 0xFFu);
}

struct SignalRequest
{
    SignalTechnique technique = SignalTechnique::MovingAverage;
    bool buy = true;
    Term term = kShortTerm;
    float percent = 10;                // how close the lines must be, in percent of the larger
    std::int32_t minimumVolume = 1000; // the short-term volume average must be above it
};

struct SignalOutcome
{
    bool data = false; // the stock had a usable value for the technique
    bool hit = false;
};

// The short-term volume average is above the minimum (whatever the term searched); only then is a
// stock tested at all.
bool volumeAbove(const SignalRow &row, std::int32_t minimumVolume);

// The volume filter, then the technique's test. Break-out has no test and never hits.
SignalOutcome testSignal(const SignalRow &row, const SignalRequest &request);

// The volume filter, then the lights pattern (letters of the 22 signal-light positions) against the
// stock's letters: every position but the break-out ones matches where the pattern has '-' or the
// stock's letter. A pattern shorter than 22 letters has '-' where it ends.
bool matchesLights(const SignalRow &row, std::string_view pattern, std::int32_t minimumVolume);

} // namespace qb
