// Application, workbooks, sheets: the containers of the object model.

#include "xl/calculation.h"
#include "xl/model_ops.h"
#include "xl/number_format.h"
#include "xl/package.h"
#include "xl/serial_dates.h"
#include "xl/xml_dom.h"

#include "text/text.h"

#include <algorithm>

namespace xl {

namespace {

constexpr const char* new_content_types =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";
constexpr const char* new_root_rels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
constexpr const char* new_workbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView/></bookViews><sheets/><calcPr calcId="191029"/></workbook>)";

constexpr std::string_view print_titles = "_xlnm.Print_Titles";
constexpr std::string_view forbidden_name_chars = ":\\/?*[]";

std::size_t character_count(std::string_view utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The workbook's sheets as a list of pointers, for changes of order that
// must carry the active sheet and the sheets' defined names along.
class SheetOrder {
public:
    explicit SheetOrder(BookData& book) : book_(book) {
        active_ = book.sheets.empty() ? nullptr : book.sheets[std::size_t(book.active)].get();
        for (auto& name : book.names)
            owners_.push_back(name.sheet >= 0 && name.sheet < int(book.sheets.size()) ? book.sheets[name.sheet].get()
                                                                                       : nullptr);
    }
    // After the change: indices recomputed, names of deleted sheets gone.
    void apply(Worksheet* new_active = nullptr) {
        auto index_of = [&](const Worksheet* sheet) {
            for (std::size_t i = 0; i < book_.sheets.size(); ++i)
                if (book_.sheets[i].get() == sheet) return int(i);
            return -1;
        };
        std::vector<BookData::Name> kept;
        for (std::size_t i = 0; i < book_.names.size(); ++i) {
            auto& name = book_.names[i];
            if (owners_[i]) {
                name.sheet = index_of(owners_[i]);
                if (name.sheet < 0) continue;
            }
            kept.push_back(std::move(name));
        }
        book_.names = std::move(kept);
        int active = index_of(new_active ? new_active : active_);
        book_.active = active >= 0 ? active : 0;
    }

private:
    BookData& book_;
    Worksheet* active_;
    std::vector<Worksheet*> owners_;
};

std::vector<std::unique_ptr<Worksheet>>::iterator position_of(BookData& book, const Worksheet& sheet) {
    return std::find_if(book.sheets.begin(), book.sheets.end(), [&](auto& s) { return s.get() == &sheet; });
}

std::string unique_sheet_name(const Sheets& sheets, std::string base) {
    if (!sheets.find(base)) return base;
    // "Sheet1 (2)" as a copied sheet is named.
    for (int n = 2;; ++n) {
        auto candidate = base + " (" + std::to_string(n) + ")";
        if (character_count(candidate) > 31) candidate = text::gbk_cut(base, 20) + " (" + std::to_string(n) + ")";
        if (!sheets.find(candidate)) return candidate;
    }
}

std::string new_sheet_name(const Sheets& sheets) {
    for (int n = 1;; ++n) {
        auto candidate = "Sheet" + std::to_string(n);
        if (!sheets.find(candidate)) return candidate;
    }
}

// Every formula of the workbook and every defined name through rewrite
// (formula, name of the sheet it belongs to; "" for a workbook name). The
// cells' formulas for which may_change says false are passed over.
template <typename F, typename M = bool (*)(std::string_view, const std::string&)>
void rewrite_formulas(BookData& book, F rewrite, M may_change = [](std::string_view, const std::string&) { return true; }) {
    for (auto& sheet : book.sheets) {
        auto& host = sheet->name();
        for (auto& row : sheet->data().rows)
            for (auto& cell : row.cells)
                if (cell.formula) {
                    auto formula = book.strings.at(cell.formula - 1);
                    if (!may_change(formula, host)) continue;
                    auto rewritten = rewrite(formula, host);
                    if (rewritten != formula) cell.formula = book.strings.add(rewritten) + 1;
                }
    }
    static const std::string workbook_level;
    for (auto& name : book.names) {
        bool local = name.sheet >= 0 && name.sheet < int(book.sheets.size());
        name.formula = rewrite(name.formula, local ? book.sheets[std::size_t(name.sheet)]->name() : workbook_level);
    }
}

}  // namespace

// --- values --------------------------------------------------------------------

std::string Value::to_string() const {
    switch (kind) {
    case ValueKind::empty: return "";
    case ValueKind::number: return text::float_to_str(number);
    case ValueKind::date: return text::format_date_time(serial_date(number));
    case ValueKind::boolean: return number != 0 ? "True" : "False";
    case ValueKind::text:
    case ValueKind::error: return text;
    }
    return "";
}

namespace {

std::size_t block_index(int row, int column, int rows, int columns) {
    if (row < 1 || row > rows || column < 1 || column > columns)
        throw Error("数组下标越界: (" + std::to_string(row) + ", " + std::to_string(column) + ")");
    return std::size_t(row - 1) * columns + std::size_t(column - 1);
}

}  // namespace

std::size_t Block::index(int row, int column) const { return block_index(row, column, rows_, columns_); }
std::size_t BlockView::index(int row, int column) const { return block_index(row, column, rows_, columns_); }

void touch(Workbook& book) {
    book.data().saved = false;
    book.application().changed();
}

namespace {

// Every formula and defined name of the workbook follows a shift on sheet.
void follow_shift(Worksheet& sheet, const Shift& shift) {
    rewrite_formulas(
        sheet.workbook().data(),
        [&](std::string_view formula, const std::string& host) { return shift_references(formula, host, shift); },
        [&](std::string_view formula, const std::string& host) { return shift_may_change(formula, host, shift); });
    touch_structure(sheet.workbook());
}

}  // namespace

void shift_sheet(Worksheet& sheet, Shift::Axis axis, int at, int count) {
    auto& data = sheet.data();
    bool rows = axis == Shift::Axis::rows;
    if (rows) data.shift_rows(at, count);
    else data.shift_columns(at, count);
    if (count > 0 && at > 1) {
        // Inserted lines take the format of the line before them.
        if (rows) {
            if (auto above = data.find_row(at - 1)) {
                auto model = *above;
                // A hidden row above (a template's keyword row) lends no height.
                bool lend_height = !model.hidden && model.height >= 1;
                for (int r = at; r < at + count; ++r) {
                    auto& row = data.row_at(r);
                    if (lend_height) row.height = model.height;
                    row.has_style = model.has_style;
                    row.style = model.style;
                    for (auto& cell : model.cells)
                        if (cell.style) data.at(r, cell.column).style = cell.style;
                }
            }
        } else {
            for (auto& row : data.rows) {
                auto left = std::find_if(row.cells.begin(), row.cells.end(), [&](auto& c) { return c.column == at - 1; });
                if (left == row.cells.end() || !left->style) continue;
                auto style = left->style;
                int index = row.index;
                for (int c = at; c < at + count; ++c) data.at(index, c).style = style;
            }
            if (auto left = data.columns.find(at - 1); left != data.columns.end())
                for (int c = at; c < at + count; ++c) data.columns[c] = left->second;
        }
    }
    follow_shift(sheet, {sheet.name(), axis, at, count});
}

void shift_block(Worksheet& sheet, const RangeRef& block, Shift::Axis axis, int count) {
    bool rows = axis == Shift::Axis::rows;
    if (rows) sheet.data().shift_cells_down(block, count);
    else sheet.data().shift_cells_right(block, count);
    follow_shift(sheet, {sheet.name(), axis, rows ? block.first.row : block.first.column, count,
                         rows ? block.first.column : block.first.row, rows ? block.last.column : block.last.row});
}

// --- Application ------------------------------------------------------------------

Application::Application() : workbooks_(*this) {}
Application::~Application() = default;

void Application::changed() {
    ++revision_;
    for (auto& observer : observers_) observer();
}

bool Application::has_active_workbook() const { return active_ != nullptr; }

Workbook& Application::active_workbook() {
    if (!active_) throw Error("没有打开的工作簿");
    return *active_;
}

Worksheet& Application::active_sheet() { return active_workbook().active_sheet(); }

Range Application::active_cell() {
    auto& sheet = active_sheet();
    return sheet.cells(sheet.data().active_cell.row, sheet.data().active_cell.column);
}

void Application::set_cut_copy_mode(bool on) {
    if (!on) clipboard_.reset();
}

// --- Workbooks -----------------------------------------------------------------------

Workbooks::~Workbooks() = default;

Workbook& Workbooks::item(int index) const {
    if (index < 1 || index > count()) throw Error("下标越界: 工作簿 " + std::to_string(index));
    return *books_[std::size_t(index - 1)];
}

Workbook& Workbooks::item(std::string_view name) const {
    for (auto& book : books_)
        if (text::iequals(book->name(), name)) return *book;
    throw Error("找不到工作簿 " + std::string(name));
}

Workbook* Workbooks::find(const std::filesystem::path& path) const {
    std::error_code error;
    auto wanted = std::filesystem::weakly_canonical(path, error);
    for (auto& book : books_)
        if (!book->path().empty() && std::filesystem::weakly_canonical(book->path(), error) == wanted) return book.get();
    return nullptr;
}

Workbook& Workbooks::open(const std::filesystem::path& path) {
    if (auto open = find(path)) {
        app_->set_active(open);
        return *open;
    }
    auto loaded = read_workbook(path);
    auto book = std::make_unique<Workbook>(*app_, std::move(loaded.book));
    for (auto& sheet : loaded.sheets) book->data().sheets.push_back(std::make_unique<Worksheet>(*book, std::move(sheet)));
    books_.push_back(std::move(book));
    app_->set_active(books_.back().get());
    app_->changed();
    return *books_.back();
}

Workbook& Workbooks::add() {
    auto data = std::make_unique<BookData>();
    int number = 1;
    auto taken = [&](int n) {
        return std::any_of(books_.begin(), books_.end(), [&](auto& b) { return b->name() == "Book" + std::to_string(n); });
    };
    while (taken(number)) ++number;
    data->name = "Book" + std::to_string(number);
    data->workbook_xml.load_string(new_workbook);
    data->content_types = new_content_types;
    data->parts["_rels/.rels"] = new_root_rels;
    auto book = std::make_unique<Workbook>(*app_, std::move(data));
    book->data().sheets.push_back(std::make_unique<Worksheet>(*book, new_sheet_data("Sheet1")));
    book->data().sheets.front()->data().selected = true;
    books_.push_back(std::move(book));
    app_->set_active(books_.back().get());
    app_->changed();
    return *books_.back();
}

void Workbooks::close_all() {
    while (!books_.empty()) books_.back()->close(false);
}

// --- Workbook ---------------------------------------------------------------------------

Workbook::Workbook(Application& app, std::unique_ptr<BookData> data)
    : app_(&app), data_(std::move(data)), sheets_(*this), calculation_(std::make_unique<Calculation>(*this)) {}
Workbook::~Workbook() = default;

std::string Workbook::name() const { return data_->name; }
std::string Workbook::full_name() const { return data_->path.empty() ? data_->name : data_->path.string(); }
const std::filesystem::path& Workbook::path() const { return data_->path; }
bool Workbook::saved() const { return data_->saved; }

Worksheet& Workbook::active_sheet() { return *data_->sheets[std::size_t(data_->active)]; }

void Workbook::save() {
    if (data_->path.empty()) throw Error("工作簿 " + data_->name + " 尚未指定保存位置");
    save_as(data_->path);
}

void Workbook::save_as(const std::filesystem::path& path) {
    auto target = std::filesystem::absolute(path);
    if (auto other = app_->workbooks().find(target); other && other != this)
        throw Error("不能以打开的工作簿 " + other->name() + " 的名称保存");
    data_->macro_enabled = text::lower_ascii(target.extension().string()) == ".xlsm";
    // Saved with every formula's value, for readers that do not calculate.
    calculation_->refresh_all();
    write_workbook(*data_, target);
    data_->path = target;
    data_->name = target.filename().string();
    data_->saved = true;
    app_->changed();
}

void Workbook::close(bool save_changes) {
    if (save_changes) save();
    auto& books = app_->workbooks().books_;
    if (auto clip = app_->clipboard(); clip && &clip->worksheet().workbook() == this) app_->set_clipboard(std::nullopt);
    auto it = std::find_if(books.begin(), books.end(), [&](auto& b) { return b.get() == this; });
    auto self = std::move(*it);
    books.erase(it);
    app_->set_active(books.empty() ? nullptr : books.back().get());
    app_->changed();
}

// --- Sheets ------------------------------------------------------------------------------

int Sheets::count() const { return int(book_->data().sheets.size()); }

Worksheet& Sheets::item(int index) const {
    if (index < 1 || index > count()) throw Error("下标越界: 工作表 " + std::to_string(index));
    return *book_->data().sheets[std::size_t(index - 1)];
}

Worksheet* Sheets::find(std::string_view name) const {
    for (auto& sheet : book_->data().sheets)
        if (text::iequals(sheet->name(), name)) return sheet.get();
    return nullptr;
}

Worksheet& Sheets::item(std::string_view name) const {
    if (auto sheet = find(name)) return *sheet;
    throw Error("下标越界: 找不到工作表 " + std::string(name));
}

Worksheet& Sheets::add() { return add_before(book_->active_sheet()); }

Worksheet& Sheets::add_before(Worksheet& sheet) { return add_next_to(sheet, 0); }
Worksheet& Sheets::add_after(Worksheet& sheet) { return add_next_to(sheet, 1); }

Worksheet& Sheets::add_next_to(Worksheet& sheet, int offset) {
    auto& data = book_->data();
    SheetOrder order(data);
    auto created = std::make_unique<Worksheet>(*book_, new_sheet_data(new_sheet_name(*this)));
    auto& added = **data.sheets.insert(position_of(data, sheet) + offset, std::move(created));
    order.apply(&added);
    added.select();
    touch_structure(*book_);
    return added;
}

std::vector<Worksheet*> Sheets::selected() const {
    std::vector<Worksheet*> result;
    for (auto& sheet : book_->data().sheets)
        if (sheet->data().selected) result.push_back(sheet.get());
    return result;
}

// --- Worksheet -----------------------------------------------------------------------------

Worksheet::Worksheet(Workbook& book, std::unique_ptr<SheetData> data) : book_(&book), data_(std::move(data)) {}
Worksheet::~Worksheet() = default;

int Worksheet::index() const { return int(position_of(book_->data(), *this) - book_->data().sheets.begin()) + 1; }
const std::string& Worksheet::name() const { return data_->name; }

void Worksheet::set_name(std::string_view name) {
    if (name == data_->name) return;
    if (name.empty() || character_count(name) > 31 || name.find_first_of(forbidden_name_chars) != std::string_view::npos ||
        name.front() == '\'' || name.back() == '\'')
        throw Error("工作表名称 \"" + std::string(name) +
                    "\" 无效: 名称须为 1 至 31 个字符，不能含 : \\ / ? * [ ]，也不能以单引号开头或结尾");
    if (auto other = book_->sheets().find(name); other && other != this)
        throw Error("工作表名称 \"" + std::string(name) + "\" 已被占用");
    auto& book = book_->data();
    auto old = data_->name;
    rewrite_formulas(book, [&](std::string_view formula, const std::string&) {
        return rename_sheet_references(formula, old, name);
    });
    data_->name = std::string(name);
    touch_structure(*book_);
}

void Worksheet::follow_sheet_renames(const std::vector<std::pair<std::string, std::string>>& renames) {
    auto& strings = book_->data().strings;
    for (auto& row : data_->rows)
        for (auto& cell : row.cells) {
            if (!cell.formula) continue;
            const std::string formula(strings.at(cell.formula - 1));
            const std::string renamed = rename_sheet_references(formula, renames);
            if (renamed != formula) cell.formula = strings.add(renamed) + 1;
        }
    touch(*book_);
}

Visibility Worksheet::visible() const { return data_->visibility; }

void Worksheet::set_visible(Visibility visibility) {
    if (visibility != Visibility::visible) {
        auto& sheets = book_->data().sheets;
        bool other_visible = std::any_of(sheets.begin(), sheets.end(), [&](auto& s) {
            return s.get() != this && s->visible() == Visibility::visible;
        });
        if (!other_visible) throw Error("工作簿中至少要有一张可见的工作表");
    }
    data_->visibility = visibility;
    if (visibility != Visibility::visible && &book_->active_sheet() == this) {
        auto& sheets = book_->data().sheets;
        auto next = std::find_if(sheets.begin(), sheets.end(), [](auto& s) { return s->visible() == Visibility::visible; });
        (*next)->activate();
    }
    touch(*book_);
}

std::optional<std::int32_t> Worksheet::tab_color() const {
    auto color = data_->xml.child("worksheet").child("sheetPr").child("tabColor");
    if (!color) return std::nullopt;
    return color_number(color, 0);
}

void Worksheet::set_tab_color(std::optional<std::int32_t> color) {
    auto pr = sheet_child(*data_, "sheetPr");
    pr.remove_child("tabColor");
    if (color) pr.prepend_child("tabColor").append_attribute("rgb") = argb(*color).c_str();
    touch(*book_);
}

void Worksheet::activate() {
    if (data_->visibility != Visibility::visible) throw Error("不能激活隐藏的工作表 " + data_->name);
    book_->data().active = index() - 1;
    if (!data_->selected) select();
    book_->application().set_active(book_);
    book_->application().changed();
}

void Worksheet::select(bool replace) {
    if (replace)
        for (auto& sheet : book_->data().sheets) sheet->data().selected = false;
    data_->selected = true;
    if (replace) book_->data().active = index() - 1;
    book_->application().changed();
}

Range Worksheet::cells(int row, int column) {
    if (row < 1 || row > max_rows || column < 1 || column > max_columns)
        throw Error("单元格位置超出工作表: (" + std::to_string(row) + ", " + std::to_string(column) + ")");
    return Range(*this, cell_range(row, column));
}
Range Worksheet::cells() { return Range(*this, cell_range(1, 1, max_rows, max_columns)); }
Range Worksheet::range(std::string_view address) {
    auto reference = parse_reference(address);
    if (!reference.sheet.empty() && !text::iequals(reference.sheet, data_->name))
        return book_->sheets().item(reference.sheet).range(format_range(reference.range));
    return Range(*this, reference.range);
}
Range Worksheet::range(const Range& first, const Range& last) {
    return Range(*this, cell_range(first.row(), first.column(), last.last_row(), last.last_column()));
}
Range Worksheet::rows(int row) { return rows(row, row); }
Range Worksheet::rows(int first_row, int last_row) { return Range(*this, row_range(first_row, last_row)); }
Range Worksheet::columns(int column) { return columns(column, column); }
Range Worksheet::columns(int first_column, int last_column) {
    return Range(*this, column_range(first_column, last_column));
}

void Worksheet::paste() { cells(data_->active_cell.row, data_->active_cell.column).paste_special(PasteType::all); }

Range Worksheet::used_range() {
    if (data_->rows.empty()) return cells(1, 1);
    int first_row = 0, last_row = 0, first_column = max_columns, last_column = 0;
    for (auto& row : data_->rows) {
        if (row.cells.empty()) continue;
        if (!first_row) first_row = row.index;
        last_row = row.index;
        first_column = std::min(first_column, row.cells.front().column);
        last_column = std::max(last_column, row.cells.back().column);
    }
    if (!first_row) return cells(1, 1);
    return Range(*this, cell_range(first_row, first_column, last_row, last_column));
}

Worksheet& Worksheet::copy_before(Worksheet& other) {
    auto& target = other.workbook();
    auto& target_data = target.data();
    SheetOrder order(target_data);
    auto data = std::make_unique<SheetData>();
    data->name = unique_sheet_name(target.sheets(), data_->name);
    data->visibility = Visibility::visible;
    data->xml.reset(data_->xml);
    // Drawings, comments, tables and printer settings stay with the original.
    auto root = data->xml.child("worksheet");
    for (auto name : {"drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                      "tableParts", "hyperlinks"})
        root.remove_child(name);
    root.child("pageSetup").remove_attribute("r:id");
    data->columns = data_->columns;
    data->merges = data_->merges;
    data->default_row_height = data_->default_row_height;
    data->default_column_width = data_->default_column_width;
    data->active_cell = data_->active_cell;
    data->frozen_rows = data_->frozen_rows;
    data->frozen_columns = data_->frozen_columns;
    auto& copy = **target_data.sheets.insert(position_of(target_data, other),
                                             std::make_unique<Worksheet>(target, std::move(data)));
    order.apply(&copy);
    auto& source_book = book_->data();
    target_data.holds_array_formulas = target_data.holds_array_formulas || source_book.holds_array_formulas;
    for (auto& row : data_->rows) {
        auto& to = copy.data_->row_at(row.index);
        to.height = row.height;
        to.hidden = row.hidden;
        to.has_style = row.has_style;
        to.style = row.style;
        to.cells = row.cells;
        if (&target == book_) continue;
        auto remap = [&](std::uint32_t style) { return style ? target_data.styles.intern(source_book.styles.style(style)) : 0; };
        to.style = remap(to.style);
        for (auto& cell : to.cells) {
            cell.style = remap(cell.style);
            if (cell.kind == CellKind::text || cell.kind == CellKind::error)
                cell.text = target_data.strings.add(source_book.strings.at(cell.text));
            if (cell.formula) cell.formula = target_data.strings.add(source_book.strings.at(cell.formula - 1)) + 1;
        }
    }
    if (&target != book_)
        for (auto& [column, data] : copy.data_->columns)
            if (data.style) data.style = target_data.styles.intern(source_book.styles.style(data.style));
    // The sheet's own names (print titles) go with it.
    auto own_index = index() - 1;
    auto copy_index = copy.index() - 1;
    std::vector<BookData::Name> copied;
    for (auto& name : source_book.names)
        if (name.sheet == own_index && (&target != book_ || name.name.starts_with("_xlnm.")))
            copied.push_back({name.name, copy_index, rename_sheet_references(name.formula, data_->name, copy.name()), name.hidden});
    target_data.names.insert(target_data.names.end(), copied.begin(), copied.end());
    copy.activate();
    copy.select();
    touch_structure(target);
    return copy;
}

Worksheet& Worksheet::copy_after(Worksheet& other) {
    auto& sheets = other.workbook().data().sheets;
    auto next = position_of(other.workbook().data(), other) + 1;
    if (next != sheets.end()) return copy_before(**next);
    auto& copy = copy_before(other);
    copy.move_after(other);
    return copy;
}

void Worksheet::move_before(Worksheet& other) { move_next_to(other, 0); }
void Worksheet::move_after(Worksheet& other) { move_next_to(other, 1); }

void Worksheet::move_next_to(Worksheet& other, int offset) {
    if (&other.workbook() != book_) throw Error("只能在同一工作簿内移动工作表");
    if (&other == this) return;
    auto& data = book_->data();
    SheetOrder order(data);
    auto it = position_of(data, *this);
    auto self = std::move(*it);
    data.sheets.erase(it);
    data.sheets.insert(position_of(data, other) + offset, std::move(self));
    order.apply();
    touch(*book_);
}

void Worksheet::remove() {
    auto& data = book_->data();
    bool other_visible = std::any_of(data.sheets.begin(), data.sheets.end(), [&](auto& s) {
        return s.get() != this && s->visible() == Visibility::visible;
    });
    if (!other_visible) throw Error("工作簿中至少要有一张可见的工作表");
    auto& app = book_->application();
    if (auto clip = app.clipboard(); clip && &clip->worksheet() == this) app.set_clipboard(std::nullopt);
    auto* book = book_;
    bool was_active = &book->active_sheet() == this;
    SheetOrder order(data);
    auto it = position_of(data, *this);
    auto self = std::move(*it);
    it = data.sheets.erase(it);
    Worksheet* next = nullptr;
    if (was_active) {
        for (auto probe = it; probe != data.sheets.end() && !next; ++probe)
            if ((*probe)->visible() == Visibility::visible) next = probe->get();
        for (auto probe = data.sheets.begin(); probe != data.sheets.end() && !next; ++probe)
            if ((*probe)->visible() == Visibility::visible) next = probe->get();
    }
    order.apply(next);
    if (next) next->data().selected = true;
    touch_structure(*book);
}

// --- Page set-up -------------------------------------------------------------------

namespace {

constexpr double points_per_inch = 72;

struct CommentsName {
    int value;
    const char* name;
};
constexpr CommentsName comment_names[] = {{-4142, "none"}, {1, "atEnd"}, {16, "asDisplayed"}};

// "'Sheet'!$1:$4" / "'Sheet'!$A:$B,'Sheet'!$1:$4" -> rows and columns.
void split_titles(const std::string& formula, PageSetup& setup) {
    std::size_t start = 0;
    while (start < formula.size()) {
        auto comma = formula.find(',', start);
        if (comma == std::string::npos) comma = formula.size();
        auto part = formula.substr(start, comma - start);
        auto reference = parse_reference(part);
        auto text = format_range(reference.range);
        if (reference.range.kind == RangeRef::Kind::rows) setup.print_title_rows = text;
        else setup.print_title_columns = text;
        start = comma + 1;
    }
}

}  // namespace

PageSetup Worksheet::page_setup() const {
    PageSetup setup;
    auto root = data_->xml.child("worksheet");
    auto page = root.child("pageSetup");
    setup.paper_size = page.attribute("paperSize").as_int(9);
    setup.orientation = std::string_view(page.attribute("orientation").value()) == "landscape" ? 2 : 1;
    auto margins = root.child("pageMargins");
    setup.left_margin = margins.attribute("left").as_double(0.7) * points_per_inch;
    setup.right_margin = margins.attribute("right").as_double(0.7) * points_per_inch;
    setup.top_margin = margins.attribute("top").as_double(0.75) * points_per_inch;
    setup.bottom_margin = margins.attribute("bottom").as_double(0.75) * points_per_inch;
    setup.header_margin = margins.attribute("header").as_double(0.3) * points_per_inch;
    setup.footer_margin = margins.attribute("footer").as_double(0.3) * points_per_inch;
    auto options = root.child("printOptions");
    setup.print_headings = options.attribute("headings").as_bool();
    setup.print_gridlines = options.attribute("gridLines").as_bool();
    setup.center_horizontally = options.attribute("horizontalCentered").as_bool();
    setup.center_vertically = options.attribute("verticalCentered").as_bool();
    std::string comments = page.attribute("cellComments").as_string("none");
    for (auto& entry : comment_names)
        if (comments == entry.name) setup.print_comments = entry.value;
    setup.black_and_white = page.attribute("blackAndWhite").as_bool();
    setup.draft = page.attribute("draft").as_bool();
    setup.first_page_number = page.attribute("useFirstPageNumber").as_bool() ? page.attribute("firstPageNumber").as_int(1) : -4105;
    setup.order = std::string_view(page.attribute("pageOrder").value()) == "overThenDown" ? 2 : 1;
    bool fit = root.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
    setup.zoom = fit ? std::nullopt : std::optional<int>(page.attribute("scale").as_int(100));
    setup.fit_to_pages_wide = page.attribute("fitToWidth").as_int(1);
    setup.fit_to_pages_tall = page.attribute("fitToHeight").as_int(1);
    auto own = index() - 1;
    for (auto& name : book_->data().names)
        if (name.sheet == own && name.name == print_titles) split_titles(name.formula, setup);
    return setup;
}

void Worksheet::set_page_setup(const PageSetup& setup) {
    auto& sheet = *data_;
    auto bool_attribute = [](pugi::xml_node node, const char* name, bool on) {
        node.remove_attribute(name);
        if (on) node.append_attribute(name) = 1;
    };
    auto pr = sheet_child(sheet, "sheetPr");
    auto fit = pr.child("pageSetUpPr");
    if (!fit) fit = pr.child("tabColor") ? pr.insert_child_after("pageSetUpPr", pr.child("tabColor")) : pr.append_child("pageSetUpPr");
    bool_attribute(fit, "fitToPage", !setup.zoom.has_value());
    auto options = sheet_child(sheet, "printOptions");
    bool_attribute(options, "horizontalCentered", setup.center_horizontally);
    bool_attribute(options, "verticalCentered", setup.center_vertically);
    bool_attribute(options, "headings", setup.print_headings);
    bool_attribute(options, "gridLines", setup.print_gridlines);
    auto margins = sheet_child(sheet, "pageMargins");
    for (auto [side, points] : {std::pair{"left", setup.left_margin}, {"right", setup.right_margin},
                                {"top", setup.top_margin}, {"bottom", setup.bottom_margin},
                                {"header", setup.header_margin}, {"footer", setup.footer_margin}})
        xml::set_attribute(margins, side, points / points_per_inch);
    auto page = sheet_child(sheet, "pageSetup");
    std::string printer = page.attribute("r:id").value();
    page.remove_attributes();
    page.append_attribute("paperSize") = setup.paper_size;
    if (setup.zoom) page.append_attribute("scale") = *setup.zoom;
    if (setup.first_page_number != -4105) page.append_attribute("firstPageNumber") = setup.first_page_number;
    page.append_attribute("fitToWidth") = setup.fit_to_pages_wide;
    page.append_attribute("fitToHeight") = setup.fit_to_pages_tall;
    page.append_attribute("pageOrder") = setup.order == 2 ? "overThenDown" : "downThenOver";
    page.append_attribute("orientation") = setup.orientation == 2 ? "landscape" : "portrait";
    bool_attribute(page, "blackAndWhite", setup.black_and_white);
    bool_attribute(page, "draft", setup.draft);
    for (auto& entry : comment_names)
        if (setup.print_comments == entry.value && entry.value != -4142) page.append_attribute("cellComments") = entry.name;
    bool_attribute(page, "useFirstPageNumber", setup.first_page_number != -4105);
    if (!printer.empty()) page.append_attribute("r:id") = printer.c_str();

    auto& names = book_->data().names;
    auto own = index() - 1;
    std::erase_if(names, [&](auto& name) { return name.sheet == own && name.name == print_titles; });
    std::string formula;
    auto sheet_prefix = quote_sheet_name(data_->name) + "!";
    if (!setup.print_title_columns.empty())
        formula = sheet_prefix + format_range(absolute(parse_range(setup.print_title_columns)));
    if (!setup.print_title_rows.empty())
        formula += (formula.empty() ? "" : ",") + sheet_prefix + format_range(absolute(parse_range(setup.print_title_rows)));
    if (!formula.empty()) names.push_back({std::string(print_titles), own, formula, false});
    touch(*book_);
}

}  // namespace xl
