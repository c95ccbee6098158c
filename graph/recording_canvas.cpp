// The recording canvas's lines.
#include "graph/recording_canvas.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>

namespace qb {
namespace {

// Example: numbers("moveto", {3, -4}) gives "moveto 3 -4".
std::string numbers(std::string_view name, std::initializer_list<std::int64_t> values)
{
    std::string line(name);
    for (const std::int64_t v : values) {
        line += ' ';
        line += std::to_string(v);
    }
    return line;
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Escaping quote and backslash keeps the closing quote the only bare one, so a reader can
        // find where the text ends.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            // Four characters plus the terminating NUL.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

} // namespace

std::string recordedColour(TColor colour)
{
    // The two named colours are written by name. Every other colour is written as its 32-bit value
    // in eight hex digits.
    if (colour == clBtnFace)
        return "clBtnFace";
    if (colour == clWindowFrame)
        return "clWindowFrame";
    // Eight digits plus the terminating NUL.
    char hex[9];
    std::snprintf(hex,
                  sizeof hex,
                  "%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(colour)));
    return hex;
}

void RecordingCanvas::penChanged()
{
    operations_.push_back("pen " + recordedColour(penColour()) + " " + std::to_string(penWidth()));
}

void RecordingCanvas::brushChanged()
{
    operations_.push_back("brush " + recordedColour(brushColour()));
}

void RecordingCanvas::moveTo(std::int32_t x, std::int32_t y)
{
    operations_.push_back(numbers("moveto", {x, y}));
}

void RecordingCanvas::lineTo(std::int32_t x, std::int32_t y)
{
    operations_.push_back(numbers("lineto", {x, y}));
}

void RecordingCanvas::fillRect(const Rect &r)
{
    operations_.push_back(numbers("fill", {r.left, r.top, r.right, r.bottom}));
}

void RecordingCanvas::rectangle(const Rect &r)
{
    operations_.push_back(numbers("rect", {r.left, r.top, r.right, r.bottom}));
}

void RecordingCanvas::polygon(std::span<const Point> points)
{
    // Points are written as x y pairs in the order given. An empty span records "polygon" alone.
    std::string line = "polygon";
    for (const Point &p : points) {
        line += ' ';
        line += std::to_string(p.x);
        line += ' ';
        line += std::to_string(p.y);
    }
    operations_.push_back(std::move(line));
}

void RecordingCanvas::ellipse(const Rect &b)
{
    operations_.push_back(numbers("ellipse", {b.left, b.top, b.right, b.bottom}));
}

void RecordingCanvas::pie(const Rect &b, Point start, Point end)
{
    operations_.push_back(
        numbers("pie", {b.left, b.top, b.right, b.bottom, start.x, start.y, end.x, end.y}));
}

void RecordingCanvas::textOut(std::int32_t x, std::int32_t y, std::string_view text)
{
    operations_.push_back(numbers("text", {x, y}) + " " + quoted(text));
}

std::int32_t RecordingCanvas::textWidth(std::string_view text)
{
    // The character count is capped so that count times kCharWidth cannot pass the int32 maximum.
    constexpr std::size_t kLongest = std::numeric_limits<std::int32_t>::max() / kCharWidth;
    return static_cast<std::int32_t>(std::min(text.size(), kLongest)) * kCharWidth;
}

std::int32_t RecordingCanvas::textHeight(std::string_view)
{
    // Every text, empty or not, reports the same height.
    return kTextHeight;
}

void RecordingCanvas::takeSnapshot()
{
    operations_.push_back("snapshot");
}

void RecordingCanvas::restoreSnapshot()
{
    operations_.push_back("restore");
}

} // namespace qb
