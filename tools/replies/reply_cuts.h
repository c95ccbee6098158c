// A reply stream cut into the blocks of a download: at given offsets, every n bytes, or at places
// drawn from a seed. The blocks are views of the stream, in order, and together hold every byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qb::replies {

using Blocks = std::vector<std::span<const std::uint8_t>>;

// Cuts at each offset (ascending; an offset repeated gives an empty block, one past the end is left
// out).
Blocks cutAt(std::span<const std::uint8_t> stream, const std::vector<std::size_t> &offsets);
// Blocks of n bytes (n > 0), the last one shorter.
Blocks cutEvery(std::span<const std::uint8_t> stream, std::size_t n);
// Blocks of 1 to `largest` bytes, half of them short (up to 16 bytes), the same for the same seed.
Blocks cutRandomly(std::span<const std::uint8_t> stream, std::uint32_t seed, std::size_t largest);

} // namespace qb::replies
