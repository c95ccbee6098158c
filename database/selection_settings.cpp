// The selection record's bytes and the lights pattern's length.
#include "database/selection_settings.h"

#include "platform/binary_io.h"

namespace qb {

SelectionSettings::Bytes SelectionSettings::toBytes() const
{
    BufferWriter out;
    // Five int32 values of four bytes each fill exactly kSize (20) bytes, written in the
    // declaration order that fromBytes reads back.
    for (std::int32_t v : {term, technique, direction, closeness, minimumVolume})
        out.i32(v);
    Bytes bytes;
    std::copy(out.bytes().begin(), out.bytes().end(), bytes.begin());
    return bytes;
}

std::optional<SelectionSettings> SelectionSettings::fromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    SelectionSettings s;
    BufferReader in(bytes);
    for (std::int32_t *v : {&s.term, &s.technique, &s.direction, &s.closeness, &s.minimumVolume})
        in.i32(*v);
    return s;
}

std::string normalisedLightsPattern(std::string_view text)
{
    // substr clips a count past the end, and resize pads only a short text: "BB" becomes "BB"
    // followed by 20 '-'.
    std::string pattern(text.substr(0, kLightsPatternLength));
    pattern.resize(kLightsPatternLength, '-');
    return pattern;
}

} // namespace qb
