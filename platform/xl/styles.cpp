#include "xl/styles.h"

#include "xl/number_format.h"
#include "xl/xml_dom.h"

#include <cstdio>

namespace xl {

namespace {

constexpr const char* new_styles_xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<fonts count="1"><font><sz val="11"/><color rgb="FF000000"/><name val="Calibri"/><family val="2"/></font></fonts>
<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>)";

// The colours of the default Office theme, by theme index (lt1, dk1, lt2,
// dk2, accents, links), as 0xRRGGBB.
constexpr std::int32_t theme_rgb[] = {0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4, 0xED7D31,
                                      0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
// The first entries of the legacy indexed palette, as 0xRRGGBB.
constexpr std::int32_t indexed_rgb[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080};

std::int32_t from_rgb(std::int32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

struct AlignName {
    int value;
    const char* name;
};
constexpr AlignName horizontal_names[] = {
    {int(HAlign::general), "general"}, {int(HAlign::left), "left"}, {int(HAlign::center), "center"},
    {int(HAlign::right), "right"},     {int(HAlign::fill), "fill"}, {int(HAlign::justify), "justify"}};
constexpr AlignName vertical_names[] = {{int(VAlign::top), "top"},
                                        {int(VAlign::center), "center"},
                                        {int(VAlign::bottom), "bottom"},
                                        {int(VAlign::justify), "justify"}};

template <std::size_t N>
int align_value(const AlignName (&names)[N], std::string_view name, int fallback) {
    for (auto& entry : names)
        if (name == entry.name) return entry.value;
    return fallback;
}
template <std::size_t N>
const char* align_name(const AlignName (&names)[N], int value) {
    for (auto& entry : names)
        if (value == entry.value) return entry.name;
    return names[0].name;
}

// The border styles of the file format.
constexpr std::pair<BorderLine, const char*> border_line_names[] = {
    {BorderLine::none, "none"},
    {BorderLine::hair, "hair"},
    {BorderLine::thin, "thin"},
    {BorderLine::medium, "medium"},
    {BorderLine::thick, "thick"},
    {BorderLine::double_line, "double"},
    {BorderLine::dotted, "dotted"},
    {BorderLine::dashed, "dashed"},
    {BorderLine::medium_dashed, "mediumDashed"},
    {BorderLine::dash_dot, "dashDot"},
    {BorderLine::medium_dash_dot, "mediumDashDot"},
    {BorderLine::dash_dot_dot, "dashDotDot"},
    {BorderLine::medium_dash_dot_dot, "mediumDashDotDot"},
    {BorderLine::slant_dash_dot, "slantDashDot"}};
constexpr std::pair<BorderEdge, const char*> border_side_names[] = {
    {BorderEdge::left, "left"}, {BorderEdge::right, "right"}, {BorderEdge::top, "top"}, {BorderEdge::bottom, "bottom"}};

const char* side_name(BorderEdge side) {
    for (auto& [edge, name] : border_side_names)
        if (edge == side) return name;
    throw Error("单元格边框只有左、上、右、下四边");
}

constexpr const char* empty_border = "<border><left/><right/><top/><bottom/><diagonal/></border>";

// A <border> as the style table keys it: "" when no side has a line.
std::string border_text(pugi::xml_node border) {
    for (auto side : border.children())
        if (side.first_attribute() || side.first_child()) return xml::to_string(border);
    return {};
}

// Number formats written by id: the ones every reader knows the same way.
constexpr std::pair<int, const char*> portable_formats[] = {
    {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {49, "@"}};

bool flag(pugi::xml_node node) {
    if (!node) return false;
    auto val = node.attribute("val");
    return !val || (std::string_view(val.value()) != "0" && std::string_view(val.value()) != "false");
}

void set_val(pugi::xml_node parent, const char* name, const std::string& value) {
    auto node = parent.child(name);
    if (!node) node = parent.append_child(name);
    auto val = node.attribute("val");
    if (!val) val = node.append_attribute("val");
    val.set_value(value.c_str());
}

std::string number_text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

void set_count(pugi::xml_node list) {
    xml::set_attribute(list, "count", std::distance(list.children().begin(), list.children().end()));
}

}  // namespace

std::string argb(std::int32_t color) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "FF%06X", unsigned(from_rgb(color & 0xFFFFFF)));
    return buffer;
}

std::int32_t color_number(pugi::xml_node color, std::int32_t fallback) {
    if (!color) return fallback;
    if (auto rgb = color.attribute("rgb")) {
        std::string text = rgb.value();
        if (text.size() == 8) text = text.substr(2);
        return from_rgb(std::int32_t(std::strtol(text.c_str(), nullptr, 16)));
    }
    if (auto theme = color.attribute("theme")) {
        auto index = theme.as_uint();
        if (index < std::size(theme_rgb)) return from_rgb(theme_rgb[index]);
    }
    if (auto indexed = color.attribute("indexed")) {
        auto index = indexed.as_uint();
        if (index < std::size(indexed_rgb)) return from_rgb(indexed_rgb[index]);
    }
    return fallback;
}

StyleTable::StyleTable() {
    doc_.load_string(new_styles_xml);
    load();
}

void StyleTable::read(const std::string& styles_xml) {
    styles_.clear();
    dates_.clear();
    fonts_.clear();
    fills_.clear();
    borders_.clear();
    number_formats_.clear();
    index_.clear();
    if (!doc_.load_buffer(styles_xml.data(), styles_xml.size()) || !doc_.child("styleSheet"))
        throw Error("工作簿的样式部件已损坏");
    load();
}

pugi::xml_node StyleTable::child(std::string_view name) {
    return xml::ordered_child(doc_.child("styleSheet"), name,
                              {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles",
                               "dxfs", "tableStyles", "colors", "extLst"});
}

void StyleTable::load() {
    auto sheet = doc_.child("styleSheet");
    for (auto fmt : sheet.child("numFmts").children("numFmt"))
        number_formats_[fmt.attribute("numFmtId").as_uint()] = fmt.attribute("formatCode").value();
    for (auto node : sheet.child("fonts").children("font")) {
        Font font;
        font.name = node.child("name").attribute("val").as_string("Calibri");
        font.size = node.child("sz").attribute("val").as_double(11);
        font.bold = flag(node.child("b"));
        font.italic = flag(node.child("i"));
        font.color = color_number(node.child("color"), 0);
        fonts_.push_back(font);
    }
    for (auto node : sheet.child("fills").children("fill")) {
        auto pattern = node.child("patternFill");
        std::string type = pattern.attribute("patternType").as_string("none");
        fills_.push_back(type == "none" || type == "gray125" ? no_fill_color
                                                             : color_number(pattern.child("fgColor"), 0));
    }
    for (auto node : sheet.child("borders").children("border")) borders_.push_back(border_text(node));
    if (borders_.empty()) borders_.push_back("");
    for (auto xf : sheet.child("cellXfs").children("xf")) {
        Style style;
        auto format = xf.attribute("numFmtId").as_uint();
        if (auto custom = number_formats_.find(format); custom != number_formats_.end())
            style.number_format = custom->second;
        else if (auto builtin = builtin_format_code(int(format)))
            style.number_format = *builtin;
        auto font = xf.attribute("fontId").as_uint();
        if (font < fonts_.size()) style.font = fonts_[font];
        auto fill = xf.attribute("fillId").as_uint();
        if (fill < fills_.size()) style.fill = fills_[fill];
        auto border = xf.attribute("borderId").as_uint();
        if (border < borders_.size()) style.border = borders_[border];
        auto alignment = xf.child("alignment");
        style.horizontal = HAlign(align_value(horizontal_names, alignment.attribute("horizontal").value(),
                                              int(HAlign::general)));
        style.vertical =
            VAlign(align_value(vertical_names, alignment.attribute("vertical").value(), int(VAlign::bottom)));
        style.wrap = alignment.attribute("wrapText").as_bool();
        dates_.push_back(is_date_format(style.number_format));
        styles_.push_back(std::move(style));
    }
    if (styles_.empty()) {
        child("cellXfs").append_child("xf");
        styles_.emplace_back();
        dates_.push_back(false);
    }
    for (std::uint32_t id = 0; id < styles_.size(); ++id) index_.try_emplace(key(styles_[id]), id);
}

std::string StyleTable::key(const Style& s) const {
    std::string k = s.number_format;
    k += '\x1f' + s.font.name + '\x1f' + number_text(s.font.size) + char('0' + s.font.bold) +
         char('0' + s.font.italic) + std::to_string(s.font.color);
    k += '\x1f' + std::to_string(s.fill) + '\x1f' + s.border + '\x1f';
    k += std::to_string(int(s.horizontal)) + ',' + std::to_string(int(s.vertical)) + char('0' + s.wrap);
    return k;
}

std::uint32_t StyleTable::intern(const Style& style, std::uint32_t base) {
    auto k = key(style);
    if (auto found = index_.find(k); found != index_.end()) return found->second;
    if (base >= styles_.size()) base = 0;
    auto xfs = child("cellXfs");
    auto base_xf = xfs.children("xf").begin();
    std::advance(base_xf, base);
    auto xf = xfs.append_copy(*base_xf);
    auto set = [&](const char* name, unsigned value) { xml::set_attribute(xf, name, value); };
    set("numFmtId", intern_number_format(style.number_format));
    set("fontId", intern_font(style.font, base_xf->attribute("fontId").as_uint()));
    set("fillId", intern_fill(style.fill));
    set("borderId", intern_border(style.border));
    for (auto name : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment"}) set(name, 1);
    xf.remove_child("alignment");
    if (style.horizontal != HAlign::general || style.vertical != VAlign::bottom || style.wrap) {
        auto alignment = xf.prepend_child("alignment");
        if (style.horizontal != HAlign::general)
            alignment.append_attribute("horizontal") = align_name(horizontal_names, int(style.horizontal));
        if (style.vertical != VAlign::bottom)
            alignment.append_attribute("vertical") = align_name(vertical_names, int(style.vertical));
        if (style.wrap) alignment.append_attribute("wrapText") = 1;
    }
    set_count(xfs);
    auto id = std::uint32_t(styles_.size());
    styles_.push_back(style);
    dates_.push_back(is_date_format(style.number_format));
    index_.emplace(std::move(k), id);
    return id;
}

std::uint32_t StyleTable::intern_number_format(const std::string& code) {
    for (auto& [id, text] : portable_formats)
        if (code == text) return std::uint32_t(id);
    std::uint32_t next = 164;
    for (auto& [id, text] : number_formats_) {
        if (text == code && id >= 164) return id;
        next = std::max(next, id + 1);
    }
    auto list = child("numFmts");
    auto fmt = list.append_child("numFmt");
    fmt.append_attribute("numFmtId") = next;
    fmt.append_attribute("formatCode") = code.c_str();
    set_count(list);
    number_formats_[next] = code;
    return next;
}

std::uint32_t StyleTable::intern_font(const Font& font, std::uint32_t base_font) {
    for (std::uint32_t id = 0; id < fonts_.size(); ++id)
        if (fonts_[id] == font) return id;
    auto list = child("fonts");
    pugi::xml_node node;
    if (base_font < fonts_.size()) {
        auto base = list.children("font").begin();
        std::advance(base, base_font);
        node = list.append_copy(*base);
    } else {
        node = list.append_child("font");
    }
    auto set_flag = [&](const char* name, bool on) {
        node.remove_child(name);
        if (on) node.prepend_child(name);
    };
    set_flag("i", font.italic);
    set_flag("b", font.bold);
    set_val(node, "sz", number_text(font.size));
    node.remove_child("color");
    node.insert_child_after("color", node.child("sz")).append_attribute("rgb") = argb(font.color).c_str();
    if (base_font >= fonts_.size() || fonts_[base_font].name != font.name) {
        // A theme font ignores its name; a named one is no longer the theme's.
        node.remove_child("scheme");
        node.remove_child("charset");
        node.remove_child("family");
    }
    set_val(node, "name", font.name);
    set_count(list);
    fonts_.push_back(font);
    return std::uint32_t(fonts_.size() - 1);
}

std::uint32_t StyleTable::intern_fill(std::int32_t color) {
    for (std::uint32_t id = 0; id < fills_.size(); ++id)
        if (fills_[id] == color) return id;
    auto list = child("fills");
    auto pattern = list.append_child("fill").append_child("patternFill");
    pattern.append_attribute("patternType") = "solid";
    pattern.append_child("fgColor").append_attribute("rgb") = argb(color).c_str();
    pattern.append_child("bgColor").append_attribute("indexed") = 64;
    set_count(list);
    fills_.push_back(color);
    return std::uint32_t(fills_.size() - 1);
}

std::uint32_t StyleTable::intern_border(const std::string& border) {
    for (std::uint32_t id = 0; id < borders_.size(); ++id)
        if (borders_[id] == border) return id;
    auto list = child("borders");
    pugi::xml_document parsed;
    parsed.load_string(border.empty() ? empty_border : border.c_str());
    list.append_copy(parsed.first_child());
    set_count(list);
    borders_.push_back(border);
    return std::uint32_t(borders_.size() - 1);
}

Border border_side(const std::string& border, BorderEdge side) {
    pugi::xml_document doc;
    doc.load_string(border.c_str());
    auto node = doc.first_child().child(side_name(side));
    std::string_view style = node.attribute("style").value();
    for (auto& [line, name] : border_line_names)
        if (line != BorderLine::none && style == name)
            return {line, color_number(node.child("color"), automatic_color)};
    return {};
}

std::string with_border_side(const std::string& border, BorderEdge side, const Border& line) {
    pugi::xml_document doc;
    doc.load_string(border.empty() ? empty_border : border.c_str());
    auto node = xml::ordered_child(
        doc.first_child(), side_name(side),
        {"start", "end", "left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"});
    node.remove_attributes();
    node.remove_children();
    if (line.line != BorderLine::none) {
        for (auto& [value, name] : border_line_names)
            if (value == line.line) node.append_attribute("style") = name;
        auto color = node.append_child("color");
        // Indexed colour 64 is the automatic (window text) colour.
        if (line.color == automatic_color) color.append_attribute("indexed") = 64;
        else color.append_attribute("rgb") = argb(line.color).c_str();
    }
    return border_text(doc.first_child());
}

std::string StyleTable::xml() const { return xml::to_string(doc_); }

}  // namespace xl
