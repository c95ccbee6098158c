// MACD line a - b and its signal line; buy while the line is above the signal and positive, sell while
// it is at or below a negative signal.
#include "analysis/macd.h"

#include "analysis/packed_value.h"
#include "analysis/state_fields.h"

namespace qb {

Macd::Macd(float signalPeriod)
    : CalcTrend(kKind)
    , signal_(signalPeriod, 0.0f, 0)
{
    signal_.KeepLineOnly(); // only its running average is read
}

// After it, both the next Add2 and a ReplaceLast start the signal line afresh from their
// difference.
void Macd::Reset()
{
    signal_.Reset();
    state_ = 0;
    lastWasFirst_ = 1;
    nextIsFirst_ = 1;
    lastResult_ = 0.0f;
}

float Macd::finishDay(float difference)
{
    const float signal = signal_.ema();
    if (difference > signal)
        state_ = difference > 0.0f ? 1 : 0;
    else
        state_ = signal < 0.0f ? 2 : 0;
    lastResult_ = PackValuePair(difference, signal);
    return lastResult_;
}

float Macd::Add2(float a, float b)
{
    const float difference = a - b;
    if (nextIsFirst_)
        signal_.Start(difference);
    else
        signal_.Add(difference);
    finishDay(difference);
    lastWasFirst_ = nextIsFirst_;
    nextIsFirst_ = 0;
    return lastResult_;
}

float Macd::ReplaceLast(float a, float b)
{
    const float difference = a - b;
    // Correcting the first day restarts the line. Clearing nextIsFirst_ means that after a
    // ReplaceLast right after Reset, the next Add2 adds to the line rather than starting it again.
    if (lastWasFirst_) {
        signal_.Start(difference);
        nextIsFirst_ = 0;
    } else {
        signal_.ReplaceLast(difference);
    }
    return finishDay(difference);
}

std::string Macd::GetName() const
{
    return "CD" + shortNumberText(signal_.alpha());
}

void Macd::WriteState(BinaryWriter &out) const
{
    // These four fields take 4, 4, 1 and 1 bytes, the 10 that kRecordSize counts before the
    // signal's record; readRecord reads them in this order.
    out.f32(lastResult_);
    out.i32(state_);
    out.u8(lastWasFirst_);
    out.u8(nextIsFirst_);
    signal_.WriteState(out);
}

bool Macd::readRecord(BinaryReader &in, int fileVersion)
{
    in.f32(lastResult_);
    in.i32(state_);
    in.u8(lastWasFirst_);
    in.u8(nextIsFirst_);
    return in.ok() && signal_.ReadState(in, fileVersion);
}

bool Macd::ReadState(BinaryReader &in, int fileVersion)
{
    return readWholeRecord(*this, [&](Macd &loaded) { return loaded.readRecord(in, fileVersion); });
}

bool Macd::SkipState(BinaryReader &in, int /*fileVersion*/)
{
    // fileVersion is not used because the record has one size in every version.
    return in.skip(kRecordSize);
}

} // namespace qb
