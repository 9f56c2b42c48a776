// Writing a workbook package: the modelled parts are written afresh, every
// other part as it was read. Sheets are compressed as they are written so a
// big sheet is never built as one string.

#include "xl/package.h"
#include "xl/xml_dom.h"
#include "xl/xml_scan.h"
#include "xl/zip_io.h"

#include <charconv>
#include <set>

namespace xl {

namespace {

constexpr const char* ns_main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* ns_rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* ns_package_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view rel_prefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view type_prefix = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
constexpr const char* type_workbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char* type_macro_workbook = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";

constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

template <typename Number>
void append_number(std::string& out, Number value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string number_string(double value) {
    std::string out;
    append_number(out, value);
    return out;
}

// A part as it will be written, checked as our reader checks it: a save
// never writes what the reader would refuse.
std::string checked(const std::string& part, std::string xml) {
    try {
        xml::check_document(xml);
    } catch (const xml::Malformed& e) {
        throw Error("无法保存部件 " + part + " (" + e.what() + ")");
    }
    return xml;
}

std::string relative_to(const std::string& folder, const std::string& part) {
    return part.starts_with(folder) ? part.substr(folder.size()) : "/" + part;
}

std::string rels_of(const std::string& part) {
    auto slash = part.rfind('/');
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

class SheetWriter {
public:
    SheetWriter(const BookData& book, std::vector<std::int32_t>& shared, std::vector<std::uint32_t>& shared_order)
        : book_(book), shared_(shared), order_(shared_order) {}

    void write(SheetData& sheet, DeflatedPart& out) {
        out_ = &out;
        prepare(sheet);
        auto [before, after] = around_rows(sheet);
        buffer_ = std::move(before);
        for (auto& row : sheet.rows) write_row(row);
        buffer_ += after;
        flush();
        out_->finish();
    }

private:
    void flush() {
        out_->write(std::move(buffer_));
        buffer_.clear();
    }

    const std::string& letters(int column) {
        if (std::size_t(column) >= letters_.size()) letters_.resize(column + 1);
        auto& text = letters_[column];
        if (text.empty()) text = column_letters(column);
        return text;
    }

    void write_row(const RowData& row) {
        auto& b = buffer_;
        row_index_ = row.index;
        row_number_.clear();
        append_number(row_number_, row.index);
        b += "<row r=\"";
        b += row_number_;
        b += '"';
        if (row.has_style) {
            b += " s=\"";
            append_number(b, row.style);
            b += "\" customFormat=\"1\"";
        }
        if (row.height >= 0) {
            b += " ht=\"";
            append_number(b, row.height);
            b += "\" customHeight=\"1\"";
        }
        if (row.hidden) b += " hidden=\"1\"";
        b += '>';
        for (auto& cell : row.cells) write_cell(cell);
        b += "</row>";
        if (b.size() >= DeflatedPart::chunk_size) {
            flush();
            buffer_.reserve(DeflatedPart::chunk_size + (64 << 10));  // no regrowing piece by piece
        }
    }

    // Every cell carries its reference: the format makes it optional, but
    // not every reader of our files copes without it.
    void write_cell(const Cell& cell) {
        auto& b = buffer_;
        b += "<c r=\"";
        b += letters(cell.column);
        b += row_number_;
        b += '"';
        if (cell.style) {
            b += " s=\"";
            append_number(b, cell.style);
            b += '"';
        }
        switch (cell.kind) {
        case CellKind::text: b += cell.formula ? " t=\"str\"" : " t=\"s\""; break;
        case CellKind::boolean: b += " t=\"b\""; break;
        case CellKind::error: b += " t=\"e\""; break;
        default: break;
        }
        if (cell.kind == CellKind::empty && !cell.formula) {
            b += "/>";
            return;
        }
        b += '>';
        if (cell.array_formula()) {
            const int last_row = std::min<long long>(max_rows, row_index_ + cell.array_rows - 1LL);
            const int last_column = std::min(max_columns, cell.column + cell.array_columns - 1);
            b += "<f t=\"array\" ref=\"";
            b += format_range(cell_range(row_index_, cell.column, last_row, std::max(cell.column, last_column)));
            b += "\">";
            xml::escape(b, std::string_view(book_.strings.at(cell.formula - 1)).substr(1));
            b += "</f>";
        } else if (cell.formula) {
            b += "<f>";
            xml::escape(b, std::string_view(book_.strings.at(cell.formula - 1)).substr(1));
            b += "</f>";
        }
        switch (cell.kind) {
        case CellKind::number:
        case CellKind::boolean:
            b += "<v>";
            append_number(b, cell.number);
            b += "</v>";
            break;
        case CellKind::text:
            b += "<v>";
            if (cell.formula) xml::escape(b, book_.strings.at(cell.text));
            else append_number(b, shared_index(cell.text));
            b += "</v>";
            break;
        case CellKind::error:
            b += "<v>";
            xml::escape(b, book_.strings.at(cell.text));
            b += "</v>";
            break;
        case CellKind::empty: break;
        }
        b += "</c>";
    }

    std::int32_t shared_index(std::uint32_t text) {
        if (text >= shared_.size()) shared_.resize(text + 1, -1);
        if (shared_[text] < 0) {
            shared_[text] = std::int32_t(order_.size());
            order_.push_back(text);
        }
        return shared_[text];
    }

    // The modelled settings written back into the sheet's XML.
    void prepare(SheetData& sheet) {
        auto root = sheet.xml.child("worksheet");
        auto dimension = sheet_child(sheet, "dimension");
        xml::set_attribute(dimension, "ref", used_range_text(sheet).c_str());

        root.remove_child("cols");
        if (!sheet.columns.empty()) {
            auto cols = sheet_child(sheet, "cols");
            for (auto it = sheet.columns.begin(); it != sheet.columns.end();) {
                auto first = it;
                auto last = it;
                while (++it != sheet.columns.end() && it->first == last->first + 1 && same(it->second, first->second))
                    last = it;
                auto col = cols.append_child("col");
                col.append_attribute("min") = first->first;
                col.append_attribute("max") = last->first;
                auto& data = first->second;
                col.append_attribute("width") =
                    number_string(width_to_file(data.width >= 0 ? data.width : sheet.default_column_width)).c_str();
                if (data.style) col.append_attribute("style") = data.style;
                if (data.hidden) col.append_attribute("hidden") = 1;
                if (data.width >= 0) col.append_attribute("customWidth") = 1;
            }
        }
        root.remove_child("mergeCells");
        if (!sheet.merges.empty()) {
            auto merges = sheet_child(sheet, "mergeCells");
            merges.append_attribute("count") = sheet.merges.size();
            for (auto& merge : sheet.merges)
                merges.append_child("mergeCell").append_attribute("ref") = format_range(merge).c_str();
        }
        auto views = sheet_child(sheet, "sheetViews");
        auto view = views.child("sheetView");
        if (!view) {
            view = views.append_child("sheetView");
            view.append_attribute("workbookViewId") = 0;
        }
        view.remove_attribute("tabSelected");
        if (sheet.selected) view.prepend_attribute("tabSelected") = 1;
        auto selection = view.child("selection");
        if (!selection) selection = view.append_child("selection");
        auto active = format_cell(CellRef{sheet.active_cell.row, sheet.active_cell.column});
        xml::set_attribute(selection, "activeCell", active.c_str());
        xml::set_attribute(selection, "sqref", active.c_str());
        auto format = sheet_child(sheet, "sheetFormatPr");
        xml::set_attribute(format, "defaultRowHeight", number_string(sheet.default_row_height).c_str());
    }

    // The sheet's XML before and after its rows. A mark put into
    // <sheetData> shows where they go, so that they land inside it however
    // the element is written.
    static std::pair<std::string, std::string> around_rows(SheetData& sheet) {
        auto data = sheet_child(sheet, "sheetData");
        data.remove_children();
        auto mark = data.append_child(pugi::node_pi);
        mark.set_name("rows");
        auto outer = checked(sheet.part, declaration + xml::to_string(sheet.xml.child("worksheet")));
        data.remove_child(mark);
        const std::string_view written_mark = "<?rows?>";
        const auto at = outer.find(written_mark);
        return {outer.substr(0, at), outer.substr(at + written_mark.size())};
    }

    static bool same(const ColumnData& a, const ColumnData& b) {
        return a.width == b.width && a.hidden == b.hidden && a.style == b.style;
    }

    static std::string used_range_text(const SheetData& sheet) {
        if (sheet.rows.empty()) return "A1";
        int first = max_columns, last = 1;
        for (auto& row : sheet.rows)
            if (!row.cells.empty()) {
                first = std::min(first, row.cells.front().column);
                last = std::max(last, row.cells.back().column);
            }
        if (first > last) first = last;
        return format_range(cell_range(sheet.rows.front().index, first, sheet.rows.back().index, last));
    }

    const BookData& book_;
    std::vector<std::int32_t>& shared_;
    std::vector<std::uint32_t>& order_;
    std::vector<std::string> letters_;
    DeflatedPart* out_ = nullptr;
    std::string buffer_;
    int row_index_ = 0;       // the written row
    std::string row_number_;  // its number, for its cells' references
};

std::string shared_strings_xml(const BookData& book, const std::vector<std::uint32_t>& order) {
    std::string out = declaration;
    out += "<sst xmlns=\"";
    out += ns_main;
    out += "\" count=\"" + std::to_string(order.size()) + "\" uniqueCount=\"" + std::to_string(order.size()) + "\">";
    for (auto id : order) {
        auto text = book.strings.at(id);
        bool keep_space = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.find('\n') != std::string::npos);
        out += keep_space ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        xml::escape(out, text);
        out += "</t></si>";
    }
    out += "</sst>";
    return out;
}

std::string workbook_xml(BookData& book, const std::vector<std::string>& sheet_rel_ids) {
    auto root = book.workbook_xml.child("workbook");
    static const std::initializer_list<std::string_view> order = {
        "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
        "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
        "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
    auto view = xml::ordered_child(root, "bookViews", order).child("workbookView");
    if (!view) view = root.child("bookViews").append_child("workbookView");
    xml::set_attribute(view, "activeTab", book.active);
    view.remove_attribute("firstSheet");
    auto sheets = xml::ordered_child(root, "sheets", order);
    sheets.remove_children();
    // Some writers declare the relationships prefix on each <sheet> only.
    if (!root.attribute("xmlns:r")) root.append_attribute("xmlns:r") = ns_rels;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        auto& data = book.sheets[i]->data();
        auto node = sheets.append_child("sheet");
        node.append_attribute("name") = data.name.c_str();
        node.append_attribute("sheetId") = data.sheet_id;
        if (data.visibility == Visibility::hidden) node.append_attribute("state") = "hidden";
        if (data.visibility == Visibility::very_hidden) node.append_attribute("state") = "veryHidden";
        node.append_attribute("r:id") = sheet_rel_ids[i].c_str();
    }
    root.remove_child("definedNames");
    if (!book.names.empty()) {
        auto names = xml::ordered_child(root, "definedNames", order);
        for (auto& name : book.names) {
            auto node = names.append_child("definedName");
            node.append_attribute("name") = name.name.c_str();
            if (name.sheet >= 0) node.append_attribute("localSheetId") = name.sheet;
            if (name.hidden) node.append_attribute("hidden") = 1;
            node.text() = name.formula.c_str();
        }
    }
    // The formulas' values are saved with them; a program that calculates
    // still works them out again on open (TODAY, or another workbook's figures).
    xml::set_attribute(xml::ordered_child(root, "calcPr", order), "fullCalcOnLoad", 1);
    auto text = xml::to_string(book.workbook_xml);
    root.child("sheets").remove_children();
    root.remove_child("definedNames");
    return text;
}

bool dropped_rel(const std::string& kind, bool macro_enabled) {
    return kind == "worksheet" || kind == "sharedStrings" || kind == "styles" || kind == "calcChain" ||
           (kind == "vbaProject" && !macro_enabled);
}

}  // namespace

pugi::xml_node sheet_child(SheetData& sheet, const char* name) {
    return xml::ordered_child(
        sheet.xml.child("worksheet"), name,
        {"sheetPr",         "dimension",   "sheetViews",     "sheetFormatPr",    "cols",
         "sheetData",       "sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios",
         "autoFilter",      "sortState",   "dataConsolidate", "customSheetViews", "mergeCells",
         "phoneticPr",      "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
         "pageMargins",     "pageSetup",   "headerFooter",   "rowBreaks",        "colBreaks",
         "customProperties", "cellWatches", "ignoredErrors", "smartTags",        "drawing",
         "legacyDrawing",   "legacyDrawingHF", "drawingHF",  "picture",          "oleObjects",
         "controls",        "webPublishItems", "tableParts", "extLst"});
}

std::unique_ptr<SheetData> new_sheet_data(std::string name) {
    auto sheet = std::make_unique<SheetData>();
    sheet->name = std::move(name);
    auto root = sheet->xml.append_child("worksheet");
    root.append_attribute("xmlns") = ns_main;
    root.append_attribute("xmlns:r") = ns_rels;
    root.append_child("sheetViews").append_child("sheetView").append_attribute("workbookViewId") = 0;
    root.append_child("sheetFormatPr").append_attribute("defaultRowHeight") = 15;
    root.append_child("sheetData");
    auto margins = root.append_child("pageMargins");
    for (auto [side, inches] : {std::pair{"left", 0.7}, {"right", 0.7}, {"top", 0.75}, {"bottom", 0.75},
                                {"header", 0.3}, {"footer", 0.3}})
        margins.append_attribute(side) = inches;
    return sheet;
}

void write_workbook(BookData& book, const std::filesystem::path& path) {
    ZipWriter zip(path);
    auto workbook_folder = book.workbook_part.substr(0, book.workbook_part.rfind('/') + 1);

    // Part names and sheet ids: kept where the sheet has them, fresh otherwise.
    std::set<std::string> used_parts;
    int max_id = 0;
    for (auto& sheet : book.sheets) {
        auto& data = sheet->data();
        if (!data.part.empty() && !used_parts.insert(data.part).second) data.part.clear();
        max_id = std::max(max_id, data.sheet_id);
    }
    int next_part = 1;
    std::set<int> used_ids;
    for (auto& sheet : book.sheets) {
        auto& data = sheet->data();
        if (data.sheet_id <= 0 || !used_ids.insert(data.sheet_id).second) {
            data.sheet_id = ++max_id;
            used_ids.insert(data.sheet_id);
        }
        while (data.part.empty()) {
            auto candidate = workbook_folder + "worksheets/sheet" + std::to_string(next_part++) + ".xml";
            if (!used_parts.count(candidate) && !book.parts.count(candidate)) {
                data.part = candidate;
                used_parts.insert(candidate);
            }
        }
    }

    std::vector<std::int32_t> shared;
    std::vector<std::uint32_t> shared_order;
    SheetWriter sheet_writer(book, shared, shared_order);
    for (auto& sheet : book.sheets) {
        auto& data = sheet->data();
        DeflatedPart part;
        sheet_writer.write(data, part);
        zip.add(data.part, part);
        if (!data.rels.empty()) zip.add(rels_of(data.part), data.rels);
    }
    auto shared_part = workbook_folder + "sharedStrings.xml";
    auto styles_part = workbook_folder + "styles.xml";
    zip.add(shared_part, shared_strings_xml(book, shared_order));
    zip.add(styles_part, checked(styles_part, book.styles.xml()));

    // Relationships of the workbook: the carried ones and ours.
    pugi::xml_document rels;
    if (book.workbook_rels.empty() || !rels.load_string(book.workbook_rels.c_str()))
        rels.append_child("Relationships").append_attribute("xmlns") = ns_package_rels;
    auto rels_root = rels.child("Relationships");
    int next_rel = 1;
    for (auto rel = rels_root.first_child(); rel;) {
        auto next = rel.next_sibling();
        std::string type = rel.attribute("Type").value();
        auto kind = type.substr(type.rfind('/') + 1);
        if (dropped_rel(kind, book.macro_enabled)) {
            if (kind == "vbaProject") book.parts.erase(workbook_folder + rel.attribute("Target").value());
            rels_root.remove_child(rel);
        } else {
            std::string id = rel.attribute("Id").value();
            if (id.starts_with("rId")) next_rel = std::max(next_rel, std::atoi(id.c_str() + 3) + 1);
        }
        rel = next;
    }
    auto add_rel = [&](const std::string& kind, const std::string& part) {
        auto id = "rId" + std::to_string(next_rel++);
        auto rel = rels_root.append_child("Relationship");
        rel.append_attribute("Id") = id.c_str();
        rel.append_attribute("Type") = (std::string(rel_prefix) + kind).c_str();
        rel.append_attribute("Target") = relative_to(workbook_folder, part).c_str();
        return id;
    };
    std::vector<std::string> sheet_rel_ids;
    for (auto& sheet : book.sheets) sheet_rel_ids.push_back(add_rel("worksheet", sheet->data().part));
    add_rel("styles", styles_part);
    add_rel("sharedStrings", shared_part);
    zip.add(rels_of(book.workbook_part), checked(rels_of(book.workbook_part), declaration + xml::to_string(rels_root)));
    zip.add(book.workbook_part, checked(book.workbook_part, workbook_xml(book, sheet_rel_ids)));

    // Content types: the carried entries and ours.
    pugi::xml_document types;
    if (!types.load_string(book.content_types.c_str()) || !types.child("Types")) throw DamagedWorkbook("工作簿内容类型已损坏");
    auto types_root = types.child("Types");
    for (auto node = types_root.first_child(); node;) {
        auto next = node.next_sibling();
        std::string part = node.attribute("PartName").value();
        std::string type = node.attribute("ContentType").value();
        bool ours = part == "/" + book.workbook_part || type.starts_with(std::string(type_prefix) + "worksheet") ||
                    type.starts_with(std::string(type_prefix) + "sharedStrings") ||
                    type.starts_with(std::string(type_prefix) + "styles") ||
                    type.starts_with(std::string(type_prefix) + "calcChain") ||
                    (!part.empty() && !book.parts.count(part.substr(1)) && type.find("vbaProject") != std::string::npos);
        if (std::string_view(node.name()) == "Override" && ours) types_root.remove_child(node);
        node = next;
    }
    auto add_type = [&](const std::string& part, const std::string& type) {
        auto node = types_root.append_child("Override");
        node.append_attribute("PartName") = ("/" + part).c_str();
        node.append_attribute("ContentType") = type.c_str();
    };
    add_type(book.workbook_part, book.macro_enabled ? type_macro_workbook : type_workbook);
    for (auto& sheet : book.sheets) add_type(sheet->data().part, std::string(type_prefix) + "worksheet+xml");
    add_type(styles_part, std::string(type_prefix) + "styles+xml");
    add_type(shared_part, std::string(type_prefix) + "sharedStrings+xml");
    zip.add("[Content_Types].xml", checked("[Content_Types].xml", declaration + xml::to_string(types_root)));

    // A carried part never takes the place of one written above: a package
    // whose relationships did not name its styles as styles carried them
    // unread, and the workbook shown was read without them.
    std::set<std::string> written = {shared_part, styles_part, rels_of(book.workbook_part), book.workbook_part,
                                     "[Content_Types].xml"};
    for (auto& sheet : book.sheets) written.insert({sheet->data().part, rels_of(sheet->data().part)});
    for (auto& [name, bytes] : book.parts)
        if (!written.count(name)) zip.add(name, bytes);
    zip.commit();
}

}  // namespace xl
