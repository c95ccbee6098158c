// Volatility system: the mean true range of the first N days, then Wilder's smoothing; the stop is the
// highest close (long) or lowest close (short) since the position began, less or plus factor x ATR.
#include "analysis/volatility_system.h"

#include <algorithm>
#include <cmath>

#include "analysis/packed_value.h"
#include "analysis/state_fields.h"

namespace qb {

VolatilitySystem::VolatilitySystem(std::uint32_t period, float factor)
    : period_(period)
    , factor_(factor)
    , ring_(period, 0.0f)
    , ownFactor_(factor)
{}

void VolatilitySystem::Reset()
{
    period_ = static_cast<std::uint32_t>(ring_.size());
    factor_ = ownFactor_;
    position_ = 0;
    sumTR_ = 0;
    ringFull_ = savedRingFull_ = 0;
    balance_ = savedBalance_ = 0;
    previousClose_ = savedPreviousClose_ = 0;
    lastTR_ = 0;
    averageTrueRange_ = savedAverageTrueRange_ = 0;
    highestClose_ = savedHighestClose_ = 0;
    lowestClose_ = savedLowestClose_ = 0;
    state_ = savedState_ = 0;
    lastStop_ = 0;
    reserved_ = 0;
    std::fill(ring_.begin(), ring_.end(), 0.0f);
}

// The bar's range widened to the previous close.
float VolatilitySystem::trueRange(float low, float high) const
{
    float range = high - low;
    range = FloatMax(range, std::fabs(previousClose_ - high));
    return FloatMax(range, std::fabs(previousClose_ - low));
}

// Wilder's smoothing: ((N-1) x the last ATR + today's true range) / N.
float VolatilitySystem::smoothedAtr(float tr) const
{
    return static_cast<float>((static_cast<double>(period_ - 1) * averageTrueRange_ + tr) / period_);
}

// The N-th day: the first ATR is the mean of the ring, and the first position goes with the balance
// of up and down days (on a tie, with today's close).
void VolatilitySystem::completeWarmUp(float close, float &atr, float &result)
{
    position_ = 0;
    ringFull_ = 1;
    atr = static_cast<float>(static_cast<double>(sumTR_) / period_);
    highestClose_ = close;
    lowestClose_ = close;
    if (balance_ != 0)
        state_ = balance_ > 0 ? kLong : kShort;
    else
        state_ = close > previousClose_ ? kLong : kShort;
    const double width = static_cast<double>(atr) * factor_;
    result = static_cast<float>(state_ == kShort ? lowestClose_ + width : highestClose_ - width);
}

float VolatilitySystem::Add3(float low, float high, float close)
{
    float tr = high - low;
    float result = kNoValue;
    float atr = 0;
    savedHighestClose_ = highestClose_;
    savedLowestClose_ = lowestClose_;
    if (period_ != 0) {
        savedRingFull_ = ringFull_;
        savedState_ = state_;
        savedBalance_ = balance_;
        if (ringFull_ || position_ != 0)
            tr = trueRange(low, high);
        if (ringFull_) {
            atr = smoothedAtr(tr);
            const double width = static_cast<double>(atr) * factor_;
            if (state_ == kLong) {
                if (close >= lastStop_) {
                    highestClose_ = FloatMax(highestClose_, close);
                    result = static_cast<float>(highestClose_ - width);
                } else {
                    state_ = kShort;
                    lowestClose_ = close;
                    result = static_cast<float>(lowestClose_ + width);
                }
            } else if (state_ == kShort) {
                if (close > lastStop_) {
                    state_ = kLong;
                    highestClose_ = close;
                    result = static_cast<float>(highestClose_ - width);
                } else {
                    lowestClose_ = FloatMin(lowestClose_, close);
                    result = static_cast<float>(lowestClose_ + width);
                }
            }
        } else {
            sumTR_ = sumTR_ + tr;
            ring_[position_] = tr;
            ++position_;
            balance_ += close > previousClose_ ? 1 : -1;
            if (position_ >= period_)
                completeWarmUp(close, atr, result);
        }
    }
    savedPreviousClose_ = previousClose_;
    lastTR_ = tr;
    previousClose_ = close;
    savedAverageTrueRange_ = averageTrueRange_;
    averageTrueRange_ = atr;
    lastStop_ = result;
    return result;
}

float VolatilitySystem::ReplaceLast(float low, float high, float close)
{
    float tr = high - low;
    float result = kNoValue;
    float atr = 0;
    if (period_ != 0) {
        // Back to the slot the replaced day wrote (the last one when that day completed the warm-up).
        if (position_ > 0)
            --position_;
        else
            position_ = ringFull_ && !savedRingFull_ ? period_ - 1 : 0;
        ringFull_ = savedRingFull_;
        previousClose_ = savedPreviousClose_;
        averageTrueRange_ = savedAverageTrueRange_;
        state_ = savedState_;
        balance_ = savedBalance_;
        lowestClose_ = savedLowestClose_;
        highestClose_ = savedHighestClose_;
        if (ringFull_ || position_ != 0)
            tr = trueRange(low, high);
        if (ringFull_) {
            atr = smoothedAtr(tr);
            const double width = static_cast<double>(atr) * factor_;
            if (state_ == kLong) {
                highestClose_ = FloatMax(highestClose_, close);
                if (width >= static_cast<double>(highestClose_) - close) {
                    result = static_cast<float>(highestClose_ - width);
                } else {
                    state_ = kShort;
                    lowestClose_ = close;
                    result = static_cast<float>(close + width);
                }
            } else if (state_ == kShort) {
                lowestClose_ = FloatMin(lowestClose_, close);
                if (width >= static_cast<double>(close) - lowestClose_) {
                    result = static_cast<float>(lowestClose_ + width);
                } else {
                    state_ = kLong;
                    highestClose_ = close;
                    result = static_cast<float>(close - width);
                }
            }
        } else {
            sumTR_ = static_cast<float>(static_cast<double>(sumTR_) - ring_[position_] + tr);
            ring_[position_] = tr;
            ++position_;
            balance_ += close > previousClose_ ? 1 : -1;
            if (position_ >= period_)
                completeWarmUp(close, atr, result);
        }
    }
    lastTR_ = tr;
    previousClose_ = close;
    averageTrueRange_ = atr;
    // The next day compares its close with this corrected stop; the copies of the extremes stay those
    // from before the replaced day, so that repeated corrections do not pile up.
    lastStop_ = result;
    return result;
}

template<typename Record, typename Visit>
void VolatilitySystem::forEachField(Record &r, Visit &&visit)
{
    visit(r.lastStop_);
    visit(r.state_);
    visit(r.savedState_);
    visit(r.lastTR_);
    visit(r.previousClose_);
    visit(r.savedPreviousClose_);
    visit(r.highestClose_);
    visit(r.savedHighestClose_);
    visit(r.lowestClose_);
    visit(r.savedLowestClose_);
    visit(r.averageTrueRange_);
    visit(r.savedAverageTrueRange_);
    visit(r.balance_);
    visit(r.savedBalance_);
    visit(r.period_);
    visit(r.factor_);
    visit(r.position_);
    visit(r.sumTR_);
    visit(r.ringFull_);
    visit(r.savedRingFull_);
    visit(r.reserved_);
}

void VolatilitySystem::WriteState(BinaryWriter &out) const
{
    forEachField(*this, [&out](auto value) { writeField(out, value); });
    for (std::uint32_t i = 0; i < period_; ++i)
        out.f32(ring_[i]);
}

bool VolatilitySystem::ReadState(BinaryReader &in, int /*fileVersion*/)
{
    return readWholeRecord(*this, [&](VolatilitySystem &loaded) {
        forEachField(loaded, [&in](auto &value) { readField(in, value); });
        bool ok = in.ok() && loaded.period_ <= ring_.size();
        for (std::uint32_t i = 0; ok && i < loaded.period_; ++i)
            ok = in.f32(loaded.ring_[i]);
        // While the ring fills, Add3 and ReplaceLast write it at the position.
        return ok && (loaded.period_ == 0 || loaded.position_ < loaded.period_);
    });
}

bool VolatilitySystem::SkipState(BinaryReader &in, int /*fileVersion*/)
{
    std::uint32_t storedPeriod;
    if (!in.skip(56) || !in.u32(storedPeriod))
        return false;
    return in.skip(RecordSize(storedPeriod) - 60);
}

} // namespace qb
