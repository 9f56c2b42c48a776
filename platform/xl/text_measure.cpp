#include "xl/text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace xl {

namespace {

// A fitted column leaves 3 pixels of margin; the cell padding is 5.
constexpr double margin_pixels = 3;
constexpr double padding_pixels = 5;
// A line is 1.3 times the font size tall, rounded up to whole pixels of
// 0.75 points (11 points -> 15, 12 points -> 15.75).
constexpr double line_factor = 1.3;
constexpr double point_per_pixel = 0.75;
// Guards the rounding up against the last bit of a product such as 0.1 * 3.
constexpr double epsilon = 1e-9;

struct Span {
    char32_t first, last;
};

// East Asian wide and full-width characters.
constexpr Span wide_spans[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x20000, 0x3FFFD},
};
// Combining marks, zero-width characters and variation selectors.
constexpr Span zero_spans[] = {
    {0x0000, 0x001F}, {0x0300, 0x036F}, {0x200B, 0x200F}, {0xFE00, 0xFE0F},
};

bool in(const Span* begin, const Span* end, char32_t c) {
    return std::any_of(begin, end, [c](const Span& s) { return c >= s.first && c <= s.last; });
}

double char_width(char32_t c) {
    if (in(std::begin(zero_spans), std::end(zero_spans), c)) return 0;
    return in(std::begin(wide_spans), std::end(wide_spans), c) ? 2 : 1;
}

// The code point at pos; pos moves past it. A broken sequence reads as one
// narrow character per byte.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || pos + n > s.size()) {
        ++pos;
        return U'?';
    }
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char cont = static_cast<unsigned char>(s[pos + i]);
        if ((cont >> 6) != 2) {
            ++pos;
            return U'?';
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    pos += n;
    return cp;
}

// Widths of the characters of each "\n" line, at the font size.
std::vector<std::vector<double>> line_widths(std::string_view text, double font_size) {
    const double scale = font_size / 11;
    std::vector<std::vector<double>> lines(1);
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = next_code_point(text, pos);
        if (c == U'\n')
            lines.emplace_back();
        else
            lines.back().push_back(char_width(c) * scale);
    }
    return lines;
}

double sum(const std::vector<double>& widths) {
    double total = 0;
    for (double w : widths) total += w;
    return total;
}

}  // namespace

double text_width(std::string_view text, double font_size) {
    double widest = 0;
    for (const auto& line : line_widths(text, font_size)) widest = std::max(widest, sum(line));
    return widest;
}

double fit_column_width(std::string_view text, double font_size) {
    double width = text_width(text, font_size);
    if (width == 0) return 0;
    double pixels = std::ceil(width * standard_digit_pixels - epsilon) + margin_pixels;
    return std::min(max_column_width, std::round(pixels / standard_digit_pixels * 100) / 100);
}

int column_pixels(double width, double digit_pixels) {
    if (width <= 0) return 0;
    return int(std::lround((width + padding_pixels / standard_digit_pixels) * digit_pixels));
}

double line_height(double font_size) {
    return std::ceil(font_size * line_factor / point_per_pixel - epsilon) * point_per_pixel;
}

int line_count(std::string_view text, double font_size, bool wrap, double column_width) {
    int count = 0;
    for (const auto& line : line_widths(text, font_size)) {
        ++count;
        if (!wrap) continue;
        double used = 0;
        for (double w : line) {
            if (used > 0 && used + w > column_width + epsilon) {
                ++count;
                used = 0;
            }
            used += w;
        }
    }
    return count;
}

double fit_row_height(std::string_view text, double font_size, bool wrap, double column_width) {
    return std::min(max_row_height, line_count(text, font_size, wrap, column_width) * line_height(font_size));
}

}  // namespace xl
