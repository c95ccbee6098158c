// Parabolic system: after two days it waits for a higher low (long) or a lower high (short), then moves
// the stop towards the extreme point by the acceleration each day.
#include "analysis/parabolic.h"

#include <cmath>

#include "analysis/calc_trend.h"
#include "analysis/packed_value.h"
#include "analysis/state_fields.h"

namespace qb {

namespace {
// stop +- acceleration x |extreme - stop|, rounded to a float.
float stopAbove(float stop, float acceleration, float extreme)
{
    return static_cast<float>(stop + acceleration * std::fabs(static_cast<double>(extreme) - stop));
}
float stopBelow(float stop, float acceleration, float extreme)
{
    return static_cast<float>(stop - acceleration * std::fabs(static_cast<double>(extreme) - stop));
}
} // namespace

// The members' initial values are the reset state.
Parabolic::Parabolic(float step, float maximum)
    : acceleration_(step)
    , step_(step)
    , maximum_(maximum)
    , ownStep_(step)
    , ownMaximum_(maximum)
{}

void Parabolic::Reset()
{
    *this = Parabolic(ownStep_, ownMaximum_);
}

float Parabolic::raiseAcceleration() const
{
    const float raised = acceleration_ + step_;
    return raised > maximum_ ? maximum_ : raised;
}

float Parabolic::Add2(float low, float high)
{
    savedState_ = state_;
    savedPreviousLow_ = previousLow_;
    savedPreviousHigh_ = previousHigh_;
    savedLowestLow_ = lowestLow_;
    savedHighestHigh_ = highestHigh_;
    savedExtremePoint_ = extremePoint_;
    savedAcceleration_ = acceleration_;
    savedStop_ = stop_;
    float result = kNoValue;
    switch (state_) {
    case 0:
        state_ = 1;
        break;
    case 1:
        // An outside bar (or an equal one) keeps waiting; otherwise a low at or above the last looks for a
        // lower high to go short, a lower low for a higher low to go long.
        if (low > previousLow_ || high < previousHigh_)
            state_ = low >= previousLow_ ? 3 : 2;
        lowestLow_ = low;
        highestHigh_ = high;
        break;
    case 2:
        lowestLow_ = FloatMin(lowestLow_, low);
        if (low > previousLow_) {
            state_ = kLong;
            stop_ = lowestLow_;
            extremePoint_ = high;
            highestHigh_ = high;
            result = stopAbove(stop_, acceleration_, extremePoint_);
        }
        break;
    case 3:
        highestHigh_ = FloatMax(highestHigh_, high);
        if (high < previousHigh_) {
            state_ = kShort;
            stop_ = highestHigh_;
            extremePoint_ = low;
            lowestLow_ = low;
            result = stopBelow(stop_, acceleration_, extremePoint_);
        }
        break;
    case kLong:
        highestHigh_ = FloatMax(highestHigh_, high);
        if (high > extremePoint_) {
            extremePoint_ = high;
            acceleration_ = raiseAcceleration();
        }
        result = stopAbove(stop_, acceleration_, extremePoint_);
        if (result > low || result > previousLow_)
            result = FloatMin(previousLow_, low);
        if (stop_ >= low) { // yesterday's stop was hit: reverse to short
            acceleration_ = step_;
            state_ = kShort;
            extremePoint_ = low;
            stop_ = highestHigh_;
            lowestLow_ = low;
            result = stopBelow(stop_, acceleration_, extremePoint_);
        }
        break;
    case kShort:
        lowestLow_ = FloatMin(lowestLow_, low);
        if (low < extremePoint_) {
            extremePoint_ = low;
            acceleration_ = raiseAcceleration();
        }
        result = stopBelow(stop_, acceleration_, extremePoint_);
        if (result < high || result < previousHigh_)
            result = FloatMax(previousHigh_, high);
        if (stop_ <= high) { // reverse to long
            acceleration_ = step_;
            state_ = kLong;
            extremePoint_ = high;
            stop_ = lowestLow_;
            highestHigh_ = high;
            result = stopAbove(stop_, acceleration_, extremePoint_);
        }
        break;
    default: // an unknown state (from a damaged record) changes nothing
        return kNoValue;
    }
    previousLow_ = low;
    previousHigh_ = high;
    stop_ = result;
    return result;
}

float Parabolic::ReplaceLast(float low, float high)
{
    if (savedState_ != 0) {
        state_ = savedState_;
        previousLow_ = savedPreviousLow_;
        previousHigh_ = savedPreviousHigh_;
        lowestLow_ = savedLowestLow_;
        highestHigh_ = savedHighestHigh_;
        extremePoint_ = savedExtremePoint_;
        acceleration_ = savedAcceleration_;
        stop_ = savedStop_;
    } else {
        Reset();
    }
    return Add2(low, high);
}

std::string Parabolic::GetName() const
{
    return "PA" + shortNumberText(step_);
}

template<typename Record, typename Visit>
void Parabolic::forEachField(Record &r, Visit &&visit)
{
    visit(r.stop_);
    visit(r.savedStop_);
    visit(r.extremePoint_);
    visit(r.savedExtremePoint_);
    visit(r.acceleration_);
    visit(r.step_);
    visit(r.maximum_);
    visit(r.previousLow_);
    visit(r.savedPreviousLow_);
    visit(r.previousHigh_);
    visit(r.savedPreviousHigh_);
    visit(r.lowestLow_);
    visit(r.savedLowestLow_);
    visit(r.highestHigh_);
    visit(r.savedHighestHigh_);
    visit(r.state_);
    visit(r.savedState_);
    visit(r.savedAcceleration_);
    visit(r.reserved_);
}

void Parabolic::WriteState(BinaryWriter &out) const
{
    forEachField(*this, [&out](auto value) { writeField(out, value); });
}

bool Parabolic::ReadState(BinaryReader &in, int /*fileVersion*/)
{
    return readWholeRecord(*this, [&](Parabolic &loaded) {
        forEachField(loaded, [&in](auto &value) { readField(in, value); });
        return in.ok();
    });
}

bool Parabolic::SkipState(BinaryReader &in, int /*fileVersion*/)
{
    return in.skip(kRecordSize);
}

} // namespace qb
