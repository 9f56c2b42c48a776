#pragma once
// The cell formats of one workbook (the cellXfs of styles.xml). A cell
// carries the index of its format. The table keeps the whole styles part
// as read, so formats we do not model (cell styles, differential formats
// of conditional formatting, colours) survive; a changed or copied format
// is looked up among the existing ones and appended only when new.

#include "xl/xl.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xl {

// What a cell format holds, in the model's terms.
struct Style {
    std::string number_format{"General"};
    Font font;
    std::int32_t fill = no_fill_color;
    std::string border;  // the <border> element as stored; "" for none
    HAlign horizontal = HAlign::general;
    VAlign vertical = VAlign::bottom;
    bool wrap = false;
    bool operator==(const Style&) const = default;
};

class StyleTable {
public:
    // The formats of a new workbook: one default format.
    StyleTable();
    // Replaces the table by a styles part read from a file; throws
    // xl::Error when the part cannot be read.
    void read(const std::string& styles_xml);
    StyleTable(const StyleTable&) = delete;
    StyleTable& operator=(const StyleTable&) = delete;

    std::uint32_t size() const { return std::uint32_t(styles_.size()); }
    // An index past the table reads as the default format.
    const Style& style(std::uint32_t id) const { return styles_[id < styles_.size() ? id : 0]; }
    bool is_date(std::uint32_t id) const { return id < dates_.size() && dates_[id]; }
    // The index of a format equal to style, added (based on the format
    // `base`, whose unmodelled settings it keeps) when there is none.
    std::uint32_t intern(const Style& style, std::uint32_t base = 0);

    std::string xml() const;

private:
    void load();
    pugi::xml_node child(std::string_view name);
    std::uint32_t intern_number_format(const std::string& code);
    std::uint32_t intern_font(const Font& font, std::uint32_t base_font);
    std::uint32_t intern_fill(std::int32_t color);
    std::uint32_t intern_border(const std::string& border);
    std::string key(const Style& style) const;

    pugi::xml_document doc_;
    std::vector<Style> styles_;
    std::vector<bool> dates_;
    std::vector<Font> fonts_;
    std::vector<std::int32_t> fills_;
    std::vector<std::string> borders_;
    std::unordered_map<std::uint32_t, std::string> number_formats_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

// One outer side (left, top, right, bottom) of a stored <border> element
// ("" for none), and the element with that side replaced ("" when no side
// is left with a line).
Border border_side(const std::string& border, BorderEdge side);
std::string with_border_side(const std::string& border, BorderEdge side, const Border& line);

// Excel colour number (0xBBGGRR) <-> "FFRRGGBB".
std::string argb(std::int32_t color);
std::int32_t color_number(pugi::xml_node color, std::int32_t fallback);

}  // namespace xl
