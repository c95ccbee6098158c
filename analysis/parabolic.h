// Wilder's parabolic time/price system over each day's low and high: a stop that follows the extreme
// point with a growing acceleration, reversing when the price crosses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/calc_trade_tool.h"

namespace qb {

class Parabolic final : public CalcTradeTool
{
public:
    static constexpr std::size_t kRecordSize = 76;

    // step: the acceleration's step and starting value; maximum: its cap.
    Parabolic(float step, float maximum);

    // Also restores the step and maximum the object was built with.
    void Reset();
    // Feeds a bar; returns the stop for the next day, -1.0 until the first position (third day at the
    // earliest).
    float Add2(float low, float high) override;
    // Replaces the last bar fed and returns the corrected stop.
    float ReplaceLast(float low, float high);
    std::string GetName() const override;
    std::int32_t GetState() const override { return state_; }

    // The stored step and maximum replace the object's own.
    void WriteState(BinaryWriter &out) const override;
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);

    float stop() const { return stop_; }
    float lastLow() const { return previousLow_; }
    float lastHigh() const { return previousHigh_; }
    float step() const { return step_; }
    float maximum() const { return maximum_; }
    float acceleration() const { return acceleration_; }

private:
    float raiseAcceleration() const;
    template<typename Record, typename Visit>
    static void forEachField(Record &record, Visit &&visit);

    float acceleration_;
    float step_;
    float maximum_;
    float stop_ = -1.0f; // the last result
    float previousLow_ = 0, previousHigh_ = 0;
    float lowestLow_ = 0;
    std::int32_t reserved_ = 0;
    float highestHigh_ = 0;
    float extremePoint_ = 0;
    // Copies taken at the start of each Add2.
    float savedPreviousLow_ = 0, savedPreviousHigh_ = 0, savedLowestLow_ = 0, savedHighestHigh_ = 0;
    float savedExtremePoint_ = 0, savedAcceleration_ = 0, savedStop_ = 0;
    // 0 first day, 1 second day, 2 looking for a higher low, 3 for a lower high, 8 long, 9 short.
    std::int32_t state_ = 0;
    std::int32_t savedState_ = 0;
    // As constructed; Reset restores them after a record replaced them.
    float ownStep_;
    float ownMaximum_;
};

} // namespace qb
