// Directional movement: N days summed into the first smoothed true range and moves, then Wilder's
// running sums; +DI and -DI from them, DX, and ADX as the mean of the first N DX values, then smoothed.
#include "analysis/directional_movement.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "analysis/packed_value.h"
#include "analysis/periods.h"
#include "analysis/state_fields.h"

namespace qb {

// The members' initial values are the reset state.
DirectionalMovement::DirectionalMovement(std::uint32_t period)
    : CalcTrend(kKind)
    , period_(period)
    , ownPeriod_(period)
{}

// Assigning a freshly built object restores every field, the period included, from ownPeriod_, so
// a period taken from a record does not outlive Reset.
void DirectionalMovement::Reset()
{
    *this = DirectionalMovement(ownPeriod_);
}

// The true range against the previous close, and the day's move: the larger of the rise of the high and
// the fall of the low (equal moves count as down), the other 0.
void DirectionalMovement::directionalMoves(
    Day &day, float low, float high, float close0, float high0, float low0) const
{
    // The caller sets trueRange to high - low; these widen it by the gaps against the previous
    // close: previous close 10, low 11, high 12 gives max(1, 2, 1) = 2.
    day.trueRange = FloatMax(day.trueRange, std::fabs(high - close0));
    day.trueRange = FloatMax(day.trueRange, std::fabs(low - close0));
    float up = high - high0;
    float down = low0 - low;
    // Negative moves count as none, so an inside day (lower high, higher low) has both moves 0 and
    // takes the else branch with minusDM 0.
    if (up < 0.0f)
        up = 0.0f;
    if (down < 0.0f)
        down = 0.0f;
    if (up > down) {
        day.minusDM = 0.0f;
        day.plusDM = up;
    } else {
        day.plusDM = 0.0f;
        day.minusDM = down;
    }
}

// Wilder's running sums (today's value plus (N-1)/N of the last sum), +DI, -DI and DX.
void DirectionalMovement::smoothAndIndex(Day &day,
                                         float smoothedTR0,
                                         float smoothedPlusDM0,
                                         float smoothedMinusDM0)
{
    // With period 14, a previous smoothed range of 28 and today's range 2: 2 + 13 × 28 / 14 = 28.
    // The sums settle near N times a daily value, and the ratios below cancel that factor.
    const double keep = static_cast<double>(period_ - 1);
    day.smoothedTR = static_cast<float>(day.trueRange + keep * smoothedTR0 / period_);
    day.smoothedPlusDM = static_cast<float>(day.plusDM + keep * smoothedPlusDM0 / period_);
    day.smoothedMinusDM = static_cast<float>(day.minusDM + keep * smoothedMinusDM0 / period_);
    // A zero smoothed range would divide by zero; the lines and DX are then all 0 rather than no
    // value.
    if (day.smoothedTR == 0.0f) {
        plusDI_ = 0.0f;
        minusDI_ = 0.0f;
        day.dx = 0.0f;
        return;
    }
    // Smoothed +DM 6 against a smoothed range of 20 gives +DI 30; with -DI 10, DX below is |30 -
    // 10| / 40 × 100 = 50.
    plusDI_ = static_cast<float>(static_cast<double>(day.smoothedPlusDM) / day.smoothedTR * 100.0);
    minusDI_ = static_cast<float>(static_cast<double>(day.smoothedMinusDM) / day.smoothedTR * 100.0);
    const double total = static_cast<double>(plusDI_) + minusDI_;
    day.dx = total == 0.0 ? 0.0f
                          : static_cast<float>(std::fabs(static_cast<double>(plusDI_) - minusDI_)
                                               / total * 100.0);
}

// Period 14, previous ADX 20 and DX 34 give (13 × 20 + 34) / 14 = 21.
float DirectionalMovement::smoothedAdx(float previousAdx, float dx) const
{
    return static_cast<float>((static_cast<double>(period_ - 1) * previousAdx + dx) / period_);
}

// The bar becomes the next day's previous bar, and the day's range and moves are kept as last* so
// that ReplaceLast can take them out of the running sums. Before the first ADX, day.adx is -1.0,
// so adx_ stays -1.0.
void DirectionalMovement::storeDay(const Day &day, float low, float high, float close)
{
    previousHigh_ = high;
    previousLow_ = low;
    previousClose_ = close;
    smoothedTR_ = day.smoothedTR;
    smoothedPlusDM_ = day.smoothedPlusDM;
    smoothedMinusDM_ = day.smoothedMinusDM;
    adx_ = day.adx;
    lastDX_ = day.dx;
    lastTR_ = day.trueRange;
    lastMinusDM_ = day.minusDM;
    lastPlusDM_ = day.plusDM;
}

float DirectionalMovement::Add3(float low, float high, float close)
{
    Day day;
    day.trueRange = high - low;
    // Period 0 skips every computation: only the bar is stored, and the lines and ADX keep the
    // values they had.
    if (period_ != 0) {
        // The stages before this day, for ReplaceLast to redo the day in the stage it was fed in.
        savedStage1_ = stage1_;
        savedStage2_ = stage2_;
        // Only the very first day since Reset has neither flag nor count: with no previous bar its
        // moves stay 0 and its range is high - low.
        if (stage1_ || stage1Count_ != 0)
            directionalMoves(day, low, high, previousClose_, previousHigh_, previousLow_);
        if (stage1_) {
            smoothAndIndex(day, smoothedTR_, smoothedPlusDM_, smoothedMinusDM_);
            if (stage2_) {
                day.adx = smoothedAdx(adx_, day.dx);
                // Buy (state 1, 'B') needs +DI over -DI and ADX above -DI and above yesterday's
                // ADX; sell (state 2, 'S') is the mirror; anything else is hold (0).
                if (plusDI_ > minusDI_)
                    state_ = day.adx > minusDI_ && day.adx > adx_ ? 1 : 0;
                else
                    state_ = day.adx > plusDI_ && day.adx > adx_ ? 2 : 0;
            } else {
                sumDX_ = sumDX_ + day.dx;
                ++stage2Count_;
            }
            // Checked after the sum so the Nth DX completes it that same day: with period 3 the
            // first smoothed day is day 4, DX is summed on days 4, 5 and 6, and day 6 gets the
            // first ADX, their mean, with the state left unchanged.
            if (stage2Count_ >= period_) {
                stage2Count_ = 0;
                stage2_ = 1;
                day.adx = static_cast<float>(static_cast<double>(sumDX_) / period_);
            }
        }
        // Tested after the stage-1 block, so the day that completes the sums is not also smoothed:
        // it only hands the sums over as the first smoothed values, and its lines are still no
        // value.
        if (!stage1_) {
            plusDI_ = kNoValue;
            minusDI_ = kNoValue;
            sumTR_ = sumTR_ + day.trueRange;
            sumMinusDM_ = sumMinusDM_ + day.minusDM;
            sumPlusDM_ = sumPlusDM_ + day.plusDM;
            ++stage1Count_;
        }
        // With period 3, days 1 to 3 are summed and day 3's sums are stored as the smoothed values
        // that day 4 first smooths.
        if (stage1Count_ >= period_) {
            stage1Count_ = 0;
            stage1_ = 1;
            day.smoothedTR = sumTR_;
            day.smoothedPlusDM = sumPlusDM_;
            day.smoothedMinusDM = sumMinusDM_;
        }
    }
    // Copies of the values before this day, taken before storeDay overwrites them; ReplaceLast
    // recomputes from them and never changes them, so the same day can be replaced again and
    // again.
    savedPreviousClose_ = previousClose_;
    savedPreviousHigh_ = previousHigh_;
    savedPreviousLow_ = previousLow_;
    savedSmoothedTR_ = smoothedTR_;
    savedSmoothedPlusDM_ = smoothedPlusDM_;
    savedSmoothedMinusDM_ = smoothedMinusDM_;
    savedAdx_ = adx_;
    storeDay(day, low, high, close);
    return GetPackedValue();
}

float DirectionalMovement::ReplaceLast(float low, float high, float close)
{
    Day day;
    day.trueRange = high - low;
    if (period_ != 0) {
        // The replaced day's place in the first N days: with period 3, stage1Count_ 2 means it was
        // day 2 (index 1), and a count of 0 outside stage 1 means it completed the sums (index 2,
        // period - 1).
        const std::uint32_t index = stage1Count_ > 0 ? stage1Count_ - 1
                                    : savedStage1_   ? 0
                                                     : period_ - 1;
        // The replaced day was the very first: no previous bar, and no range either.
        if (savedStage1_ || index != 0)
            directionalMoves(day,
                             low,
                             high,
                             savedPreviousClose_,
                             savedPreviousHigh_,
                             savedPreviousLow_);
        else
            day.trueRange = 0.0f;
        if (savedStage1_) {
            // The copies from before the replaced day, since the current smoothed values already
            // hold it.
            smoothAndIndex(day, savedSmoothedTR_, savedSmoothedPlusDM_, savedSmoothedMinusDM_);
            if (savedStage2_) {
                day.adx = smoothedAdx(savedAdx_, day.dx);
                if (plusDI_ > minusDI_)
                    state_ = day.adx > minusDI_ ? 1 : 0;
                else
                    state_ = day.adx > plusDI_ ? 2 : 0;
            } else {
                // The replaced day's DX comes out of the sum and the new one goes in.
                sumDX_ = static_cast<float>(static_cast<double>(sumDX_) - lastDX_ + day.dx);
                if (stage2_ && stage2Count_ == 0)
                    stage2Count_ = period_; // the replaced day completed the ADX
                // The first ADX is then worked out again from the corrected sum.
                if (stage2Count_ >= period_) {
                    stage2Count_ = 0;
                    stage2_ = 1;
                    day.adx = static_cast<float>(static_cast<double>(sumDX_) / period_);
                }
            }
        } else {
            // Still within the first N days: the replaced day's range and moves are swapped for
            // the new ones in each sum.
            plusDI_ = kNoValue;
            minusDI_ = kNoValue;
            sumTR_ = static_cast<float>(static_cast<double>(sumTR_) - lastTR_ + day.trueRange);
            sumMinusDM_ = static_cast<float>(static_cast<double>(sumMinusDM_) - lastMinusDM_
                                             + day.minusDM);
            sumPlusDM_ = static_cast<float>(static_cast<double>(sumPlusDM_) - lastPlusDM_
                                            + day.plusDM);
            // If the replaced day completed the sums, the smoothed values are handed over again
            // from the corrected sums.
            if (index >= period_ - 1) {
                stage1Count_ = 0;
                stage1_ = 1;
                day.smoothedTR = sumTR_;
                day.smoothedPlusDM = sumPlusDM_;
                day.smoothedMinusDM = sumMinusDM_;
            }
        }
    }
    storeDay(day, low, high, close);
    return GetPackedValue();
}

float DirectionalMovement::GetPackedValue() const
{
    return PackDirectionalMovement(adx_, plusDI_, minusDI_);
}

// Period 14 gives "DM14"; after ReadState the name shows the stored period.
std::string DirectionalMovement::GetName() const
{
    return "DM" + std::to_string(period_);
}

// One list of the 37 stored fields, in record order, serves writing, reading and printing alike;
// at their own sizes they add up to 136 bytes, kRecordSize, which SkipState relies on. A field
// added or moved here changes the layout for all three.
template<typename Record, typename Visit>
void DirectionalMovement::forEachField(Record &r, Visit &&visit)
{
    visit(r.kind_);
    visit(r.period_);
    visit(r.reservedInt_);
    visit(r.reservedFloat_);
    visit(r.previousClose_);
    visit(r.savedPreviousClose_);
    visit(r.reserved24_);
    visit(r.reserved28_);
    visit(r.smoothedTR_);
    visit(r.savedSmoothedTR_);
    visit(r.previousLow_);
    visit(r.savedPreviousLow_);
    visit(r.previousHigh_);
    visit(r.savedPreviousHigh_);
    visit(r.adx_);
    visit(r.savedAdx_);
    visit(r.stage1Count_);
    visit(r.stage2Count_);
    visit(r.sumTR_);
    visit(r.sumDX_);
    visit(r.sumMinusDM_);
    visit(r.sumPlusDM_);
    visit(r.plusDI_);
    visit(r.minusDI_);
    visit(r.lastDX_);
    visit(r.smoothedPlusDM_);
    visit(r.savedSmoothedPlusDM_);
    visit(r.smoothedMinusDM_);
    visit(r.savedSmoothedMinusDM_);
    visit(r.lastTR_);
    visit(r.lastMinusDM_);
    visit(r.lastPlusDM_);
    visit(r.stage1_);
    visit(r.savedStage1_);
    visit(r.stage2_);
    visit(r.savedStage2_);
    visit(r.state_);
}

void DirectionalMovement::WriteState(BinaryWriter &out) const
{
    forEachField(*this, [&out](auto value) { writeField(out, value); });
}

bool DirectionalMovement::ReadState(BinaryReader &in, int /*fileVersion*/)
{
    // The record is accepted only when reading met no error, the kind is 5 and
    // storedPeriodAcceptable takes the stored period against the one built with.
    return readWholeRecord(*this, [&](DirectionalMovement &loaded) {
        forEachField(loaded, [&in](auto &value) { readField(in, value); });
        return in.ok() && loaded.kind_ == kKind
               && storedPeriodAcceptable(loaded.period_, ownPeriod_);
    });
}

bool DirectionalMovement::SkipState(BinaryReader &in, int /*fileVersion*/)
{
    // Steps over the fixed record size without looking at its content; the file version does not
    // change the size.
    return in.skip(kRecordSize);
}

std::string DirectionalMovement::PrintState() const
{
    std::string text;
    forEachField(*this, [&text](auto value) {
        char field[64];
        // The uint8 flags and int32 fields fall to the last branch and print as signed integers.
        if constexpr (std::is_same_v<decltype(value), float>)
            std::snprintf(field, sizeof field, "%f,", static_cast<double>(value));
        else if constexpr (std::is_same_v<decltype(value), std::uint32_t>)
            std::snprintf(field, sizeof field, "%u,", value);
        else
            std::snprintf(field, sizeof field, "%i,", static_cast<int>(value));
        text += field;
    });
    // The 37 fields always leave a trailing comma, which becomes the CR.
    text.back() = '\r';
    text += '\n';
    return text;
}

} // namespace qb
