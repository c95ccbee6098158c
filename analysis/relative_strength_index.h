// Wilder's relative strength index of the closes, with a state machine on the levels 30 and 70 that
// looks for failure swings; its day result packs the RSI with the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/calc_trend.h"

namespace qb {

class RelativeStrengthIndex final : public CalcTrend
{
public:
    static constexpr std::int32_t kKind = 3;

    explicit RelativeStrengthIndex(std::uint32_t period);

    void Reset() override;
    float Start(float close) override; // returns 0
    float Add(float close) override;
    // Replaces the last close fed and returns the corrected result.
    float ReplaceLast(float close);
    std::string GetName() const override;

    // The state after a day with RSI r following a day with RSI p: 18 neutral, 19 oversold, 20 bottom
    // swing, 21 buy, 22 overbought, 23 top swing, 24 sell. Remembers the turning levels of the swings.
    std::int32_t NextState(std::int32_t state, float r, float p);
    static float PackValue(float rsi, std::int32_t state);
    // The current RSI with the state.
    float GetPackedValue() const { return PackValue(lastRsi_, state_); }

    // Keeps the object's own period and rings; period() then reports the stored period.
    void WriteState(BinaryWriter &out) const override;
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);
    static std::size_t RecordSize(std::uint32_t period, int fileVersion);

    float rsi() const { return lastRsi_; }
    // True while no day but the one Start took has been fed (Start's result is 0, not packed).
    bool onlyStarted() const { return !ringFull_ && position_ == 0 && savedPosition_ == 0; }
    // The period the running state was computed with (the stored one after ReadState).
    std::uint32_t period() const { return statePeriod_; }

private:
    float rsiFrom(float averageGain, float averageLoss, float fallback) const;
    void averageTheRing(float gain, float loss);
    void smoothAverages(float averageGain, float averageLoss, float gain, float loss);
    bool readRecord(BinaryReader &in, int fileVersion);

    std::uint32_t period_;
    std::uint32_t statePeriod_;
    std::uint32_t position_ = 0;
    std::uint32_t savedPosition_ = 0; // before the last Add
    std::vector<float> gains_;        // N-1 entries
    std::vector<float> losses_;
    float averageGain_ = 0.0f;
    float averageLoss_ = 0.0f;
    float previousClose_ = 0.0f;
    float closeBefore_ = 0.0f; // the close before the previous one
    float savedAverageLoss_ = 0.0f;
    float savedAverageGain_ = 0.0f;
    float lastRsi_ = 0.0f;
    float firstTurn_ = 0.0f;  // RSI where a bottom swing turned
    float secondTurn_ = 0.0f; // RSI where a top swing turned
    std::uint8_t ringFull_ = 0;
    std::uint8_t savedRingFull_ = 0;
};

} // namespace qb
