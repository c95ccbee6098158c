// Volatility system: a stop at a multiple of the average true range from the extreme close since the
// position was taken, reversing when a close crosses it; the first position follows the warm-up's
// up and down days.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/calc_trade_tool.h"

namespace qb {

class VolatilitySystem final : public CalcTradeTool
{
public:
    VolatilitySystem(std::uint32_t period, float factor);

    // Also restores the period and factor the object was built with.
    void Reset();
    // Feeds a bar; returns the stop for the next day, -1.0 during the warm-up (the first N-1 days).
    float Add3(float low, float high, float close) override;
    // Replaces the last bar fed and returns the corrected stop.
    float ReplaceLast(float low, float high, float close);
    std::string GetName() const override { return "VO"; }
    std::int32_t GetState() const override { return state_; }

    // The stored period and factor replace the object's own (period() and factor() report them); a stored
    // period longer than the ring allocated at construction is refused, since feeding would overrun it.
    void WriteState(BinaryWriter &out) const override;
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);
    static std::size_t RecordSize(std::uint32_t period) { return 78 + 4 * std::size_t{period}; }

    float lastStop() const { return lastStop_; }
    std::uint32_t period() const { return period_; }
    float factor() const { return factor_; }

private:
    float trueRange(float low, float high) const;
    float smoothedAtr(float tr) const;
    void completeWarmUp(float close, float &atr, float &result);
    template<typename Record, typename Visit>
    static void forEachField(Record &record, Visit &&visit);

    std::int32_t reserved_ = 0;
    std::uint32_t period_;
    std::uint32_t position_ = 0;
    std::int32_t state_ = 0; // 0 warm-up, 8 long, 9 short
    std::int32_t savedState_ = 0;
    float sumTR_ = 0;
    float factor_;
    float previousClose_ = 0, savedPreviousClose_ = 0;
    float highestClose_ = 0,
          savedHighestClose_ = 0; // the extreme close since the position was taken
    float lowestClose_ = 0, savedLowestClose_ = 0;
    std::vector<float> ring_; // the warm-up's true ranges
    float averageTrueRange_ = 0, savedAverageTrueRange_ = 0;
    float lastTR_ = 0;
    float lastStop_ = 0;
    std::uint8_t ringFull_ = 0, savedRingFull_ = 0;
    std::int32_t balance_ = 0, savedBalance_ = 0; // warm-up days that closed up (+1) or not (-1)
    float ownFactor_; // as constructed (the own period is the ring's size); Reset restores both
};

} // namespace qb
