// Cutting a reply stream into blocks.
#include "replies/reply_cuts.h"

#include <algorithm>
#include <random>

namespace qb::replies {

// An offset that is skipped leaves the blocks as they are, so the cut never goes backwards or past
// the end. The bytes after the last usable offset form a final block.
Blocks cutAt(std::span<const std::uint8_t> stream, const std::vector<std::size_t> &offsets)
{
    Blocks blocks;
    std::size_t from = 0;
    for (const std::size_t offset : offsets) {
        if (offset > stream.size() || offset < from)
            continue;
        blocks.push_back(stream.subspan(from, offset - from));
        from = offset;
    }
    // For 10 bytes and offsets {4, 10} the blocks are [0,4) and [4,10), with no tail. An empty
    // stream with no usable offset still gives one empty block.
    if (from < stream.size() || blocks.empty())
        blocks.push_back(stream.subspan(from));
    return blocks;
}

Blocks cutEvery(std::span<const std::uint8_t> stream, std::size_t n)
{
    Blocks blocks;
    for (std::size_t from = 0; from < stream.size(); from += n)
        blocks.push_back(stream.subspan(from, std::min(n, stream.size() - from)));
    if (blocks.empty())
        blocks.push_back(stream);
    return blocks;
}

Blocks cutRandomly(std::span<const std::uint8_t> stream, std::uint32_t seed, std::size_t largest)
{
    // The engine's raw numbers, not a distribution: the same blocks with every standard library.
    std::mt19937 engine(seed);
    Blocks blocks;
    for (std::size_t from = 0; from < stream.size();) {
        // One engine number picks this block's limit and a second picks its size, from 1 to that
        // limit, cut short at the stream's end.
        const std::size_t limit = engine() % 2 == 0 ? std::min<std::size_t>(16, largest) : largest;
        const std::size_t size = std::min<std::size_t>(1 + engine() % limit, stream.size() - from);
        blocks.push_back(stream.subspan(from, size));
        from += size;
    }
    if (blocks.empty())
        blocks.push_back(stream);
    return blocks;
}

} // namespace qb::replies
