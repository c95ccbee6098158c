// The graph's Canvas over a QImage, painted with QPainter without antialiasing so that pixels fall as
// the drawing rules say. Colours: clBtnFace is the palette's Button colour, the other system colours
// (clWindowFrame among them) are black. Texts arrive single-byte (Windows-1252), as the tables hold
// them. The pen and the brush reach the painter only when a drawing uses them. Needs a
// QGuiApplication for its font and palette.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <optional>
#include <utility>

#include "graph/canvas.h"

namespace qb::ui {

// The colour of a TColor: clBtnFace is the face given, the other system colours (the top bit set) are
// black.
QColor qColorOf(TColor colour, const QColor &buttonFace);
// The TColor of a colour (its red, green and blue).
TColor tColorOf(const QColor &colour);

class QPainterCanvas final : public Canvas
{
public:
    // Paints on the image, which outlives the canvas.
    explicit QPainterCanvas(QImage &image);

    std::int32_t width() const override { return image_.width(); }
    std::int32_t height() const override { return image_.height(); }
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

private:
    QColor colourOf(TColor colour) const;
    void applyPen();
    void applyBrush();
    // A line of one pixel's width by the rule of lineTo, whichever way it runs.
    void thinLine(QPoint from, QPoint to);

    QImage &image_;
    QPainter painter_;
    QFontMetrics metrics_;
    QColor buttonFace_;
    QPoint position_;
    QImage snapshot_;
    // What the painter holds; nullopt until given.
    std::optional<std::pair<TColor, std::int32_t>> painterPen_;
    std::optional<TColor> painterBrush_;
};

} // namespace qb::ui
