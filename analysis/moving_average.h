// Simple moving average of closes or volumes, with a band of standard deviations around it; its day
// result packs the average with the band's half-width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/calc_trend.h"

namespace qb {

class MovingAverage final : public CalcTrend
{
public:
    static constexpr std::int32_t kKind = 1;

    // bandMultiplier 0: one standard deviation over every day since Reset; above 0: that many standard
    // deviations over the last `period` days; below 0: one over the last `period` days.
    MovingAverage(std::uint32_t period, float bandMultiplier, std::uint8_t bands);

    // Also restores the period, multiplier and bands flag the object was built with.
    void Reset() override;
    float Start(float x) override;
    float Add(float x) override;
    // Replaces the last value fed (a correction, or the week so far) and returns the corrected result.
    float ReplaceLast(float x);
    // The band's half-width for today's deviation from the average; keeps the running sums.
    float BandWidth(float deviation);
    // The most recent input (the loaders read the last week's volume from it).
    float GetLastInput() const;
    std::string GetName() const override;

    void WriteState(BinaryWriter &out) const override;
    // Keeps the object's own period and rings: a longer stored ring is cut, a shorter one fills the first
    // slots; period() then reports the stored period so that a changed setting is seen.
    // lastResult() is then the result of the day fed last, worked out from the record.
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);
    static std::size_t RecordSize(std::uint32_t period, int fileVersion);

    float lastResult() const { return lastResult_; }
    // The average of the last day fed; -1.0 in the warm-up.
    float average() const { return previousAverage_; }
    // The period the running state was computed with (the stored one after ReadState).
    std::uint32_t period() const { return statePeriod_; }
    float bandMultiplier() const { return bandMultiplier_; }
    std::uint8_t bands() const { return bands_; }

private:
    std::uint32_t lastSlot() const;
    std::int32_t trendState(float x, float average, float bandWidth) const;
    float finishDay(float x, float average, std::uint32_t slot);
    void storeSquare(std::uint32_t slot);
    bool readRing(BinaryReader &in, std::vector<float> &ring, std::uint32_t storedPeriod);
    bool readRecord(BinaryReader &in, int fileVersion);
    float resultFromState() const;

    double sumSquares_ = 0.0;
    double savedSumSquares_ = 0.0;
    std::uint32_t period_;
    std::uint32_t statePeriod_;
    std::uint32_t position_ = 0; // the slot the next Add writes
    std::int32_t reserved_ = 0;
    std::vector<float> inputs_; // the last N inputs
    std::vector<float>
        averages_; // per slot, the average of the day it was written (the input in warm-up)
    // Per slot, the squared deviation of its input from its average as BandWidth sums it: kept as the
    // slot is written, so that each day's sum over the last N days only adds.
    std::vector<double> squares_;
    float runningSum_ = 0.0f;
    float previousAverage_ = 0.0f;
    float sampleCount_ = 0.0f;
    float lastResult_ = -1.0f;
    float bandMultiplier_;
    std::uint8_t ringFull_ = 0;
    std::uint8_t savedRingFull_ = 0;
    std::uint8_t bands_;
    // As constructed; Reset restores them after a record replaced them.
    float ownBandMultiplier_;
    std::uint8_t ownBands_;
};

} // namespace qb
