// Wilder's directional movement system over low, high and close: +DI, -DI and ADX, with a buy or sell
// state when ADX rises above the weaker line; its day result is the DM decimal form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/calc_trend.h"

namespace qb {

class DirectionalMovement final : public CalcTrend
{
public:
    static constexpr std::int32_t kKind = 5;
    static constexpr std::size_t kRecordSize = 136;

    explicit DirectionalMovement(std::uint32_t period);

    // Also restores the period the object was built with.
    void Reset() override;
    // Slots 2 and 3 of the operation table: -DI and +DI, the arguments ignored.
    float Add(float) override { return GetMinusDI(); }
    float Add2(float, float) override { return GetPlusDI(); }
    float Add3(float low, float high, float close) override;
    // Recomputes the last day from the copies kept before the last Add3.
    float ReplaceLast(float low, float high, float close);
    std::string GetName() const override;

    float GetPackedValue() const;
    float GetMinusDI() const { return minusDI_; }
    float GetPlusDI() const { return plusDI_; }
    std::int32_t GetSpareInt() const { return static_cast<std::int32_t>(reservedInt_); }
    float adx() const { return adx_; }
    std::uint32_t period() const { return period_; }

    // The stored period replaces the object's own (period() reports it).
    void WriteState(BinaryWriter &out) const override;
    bool ReadState(BinaryReader &in, int fileVersion) override;
    static bool SkipState(BinaryReader &in, int fileVersion);
    // Every stored field as one text line: "%i," "%u," "%f," by type, the last ending in CR LF.
    std::string PrintState() const;

private:
    // One day's values before they are stored.
    struct Day
    {
        float trueRange = 0, plusDM = 0, minusDM = 0;
        float smoothedTR = 0, smoothedPlusDM = 0, smoothedMinusDM = 0;
        float dx = 0;
        float adx = -1.0f;
    };
    void directionalMoves(
        Day &day, float low, float high, float close0, float high0, float low0) const;
    void smoothAndIndex(Day &day, float smoothedTR0, float smoothedPlusDM0, float smoothedMinusDM0);
    float smoothedAdx(float previousAdx, float dx) const;
    void storeDay(const Day &day, float low, float high, float close);
    template<typename Record, typename Visit>
    static void forEachField(Record &record, Visit &&visit);

    std::uint32_t period_;
    std::uint32_t stage1Count_ = 0; // days summed while the first smoothed values are built
    std::uint32_t reservedInt_ = 0;
    std::uint32_t stage2Count_ = 0; // DX values summed while the first ADX is built
    float sumTR_ = 0, reservedFloat_ = 0;
    float previousClose_ = 0, savedPreviousClose_ = 0;
    float reserved24_ = 0, reserved28_ = 0;
    float sumDX_ = 0, sumMinusDM_ = 0, sumPlusDM_ = 0;
    float smoothedTR_ = 0, savedSmoothedTR_ = 0;
    float plusDI_ = -1.0f, minusDI_ = -1.0f;
    float previousHigh_ = 0, savedPreviousHigh_ = 0, previousLow_ = 0, savedPreviousLow_ = 0;
    float smoothedPlusDM_ = 0, savedSmoothedPlusDM_ = 0, smoothedMinusDM_ = 0,
          savedSmoothedMinusDM_ = 0;
    float adx_ = -1.0f, savedAdx_ = -1.0f;
    float lastTR_ = 0, lastMinusDM_ = 0, lastPlusDM_ = 0, lastDX_ = 0;
    std::uint8_t stage1_ = 0, savedStage1_ = 0, stage2_ = 0, savedStage2_ = 0;
    std::uint32_t ownPeriod_; // as constructed; Reset restores it after a record replaced it
};

} // namespace qb
