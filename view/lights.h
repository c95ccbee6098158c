// The signal lights of the main toolbar. Each of the 22 positions of the lights has its button, hint,
// the mainPFO column that stores its letter, three images (for 'B', for 'S', for any other letter) and
// the trace codes that a click and a right-button press on it send to the graph; the candle button
// sits beside them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "graph/graph.h"
#include "graph/graph_lights.h"

namespace qb {

class Database;

struct LightButton
{
    int button; // ToolButton<n>
    std::string_view hint;
    std::string_view field; // the mainPFO column of its letter; empty for the break-out lights
    int buyImage, sellImage, otherImage;
    // What a click sends with the button's new Down state; none for the break-out lights, whose
    // clicks redraw the Gann and break-out lines.
    std::optional<GraphTraceCode> clickCode;
    // What a right-button press sends with on = false (the band toggles of the averages).
    std::optional<GraphTraceCode> rightButtonCode;
};

inline constexpr int kShortBreakOutLight = 18;
inline constexpr int kLongBreakOutLight = 19;

// By position.
const std::array<LightButton, kSignalLightCount> &lightButtons();
// The image that shows the letter at the position: its 'B' image for 'B', its 'S' image for 'S' and
// its third image for every other value (lower case, 'H', '-', a blank, 0).
int lightImage(int position, char letter);

// The candle button: not a light, a check button beside them.
inline constexpr int kCandleButton = 32;
inline constexpr GraphTraceCode kCandleTraceCode = 34;
inline constexpr int kCandleImage = 34;

// The code a click on the button sends with its Down state: a light's click code or the candles;
// none for every other button.
std::optional<GraphTraceCode> clickCodeOfButton(int button);

// The stock's stored letters, read by its key (no cursor of the data module moves): each column's
// integer, its lowest byte the letter (NULL reads 0). The break-out positions hold 0: no column stores
// them. Nullopt when mainPFO holds no such stock.
std::optional<SignalLights> readStockLightLetters(Database &db, std::string_view abbrevPfo);

} // namespace qb
