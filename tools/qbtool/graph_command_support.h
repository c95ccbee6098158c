// What the graph subcommands share: a host that paints nothing, colours as text, numbers from the
#pragma once
// command line.
#include <cstdint>
#include <optional>
#include <string>

#include "graph/colour.h"
#include "graph/graph.h"

namespace qbtool {

// Takes no repaint request and shows no scroll bar: the subcommands print the graph's state instead.
class HeadlessGraphHost final : public qb::GraphHost
{
public:
    void Repaint() override {}
    void ScrollBarChanged(const qb::GraphScrollBar &) override {}
};

// The colour as 8 upper-case hex digits of its 32 bits.
std::string colourHex(qb::TColor colour);
// A whole decimal number of 32 bits.
std::optional<std::int32_t> parseInt32(const std::string &text);
// A colour as a decimal number or as "0x" and up to 8 hex digits (the 32 bits).
std::optional<qb::TColor> parseColour(const std::string &text);

} // namespace qbtool
