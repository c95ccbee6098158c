// What the graph subcommands share: a host that paints nothing, colours, dates and trace codes as
// text, numbers from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graph/colour.h"
#include "graph/graph.h"
#include "options.h"

namespace qb {
class TQuillbarrowDataModule;
}

namespace qbtool {

// Takes no repaint request and shows no scroll bar, 16 pixels high: the subcommands print the graph's
// state instead.
class HeadlessGraphHost final : public qb::GraphHost
{
public:
    void Repaint() override {}
    void ScrollBarChanged(const qb::GraphScrollBar &) override {}
    std::int32_t ScrollBarHeight() const override { return 16; }
};

// The colour as 8 upper-case hex digits of its 32 bits.
std::string colourHex(qb::TColor colour);
// A colour as a decimal number or as "0x" and up to 8 hex digits (the 32 bits).
std::optional<qb::TColor> parseColour(const std::string &text);
// Toolbar trace codes, comma-separated: "2+" switches code 2 on, "2-" or "2" off.
using TraceCodes = std::vector<std::pair<qb::GraphTraceCode, bool>>;
std::optional<TraceCodes> parseTraceCodes(const std::string &list);
// Puts the stock list on the stock's row and loads its price table as it stands; false, with the
// reason on stderr, when the stock or its table is not there.
bool loadStockTable(qb::TQuillbarrowDataModule &dm,
                    const std::string &stock,
                    qb::GraphDataSet &data,
                    const char *command);
// yyyymmdd, or "-" for a date no calendar holds (a foreign table's dates may be anything).
std::string dayText(double day);
// A value of the graph (a scale's bound, a line's price) with up to 7 significant digits.
std::string valueText(float value);

} // namespace qbtool
