// Fault descriptions.
#include "faults.h"

#include <charconv>
#include <stdexcept>

namespace qbserver {
namespace {

// One entry of the table that maps a fault's text to its kind.
struct Name
{
    std::string_view text;
    FaultKind kind;
};

// Searched in order by parseFault; the first entry whose text matches decides the kind.
constexpr Name kNames[] = {
    {"crc-high", FaultKind::CrcHigh},
    {"crc-low", FaultKind::CrcLow},
    {"plain-crc", FaultKind::PlainCrc},
    {"number", FaultKind::Number},
    {"complement", FaultKind::Complement},
    {"control", FaultKind::Control},
    {"length", FaultKind::Length},
    {"stall", FaultKind::Stall},
    {"short", FaultKind::Short},
    {"close", FaultKind::Close},
    {"no-first-byte", FaultKind::NoFirstByte},
    {"no-k", FaultKind::NoK},
    {"bad-k", FaultKind::BadK},
    {"lost-header", FaultKind::LostHeader},
    {"lost-crc", FaultKind::LostCrc},
};

// The whole text must be a number: "3x" and "" both throw; whole only goes into the message.
template<class T>
T parseNumber(std::string_view text, std::string_view whole)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("bad fault '" + std::string(whole) + "'");
    return value;
}

} // namespace

// The suffixes are removed from the right: "*TIMES" from the first '*', then "@BLOCK" from the
// first '@', then "stall:S"; so "stall:1.5@3*2" gives Stall at block 3, 1.5 seconds, twice. Unset
// parts keep block 0 and times 1.
Fault parseFault(std::string_view text)
{
    Fault fault;
    const std::string_view whole = text;
    if (const auto star = text.find('*'); star != std::string_view::npos) {
        fault.times = parseNumber<int>(text.substr(star + 1), whole);
        if (fault.times < 1)
            throw std::invalid_argument("bad fault '" + std::string(whole) + "'");
        text = text.substr(0, star);
    }
    std::string_view kind = text;
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        fault.block = parseNumber<std::uint32_t>(text.substr(at + 1), text);
        kind = text.substr(0, at);
    }
    if (kind.starts_with("stall:")) {
        fault.seconds = parseNumber<double>(kind.substr(6), text);
        if (fault.seconds < 0)
            throw std::invalid_argument("bad fault '" + std::string(text) + "'");
        kind = "stall";
    }
    // The extra condition rejects a bare "stall" without seconds, which the table alone would
    // accept.
    for (const Name &name : kNames)
        if (name.text == kind && (kind != "stall" || text.starts_with("stall:"))) {
            fault.kind = name.kind;
            return fault;
        }
    throw std::invalid_argument("unknown fault '" + std::string(text) + "'");
}

// Returns the first match; the pointer points into faults and is valid only while that vector is
// unchanged.
const Fault *faultAt(const std::vector<Fault> &faults, FaultKind kind, std::uint32_t block)
{
    for (const Fault &fault : faults)
        if (fault.kind == kind && fault.block == block)
            return &fault;
    return nullptr;
}

// Ignores the block number: true if the kind appears at any block.
bool hasFault(const std::vector<Fault> &faults, FaultKind kind)
{
    for (const Fault &fault : faults)
        if (fault.kind == kind)
            return true;
    return false;
}

} // namespace qbserver
