// The technique parameters: periods, units, band widths, factors and flags of every technique in a
// short and a long term, their defaults and validity rules, and the 312-byte little-endian record in
// which the settings store keeps them (also in the layout of settings versions below 4.15).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qb {

// Index of a technique's two settings.
enum Term : std::size_t { kShortTerm = 0, kLongTerm = 1 };
template<class T>
using TermPair = std::array<T, 2>; // [kShortTerm], [kLongTerm]

// Unit fields: 0 days ("Daily"), 1 weeks ("Weekly"); a dialog with no unit chosen stores -1.
inline constexpr std::int32_t kUnitDays = 0;
inline constexpr std::int32_t kUnitWeeks = 1;

// A moving average or the volume average. Band width 0 means one standard deviation over all data,
// 1.5 or 2.0 that many standard deviations over the period; useBands: the bands decide its light.
struct AverageParameters
{
    std::int32_t period = 0;
    std::int32_t unit = kUnitDays;
    float bandWidth = 0;
    bool useBands = false;
    friend bool operator==(const AverageParameters &, const AverageParameters &) = default;
};

// An exponential moving average (always built with band width 0; `reserved` is stored, never read).
struct ExponentialAverageParameters
{
    float period = 0;
    std::int32_t unit = kUnitDays;
    float reserved = 0;
    bool useBands = false;
    friend bool operator==(const ExponentialAverageParameters &,
                           const ExponentialAverageParameters &)
        = default;
};

struct ParabolicParameters
{
    float step = 0; // the increment
    float maximumStep = 0;
    std::int32_t unit = kUnitDays;
    friend bool operator==(const ParabolicParameters &, const ParabolicParameters &) = default;
};

struct VolatilityParameters
{
    float factor = 0; // the volatility constant
    std::int32_t period = 0;
    std::int32_t unit = kUnitDays;
    friend bool operator==(const VolatilityParameters &, const VolatilityParameters &) = default;
};

// Directional movement and the relative strength index.
struct PeriodParameters
{
    std::int32_t period = 0;
    std::int32_t unit = kUnitDays;
    friend bool operator==(const PeriodParameters &, const PeriodParameters &) = default;
};

// Only edited and stored: no calculation reads these.
struct BreakOutParameters
{
    std::int32_t unit = kUnitDays;
    std::int32_t minimumPeriod = 0;
    float minimumDepth = 0; // a fraction (0.01 is 1 %)
    friend bool operator==(const BreakOutParameters &, const BreakOutParameters &) = default;
};

// A field that breaks a validity rule: its byte offset in the stored record (which names the field
// as the parameters dialog's controls do) and a sentence for the user.
struct ParameterProblem
{
    std::size_t offset = 0;
    std::string message;
};

// One stored field for people to read: its offset, "Technique, Term: field" and its value as text.
struct TechniqueParameterField
{
    std::size_t offset = 0;
    std::string name;
    std::string value;
};

// A default-constructed record holds the built-in defaults. Fields are in the stored order.
struct TechniqueParameters
{
    static constexpr std::size_t kSize = 312;
    using Bytes = std::array<std::uint8_t, kSize>;

    TermPair<AverageParameters> movingAverage1{
        {{14, kUnitDays, 1.5f, true}, {7, kUnitWeeks, 1.5f, true}}};
    TermPair<AverageParameters> movingAverage2{
        {{45, kUnitDays, 2.0f, false}, {13, kUnitWeeks, 2.0f, false}}};
    TermPair<ExponentialAverageParameters> exponentialAverage1{
        {{12.0f, kUnitDays, 0, true}, {12.0f, kUnitWeeks, 0, true}}};
    TermPair<ExponentialAverageParameters> exponentialAverage2{
        {{26.0f, kUnitDays, 0, false}, {26.0f, kUnitWeeks, 0, false}}};
    TermPair<ParabolicParameters> parabolic{{{0.02f, 0.2f, kUnitDays}, {0.02f, 0.2f, kUnitWeeks}}};
    std::array<std::uint8_t, 8> reservedAfterParabolic{};
    TermPair<VolatilityParameters> volatility{{{3.0f, 7, kUnitDays}, {3.0f, 7, kUnitWeeks}}};
    std::array<std::uint8_t, 8> reservedAfterVolatility{};
    TermPair<PeriodParameters> directionalMovement{{{14, kUnitDays}, {11, kUnitWeeks}}};
    std::array<std::int32_t, 4> reservedAfterDirectionalMovement{0, 1, 1, 0};
    TermPair<PeriodParameters> relativeStrength{{{14, kUnitDays}, {11, kUnitWeeks}}};
    std::int32_t rsiLowerThreshold = 30; // stored, never read
    std::int32_t rsiUpperThreshold = 70; // stored, never read
    TermPair<AverageParameters> volumeAverage{
        {{14, kUnitDays, 0, false}, {11, kUnitWeeks, 0, false}}};
    TermPair<BreakOutParameters> breakOut{{{kUnitDays, 3, 0.01f}, {kUnitWeeks, 3, 0.01f}}};
    TermPair<float> macdSignalPeriod{9.0f, 9.0f}; // days in the short term, weeks in the long term

    friend bool operator==(const TechniqueParameters &, const TechniqueParameters &) = default;

    // The stored record: every field little-endian at its offset, flags as one byte (1 or 0) followed by
    // three zero bytes.
    Bytes toBytes() const;
    // A stored record of exactly kSize bytes (a flag byte other than 0 reads as true); nullopt otherwise.
    static std::optional<TechniqueParameters> fromBytes(std::span<const std::uint8_t> bytes);

    // A record in the layout of settings versions below 4.15 (kSize bytes, 272 of them used; no band
    // widths), carried over to this layout: each field to its new place, the band widths 0 (one standard
    // deviation over all data), the reserved words and ranges 0. nullopt unless exactly kSize bytes.
    static std::optional<TechniqueParameters> fromOldLayoutBytes(std::span<const std::uint8_t> bytes);
    // The defaults of the old layout, carried over likewise.
    static TechniqueParameters oldLayoutDefaults();

    // Every stored field in order, as text (for dumps and logs).
    std::vector<TechniqueParameterField> describeFields() const;

    // The test by which a stored record is taken to be in a layout at all: the long-term moving
    // average 1 period (offset 16, or 12 in the old layout) lies in 2..1000.
    bool passesLayoutTest() const;

    // The first field that breaks a rule, in stored order: every integer period of a calculation in
    // 2..1000; exponential-average and MACD signal periods, parabolic steps and volatility constants
    // finite and above 0; each parabolic maximum finite and at least its step. Units, band widths, flags,
    // the break-out fields and the reserved words are not checked. nullopt when every rule holds.
    std::optional<ParameterProblem> findProblem() const;
};

} // namespace qb
