#pragma once
// How a cell looks, on screen and on paper alike: its font, colours,
// alignment and border lines from its format, its text drawn (a number too
// wide for its cell as "#"s, never cut), and how far a text runs on over
// the empty cells to its right.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;
class QPaintDevice;

namespace xl {
class Range;
class Worksheet;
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
// The same on the grid, whose cells are drawn one by one over their own
// pixels: a cell draws the lines it shares with the cells right of and
// below it on its last pixels (where the gridlines run), with whichever of
// the two facing sides has one, and its left and top edges only at the
// sheet's first column and row. A thin line is one pixel, as on paper.
void draw_grid_borders(QPainter& painter, const xl::Range& area, const QRect& rect);

// The width of the widest digit of the sheet's standard font on device, in
// its pixels: the unit its column widths count in.
double digit_width(const xl::Worksheet& sheet, const QPaintDevice& device);

// Where a sheet's cells are drawn: the device their texts are measured on,
// the size of a screen pixel in the painter's units (1 on screen, 0.75 on a
// page drawn in points), the divisor of the fonts' point sizes (a page's
// painter is already scaled to points) and each column's drawn width (0 for
// a hidden one) up to the last column drawn.
struct Surface {
    const QPaintDevice* device = nullptr;
    double unit = 1;
    double font_scale = 1;
    std::function<double(int)> width;
    int last_column = 0;
};

// A cell's text as it is drawn.
struct CellText {
    QString text;
    QFont font;
    QColor color;  // invalid: automatic
    Qt::Alignment alignment;
    bool wrap = false;
    bool number = false;  // never cut and never runs on
    double value = 0;     // of a number, and its format code: a number too
    std::string format;   // wide for its cell is shown to fit
};
CellText text_of(const xl::Range& cell, const Surface& surface);

// Draws a text in rect (its cell, or its cell and those it runs on over),
// clipped to clip. A number that does not fit shows fewer decimals or the
// scientific form in General, else "#" filling the cell.
void draw_text(QPainter& painter, const CellText& text, const QRectF& rect, const QRectF& clip, const Surface& surface);

// The columns a text drawn over a cell covers: the cell's own text, or a
// text from the left that runs on over it. A text that neither wraps nor
// stands right or centred, and is not a number nor merged, runs on over
// the empty cells to its right while it does not fit. {column, column} for
// an empty cell nothing runs on over.
struct Span {
    int first = 0;
    int last = 0;
};
Span text_span(xl::Worksheet& sheet, int row, int column, const Surface& surface);

// The drawn width of columns first..last.
double columns_width(const Surface& surface, int first, int last);

}  // namespace host
