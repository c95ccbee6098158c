// Technique-parameter records for the tests of the record and of the settings store: golden byte
// strings made independently of the code under test by technique_parameters_golden.py, and the record
// its "distinct" bytes hold.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/technique_parameters.h"

namespace qb::test {

std::vector<std::uint8_t> fromHex(std::string_view hex);

// The defaults, current layout and old layout.
std::vector<std::uint8_t> currentDefaultBytes();
std::vector<std::uint8_t> oldDefaultBytes();
// A record whose every field tells its offset, current layout and carried into the old layout.
std::vector<std::uint8_t> currentDistinctBytes();
std::vector<std::uint8_t> oldDistinctBytes();
TechniqueParameters distinctRecord();

// Puts a little-endian int32 or float32 at `offset`.
void putInt32(std::vector<std::uint8_t> &bytes, std::size_t offset, std::int32_t value);
void putFloat(std::vector<std::uint8_t> &bytes, std::size_t offset, float value);

} // namespace qb::test
