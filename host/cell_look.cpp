#include "cell_look.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "xl/book_data.h"
#include "xl/number_format.h"
#include "xl/xl.h"

namespace host {
namespace {

// Pen width (screen pixels) and style of a border line.
struct Stroke {
    xl::BorderLine line;
    double width;
    Qt::PenStyle style;
};
constexpr Stroke strokes[] = {
    {xl::BorderLine::hair, 1, Qt::DotLine},          {xl::BorderLine::thin, 1, Qt::SolidLine},
    {xl::BorderLine::medium, 2, Qt::SolidLine},      {xl::BorderLine::thick, 3, Qt::SolidLine},
    {xl::BorderLine::double_line, 3, Qt::SolidLine}, {xl::BorderLine::dotted, 1, Qt::DotLine},
    {xl::BorderLine::dashed, 1, Qt::DashLine},       {xl::BorderLine::medium_dashed, 2, Qt::DashLine},
    {xl::BorderLine::dash_dot, 1, Qt::DashDotLine},  {xl::BorderLine::medium_dash_dot, 2, Qt::DashDotLine},
    {xl::BorderLine::dash_dot_dot, 1, Qt::DashDotDotLine},
    {xl::BorderLine::medium_dash_dot_dot, 2, Qt::DashDotDotLine},
    {xl::BorderLine::slant_dash_dot, 2, Qt::DashDotLine},
};

void draw_border(QPainter& painter, const xl::Border& border, const QLineF& line, double unit) {
    for (const Stroke& s : strokes) {
        if (s.line != border.line) continue;
        const QColor color = border.color == xl::automatic_color ? QColor(Qt::black) : color_of(border.color);
        painter.setPen(QPen(color, s.width * unit, s.style));
        painter.drawLine(line);
    }
}

// Room between a cell's edges and its text, in screen pixels.
constexpr double text_margin = 2;

double advance(const QString& text, const QFont& font, const Surface& surface) {
    return QFontMetricsF(font, surface.device).horizontalAdvance(text);
}

// A cell free for a text from the left to run on over: it shows nothing
// and is not merged.
bool is_free(const xl::Range& cell) { return !cell.merge_cells() && cell.text().empty(); }

// The width a cell's text needs to run on, its margins included; 0 when it
// may not run on.
double run_on_width(const xl::Range& cell, const Surface& surface) {
    if (cell.merge_cells()) return 0;
    const CellText text = text_of(cell, surface);
    if (text.text.isEmpty() || text.wrap || text.number || !(text.alignment & Qt::AlignLeft)) return 0;
    return advance(text.text, text.font, surface) + 2 * text_margin * surface.unit;
}

// A number too wide for its cell. In General it loses decimals, then goes
// scientific, as the spreadsheet program shows it; otherwise, or when not
// even that fits, "#" fills the cell: a figure cut short reads as another
// figure.
QString fitted_number(const CellText& text, double room, const Surface& surface) {
    for (int width = static_cast<int>(text.text.size()) - 1; width >= 1; --width) {
        const std::optional<std::string> general = xl::display_general(text.value, text.format, width);
        if (!general) break;
        const QString shown = QString::fromStdString(*general);
        if (advance(shown, text.font, surface) <= room) return shown;
    }
    const double hash = advance(QStringLiteral("#"), text.font, surface);
    return QString(std::max(1, int(room / hash)), QLatin1Char('#'));
}

}  // namespace

QColor color_of(std::int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QFont font_of(const xl::Font& font) {
    QFont qfont(QString::fromStdString(font.name));
    qfont.setPointSizeF(font.size);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    return qfont;
}

Qt::Alignment alignment_of(const xl::Range& cell) {
    Qt::Alignment align;
    switch (cell.horizontal_alignment()) {
    case xl::HAlign::left: align = Qt::AlignLeft; break;
    case xl::HAlign::center: align = Qt::AlignHCenter; break;
    case xl::HAlign::right: align = Qt::AlignRight; break;
    case xl::HAlign::justify: align = Qt::AlignJustify; break;
    default: align = cell.value().is_numeric() ? Qt::AlignRight : Qt::AlignLeft; break;
    }
    switch (cell.vertical_alignment()) {
    case xl::VAlign::top: return align | Qt::AlignTop;
    case xl::VAlign::center: return align | Qt::AlignVCenter;
    default: return align | Qt::AlignBottom;
    }
}

void draw_borders(QPainter& painter, const xl::Range& area, const QRectF& rect, double unit) {
    painter.save();
    draw_border(painter, area.border(xl::BorderEdge::left), QLineF(rect.topLeft(), rect.bottomLeft()), unit);
    draw_border(painter, area.border(xl::BorderEdge::top), QLineF(rect.topLeft(), rect.topRight()), unit);
    draw_border(painter, area.border(xl::BorderEdge::right), QLineF(rect.topRight(), rect.bottomRight()), unit);
    draw_border(painter, area.border(xl::BorderEdge::bottom), QLineF(rect.bottomLeft(), rect.bottomRight()), unit);
    painter.restore();
}

void draw_grid_borders(QPainter& painter, const xl::Range& area, const QRect& rect) {
    xl::Worksheet& sheet = area.worksheet();
    // The side of the area, or the neighbour's facing side when it has none.
    auto shared = [](xl::Border own, const xl::Border& facing) { return own.line == xl::BorderLine::none ? facing : own; };
    xl::Border right = area.border(xl::BorderEdge::right);
    if (area.last_column() < xl::max_columns)
        right = shared(right, sheet.cells(area.row(), area.last_column() + 1).border(xl::BorderEdge::left));
    xl::Border bottom = area.border(xl::BorderEdge::bottom);
    if (area.last_row() < xl::max_rows)
        bottom = shared(bottom, sheet.cells(area.last_row() + 1, area.column()).border(xl::BorderEdge::top));
    const QRectF pixels(rect.adjusted(0, 0, -1, -1));
    painter.save();
    draw_border(painter, right, QLineF(pixels.topRight(), pixels.bottomRight()), 1);
    draw_border(painter, bottom, QLineF(pixels.bottomLeft(), pixels.bottomRight()), 1);
    if (area.column() == 1) draw_border(painter, area.border(xl::BorderEdge::left), QLineF(pixels.topLeft(), pixels.bottomLeft()), 1);
    if (area.row() == 1) draw_border(painter, area.border(xl::BorderEdge::top), QLineF(pixels.topLeft(), pixels.topRight()), 1);
    painter.restore();
}

double digit_width(const xl::Worksheet& sheet, const QPaintDevice& device) {
    const QFontMetricsF metrics(font_of(sheet.workbook().data().styles.style(0).font), &device);
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

CellText text_of(const xl::Range& cell, const Surface& surface) {
    const xl::Font font = cell.font();
    CellText text;
    text.text = QString::fromStdString(cell.text());
    text.font = font_of(font);
    text.font.setPointSizeF(font.size / surface.font_scale);
    if (font.color != xl::automatic_color) text.color = color_of(font.color);
    text.alignment = alignment_of(cell);
    text.wrap = cell.wrap_text();
    const xl::Value value = cell.value();
    text.number = value.is_numeric();
    if (text.number) {
        text.value = value.number;
        text.format = cell.number_format();
    }
    return text;
}

void draw_text(QPainter& painter, const CellText& text, const QRectF& rect, const QRectF& clip, const Surface& surface) {
    if (text.text.isEmpty()) return;
    const double margin = text_margin * surface.unit;
    const QRectF place = rect.adjusted(margin, 0, -margin, 0);
    const QString shown =
        text.number && advance(text.text, text.font, surface) > place.width() ? fitted_number(text, place.width(), surface)
                                                                              : text.text;
    painter.save();
    painter.setFont(text.font);
    if (text.color.isValid()) painter.setPen(text.color);
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.drawText(place, int(text.alignment) | (text.wrap ? Qt::TextWordWrap : 0), shown);
    painter.restore();
}

Span text_span(xl::Worksheet& sheet, int row, int column, const Surface& surface) {
    int first = column;
    if (is_free(sheet.cells(row, column))) {
        // Only the nearest cell with text to the left can run on over it.
        do --first;
        while (first >= 1 && is_free(sheet.cells(row, first)));
        if (first < 1) return {column, column};
    }
    // A hidden cell's text is not drawn at all.
    const double needed = surface.width(first) > 0 ? run_on_width(sheet.cells(row, first), surface) : 0;
    int last = first;
    for (double room = surface.width(first);
         room < needed && last < surface.last_column && is_free(sheet.cells(row, last + 1));)
        room += surface.width(++last);
    return last >= column ? Span{first, last} : Span{column, column};
}

double columns_width(const Surface& surface, int first, int last) {
    double width = 0;
    for (int c = first; c <= last; ++c) width += surface.width(c);
    return width;
}

}  // namespace host
