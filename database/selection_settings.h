// The last signal search's settings, kept as the 20-byte record "Selection", and the lights pattern
// "Techniques": one letter per signal light, 'B' where a buy light is required.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qb {

struct SelectionSettings
{
    static constexpr std::size_t kSize = 20;
    using Bytes = std::array<std::uint8_t, kSize>;

    std::int32_t term = 0; // 0 short, 1 long
    std::int32_t technique
        = 0; // 0 "Bollinger Bands" .. 9 "Volume Moving Average", in the search's order
    std::int32_t direction = 0;        // 0 buy signal, 1 sell signal
    std::int32_t closeness = 10;       // percent
    std::int32_t minimumVolume = 1000; // minimum average volume

    friend bool operator==(const SelectionSettings &, const SelectionSettings &) = default;

    // Five little-endian int32 in the order above.
    Bytes toBytes() const;
    // nullopt unless exactly kSize bytes.
    static std::optional<SelectionSettings> fromBytes(std::span<const std::uint8_t> bytes);
};

inline constexpr std::size_t kLightsPatternLength = 22;
inline constexpr std::string_view kDefaultLightsPattern = "B-B--B-B--------------";

// The pattern cut to 22 letters, or padded with '-' (no light required) to 22.
std::string normalisedLightsPattern(std::string_view text);

} // namespace qb
