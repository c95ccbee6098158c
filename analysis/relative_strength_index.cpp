// Relative strength index: rings of the first N-1 gains and losses, averaged with the Nth change, then
// Wilder's smoothing; the state machine follows the RSI across 30 and 70.
#include "analysis/relative_strength_index.h"

#include <algorithm>

#include "analysis/packed_value.h"
#include "analysis/periods.h"
#include "analysis/state_fields.h"

namespace qb {

namespace {
// Computes Wilder's RSI over closes fed one at a time. Start takes the first close. Each Add turns
// the change into a gain and a loss and fills a ring of N-1 of them; it then averages the ring
// with the Nth change, and smooths the averages after that. Before updating, Add saves the
// averages, position and ring flag, so ReplaceLast can redo the last day from closeBefore_. Each
// result packs the RSI with a state that NextState moves only once the ring is full. WriteState,
// RecordSize, readRecord and SkipState share one record layout.
constexpr std::int32_t kNeutral = 18;

std::uint32_t ringEntries(std::uint32_t period)
{
    // Period 0 gives no entries instead of wrapping the unsigned subtraction to its maximum.
    return period > 0 ? period - 1 : 0;
}
// The filling Add writes slot 0 even for periods below 2.
std::size_t rsiRingCapacity(std::uint32_t period)
{
    return std::max<std::size_t>(ringEntries(period), 1);
}
} // namespace

RelativeStrengthIndex::RelativeStrengthIndex(std::uint32_t period)
    : CalcTrend(kKind)
    , period_(period)
    , statePeriod_(period)
    , gains_(rsiRingCapacity(period), 0.0f)
    , losses_(rsiRingCapacity(period), 0.0f)
{
    Reset();
}

void RelativeStrengthIndex::Reset()
{
    averageGain_ = 0.0f;
    averageLoss_ = 0.0f;
    savedAverageGain_ = 0.0f;
    savedAverageLoss_ = 0.0f;
    previousClose_ = 0.0f;
    closeBefore_ = 0.0f;
    position_ = 0;
    savedPosition_ = 0;
    ringFull_ = 0;
    savedRingFull_ = 0;
    state_ = kNeutral;
    lastRsi_ = 0.0f;
    firstTurn_ = 0.0f;
    secondTurn_ = 0.0f;
    // Undoes a stored period that readRecord may have put here, so period() reports the object's
    // own period again.
    statePeriod_ = period_;
    std::fill(gains_.begin(), gains_.end(), 0.0f);
    std::fill(losses_.begin(), losses_.end(), 0.0f);
}

float RelativeStrengthIndex::Start(float close)
{
    previousClose_ = close;
    savedAverageGain_ = 0.0f;
    savedAverageLoss_ = 0.0f;
    state_ = kNeutral;
    lastRsi_ = 0.0f;
    return 0.0f;
}

float RelativeStrengthIndex::PackValue(float rsi, std::int32_t state)
{
    return PackRsiValue(rsi, state);
}

// Without losses the RSI is 100 when anything was gained, else it stays where it was.
float RelativeStrengthIndex::rsiFrom(float averageGain, float averageLoss, float fallback) const
{
    // Example: average gain 2 and average loss 1 give 100 - 100 / (2 + 1) = 66.67.
    if (averageLoss < 1e-8)
        return averageGain > 0.0f ? 100.0f : fallback;
    return static_cast<float>(100.0
                              - 100.0 / (static_cast<double>(averageGain) / averageLoss + 1.0));
}

// The first averages: today's change and the N-1 in the ring, summed as floats, over N.
void RelativeStrengthIndex::averageTheRing(float gain, float loss)
{
    float gainSum = gain;
    float lossSum = loss;
    for (std::uint32_t i = 0; i < ringEntries(period_); ++i) {
        gainSum = gainSum + gains_[i];
        lossSum = lossSum + losses_[i];
    }
    // Example with N = 14: today's change plus the 13 ring entries, summed and divided by 14.
    averageGain_ = static_cast<float>(static_cast<double>(gainSum) / period_);
    averageLoss_ = static_cast<float>(static_cast<double>(lossSum) / period_);
}

// Wilder's smoothing: ((N-1) x the last average + today) / N.
void RelativeStrengthIndex::smoothAverages(float averageGain,
                                           float averageLoss,
                                           float gain,
                                           float loss)
{
    // Example with N = 14: last average gain 1.0 and today's gain 2.0 give (13 x 1.0 + 2.0) / 14 =
    // 1.0714.
    const double keep = static_cast<double>(period_ - 1);
    averageGain_ = static_cast<float>((keep * averageGain + gain) / period_);
    averageLoss_ = static_cast<float>((keep * averageLoss + loss) / period_);
}

float RelativeStrengthIndex::Add(float close)
{
    const float change = close - previousClose_;
    const float gain = change >= 0.0f ? change : 0.0f;
    const float loss = change < 0.0f ? previousClose_ - close : 0.0f;
    // Kept so that ReplaceLast can recompute this day from the averages as they were before it.
    savedAverageGain_ = averageGain_;
    savedAverageLoss_ = averageLoss_;
    float rsi = 0.0f;
    if (period_ != 0) {
        savedRingFull_ = ringFull_;
        savedPosition_ = position_;
        if (ringFull_) {
            // Position 0 with a full ring marks the first day after filling; setting it to 1
            // switches every later day to smoothing.
            if (position_ == 0) {
                position_ = 1;
                averageTheRing(gain, loss);
            } else {
                smoothAverages(averageGain_, averageLoss_, gain, loss);
            }
            rsi = rsiFrom(averageGain_, averageLoss_, lastRsi_);
        } else {
            // While the ring fills, the RSI stays 0 and the state is not moved.
            gains_[position_] = gain;
            losses_[position_] = loss;
            ++position_;
            // Only the filling wraps: afterwards the position stays 1 and the averages are smoothed.
            if (position_ >= period_ - 1) {
                position_ = 0;
                ringFull_ = 1;
            }
        }
    }
    if (ringFull_)
        state_ = NextState(state_, rsi, lastRsi_);
    // The close before the one just fed is the base from which ReplaceLast measures the replaced
    // day's change.
    closeBefore_ = previousClose_;
    previousClose_ = close;
    lastRsi_ = rsi;
    return PackValue(rsi, state_);
}

float RelativeStrengthIndex::ReplaceLast(float close)
{
    if (!ringFull_ && position_ == 0 && savedPosition_ == 0) {
        // Only Start has been seen: start again.
        Start(close);
        return PackValue(0.0f, state_);
    }
    // The change is measured from the close before the replaced one, not from the replaced close.
    const float change = close - closeBefore_;
    const float gain = change >= 0.0f ? change : 0.0f;
    const float loss = change < 0.0f ? closeBefore_ - close : 0.0f;
    float rsi = 0.0f;
    if (period_ != 0) {
        // Uses the flags saved by the last Add. If that Add completed the filling, only the ring
        // slot is rewritten and the RSI stays 0. Because ReplaceLast never touches the saved
        // values, it may be called repeatedly for the same day.
        if (savedRingFull_) {
            if (savedPosition_ == 0) {
                averageTheRing(gain, loss);
            } else {
                smoothAverages(savedAverageGain_, savedAverageLoss_, gain, loss);
            }
            rsi = rsiFrom(averageGain_, averageLoss_, lastRsi_);
        } else {
            gains_[savedPosition_] = gain;
            losses_[savedPosition_] = loss;
        }
    }
    previousClose_ = close;
    if (ringFull_)
        state_ = NextState(state_, rsi, lastRsi_);
    lastRsi_ = rsi;
    return PackValue(rsi, state_);
}

std::int32_t RelativeStrengthIndex::NextState(std::int32_t state, float r, float p)
{
    // Example: a neutral 18 with r = 25 goes to 19. From 19, r = 35 after p = 40 records 40 as
    // firstTurn_ and goes to 20. A later r = 42 then gives the buy state 21.
    switch (state) {
    case 18:
        if (r < 30.0f)
            state = 19;
        else if (r > 70.0f)
            state = 22;
        break;
    case 19:
        if (r > 30.0f && r < p) {
            firstTurn_ = p;
            state = 20;
        }
        // Checked after the swing test, so a jump above 70 overrides a swing recorded on the same
        // day.
        if (r > 70.0f)
            state = 22;
        break;
    case 20:
        if (r > firstTurn_)
            state = 21;
        break;
    case 21:
        if (r > 70.0f)
            state = 22;
        break;
    case 22:
        if (r < 70.0f && r > p) {
            secondTurn_ = p;
            state = 23;
        }
        if (r < 30.0f)
            state = 19;
        break;
    case 23:
        if (r < secondTurn_)
            state = 24;
        break;
    case 24:
        if (r < 30.0f)
            state = 19;
        break;
    default:
        break;
    }
    return state;
}

std::string RelativeStrengthIndex::GetName() const
{
    // Example: a period of 14 gives "RS14".
    return "RS" + std::to_string(period_);
}

std::size_t RelativeStrengthIndex::RecordSize(std::uint32_t period, int fileVersion)
{
    // The 50 fixed bytes are the kind, the period, the two positions, the six floats, the two flag
    // bytes, the state and lastRsi_. Each ring entry adds a gain and a loss, and version 3 adds
    // the two turning levels. Example: N = 14 in version 3 gives 50 + 104 + 8 = 162.
    return 50 + 8 * std::size_t{ringEntries(period)} + (fileVersion >= 3 ? 8 : 0);
}

void RelativeStrengthIndex::WriteState(BinaryWriter &out) const
{
    // This write order must match readRecord and RecordSize field for field.
    out.i32(kind_);
    out.u32(period_);
    out.u32(position_);
    out.u32(savedPosition_);
    out.f32(averageGain_);
    out.f32(averageLoss_);
    out.f32(previousClose_);
    out.f32(closeBefore_);
    out.f32(savedAverageGain_);
    out.f32(savedAverageLoss_);
    out.u8(ringFull_);
    out.u8(savedRingFull_);
    out.i32(state_);
    out.f32(lastRsi_);
    for (std::uint32_t i = 0; i < ringEntries(period_); ++i) {
        out.f32(gains_[i]);
        out.f32(losses_[i]);
    }
    out.f32(firstTurn_);
    out.f32(secondTurn_);
}

bool RelativeStrengthIndex::readRecord(BinaryReader &in, int fileVersion)
{
    std::int32_t kind;
    std::uint32_t storedPeriod;
    if (!in.i32(kind) || !in.u32(storedPeriod) || kind != kKind)
        return false;
    if (storedPeriod == 0 || !storedPeriodAcceptable(storedPeriod, period_))
        return false;
    // From here on, single reads are not checked one by one; the final return relies on in.ok().
    in.u32(position_);
    in.u32(savedPosition_);
    in.f32(averageGain_);
    in.f32(averageLoss_);
    in.f32(previousClose_);
    in.f32(closeBefore_);
    in.f32(savedAverageGain_);
    in.f32(savedAverageLoss_);
    in.u8(ringFull_);
    in.u8(savedRingFull_);
    in.i32(state_);
    in.f32(lastRsi_);
    // A longer stored ring is cut to the own one, a shorter one fills its first entries.
    for (std::uint32_t i = 0; i < ringEntries(storedPeriod); ++i) {
        float gain, loss;
        if (!in.f32(gain) || !in.f32(loss))
            return false;
        if (i < ringEntries(period_)) {
            gains_[i] = gain;
            losses_[i] = loss;
        }
    }
    // Positions counted in a longer ring may lie past the own ring, so both go back to 0.
    if (storedPeriod > period_) {
        position_ = 0;
        savedPosition_ = 0;
    }
    if (fileVersion >= 3) {
        in.f32(firstTurn_);
        in.f32(secondTurn_);
    }
    statePeriod_ = storedPeriod;
    // While the ring fills, Add and ReplaceLast write it at these positions.
    const std::size_t capacity = rsiRingCapacity(period_);
    // The position bounds keep later writes of gains_[position_] and gains_[savedPosition_] inside
    // the ring.
    return in.ok() && (ringFull_ || position_ < capacity)
           && (savedRingFull_ || savedPosition_ < capacity);
}

bool RelativeStrengthIndex::ReadState(BinaryReader &in, int fileVersion)
{
    return readWholeRecord(*this, [&](RelativeStrengthIndex &loaded) {
        return loaded.readRecord(in, fileVersion);
    });
}

bool RelativeStrengthIndex::SkipState(BinaryReader &in, int fileVersion)
{
    std::uint32_t storedPeriod;
    // Skips the kind, reads the period, then skips the rest of the record: its whole size less the
    // 8 bytes already consumed.
    if (!in.skip(4) || !in.u32(storedPeriod))
        return false;
    return in.skip(RecordSize(storedPeriod, fileVersion) - 8);
}

} // namespace qb
