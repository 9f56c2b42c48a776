#pragma once
// Column widths of the design, given in pixels for its 9-point font (digits
// 6 pixels wide), on a view whose font is larger: grown with the font's
// digits and given the cell's text margins, so the texts the design sized
// a column for (a date "2023-01-31", an account code) show whole.

#include <vector>

class QWidget;

namespace ui {

// 0 (a hidden column) stays 0; a width never shrinks.
int design_width(const QWidget& view, int pixels);
std::vector<int> design_widths(const QWidget& view, const std::vector<int>& pixels);

}  // namespace ui
