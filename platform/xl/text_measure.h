#pragma once
// Measuring cell text for AutoFit without a font system, the same on every
// machine. Widths are in the column-width unit: the width of "0" in the
// standard 11-point font. A full-width (CJK) character counts 2, other
// characters 1, combining marks 0; sizes scale linearly from 11 points.

#include <string_view>

namespace xl {

inline constexpr double standard_column_width = 8.43;
// Pixels a digit of the standard 11-point font takes, the unit of column
// widths as the model counts them.
inline constexpr double standard_digit_pixels = 7;
inline constexpr double max_column_width = 255;
inline constexpr double max_row_height = 409;

// The width of the widest line of the text (lines end at "\n").
double text_width(std::string_view text, double font_size = 11);

// The column width (in characters, as ColumnWidth reads it) that shows the
// text in full: its width plus a margin of 3 pixels of the 7 a digit takes,
// so 8 digits fit the standard 8.43; in hundredths, at most
// max_column_width. 0 for empty text (the caller keeps its own width when
// no cell has text).
double fit_column_width(std::string_view text, double font_size = 11);

// The pixels a column of width characters spans, its cell padding of 5
// pixels in 7 included, where a digit of the standard font is digit_pixels
// wide (a window or a page whose fonts are wider shows wider columns, so
// that what was fitted still fits); 0 for a hidden column.
int column_pixels(double width, double digit_pixels = standard_digit_pixels);

// Height in points of one line of text in the font size.
double line_height(double font_size = 11);

// Lines the text takes: its "\n" lines, each broken further (between any
// two characters) where it exceeds the column width when wrap is on.
int line_count(std::string_view text, double font_size, bool wrap, double column_width);

// The row height that shows the text: line_count lines, at most
// max_row_height.
double fit_row_height(std::string_view text, double font_size, bool wrap, double column_width);

}  // namespace xl
