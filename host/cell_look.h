#pragma once
// How a cell looks, on screen and on paper alike: its font, colours,
// alignment and border lines from its format, and how far its text runs on
// over the empty cells to its right.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>

#include <cstdint>
#include <functional>

class QPainter;

namespace xl {
class Range;
struct Border;
struct Font;
}  // namespace xl

namespace host {

// Excel's colour number (0xBBGGRR).
QColor color_of(std::int32_t bgr);
// The font at its size in points.
QFont font_of(const xl::Font& font);
// General alignment puts numbers right and texts left.
Qt::Alignment alignment_of(const xl::Range& cell);

// The outer edges of a cell or merge drawn on rect; unit is the size of a
// screen pixel in the painter's units (1 on screen, 0.75 in points).
void draw_borders(QPainter& painter, const xl::Range& area, const QRectF& rect, double unit);

// The width a text takes beyond its cell: the widths of the cells to the
// right (width(column), nothing for a hidden one) are added while the next
// is empty (empty(column)) and the text still does not fit. Only a text that
// neither wraps nor stands right or centred runs on.
double run_on_width(double text_width, double cell_width, int column, int last_column,
                    const std::function<bool(int)>& empty, const std::function<double(int)>& width);

}  // namespace host
