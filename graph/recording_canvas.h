// A canvas that draws nothing and records every call as one line of text, with fixed text metrics (6
// pixels per character, 13 high), so that tests and qbtool can read what a paint drew:
//   pen C W | brush C | moveto X Y | lineto X Y | fill L T R B | rect L T R B | polygon X1 Y1 X2 Y2 ...
//   ellipse L T R B | pie L T R B X3 Y3 X4 Y4 | text X Y "TEXT" | snapshot | restore
// C is the colour as 8 upper-case hex digits, or clBtnFace / clWindowFrame. TEXT escapes '"' and '\'
// with a '\', and any byte outside printable ASCII as \xNN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/canvas.h"

namespace qb {

class RecordingCanvas final : public Canvas
{
public:
    static constexpr std::int32_t kCharWidth = 6, kTextHeight = 13;

    RecordingCanvas(std::int32_t width, std::int32_t height)
        : width_(width)
        , height_(height)
    {}

    const std::vector<std::string> &operations() const { return operations_; }
    void clear() { operations_.clear(); }

    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void moveTo(std::int32_t x, std::int32_t y) override;
    void lineTo(std::int32_t x, std::int32_t y) override;
    void fillRect(const Rect &rect) override;
    void rectangle(const Rect &rect) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(const Rect &box) override;
    void pie(const Rect &box, Point start, Point end) override;
    void textOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    std::int32_t textWidth(std::string_view text) override;
    std::int32_t textHeight(std::string_view text) override;
    void takeSnapshot() override;
    void restoreSnapshot() override;

protected:
    void penChanged() override;
    void brushChanged() override;

private:
    std::int32_t width_, height_;
    std::vector<std::string> operations_;
};

// The colour as the recorded lines write it.
std::string recordedColour(TColor colour);

} // namespace qb
