// Exponential moving average: EMA += (x - EMA) x alpha, with the band width from the squared
// deviations of every day since Reset.
#include "analysis/exp_moving_average.h"

#include <cmath>

#include "analysis/packed_value.h"
#include "analysis/state_fields.h"

namespace qb {

ExpMovingAverage::ExpMovingAverage(float period, float initialValue, std::uint8_t bands)
    : CalcTrend(kKind)
    , ema_(initialValue)
    , alpha_(AlphaFor(period))
    , bands_(bands)
    , ownAlpha_(alpha_)
    , ownBands_(bands)
{}

float ExpMovingAverage::AlphaFor(float period)
{
    // 20 / period x 0.1 in extended precision comes out the same in double for every period from 1 to
    // 5000 in quarter steps (checked by the tests).
    return period > 1.0f ? static_cast<float>(20.0 / period * 0.1) : period;
}

void ExpMovingAverage::Reset()
{
    state_ = 0;
    sumSquares_ = 0.0;
    savedSumSquares_ = 0.0;
    sampleCount_ = 0.0f;
    firstValue_ = 0;
    ema_ = 0.0f;
    previousEma_ = 0.0f;
    lastResult_ = kNoValue;
    alpha_ = ownAlpha_;
    bands_ = ownBands_;
}

float ExpMovingAverage::Start(float x)
{
    sampleCount_ = 0.0f;
    previousEma_ = 0.0f;
    ema_ = x;
    const float bandWidth = BandWidth(0.0f);
    lastResult_ = packedResult(x, bandWidth);
    lastInput_ = x;
    firstValue_ = 1;
    return lastResult_;
}

std::int32_t ExpMovingAverage::trendState(float x, float bandWidth) const
{
    const bool rising = ema_ > previousEma_;
    if (bands_)
        return bandState(x, ema_, bandWidth, rising);
    if (x > ema_)
        return rising ? 3 : 4;
    if (x < ema_)
        return rising ? 5 : 6;
    if (x == ema_)
        return rising ? 7 : 8;
    return state_;
}

float ExpMovingAverage::packedResult(float average, float bandWidth) const
{
    return lineOnly_ ? kNoValue : PackValuePair(average, bandWidth);
}

// The band, state and result of a day whose average is already in ema_.
float ExpMovingAverage::finishDay(float x)
{
    const float bandWidth = BandWidth(x - ema_);
    state_ = trendState(x, bandWidth);
    lastResult_ = packedResult(ema_, bandWidth);
    lastInput_ = x;
    return lastResult_;
}

float ExpMovingAverage::Add(float x)
{
    previousEma_ = ema_;
    ema_ = static_cast<float>((static_cast<double>(x) - ema_) * alpha_ + ema_);
    savedSumSquares_ = sumSquares_;
    return finishDay(x);
}

float ExpMovingAverage::ReplaceLast(float x)
{
    if (firstValue_)
        return Start(x);
    sampleCount_ = sampleCount_ - 1.0f;
    sumSquares_ = savedSumSquares_;
    ema_ = static_cast<float>(previousEma_ + (static_cast<double>(x) - previousEma_) * alpha_);
    return finishDay(x);
}

float ExpMovingAverage::BandWidth(float deviation)
{
    const bool wasZero = sumSquares_ == 0.0;
    sumSquares_ += static_cast<double>(deviation) * deviation;
    sampleCount_ = sampleCount_ + 1.0f;
    firstValue_ = 0;
    if (wasZero || sumSquares_ < 1e-12 || sampleCount_ == 0.0f || (lineOnly_ && !bands_))
        return 0.0f;
    return static_cast<float>(std::sqrt(sumSquares_ / sampleCount_));
}

std::string ExpMovingAverage::GetName() const
{
    return "EM" + shortNumberText(alpha_);
}

void ExpMovingAverage::WriteState(BinaryWriter &out) const
{
    out.i32(kind_);
    out.f32(alpha_);
    out.f32(ema_);
    out.f32(previousEma_);
    out.i32(state_);
    out.u8(bands_);
    out.f32(sampleCount_);
    out.f64(sumSquares_);
    out.f64(savedSumSquares_);
    out.f32(lastInput_);
    out.u8(firstValue_);
}

bool ExpMovingAverage::readRecord(BinaryReader &in)
{
    std::int32_t kind;
    in.i32(kind);
    in.f32(alpha_);
    in.f32(ema_);
    in.f32(previousEma_);
    in.i32(state_);
    in.u8(bands_);
    in.f32(sampleCount_);
    in.f64(sumSquares_);
    in.f64(savedSumSquares_);
    in.f32(lastInput_);
    in.u8(firstValue_);
    lastResult_ = resultFromState();
    return in.ok() && kind == kKind;
}

// The record does not keep the last day's result: it is the average with the band that BandWidth gave
// that day, which follows from the sums the day left.
float ExpMovingAverage::resultFromState() const
{
    if (sampleCount_ == 0.0f)
        return kNoValue; // never fed
    const bool noBand = savedSumSquares_ == 0.0 || sumSquares_ < 1e-12;
    const float bandWidth = noBand ? 0.0f
                                   : static_cast<float>(std::sqrt(sumSquares_ / sampleCount_));
    return PackValuePair(ema_, bandWidth);
}

bool ExpMovingAverage::ReadState(BinaryReader &in, int /*fileVersion*/)
{
    return readWholeRecord(*this, [&](ExpMovingAverage &loaded) { return loaded.readRecord(in); });
}

bool ExpMovingAverage::SkipState(BinaryReader &in, int /*fileVersion*/)
{
    return in.skip(kRecordSize);
}

} // namespace qb
