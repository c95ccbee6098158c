// Simple moving average: a ring of the last N inputs with a running sum, and the band width from the
// squared deviations of every day since Reset or of the last N days.
#include "analysis/moving_average.h"

#include <algorithm>
#include <cmath>

#include "analysis/packed_value.h"
#include "analysis/periods.h"
#include "analysis/state_fields.h"

namespace qb {

namespace {
// Slot 0 is written by Start and slots 0-1 by the average ring of periods below 2.
std::size_t averageRingCapacity(std::uint32_t period)
{
    return std::max<std::size_t>(period, 2);
}
} // namespace

MovingAverage::MovingAverage(std::uint32_t period, float bandMultiplier, std::uint8_t bands)
    : CalcTrend(kKind)
    , period_(period)
    , statePeriod_(period)
    , inputs_(averageRingCapacity(period), 0.0f)
    , averages_(averageRingCapacity(period), 0.0f)
    , squares_(averageRingCapacity(period), 0.0)
    , bandMultiplier_(bandMultiplier)
    , bands_(bands)
    , ownBandMultiplier_(bandMultiplier)
    , ownBands_(bands)
{}

void MovingAverage::Reset()
{
    position_ = 0;
    runningSum_ = 0.0f;
    ringFull_ = 0;
    savedRingFull_ = 0;
    state_ = 0;
    sumSquares_ = 0.0;
    savedSumSquares_ = 0.0;
    sampleCount_ = 0.0f;
    previousAverage_ = 0.0f;
    lastResult_ = kNoValue;
    statePeriod_ = period_;
    bandMultiplier_ = ownBandMultiplier_;
    bands_ = ownBands_;
    std::fill(inputs_.begin(), inputs_.end(), 0.0f);
    std::fill(averages_.begin(), averages_.end(), 0.0f);
    std::fill(squares_.begin(), squares_.end(), 0.0);
}

float MovingAverage::Start(float x)
{
    position_ = 1;
    runningSum_ = x;
    inputs_[0] = x;
    averages_[0] = x;
    storeSquare(0);
    lastResult_ = kNoValue;
    previousAverage_ = kNoValue;
    return kNoValue;
}

std::uint32_t MovingAverage::lastSlot() const
{
    if (position_ > 0)
        return position_ - 1;
    return ringFull_ && period_ > 0 ? period_ - 1 : 0;
}

std::int32_t MovingAverage::trendState(float x, float average, float bandWidth) const
{
    const bool rising = average > previousAverage_;
    if (bands_)
        return bandState(x, average, bandWidth, rising);
    if (average == previousAverage_)
        return state_;
    if (rising)
        return x > average ? 3 : 7;
    return x < average ? 6 : 8;
}

float MovingAverage::Add(float x)
{
    const std::uint32_t slot = position_;
    savedSumSquares_ = sumSquares_;
    savedRingFull_ = ringFull_;
    float average;
    if (period_ < 2) {
        average = x;
    } else {
        runningSum_ = runningSum_ + x;
        if (ringFull_) {
            runningSum_ = runningSum_ - inputs_[position_];
            inputs_[position_] = x;
            ++position_;
            average = static_cast<float>(static_cast<double>(runningSum_) / period_);
        } else {
            inputs_[position_] = x;
            ++position_;
            average = kNoValue;
        }
        if (position_ >= period_) {
            position_ = 0;
            ringFull_ = 1;
        }
    }
    return finishDay(x, average, slot);
}

// The band, state and result of a day whose average is known (-1.0 in the warm-up), and the day's entry
// in the average ring.
float MovingAverage::finishDay(float x, float average, std::uint32_t slot)
{
    if (average == kNoValue) {
        lastResult_ = kNoValue;
    } else {
        const float bandWidth = BandWidth(x - average);
        state_ = trendState(x, average, bandWidth);
        lastResult_ = PackValuePair(average, bandWidth);
    }
    previousAverage_ = average;
    averages_[slot] = savedRingFull_ ? average : x;
    storeSquare(slot);
    return lastResult_;
}

void MovingAverage::storeSquare(std::uint32_t slot)
{
    const float difference = inputs_[slot] - averages_[slot];
    squares_[slot] = static_cast<double>(difference) * difference;
}

float MovingAverage::ReplaceLast(float x)
{
    const std::uint32_t slot = lastSlot();
    float average;
    if (period_ < 2) {
        average = x;
    } else {
        runningSum_ = runningSum_ - inputs_[slot];
        runningSum_ = runningSum_ + x;
        inputs_[slot] = x;
        average = savedRingFull_ ? static_cast<float>(static_cast<double>(runningSum_) / period_)
                                 : kNoValue;
    }
    if (average != kNoValue) {
        // Take back the replaced day's deviation before today's is added.
        sampleCount_ = sampleCount_ - 1.0f;
        sumSquares_ = savedSumSquares_;
    }
    return finishDay(x, average, slot);
}

float MovingAverage::BandWidth(float deviation)
{
    const double square = static_cast<double>(deviation) * deviation;
    if (sumSquares_ == 0.0) {
        sumSquares_ += square;
        sampleCount_ = sampleCount_ + 1.0f;
        return 0.0f;
    }
    if (bandMultiplier_ == 0.0f || !ringFull_) {
        sumSquares_ += square;
        sampleCount_ = sampleCount_ + 1.0f;
    } else {
        // Over the last N days: today's deviation and each other slot's against its own day's average,
        // in slot order. Today's slot counts as +0.0 for the while, which leaves every partial sum's
        // bits as they are (none is -0.0) and spares the loop a skip whose place moves each day.
        sampleCount_ = static_cast<float>(period_);
        const std::uint32_t today = lastSlot();
        double *slots = squares_.data();
        const double todays = slots[today];
        slots[today] = 0.0;
        double sum = square;
        for (std::uint32_t i = 0; i < period_; ++i)
            sum += slots[i];
        slots[today] = todays;
        sumSquares_ = sum;
    }
    if (sumSquares_ < 1e-12)
        return 0.0f;
    float result = static_cast<float>(std::sqrt(sumSquares_ / sampleCount_));
    if (bandMultiplier_ > 0.0f)
        result = result * bandMultiplier_;
    return result;
}

float MovingAverage::GetLastInput() const
{
    return inputs_[lastSlot()];
}

std::string MovingAverage::GetName() const
{
    return "MA" + std::to_string(period_);
}

std::size_t MovingAverage::RecordSize(std::uint32_t period, int fileVersion)
{
    return fileVersion <= 1 ? 51 + 4 * std::size_t{period} : 55 + 8 * std::size_t{period};
}

void MovingAverage::WriteState(BinaryWriter &out) const
{
    out.i32(kind_);
    out.u32(period_);
    out.u32(position_);
    out.i32(reserved_);
    out.f32(runningSum_);
    out.u8(ringFull_);
    out.u8(savedRingFull_);
    out.i32(state_);
    out.f32(previousAverage_);
    out.u8(bands_);
    out.f32(sampleCount_);
    out.f64(sumSquares_);
    out.f64(savedSumSquares_);
    for (std::uint32_t i = 0; i < period_; ++i)
        out.f32(inputs_[i]);
    out.f32(bandMultiplier_);
    for (std::uint32_t i = 0; i < period_; ++i)
        out.f32(averages_[i]);
}

// Reads a stored ring of storedPeriod entries into the first slots; entries beyond the own period are
// read and dropped.
bool MovingAverage::readRing(BinaryReader &in, std::vector<float> &ring, std::uint32_t storedPeriod)
{
    for (std::uint32_t i = 0; i < storedPeriod; ++i) {
        float value;
        if (!in.f32(value))
            return false;
        if (i < period_)
            ring[i] = value;
    }
    return true;
}

bool MovingAverage::readRecord(BinaryReader &in, int fileVersion)
{
    std::int32_t kind;
    std::uint32_t storedPeriod;
    if (!in.i32(kind) || !in.u32(storedPeriod) || kind != kKind)
        return false;
    // A period no setting can hold: the rest of the record is not read.
    if (!storedPeriodAcceptable(storedPeriod, period_))
        return false;
    in.u32(position_);
    in.i32(reserved_);
    in.f32(runningSum_);
    in.u8(ringFull_);
    in.u8(savedRingFull_);
    in.i32(state_);
    in.f32(previousAverage_);
    in.u8(bands_);
    in.f32(sampleCount_);
    in.f64(sumSquares_);
    in.f64(savedSumSquares_);
    if (storedPeriod == 0 || !in.ok())
        return false;
    if (!readRing(in, inputs_, storedPeriod))
        return false;
    if (fileVersion >= 2 && !(in.f32(bandMultiplier_) && readRing(in, averages_, storedPeriod)))
        return false;
    if (storedPeriod > period_) {
        position_ = 0;
        reserved_ = 0;
    }
    statePeriod_ = storedPeriod;
    for (std::uint32_t slot = 0; slot < squares_.size(); ++slot)
        storeSquare(slot);
    lastResult_ = resultFromState();
    // Every later Add and ReplaceLast indexes the rings by the position.
    return position_ < averageRingCapacity(period_);
}

// The record does not keep the last day's result: it is the average of that day with the band that
// BandWidth gave it, which follows from the sums the day left (no band on the first day with one, when
// the sum of squares was still 0).
float MovingAverage::resultFromState() const
{
    const bool fed = position_ != 0 || ringFull_;
    if (!fed || previousAverage_ == kNoValue)
        return kNoValue;
    float bandWidth = 0.0f;
    if (savedSumSquares_ != 0.0 && !(sumSquares_ < 1e-12)) {
        bandWidth = static_cast<float>(std::sqrt(sumSquares_ / sampleCount_));
        if (bandMultiplier_ > 0.0f)
            bandWidth = bandWidth * bandMultiplier_;
    }
    return PackValuePair(previousAverage_, bandWidth);
}

bool MovingAverage::ReadState(BinaryReader &in, int fileVersion)
{
    return readWholeRecord(*this, [&](MovingAverage &loaded) {
        return loaded.readRecord(in, fileVersion);
    });
}

bool MovingAverage::SkipState(BinaryReader &in, int fileVersion)
{
    std::uint32_t storedPeriod;
    if (!in.skip(4) || !in.u32(storedPeriod))
        return false;
    return in.skip(RecordSize(storedPeriod, fileVersion) - 8);
}

} // namespace qb
