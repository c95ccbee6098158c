// The canvas's pen and brush state.
#include "graph/canvas.h"

namespace qb {

void Canvas::setPen(TColor colour, std::int32_t width)
{
    if (colour == penColour_ && width == penWidth_)
        return;
    penColour_ = colour;
    penWidth_ = width;
    penChanged();
}

void Canvas::setBrush(TColor colour)
{
    if (colour == brushColour_)
        return;
    brushColour_ = colour;
    brushChanged();
}

} // namespace qb
