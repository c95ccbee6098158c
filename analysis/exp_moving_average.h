// Exponential moving average with a band of one standard deviation of (input - average) over every day
// since Reset; its day result packs the average with the band's half-width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/calc_trend.h"

namespace qb {

class ExpMovingAverage final : public CalcTrend
{
public:
    static constexpr std::int32_t kKind = 2;
    static constexpr std::size_t kRecordSize = 46;

    ExpMovingAverage(float period, float initialValue, std::uint8_t bands);
    // The smoothing factor of a period: 2 / period above 1, else the period itself.
    static float AlphaFor(float period);

    // Also restores the factor and bands flag the object was built with.
    void Reset() override;
    float Start(float x) override;
    float Add(float x) override;
    // Replaces the last value fed and returns the corrected result; right after Start it starts again.
    float ReplaceLast(float x);
    float BandWidth(float deviation);
    std::string GetName() const override;
    // For an average whose day results nobody reads (MACD's signal line): from now on a day works out
    // its band only when the bands decide its state, and no packed result (a day's result is -1.0).
    // The running average, sums and state, and so the record, are as before.
    void KeepLineOnly() { lineOnly_ = true; }

    // The record holds the factor, not the period: alpha() reports the stored factor after ReadState,
    // and lastResult() the result of the day fed last, worked out from the record.
    void WriteState(BinaryWriter &out) const override;
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);

    float lastResult() const { return lastResult_; }
    // The running average after the last call (what MACD is fed).
    float ema() const { return ema_; }
    float alpha() const { return alpha_; }
    std::uint8_t bands() const { return bands_; }

private:
    std::int32_t trendState(float x, float bandWidth) const;
    float finishDay(float x);
    float packedResult(float average, float bandWidth) const;
    bool readRecord(BinaryReader &in);
    float resultFromState() const;

    double sumSquares_ = 0.0;
    double savedSumSquares_ = 0.0;
    float ema_;
    float previousEma_ = 0.0f;
    float alpha_;
    float sampleCount_ = 0.0f;
    float lastResult_ = -1.0f;
    float lastInput_ = 0.0f;
    std::uint8_t bands_;
    std::uint8_t firstValue_ = 0; // set by Start, cleared by the next day's band width
    bool lineOnly_ = false;
    // As constructed; Reset restores them after a record replaced them.
    float ownAlpha_;
    std::uint8_t ownBands_;
};

} // namespace qb
