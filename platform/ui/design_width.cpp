#include "ui/design_width.h"

#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double design_digit = 6;

}  // namespace

int design_width(const QWidget& view, int pixels) {
    if (pixels <= 0) return pixels;
    const double scale = std::max(1.0, view.fontMetrics().horizontalAdvance(QLatin1Char('0')) / design_digit);
    // The margins a cell keeps on either side of its text.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return int(std::lround(pixels * scale)) + 2 * margin;
}

std::vector<int> design_widths(const QWidget& view, const std::vector<int>& pixels) {
    std::vector<int> out;
    out.reserve(pixels.size());
    for (const int p : pixels) out.push_back(design_width(view, p));
    return out;
}

}  // namespace ui
