/*
 * Parses the sheet description into income index prefixes and sheet kinds, each with its columns
 * and fixed lines, then writes one working-paper workbook per paper. kinds_for keeps the kinds
 * whose class is "all" or matches the paper's class, which is taken from its index prefix.
 * columns_for expands a months column into twelve, and lay_out draws the title, header block,
 * captions, hidden keyword row, fixed lines, borders and print setup. write_paper gives each
 * applicable kind one sheet, in description order.
 */
#include "paper_sheets.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "description.h"
#include "text/text.h"
#include "xl/xl.h"

namespace paper {
namespace {

// Like parts in the letters reader, this always returns at least one field: "" gives {""}. A
// "months" line with no argument therefore passes need(1) and then fails in number_of.
std::vector<std::string> split_fields(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        auto bar = s.find('|', start);
        out.push_back(text::trim(s.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos) return out;
        start = bar + 1;
    }
}

// The empty key lets a column leave its format blank. Format::none has no code, so lay_out sets no
// number format for it.
const std::map<std::string, Format> formats = {
    {"", Format::none}, {"text", Format::text}, {"amount", Format::amount}, {"date", Format::date}};
const std::map<std::string, PaperClass> classes = {
    {"all", PaperClass::all}, {"balance", PaperClass::balance}, {"income", PaperClass::income}};
const std::map<Format, std::string> format_codes = {
    {Format::text, "@"}, {Format::amount, "#,##0.00"}, {Format::date, "yyyy-mm-dd"}};

constexpr std::int32_t caption_fill = 0xD9D9D9;  // light grey
// When the column widths add up to more than this, the paper prints landscape.
constexpr double a4_portrait_width = 100;       // characters that fit across a portrait A4 page

}  // namespace

Description parse_description(std::string_view content) {
    Description d;
    for (const DescriptionLine& entry : description_lines(content, "sheet description")) {
        const std::string& line = entry.text;
        auto space = line.find(' ');
        std::string verb = line.substr(0, space);
        // Without a space, the arguments are split from "", giving one empty field.
        auto f = split_fields(space == std::string::npos ? "" : std::string_view(line).substr(space + 1));
        auto fail = [&] { entry.fail(); };
        auto need = [&](std::size_t n) { if (f.size() != n) fail(); };
        auto number_of = [&](const std::string& s) {
            auto v = text::try_str_to_float(s);
            if (!v) fail();
            return *v;
        };
        auto lookup = [&](const auto& table, const std::string& key) {
            auto it = table.find(key);
            if (it == table.end()) fail();
            return it->second;
        };
        // "papers income | P1 | P2" sets the prefixes. A later papers line replaces them rather
        // than adding to them.
        if (verb == "papers") {
            if (f.size() < 2 || f[0] != "income") fail();
            d.income_prefixes.assign(f.begin() + 1, f.end());
        } else if (verb == "kind") {
            need(4);
            d.kinds.push_back({f[0], f[1], f[2], lookup(classes, f[3]), {}, {}});
        } else if (d.kinds.empty()) {
            fail();
        } else if (verb == "column") {
            need(4);
            // Each column takes two texts, a width and a format. The width must be a number, and
            // the format must be a key of formats.
            d.kinds.back().columns.push_back({f[0], f[1], number_of(f[2]), lookup(formats, f[3]), false});
        } else if (verb == "months") {
            need(1);
            // A months column has only a width and is always an amount. The true flag marks it for
            // expansion in columns_for.
            d.kinds.back().columns.push_back({"", "", number_of(f[0]), Format::amount, true});
        } else if (verb == "line") {
            need(4);
            // The first two numbers are truncated to int: the offset of the row below
            // first_data_row and the column. The last field must be "total" or "note".
            if (f[3] != "total" && f[3] != "note") fail();
            d.kinds.back().lines.push_back({int(number_of(f[0])), int(number_of(f[1])), f[2], f[3] == "total"});
        } else {
            fail();
        }
    }
    return d;
}

Description read_description(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream s;
    s << in.rdbuf();
    return parse_description(s.str());
}

// The stem of the file name without the index prefix: with index "A1", "A1货币资金.xlsx" gives "货币资金".
// If the stem does not start with the index, it is kept whole.
std::string subject(const Paper& paper) {
    std::string s = std::filesystem::path(paper.name).stem().string();
    if (s.starts_with(paper.index)) s = s.substr(paper.index.size());
    return s;
}

// With no prefixes, every paper counts as a balance paper.
bool is_income(const Description& d, const Paper& paper) {
    for (const auto& prefix : d.income_prefixes)
        if (paper.index.starts_with(prefix)) return true;
    return false;
}

// Returns pointers into d.kinds, which stay valid only while d lives and its kinds vector is
// unchanged.
std::vector<const SheetKind*> kinds_for(const Description& d, const Paper& paper) {
    PaperClass own = is_income(d, paper) ? PaperClass::income : PaperClass::balance;
    std::vector<const SheetKind*> out;
    for (const auto& kind : d.kinds)
        if (kind.applies == PaperClass::all || kind.applies == own) out.push_back(&kind);
    return out;
}

// For a monthly paper, a months column becomes twelve columns, "1月发生额" through "12月发生额", with
// keywords "1月" through "12月". For any other paper it is dropped.
std::vector<Column> columns_for(const SheetKind& kind, const Paper& paper) {
    std::vector<Column> out;
    for (const auto& c : kind.columns) {
        if (!c.months) {
            out.push_back(c);
            continue;
        }
        if (!paper.monthly) continue;
        for (int m = 1; m <= 12; ++m) {
            std::string month = std::to_string(m) + "月";
            out.push_back({month + "发生额", month, c.width, c.format, false});
        }
    }
    return out;
}

namespace {

void set_text(xl::Range cell, std::string_view s) { cell.set_value(xl::Value::of_text(std::string(s))); }

void lay_out(xl::Worksheet& sheet, const SheetKind& kind, const Paper& paper) {
    const auto columns = columns_for(kind, paper);
    const int n = int(columns.size());
    // Both start at first_data_row and grow to the lowest line and the lowest total line. With no
    // total lines, the borders end at first_data_row.
    int last_row = first_data_row;
    int last_total_row = first_data_row;
    for (const auto& l : kind.lines) {
        last_row = std::max(last_row, first_data_row + l.offset);
        if (l.total) last_total_row = std::max(last_total_row, first_data_row + l.offset);
    }
    auto row_range = [&](int row) { return sheet.range(sheet.cells(row, 1), sheet.cells(row, n)); };

    // One font for the whole paper; the title and captions stand out by size and weight.
    auto whole = sheet.range(sheet.cells(1, 1), sheet.cells(last_row, n));
    whole.set_font_name("宋体");
    whole.set_font_size(10);

    std::string title = text::replace_all(kind.title, "{subject}", subject(paper));
    set_text(sheet.cells(title_row, 1), title);
    auto title_range = row_range(title_row);
    title_range.merge();
    title_range.set_horizontal_alignment(xl::HAlign::center);
    title_range.set_font_size(16);
    title_range.set_bold(true);
    sheet.rows(title_row).set_row_height(30);

    // Client and period on the left, index, period end and reviewer on the right.
    const int right = std::max(4, n - 3);
    set_text(sheet.cells(2, 1), "被审计单位：" + std::string(unit_placeholder));
    set_text(sheet.cells(2, right), "索引号：" + paper.index + kind.index);
    set_text(sheet.cells(3, 1), "会计期间：" + std::string(period_placeholder));
    set_text(sheet.cells(3, right), "截止日：" + std::string(period_end_placeholder));
    set_text(sheet.cells(4, 1),
             "编制人：" + std::string(preparer_placeholder) + "  日期：" + std::string(prepared_placeholder));
    set_text(sheet.cells(4, right),
             "复核人：" + std::string(reviewer_placeholder) + "  日期：" + std::string(reviewed_placeholder));

    double total_width = 0;
    for (int c = 1; c <= n; ++c) {
        const Column& col = columns[c - 1];
        set_text(sheet.cells(caption_row, c), col.caption);
        if (!col.keyword.empty()) set_text(sheet.cells(keyword_row, c), col.keyword);
        sheet.columns(c).set_column_width(col.width);
        total_width += col.width;
        auto format = format_codes.find(col.format);
        // Only text, amount and date have codes; a column without one gets no number format.
        if (format == format_codes.end()) continue;
        // The format goes on the first data row, and for amount columns also on each total row.
        // Text and date formats do not go on the total rows.
        sheet.cells(first_data_row, c).set_number_format(format->second);
        for (const auto& l : kind.lines)
            if (l.total && col.format == Format::amount)
                sheet.cells(first_data_row + l.offset, c).set_number_format(format->second);
    }
    auto captions = row_range(caption_row);
    captions.set_bold(true);
    captions.set_wrap_text(true);
    captions.set_horizontal_alignment(xl::HAlign::center);
    captions.set_vertical_alignment(xl::VAlign::center);
    captions.set_interior_color(caption_fill);
    sheet.rows(caption_row).set_row_height(30);
    // The keyword row is hidden: the fillers find it by its height.
    sheet.rows(keyword_row).set_row_height(0);

    for (const auto& l : kind.lines) {
        set_text(sheet.cells(first_data_row + l.offset, l.column), l.text);
        if (l.total) row_range(first_data_row + l.offset).set_bold(true);
    }
    // The table is ruled from the captions to the totals; rows the fillers
    // insert take the lines of the row above. The header block and the
    // notes under the table stay open.
    sheet.range(sheet.cells(caption_row, 1), sheet.cells(last_total_row, n)).set_borders(xl::BorderLine::thin);

    // Orientation 1 is portrait and 2 is landscape.
    xl::PageSetup page;
    page.paper_size = 9;  // A4
    page.orientation = total_width > a4_portrait_width ? 2 : 1;
    // Zoom is cleared so the fit-to-page settings take effect: one page wide, with a height of 0,
    // which sets no page count.
    page.zoom = std::nullopt;
    page.fit_to_pages_wide = 1;
    page.fit_to_pages_tall = 0;
    page.center_horizontally = true;
    // Rows 1 through the caption row repeat at the top of each printed page.
    page.print_title_rows = "$1:$" + std::to_string(caption_row);
    sheet.set_page_setup(page);
}

}  // namespace

// The first kind reuses the workbook's first sheet, and each later kind is added after the
// previous one.
void write_paper(const Description& d, const Paper& paper, const std::filesystem::path& file) {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet* last = nullptr;
    for (const SheetKind* kind : kinds_for(d, paper)) {
        xl::Worksheet& sheet = last ? book.sheets().add_after(*last) : book.sheets().item(1);
        sheet.set_name(kind->name);
        lay_out(sheet, *kind, paper);
        last = &sheet;
    }
    // The throw comes after the workbook has been created, so nothing is saved for a paper that no
    // kind fits.
    if (!last) throw std::runtime_error("no sheet kind applies to " + paper.name);
    // The first sheet is activated before saving, so the workbook opens on it.
    book.sheets().item(1).activate();
    book.save_as(file);
    book.close();
}

}  // namespace paper
