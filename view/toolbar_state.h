// The main toolbar's saved state: the Down states of its buttons as the 35-byte record that the graph
// applies ("Button Save"), the graph's bar width ("XWidth"), and what a stored record brings back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graph/graph.h"

namespace qb {

class Registry;

// Down states of ToolButton1 .. ToolButton32, indexed by the button's number (0 and 6 name none).
inline constexpr int kLastToolButton = 32;
using ToolButtonStates = std::array<bool, kLastToolButton + 1>;

// Byte i holds 1 while ToolButton i+1 is down; byte 5 (there is no ToolButton6) and bytes 32 to 34
// are always 0.
GraphDisplayOptions displayOptionsFromDownStates(const ToolButtonStates &down);
// The Down states a record sets back: buttons 1 to 5 and 7 to 32 from their bytes (non-zero = down).
ToolButtonStates downStatesFromDisplayOptions(const GraphDisplayOptions &record);

// The trace codes of the traces the record re-creates, in byte order: the indicator lights, the MACD
// lights and the candle button that were down.
std::vector<GraphTraceCode> restoredTraceCodes(const GraphDisplayOptions &record);
// The Gann lines it re-creates: short-term (byte 27, ToolButton28) and long-term (byte 28, ToolButton29).
struct GannFlags
{
    bool shortTerm = false;
    bool longTerm = false;
};
GannFlags restoredGannFlags(const GraphDisplayOptions &record);

// "Button Save" and "XWidth" as stored under the product key.
struct StoredToolBarState
{
    // The stored size of "Button Save"; nullopt when the value is missing.
    std::optional<std::size_t> storedSize;
    // The record, only when exactly 35 bytes of binary data are stored: anything else restores nothing.
    std::optional<GraphDisplayOptions> record;
    // The bar width, read only with a record: 1 when missing, unreadable or below 1.
    std::int32_t xWidth = 1;
};

// Opens the product key (creating it when missing) and reads both values; a store that fails reads as
// nothing stored.
StoredToolBarState ReadToolBarState(Registry &registry);
// Writes both values under the product key (created when missing); false when either write failed
// (what was written stays).
bool WriteToolBarState(Registry &registry, const GraphDisplayOptions &record, std::int32_t xWidth);

} // namespace qb
