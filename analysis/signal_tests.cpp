// The tests of one stock's row. Spreads are worked out in double precision, so that integer lines
// (directional movement) divide as real numbers and nothing overflows; every comparison with a value
// that is not a number is false.
#include "analysis/signal_tests.h"

#include <algorithm>
#include <cmath>

#include "analysis/packed_value.h"

namespace qb {

namespace {

// abs(a - b) / m x 100 <= percent; false unless m > 0.
bool closeEnough(double a, double b, double m, float percent)
{
    return m > 0 && std::fabs(a - b) / m * 100.0 <= percent;
}

char wantedLetter(const SignalRequest &request)
{
    return request.buy ? 'B' : 'S';
}

// Which line of a packed average a test compares: the average, or its upper or lower band.
enum class AverageLine { Average, UpperBand, LowerBand };

float lineOf(float packed, AverageLine line)
{
    float average = 0;
    float bandWidth = 0;
    UnpackValuePair(packed, average, bandWidth);
    switch (line) {
    case AverageLine::UpperBand:
        return average + bandWidth;
    case AverageLine::LowerBand:
        return average - bandWidth;
    case AverageLine::Average:
        break;
    }
    return average;
}

// Two averages rising (buy) or falling (sell), the price above (below) both, the two lines close.
SignalOutcome averagesTest(const SignalRow &row,
                           SignalColumn first,
                           SignalColumn second,
                           AverageLine line,
                           const SignalRequest &request)
{
    const float v1 = row.values[request.term][first];
    const float v2 = row.values[request.term][second];
    if (!(v1 > 0 && v2 > 0))
        return {};
    SignalOutcome outcome{true, false};
    const char trend = request.buy ? 'U' : 'D';
    if (trendLetter(row.codes[request.term][first]) != trend
        || trendLetter(row.codes[request.term][second]) != trend)
        return outcome;
    const float a1 = lineOf(v1, line);
    const float a2 = lineOf(v2, line);
    const float price = row.price;
    const bool beyond = request.buy ? (price > a1 && price > a2) : (price < a1 && price < a2);
    outcome.hit = beyond && closeEnough(a1, a2, FloatMax(a1, a2), request.percent);
    return outcome;
}

// The directional lines close together while the trend is strong (ADX above 25).
SignalOutcome directionalMovementTest(const SignalRow &row, const SignalRequest &request)
{
    const float v = row.values[request.term][kDmColumn];
    if (!(v > 0))
        return {};
    SignalOutcome outcome{true, false};
    if (signalLetter(row.codes[request.term][kDmColumn]) != wantedLetter(request))
        return outcome;
    float adx = 0;
    int plusDI = 0;
    int minusDI = 0;
    UnpackDirectionalMovement(v, adx, plusDI, minusDI);
    const double larger = std::max<double>(minusDI, plusDI);
    outcome.hit = adx > 25 && closeEnough(minusDI, plusDI, larger, request.percent);
    return outcome;
}

// MACD above (buy) or below (sell) its signal line, the two close; -1.0 is no value yet.
SignalOutcome macdTest(const SignalRow &row, const SignalRequest &request)
{
    const float v = row.values[request.term][kMacdColumn];
    if (v == kNoValue)
        return {};
    float macd = 0;
    float signal = 0;
    UnpackValuePair(v, macd, signal);
    if (request.buy ? !(macd > signal) : !(macd < signal))
        return {};
    const double larger = std::fabs(FloatMax(macd, signal));
    return {true, closeEnough(macd, signal, larger, request.percent)};
}

// The price close to the stop of the parabolic or volatility system, with its buy or sell letter.
SignalOutcome stopTest(const SignalRow &row, SignalColumn column, const SignalRequest &request)
{
    const float stop = row.values[request.term][column];
    if (!(stop > 0))
        return {};
    const float price = row.price;
    const bool close = closeEnough(price, stop, FloatMax(price, stop), request.percent);
    return {true, close && signalLetter(row.codes[request.term][column]) == wantedLetter(request)};
}

// The RSI just above the oversold line 30 (buy) or just below the overbought line 70 (sell), with its
// buy or sell letter. The packed value is compared as it is stored, state bits included.
SignalOutcome relativeStrengthTest(const SignalRow &row, const SignalRequest &request)
{
    const float v = row.values[request.term][kRsiColumn];
    if (!(v > 0))
        return {};
    SignalOutcome outcome{true, false};
    if (signalLetter(row.codes[request.term][kRsiColumn]) != wantedLetter(request))
        return outcome;
    const double reach = request.percent * 0.01 * 70;
    outcome.hit = request.buy ? (v >= 30 && v < 30 + reach) : (v > 70 - reach && v <= 70);
    return outcome;
}

struct LightColumn
{
    bool compared;
    SignalColumn column;
    Term term;
};

// The code column of each signal-light position; the break-out positions 18 and 19 have none.
// clang-format off
constexpr std::array<LightColumn, 22> kLightColumns{{
    {true, kDmColumn, kShortTerm}, {true, kEMa1Column, kShortTerm}, {true, kEMa2Column, kShortTerm},
    {true, kMa1Column, kShortTerm}, {true, kMa2Column, kShortTerm}, {true, kPsColumn, kShortTerm},
    {true, kRsiColumn, kShortTerm}, {true, kVaColumn, kShortTerm}, {true, kVsColumn, kShortTerm},
    {true, kDmColumn, kLongTerm}, {true, kEMa1Column, kLongTerm}, {true, kEMa2Column, kLongTerm},
    {true, kMa1Column, kLongTerm}, {true, kMa2Column, kLongTerm}, {true, kPsColumn, kLongTerm},
    {true, kRsiColumn, kLongTerm}, {true, kVaColumn, kLongTerm}, {true, kVsColumn, kLongTerm},
    {false, kSignalColumnCount, kShortTerm}, {false, kSignalColumnCount, kLongTerm},
    {true, kMacdColumn, kShortTerm}, {true, kMacdColumn, kLongTerm},
}};
// clang-format on

} // namespace

std::string_view signalColumnStem(SignalColumn column)
{
    static constexpr std::array<std::string_view, kSignalColumnCount> kStems
        = {"Rsi", "Va", "Ps", "Vs", "Dm", "Ma1", "Ma2", "EMa1", "EMa2", "Macd"};
    return kStems.at(column);
}

bool volumeAbove(const SignalRow &row, std::int32_t minimumVolume)
{
    return PackedFloatExceeds(row.values[kShortTerm][kVaColumn], minimumVolume);
}

SignalOutcome testSignal(const SignalRow &row, const SignalRequest &request)
{
    if (!volumeAbove(row, request.minimumVolume))
        return {};
    switch (request.technique) {
    case SignalTechnique::BollingerBands:
        return averagesTest(row,
                            kMa1Column,
                            kMa2Column,
                            request.buy ? AverageLine::UpperBand : AverageLine::LowerBand,
                            request);
    case SignalTechnique::DirectionalMovement:
        return directionalMovementTest(row, request);
    case SignalTechnique::ExpMovingAverage:
        return averagesTest(row, kEMa1Column, kEMa2Column, AverageLine::Average, request);
    case SignalTechnique::MovingAverage:
        return averagesTest(row, kMa1Column, kMa2Column, AverageLine::Average, request);
    case SignalTechnique::Macd:
        return macdTest(row, request);
    case SignalTechnique::ParabolicSystem:
        return stopTest(row, kPsColumn, request);
    case SignalTechnique::RelativeStrength:
        return relativeStrengthTest(row, request);
    case SignalTechnique::VolatilitySystem:
        return stopTest(row, kVsColumn, request);
    case SignalTechnique::VolumeAverage:
        return {true, signalLetter(row.codes[request.term][kVaColumn]) == wantedLetter(request)};
    case SignalTechnique::BreakOut:
        break;
    }
    return {};
}

bool matchesLights(const SignalRow &row, std::string_view pattern, std::int32_t minimumVolume)
{
    if (!volumeAbove(row, minimumVolume))
        return false;
    for (std::size_t position = 0; position < kLightColumns.size(); ++position) {
        const LightColumn &light = kLightColumns[position];
        const char wanted = position < pattern.size() ? pattern[position] : '-';
        if (light.compared && wanted != '-'
            && wanted != signalLetter(row.codes[light.term][light.column]))
            return false;
    }
    return true;
}

} // namespace qb
