// Base of the two stop-and-reverse systems (parabolic and volatility): fed bars, they return the stop
// for the next day, or -1.0 while no position is taken; long (state 8) buys, short (state 9) sells.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

class BinaryReader;
class BinaryWriter;

class CalcTradeTool
{
public:
    static constexpr std::int32_t kLong = 8;
    static constexpr std::int32_t kShort = 9;

    virtual ~CalcTradeTool() = default;

    virtual float Add2(float a, float b) { return b - a; }
    virtual float Add3(float a, float b, float c)
    {
        return static_cast<float>(static_cast<double>(b) - a - c);
    }
    virtual std::string GetName() const { return " "; }
    virtual std::int32_t GetState() const { return 0; }

    // The running state as one record of the state files, little-endian, packed.
    virtual void WriteState(BinaryWriter &out) const = 0;
    // False when the record is short, unreadable or does not fit the object; the object is then as Reset
    // leaves it.
    virtual bool ReadState(BinaryReader &in, int fileVersion) = 0;

    // 'B' while long, 'S' while short, 'H' otherwise.
    char GetSignal() const
    {
        const std::int32_t state = GetState();
        return state == kLong ? 'B' : state == kShort ? 'S' : 'H';
    }
};

} // namespace qb
