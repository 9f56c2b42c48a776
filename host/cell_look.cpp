#include "cell_look.h"

#include <QPainter>
#include <QPen>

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

double run_on_width(double text_width, double cell_width, int column, int last_column,
                    const std::function<bool(int)>& empty, const std::function<double(int)>& width) {
    double extra = 0;
    for (int c = column + 1; c <= last_column && cell_width + extra < text_width && empty(c); ++c) extra += width(c);
    return extra;
}

}  // namespace host
