// Base of the day-by-day trend calculators (averages, MACD, RSI, directional movement): the feeding
// operations every calculator answers, its state code and the signal letters that code stands for.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

class BinaryReader;
class BinaryWriter;

// The signal of a state: the letter 'B' buy, 'S' sell, 'H' hold (or ' ' for an unknown state) in the
// low byte, and for the moving averages a trend letter in the second byte: 'U' the average rose on the
// last day, 'D' it did not.
using SignalCode = std::int32_t;
SignalCode signalCodeOf(std::int32_t state);

class CalcTrend
{
public:
    virtual ~CalcTrend() = default;

    // Back to the state before the first day.
    virtual void Reset() {}
    // Feeds the first value of a series; returns the day's result.
    virtual float Start(float x) { return x; }
    // Feeds the next value; returns the day's result.
    virtual float Add(float x) { return x; }
    virtual float Add2(float, float) { return 0.0f; }
    virtual float Add3(float, float, float) { return 0.0f; }
    virtual std::string GetName() const { return " "; }

    // The running state as one record of the state files, little-endian, packed.
    virtual void WriteState(BinaryWriter &out) const = 0;
    // Reads such a record back; fileVersion is the state file's version byte. False when the record is
    // short, unreadable or does not fit the object; the object is then as Reset leaves it.
    virtual bool ReadState(BinaryReader &in, int fileVersion) = 0;

    SignalCode GetSignal() const { return signalCodeOf(state_); }
    std::int32_t kind() const { return kind_; }
    std::int32_t state() const { return state_; }

protected:
    explicit CalcTrend(std::int32_t kind)
        : kind_(kind)
    {}

    // The averages' state with bands: above the band 3 (rising) or 4, below it 5 or 6, inside it (a price
    // exactly on a band included) 7 or 8. The bands are compared unrounded.
    static std::int32_t bandState(float x, float average, float bandWidth, bool rising)
    {
        if (x > static_cast<double>(average) + bandWidth)
            return rising ? 3 : 4;
        if (x < static_cast<double>(average) - bandWidth)
            return rising ? 5 : 6;
        return rising ? 7 : 8;
    }

    std::int32_t kind_;
    std::int32_t state_ = 0;
};

// The short number text of calculator names: five significant digits, at most four of them written,
// '_' for a minus sign, trailing zeros after the point dropped (0.02 -> "0.02", 12.0 -> "12.").
std::string shortNumberText(double value);

} // namespace qb
