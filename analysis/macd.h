// MACD: the difference of two exponential averages, smoothed by a signal-line exponential average it
// owns; its day result packs the MACD line with the signal line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/calc_trend.h"
#include "analysis/exp_moving_average.h"

namespace qb {

class Macd final : public CalcTrend
{
public:
    static constexpr std::int32_t kKind = 0;
    static constexpr std::size_t kRecordSize = 10 + ExpMovingAverage::kRecordSize;

    explicit Macd(float signalPeriod);

    void Reset() override;
    // Fed the running averages (ExpMovingAverage::ema()) of the term's first and second average.
    float Add2(float a, float b) override;
    float ReplaceLast(float a, float b);
    std::string GetName() const override;

    void WriteState(BinaryWriter &out) const override;
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);

    float lastResult() const { return lastResult_; }
    const ExpMovingAverage &signalLine() const { return signal_; }

private:
    float finishDay(float difference);
    bool readRecord(BinaryReader &in, int fileVersion);

    ExpMovingAverage signal_;
    float lastResult_ = 0.0f;
    std::uint8_t lastWasFirst_ = 1; // the last Add2 started the signal line
    std::uint8_t nextIsFirst_ = 1;  // the next Add2 starts it
};

} // namespace qb
