// What the graph draws onto: a pixel surface with the drawing rules of the class library's canvas.
// - The pen has a colour and a width; it is solid with flat caps, and a width below 1 draws as 1.
// - lineTo draws from the pen position to the point and leaves the end pixel unpainted.
// - fillRect fills with the brush; rectangle outlines with the pen and fills inside with the brush. Both
//   exclude the right column and the bottom row; corners given in either order mean the same rectangle.
// - polygon is outlined with the pen and filled with the brush; ellipse and pie likewise within their
//   box (right and bottom excluded). pie runs counter-clockwise from the radial through `start` to the
//   radial through `end`.
// - textOut writes the text (single-byte, as the tables hold it) in black with its top-left corner at
//   the point, on a background of the brush colour.
// - A snapshot keeps the picture as it stands, for a drag to draw over and restore.
// Pen and brush changes reach the surface only when they change something.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "graph/colour.h"
#include "graph/geometry.h"

namespace qb {

class Canvas
{
public:
    virtual ~Canvas() = default;

    void setPen(TColor colour, std::int32_t width);
    void setPenColour(TColor colour) { setPen(colour, penWidth_); }
    void setBrush(TColor colour);
    TColor penColour() const { return penColour_; }
    std::int32_t penWidth() const { return penWidth_; }
    TColor brushColour() const { return brushColour_; }

    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;

    virtual void moveTo(std::int32_t x, std::int32_t y) = 0;
    virtual void lineTo(std::int32_t x, std::int32_t y) = 0;
    virtual void fillRect(const Rect &rect) = 0;
    virtual void rectangle(const Rect &rect) = 0;
    virtual void polygon(std::span<const Point> points) = 0;
    virtual void ellipse(const Rect &box) = 0;
    virtual void pie(const Rect &box, Point start, Point end) = 0;
    virtual void textOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;
    virtual std::int32_t textWidth(std::string_view text) = 0;
    virtual std::int32_t textHeight(std::string_view text) = 0;

    // moveTo and lineTo.
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
    {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }

    virtual void takeSnapshot() = 0;
    virtual void restoreSnapshot() = 0;

protected:
    // The pen or the brush took a new value (read it through the accessors).
    virtual void penChanged() {}
    virtual void brushChanged() {}

private:
    TColor penColour_ = clBlack;
    std::int32_t penWidth_ = 1;
    TColor brushColour_ = clWhite;
};

} // namespace qb
