// The technique lights of the main toolbar as the price graph drives them: 22 letters, one per
// technique and term, and the window that shows them. When the graph's Date Line stands on an earlier
// day the graph hands over the lights it decided for that day; on the last day the window shows the
// lights stored with the stock.
#pragma once

#include <array>
#include <cstddef>

namespace qb {

// Positions 0-8 the short-term directional movement, exponential moving averages 1 and 2, moving
// averages 1 and 2, parabolic system, RSI, volume average and volatility system; 9-17 the same long
// term; 18 and 19 the short- and long-term break-out; 20 and 21 the short- and long-term MACD. Each
// letter is 'B' buy, 'S' sell or 'H' hold.
inline constexpr std::size_t kSignalLightCount = 22;
using SignalLights = std::array<char, kSignalLightCount>;

class GraphLights
{
public:
    // Shows the 22 lights: 'B' the buy image, 'S' the sell image, any other letter the hold image.
    virtual void DisplayLights(const SignalLights &lights) = 0;
    // Shows the signals stored with the current stock on the 20 technique lights; the two break-out
    // lights keep what they show.
    virtual void DisplayStockLights() = 0;

protected:
    ~GraphLights() = default;
};

} // namespace qb
