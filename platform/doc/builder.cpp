/*
 * Appends content to a target document's body through chained calls: page setup, formatted
 * paragraphs, bordered fixed-layout tables and page breaks. Each method writes WordprocessingML
 * nodes with pugixml into the body reached through target_.impl_, using wordml helpers for block
 * placement and the final section, and returns the builder. Lengths are given in millimetres and
 * become twips; font sizes in points become half-points. table reads the page width and margins
 * that page writes, so calling page first changes how unspecified column widths are shared.
 */
#include "doc/builder.h"

#include "doc/document_impl.h"
#include "doc/wordml.h"

#include <algorithm>
#include <cmath>

namespace doc {

namespace {

// A4 in millimetres; page swaps the two for landscape.
constexpr double a4_short_mm = 210, a4_long_mm = 297;

// At 1440 twips per inch and 25.4 mm per inch: twips(25.4) = 1440, twips(210) = 11906 and twips(5)
// = 283 (from 283.46).
long twips(double mm) { return std::lround(mm * 1440 / 25.4); }

// Reuses the first child with that name, so repeated page calls edit one w:pgSz and one w:pgMar
// instead of adding copies.
pugi::xml_node child_of(pugi::xml_node parent, const char* name) {
    auto child = parent.child(name);
    return child ? child : parent.append_child(name);
}

// Overwrites an existing attribute in place, so an element never gets the same attribute twice.
void set(pugi::xml_node node, const char* attribute, const std::string& value) {
    auto a = node.attribute(attribute);
    (a ? a : node.append_attribute(attribute)).set_value(value.c_str());
}

// Align::left, and any value outside the four cases, falls through to "left"; justify maps to
// WordprocessingML's "both".
const char* alignment(Align align) {
    switch (align) {
    case Align::center: return "center";
    case Align::right: return "right";
    case Align::justify: return "both";
    case Align::left: break;
    }
    return "left";
}

// A paragraph holding text, formatted; its mark carries the run format so
// that an empty paragraph keeps the size too.
void fill_paragraph(pugi::xml_node p, std::string_view text, const Format& format) {
    // Alignment is always written, even for left. Run properties are built in a scratch document
    // and are copied into the paragraph mark and passed to append_run only when bold or a size is
    // set, so an empty rPr is never emitted. Sizes round to half-points: 10.5 pt gives 21 and 12
    // pt gives 24. Zero or a negative size leaves the size to the style.
    auto ppr = p.append_child("w:pPr");
    set(ppr.append_child("w:jc"), "w:val", alignment(format.align));
    pugi::xml_document scratch;
    auto rpr = scratch.append_child("w:rPr");
    if (format.bold) rpr.append_child("w:b");
    if (format.size > 0) {
        auto half_points = std::to_string(std::lround(format.size * 2));
        set(rpr.append_child("w:sz"), "w:val", half_points);
        set(rpr.append_child("w:szCs"), "w:val", half_points);
    }
    if (rpr.first_child()) ppr.append_copy(rpr);
    // Empty text gives a paragraph with properties but no run.
    if (!text.empty()) wordml::append_run(p, text, rpr.first_child() ? rpr : pugi::xml_node());
}

// sz is in eighths of a point, so each of the four edges and both inner gridlines gets a single
// 0.5 pt line.
void border_set(pugi::xml_node borders) {
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        auto border = borders.append_child(side);
        set(border, "w:val", "single");
        set(border, "w:sz", "4");
        set(border, "w:space", "0");
        set(border, "w:color", "auto");
    }
}

}  // namespace

// Edits the body's final section and creates one when there is none. Landscape swaps width and
// height to 16838 × 11906 twips and sets orient; portrait removes orient. The four margins are
// always rewritten from setup. Header, footer and gutter keep any value already there, and
// otherwise get 851, 992 and 0, the same values blank_package writes.
Builder& Builder::page(const PageSetup& setup) {
    auto section = wordml::final_section(target_.impl_->body());
    if (!section) section = target_.impl_->body().append_child("w:sectPr");
    auto size = child_of(section, "w:pgSz");
    set(size, "w:w", std::to_string(twips(setup.landscape ? a4_long_mm : a4_short_mm)));
    set(size, "w:h", std::to_string(twips(setup.landscape ? a4_short_mm : a4_long_mm)));
    if (setup.landscape) set(size, "w:orient", "landscape");
    else size.remove_attribute("w:orient");
    auto margins = child_of(section, "w:pgMar");
    set(margins, "w:top", std::to_string(twips(setup.top_mm)));
    set(margins, "w:bottom", std::to_string(twips(setup.bottom_mm)));
    set(margins, "w:left", std::to_string(twips(setup.left_mm)));
    set(margins, "w:right", std::to_string(twips(setup.right_mm)));
    const std::pair<const char*, const char*> required[] = {{"w:header", "851"}, {"w:footer", "992"}, {"w:gutter", "0"}};
    for (auto [name, value] : required)
        if (!margins.attribute(name)) set(margins, name, value);
    return *this;
}

Builder& Builder::paragraph(std::string_view text, const Format& format) {
    fill_paragraph(wordml::append_block(target_.impl_->body(), "w:p"), text, format);
    return *this;
}

// The column count is the length of the longest row. Shorter rows are padded with empty cells, and
// no rows or only empty rows add nothing. Widths given beyond the column count are ignored.
Builder& Builder::table(const std::vector<std::vector<std::string>>& rows, const TableFormat& format) {
    std::size_t columns = 0;
    for (auto& row : rows) columns = std::max(columns, row.size());
    if (columns == 0) return *this;
    auto body = target_.impl_->body();
    std::vector<long> widths;
    for (double mm : format.widths_mm) widths.push_back(twips(mm));
    if (widths.size() < columns) {
        // The text width between the margins, shared by the columns not given.
        auto section = wordml::final_section(body);
        // The page width less the left and right margins, with the blank document's values as
        // fallbacks for a missing attribute. Example: portrait A4 with 1800-twip margins gives
        // 11906 − 3600 = 8306. One given 30 mm column (1701 twips) leaves 6605, so three further
        // columns get 2201 each.
        long text_width = section.child("w:pgSz").attribute("w:w").as_int(11906) -
                          section.child("w:pgMar").attribute("w:left").as_int(1800) -
                          section.child("w:pgMar").attribute("w:right").as_int(1800);
        long given = 0;
        for (long w : widths) given += w;
        // If the given widths exceed the text width, the remainder clamps to zero, and each column
        // without a width falls to the 5 mm minimum of 283 twips.
        long share = std::max(text_width - given, 0L) / long(columns - widths.size());
        widths.resize(columns, std::max(share, twips(5)));
    }
    auto tbl = wordml::append_block(body, "w:tbl");
    auto tblpr = tbl.append_child("w:tblPr");
    // An automatic table width with fixed layout leaves the gridCol and tcW values to set the
    // column widths.
    auto width = tblpr.append_child("w:tblW");
    set(width, "w:w", "0");
    set(width, "w:type", "auto");
    border_set(tblpr.append_child("w:tblBorders"));
    set(tblpr.append_child("w:tblLayout"), "w:type", "fixed");
    auto grid = tbl.append_child("w:tblGrid");
    for (std::size_t c = 0; c < columns; ++c) set(grid.append_child("w:gridCol"), "w:w", std::to_string(widths[c]));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto tr = tbl.append_child("w:tr");
        // Only the first row can be a header. It is marked to repeat at the top of each page and
        // is made bold on top of the cell format.
        bool header = r == 0 && format.header_row;
        if (header) tr.append_child("w:trPr").append_child("w:tblHeader");
        Format cell_format = format.cells;
        cell_format.bold = cell_format.bold || header;
        for (std::size_t c = 0; c < columns; ++c) {
            auto tc = tr.append_child("w:tc");
            auto tcw = tc.append_child("w:tcPr").append_child("w:tcW");
            set(tcw, "w:w", std::to_string(widths[c]));
            set(tcw, "w:type", "dxa");
            fill_paragraph(tc.append_child("w:p"), c < rows[r].size() ? rows[r][c] : "", cell_format);
        }
    }
    return *this;
}

Builder& Builder::page_break() {
    target_.insert_page_break();
    return *this;
}

}  // namespace doc
