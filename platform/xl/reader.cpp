// Reading a workbook package. Sheets and shared strings are read record by
// record so that a sheet of a million rows never stands as one document; a
// big sheet is expanded on one thread while its rows are read in batches on
// others.

#include "xl/package.h"
#include "xl/formula_refs.h"
#include "xl/xml_dom.h"
#include "xl/xml_scan.h"
#include "xl/xml_values.h"
#include "xl/zip_io.h"

#include "os/os.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <fstream>
#include <future>
#include <numeric>
#include <thread>
#include <set>
#include <span>
#include <unordered_map>

namespace xl {

namespace {

constexpr std::string_view rel_office_document =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The relationship type's last word: "worksheet", "styles", ...
std::string rel_kind(std::string_view type) {
    auto slash = type.rfind('/');
    return std::string(slash == std::string_view::npos ? type : type.substr(slash + 1));
}

// A relationship target resolved against the folder of its source part.
std::string resolve(const std::string& folder, std::string target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string path = folder;
    while (target.starts_with("../")) {
        target.erase(0, 3);
        auto slash = path.find_last_of('/', path.size() >= 2 ? path.size() - 2 : 0);
        path = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    }
    return path + target;
}

std::string folder_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string rels_of(const std::string& part) {
    auto slash = part.rfind('/');
    auto folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash + 1) + ".rels";
}

using xml::flag_attribute;
using xml::index_attribute;
using xml::iso_date;
using xml::number_attribute;
using xml::to_bool;
using xml::to_double;
using xml::to_index;
using xml::to_long;

pugi::xml_document parse(const std::string& xml) {
    pugi::xml_document doc;
    xml::load(doc, xml);
    return doc;
}

// Reads one part: text in it that is not XML, or not what the part's
// grammar allows there, is refused naming the part.
template <typename Read>
void in_part(const std::string& part, Read&& read) {
    try {
        read();
    } catch (const xml::Malformed& e) {
        throw Error("部件 " + part + " 已损坏 (" + e.what() + ")");
    }
}

void check_signature(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            throw Error(os::FailureKind::cannot_open, "无法读取文件 " + path.string(), path);
        throw Error(os::FailureKind::missing, "找不到文件 " + path.string(), path);
    }
    char magic[4] = {};
    in.read(magic, 4);
    if (std::string_view(magic, 4) == "\xD0\xCF\x11\xE0")
        throw Error("文件 " + path.string() + " 是旧版 Excel 97-2003 工作簿 (.xls)，请另存为 .xlsx 后再打开");
    if (std::string_view(magic, 2) != "PK") throw DamagedWorkbook("文件 " + path.string() + " 不是 Excel 工作簿", path);
}

// A row or column number of the file, refused outside the sheet.
int checked_index(long long value, bool column, const std::string& part) {
    const int limit = column ? max_columns : max_rows;
    if (value < 1 || value > limit)
        throw DamagedWorkbook("工作表部件 " + part + " 的" + (column ? "列号 " : "行号 ") + std::to_string(value) +
                              " 超出 1.." + std::to_string(limit));
    return int(value);
}

// Short texts compared in line: the reader compares names and tokens
// millions of times.
bool equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Skips the element whose start tag was read last, with all it holds.
void skip_element(xml::Scanner& scan) {
    for (int depth = 1; depth > 0;) {
        auto event = scan.next();
        if (event == xml::Scanner::Event::start) ++depth;
        else if (event == xml::Scanner::Event::end) --depth;
        else if (event == xml::Scanner::Event::done) return;
    }
}

// Plain text of a string item (<si>, <is>): its runs, without phonetic
// guides. Text stands in <t> alone: text anywhere else, or an element in a
// <t>, is refused.
std::string item_text(xml::Scanner& scan) {
    std::string text;
    int phonetic = 0;
    bool in_t = false;
    for (int depth = 1; depth > 0;) {
        switch (scan.next()) {
        case xml::Scanner::Event::start:
            if (in_t) throw xml::Malformed("<t> 中有元素 <" + std::string(scan.name()) + ">");
            ++depth;
            if (scan.name() == "rPh") ++phonetic;
            in_t = scan.name() == "t";
            break;
        case xml::Scanner::Event::end:
            --depth;
            if (scan.name() == "rPh") --phonetic;
            in_t = false;
            break;
        case xml::Scanner::Event::text:
            if (in_t) {
                if (phonetic == 0) text += scan.text();
            } else if (!scan.text_is_space()) {
                throw xml::Malformed("文字不在 <t> 之中");
            }
            break;
        case xml::Scanner::Event::done:
            return text;
        }
    }
    return text;
}

// A row of the sheet as one record reads.
struct ParsedRow {
    RowData row;
    bool height_given = false;
};

// Reads <row> records into rows of cells. Given no book (on a worker
// thread) it reads what needs nothing but the shared strings, and declines
// a row that needs the book's pool or what rows before it said: a formula,
// a text of its own, a row without its number.
class RowParser {
public:
    RowParser(BookData* book, const std::vector<std::uint32_t>& shared, const std::string& part)
        : book_(book), shared_(shared), part_(part) {}

    // next_row is the number of a row whose record gives none (0 unknown).
    bool parse(std::string_view record, int next_row, ParsedRow& parsed) {
        cells_.clear();
        if (FastRow(*this, record).read(next_row, parsed)) return take_cells(parsed);
        parsed = {};
        cells_.clear();
        auto& scan = scan_;
        scan.reset(record);
        scan.next();
        if (!row_attributes([&](std::string_view name) { return scan.attribute(name); }, next_row, parsed))
            return false;
        // A row holds cells (and extensions); nothing else stands in it.
        for (auto event = scan.next(); event != xml::Scanner::Event::end; event = scan.next()) {
            if (event == xml::Scanner::Event::text) {
                if (!scan.text_is_space()) throw xml::Malformed("<row> 中有文字");
            } else if (scan.name() == "c") {
                if (!cell(scan, parsed.row)) return false;
            } else if (scan.name() == "extLst") {
                skip_element(scan);
            } else {
                throw xml::Malformed("<row> 中有 <" + std::string(scan.name()) + ">");
            }
        }
        if (scan.next() != xml::Scanner::Event::done) throw xml::Malformed("<row> 之后还有内容");
        return take_cells(parsed);
    }

private:
    // The row's cells, gathered in cells_, in a vector of their own size.
    bool take_cells(ParsedRow& parsed) {
        parsed.row.cells.assign(cells_.begin(), cells_.end());
        return true;
    }

    // The attributes of a <row> tag, attribute(name) giving a null view for
    // one it lacks.
    template <typename Attribute>
    bool row_attributes(Attribute attribute, int next_row, ParsedRow& parsed) {
        auto& row = parsed.row;
        auto r = attribute("r");
        if (!r.data() && next_row == 0) return false;
        row.index = checked_index(r.data() ? to_long(r) : next_row, false, part_);
        if (plain_number(r)) {
            row_digits_ = r;  // as the row's number is written, almost always
        } else {
            const auto digits_end = std::to_chars(row_text_, std::end(row_text_), row.index).ptr;
            row_digits_ = std::string_view(row_text_, std::size_t(digits_end - row_text_));
        }
        const bool custom_height = to_bool(attribute("customHeight"));
        const auto height = attribute("ht");
        parsed.height_given = custom_height || height.data();
        if (parsed.height_given) row.height = custom_height && height.data() ? to_double(height) : -1;
        row.hidden = to_bool(attribute("hidden"));
        const auto style = to_index(attribute("s"));
        if (to_bool(attribute("customFormat"))) {
            row.has_style = true;
            row.style = style;
        }
        next_column_ = 1;
        return true;
    }

    // The common shape of a row, read without the general scanner: cells
    // of numbers and shared strings, attributes in either quote. Declines
    // anything else (a formula, an inline text, another element), which the
    // scanner then reads.
    class FastRow {
        // An attribute's name and where its value goes.
        using Attribute = std::pair<std::string_view, std::string_view*>;

    public:
        FastRow(RowParser& parser, std::string_view record) : parser_(parser), text_(record) {}

        bool read(int next_row, ParsedRow& parsed) {
            if (!skip("<row")) return false;
            std::string_view r, ht, custom_height, hidden, custom_format, s;
            bool empty = false;
            const Attribute wanted[] = {{"r", &r},           {"ht", &ht},
                                        {"customHeight", &custom_height}, {"hidden", &hidden},
                                        {"customFormat", &custom_format}, {"s", &s}};
            if (!attributes(empty, wanted)) return false;
            auto attribute = [&](std::string_view name) {
                for (auto& [key, value] : wanted)
                    if (equal(key, name)) return *value;
                return std::string_view();
            };
            if (!parser_.row_attributes(attribute, next_row, parsed)) return false;
            if (empty) return at_end();
            for (;;) {
                skip_space();
                if (skip("</row>")) return at_end();
                if (!skip("<c") || !cell()) return false;
            }
        }

    private:
        bool cell() {
            std::string_view r, s, t;
            bool empty = false;
            const Attribute wanted[] = {{"r", &r}, {"s", &s}, {"t", &t}};
            if (!attributes(empty, wanted)) return false;
            // Texts of the cell's own go to the scanner, which checks them.
            if (t.data() && !equal(t, "s") && !equal(t, "n") && !equal(t, "b") && !equal(t, "d")) return false;
            Cell cell;
            cell.column = checked_index(r.data() ? parser_.column_in_row(r) : parser_.next_column_, true, parser_.part_);
            parser_.next_column_ = cell.column + 1;
            cell.style = to_index(s);
            if (!empty) {
                skip_space();
                if (skip("<v>")) {
                    auto end = find(pos_, '<');
                    if (end == std::string_view::npos) return false;
                    auto value = text_.substr(pos_, end - pos_);
                    pos_ = end;
                    if (!skip("</v>")) return false;
                    bool entities = value.find_first_of("&_") != std::string_view::npos;
                    if (!parser_.set(cell, t.data() ? t : "n", entities ? std::string_view(xml::decode(value)) : value))
                        return false;
                    skip_space();
                }
                if (!skip("</c>")) return false;
            }
            if (!cell.blank()) parser_.cells_.push_back(cell);
            return true;
        }

        // The attributes of the tag just opened, up to its ">" or "/>";
        // false when the tag is not what it seemed, or not in the plain
        // shape read here (references or other characters in a value,
        // blanks around "=", a wanted attribute twice): the scanner then
        // reads it, and refuses it when it is not well-formed. (An attribute
        // read nowhere is not compared with the others here: twice, it
        // changes nothing read.)
        bool attributes(bool& empty, std::span<const Attribute> wanted) {
            if (pos_ >= text_.size() || (!is_space(text_[pos_]) && text_[pos_] != '>' && text_[pos_] != '/'))
                return false;
            for (;;) {
                const auto before = pos_;
                skip_space();
                if (skip("/>")) return empty = true;
                if (skip(">")) return true;
                if (pos_ == before || byte_kind(text_[pos_]) != name_start) return false;
                auto eq = pos_ + 1;
                while (eq < text_.size() && byte_kind(text_[eq]) >= in_name) ++eq;
                if (eq + 1 >= text_.size() || text_[eq] != '=') return false;
                const char quote = text_[eq + 1];
                if (quote != '"' && quote != '\'') return false;
                auto close = eq + 2;
                while (close < text_.size() && byte_kind(text_[close]) >= in_value) ++close;
                if (close >= text_.size() || text_[close] != quote) return false;
                const std::string_view key(text_.data() + pos_, eq - pos_);
                const std::string_view value(text_.data() + eq + 2, close - eq - 2);
                pos_ = close + 1;
                for (auto& [name, out] : wanted) {
                    if (!equal(key, name)) continue;
                    if (out->data()) return false;
                    *out = value;
                }
            }
        }

        static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
        // What a byte may be in the plain shape: of an attribute's value
        // (printable ASCII but quotes, "<" and "&"), also of a name, also
        // the first of a name.
        enum ByteKind : unsigned char { other, in_value, in_name, name_start };
        static ByteKind byte_kind(char c) {
            static constexpr auto kinds = [] {
                std::array<ByteKind, 256> table{};
                for (int b = 0x20; b < 0x7F; ++b) table[b] = in_value;
                for (char b : {'"', '\'', '<', '&'}) table[static_cast<unsigned char>(b)] = other;
                for (char b : {'-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) table[static_cast<unsigned char>(b)] = in_name;
                for (int b = 'a'; b <= 'z'; ++b) table[b] = table[b - 'a' + 'A'] = name_start;
                table['_'] = table[':'] = name_start;
                return table;
            }();
            return kinds[static_cast<unsigned char>(c)];
        }
        // Where c stands from `from` on; attributes and values are short.
        std::size_t find(std::size_t from, char c) const {
            for (; from < text_.size(); ++from)
                if (text_[from] == c) return from;
            return std::string_view::npos;
        }
        void skip_space() {
            while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
        }
        // A token of the plain shape ("<c", "</v>"): its length known where
        // it is called, so that the compare is a few instructions.
        template <std::size_t N>
        bool skip(const char (&token)[N]) {
            constexpr std::size_t size = N - 1;
            if (text_.size() - pos_ < size) return false;
            for (std::size_t i = 0; i < size; ++i)
                if (text_[pos_ + i] != token[i]) return false;
            pos_ += size;
            return true;
        }
        bool at_end() {
            skip_space();
            return pos_ == text_.size();
        }

        RowParser& parser_;
        std::string_view text_;
        std::size_t pos_ = 0;
    };

    // The column of a cell's reference ("B7", letters in either case),
    // which must name a cell of the row being read.
    int column_in_row(std::string_view reference) const {
        // Three letters reach past the last column (XFD), which
        // checked_index refuses; a fourth is no reference.
        int column = 0;
        std::size_t i = 0;
        for (; i < reference.size() && i < 3; ++i) {
            const unsigned letter = unsigned(reference[i] | 0x20) - 'a';
            if (letter > 25) break;
            column = column * 26 + int(letter) + 1;
        }
        const char* digits = reference.data() + i;
        bool same = i > 0 && reference.size() - i == row_digits_.size();
        for (std::size_t k = 0; same && k < row_digits_.size(); ++k) same = digits[k] == row_digits_[k];
        if (!same) not_in_row(reference);
        return column;
    }

    [[noreturn]] void not_in_row(std::string_view reference) const {
        throw xml::Malformed("单元格引用 \"" + std::string(reference.substr(0, 20)) + "\" 不是第 " +
                             std::string(row_digits_) + " 行的单元格");
    }

    // Digits without a leading zero: a number as the file writes it plainly.
    static bool plain_number(std::string_view text) {
        if (text.empty() || text.front() == '0') return false;
        for (char c : text)
            if (c < '0' || c > '9') return false;
        return true;
    }

    bool cell(xml::Scanner& scan, RowData& row) {
        Cell cell;
        cell.column = checked_index(scan.has_attribute("r") ? column_in_row(scan.attribute("r")) : next_column_, true, part_);
        next_column_ = cell.column + 1;
        cell.style = to_index(scan.attribute("s"));
        std::string type(scan.attribute("t", "n"));
        std::string value;
        bool has_value = false;
        for (auto event = scan.next(); event != xml::Scanner::Event::end; event = scan.next()) {
            if (event == xml::Scanner::Event::text) {
                if (!scan.text_is_space()) throw xml::Malformed("<c> 中有文字");
            } else if (scan.name() == "v") {
                value = element_text(scan);
                has_value = true;
            } else if (scan.name() == "f") {
                if (!book_) return false;
                formula(scan, row.index, cell);
            } else if (scan.name() == "is") {
                if (!book_) return false;
                value = item_text(scan);
                has_value = true;
            } else if (scan.name() == "extLst") {
                skip_element(scan);
            } else {
                throw xml::Malformed("<c> 中有 <" + std::string(scan.name()) + ">");
            }
        }
        if (has_value && !set(cell, type, value)) return false;
        if (!cell.blank()) cells_.push_back(cell);
        return true;
    }

    // The text of an element that holds text alone (<v>, <f>).
    static std::string element_text(xml::Scanner& scan) {
        std::string text;
        for (auto event = scan.next(); event != xml::Scanner::Event::end; event = scan.next()) {
            if (event != xml::Scanner::Event::text) throw xml::Malformed("<" + std::string(scan.name()) + "> 不应在此");
            text += scan.text();
        }
        return text;
    }

    void formula(xml::Scanner& scan, int row, Cell& cell) {
        bool shared = scan.attribute("t") == "shared";
        int group = shared ? int(to_index(scan.attribute("si"))) : -1;
        if (scan.attribute("t") == "array") {
            array_block(scan.attribute("ref"), row, cell);
            book_->holds_array_formulas = true;
        }
        auto text = element_text(scan);
        std::string formula;
        if (!text.empty()) {
            formula = "=" + text;
            if (shared) shared_formulas_[group] = {formula, row, cell.column};
        } else if (auto master = shared_formulas_.find(group); master != shared_formulas_.end()) {
            formula = move_relative_references(master->second.formula, row - master->second.row,
                                               cell.column - master->second.column);
        }
        if (!formula.empty()) cell.formula = book_->strings.add(formula) + 1;
    }

    // An array formula's block ("B1:B3"), which starts at its cell; a
    // block given otherwise is the cell alone.
    static void array_block(std::string_view ref, int row, Cell& cell) {
        auto block = try_parse_range(ref);
        bool here = block && block->kind == RangeRef::Kind::cells && block->first.row == row &&
                    block->first.column == cell.column;
        cell.array_rows = here ? std::uint32_t(block->rows()) : 1;
        cell.array_columns = here ? std::uint16_t(block->columns()) : 1;
    }

    bool set(Cell& cell, std::string_view type, std::string_view value) {
        if (equal(type, "s")) {
            auto index = to_index(value);
            if (index >= shared_.size()) throw Error("工作表引用了不存在的共享字符串");
            cell.kind = CellKind::text;
            cell.text = shared_[index];
        } else if (equal(type, "str") || equal(type, "inlineStr") || equal(type, "e")) {
            if (!book_) return false;
            cell.kind = equal(type, "e") ? CellKind::error : CellKind::text;
            cell.text = book_->strings.add(value);
        } else if (equal(type, "b")) {
            cell.kind = CellKind::boolean;
            cell.number = to_bool(value);
        } else if (equal(type, "d")) {
            cell.kind = CellKind::number;
            cell.number = iso_date(value);
        } else if (!equal(type, "n")) {
            throw xml::Malformed("单元格类型 \"" + std::string(type.substr(0, 20)) + "\" 未知");
        } else if (!value.empty()) {
            cell.kind = CellKind::number;
            cell.number = to_double(value);
        }
        return true;
    }

    struct SharedFormula {
        std::string formula;
        int row;
        int column;
    };
    BookData* book_;
    const std::vector<std::uint32_t>& shared_;
    const std::string& part_;
    std::unordered_map<int, SharedFormula> shared_formulas_;
    xml::Scanner scan_{{}};    // for rows of other shapes than the plain one
    std::vector<Cell> cells_;  // of the row being read
    char row_text_[12] = {};   // its number, as its cells' references end
    std::string_view row_digits_;
    int next_column_ = 1;
};

// Puts the rows read into the sheet, in the order of the file; a row the
// workers declined is read here.
class SheetReader {
public:
    SheetReader(BookData& book, SheetData& sheet, const std::vector<std::uint32_t>& shared)
        : sheet_(sheet), parser_(&book, shared, sheet.part) {}

    void row(std::string_view record) {
        ParsedRow parsed;
        parser_.parse(record, next_row_, parsed);
        store(std::move(parsed));
    }

    void store(ParsedRow&& parsed) {
        next_row_ = parsed.row.index + 1;
        // A row before one already stored (a file that does not keep its
        // rows in order) waits for the end, so that each costs no move of
        // the rows after it.
        if (parsed.row.index < last_stored_) {
            late_.push_back(std::move(parsed));
            return;
        }
        last_stored_ = parsed.row.index;
        put(std::move(parsed));
    }

    // The late rows put in their places, all in one pass.
    void finish() {
        if (late_.empty()) return;
        std::stable_sort(late_.begin(), late_.end(), [](auto& a, auto& b) { return a.row.index < b.row.index; });
        auto stored = std::move(sheet_.rows);
        sheet_.rows.clear();
        // Of a stored row and a late one with the same number, the stored
        // one came first in the file.
        std::size_t i = 0, j = 0;
        while (i < stored.size() || j < late_.size()) {
            if (j == late_.size() || (i < stored.size() && stored[i].index <= late_[j].row.index))
                put({std::move(stored[i++]), true});
            else
                put(std::move(late_[j++]));
        }
        late_.clear();
    }

private:
    void put(ParsedRow&& parsed) {
        auto& read = parsed.row;
        auto& row = sheet_.row_at(read.index);
        if (parsed.height_given) row.height = read.height;
        row.hidden = read.hidden;
        if (read.has_style) {
            row.has_style = true;
            row.style = read.style;
        }
        if (!std::is_sorted(read.cells.begin(), read.cells.end(), [](auto& a, auto& b) { return a.column <= b.column; })) {
            // Cells out of order: in order, the last of a column kept.
            std::stable_sort(read.cells.begin(), read.cells.end(), [](auto& a, auto& b) { return a.column < b.column; });
            auto last = std::unique(read.cells.rbegin(), read.cells.rend(), [](auto& a, auto& b) { return a.column == b.column; });
            read.cells.erase(read.cells.begin(), last.base());
        }
        if (row.cells.empty()) {
            row.cells = std::move(read.cells);
        } else {
            for (auto& cell : read.cells) sheet_.at(read.index, cell.column) = cell;
        }
        sheet_.prune(sheet_.row_at(read.index));
    }

    SheetData& sheet_;
    RowParser parser_;
    int next_row_ = 1;
    int last_stored_ = 0;
    std::vector<ParsedRow> late_;
};

// Rows are read on worker threads a batch at a time, while this thread
// finds the next records and stores the rows of the batches before, in
// order.
class ParallelRows {
public:
    ParallelRows(BookData& book, SheetData& sheet, const std::vector<std::uint32_t>& shared)
        : reader_(book, sheet, shared), shared_(shared), part_(sheet.part),
          workers_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 6)) {}

    void add(std::string_view record) {
        if (batch_.text.empty()) batch_.text.reserve(batch_size + (64 << 10));
        batch_.records.emplace_back(batch_.text.size(), record.size());
        batch_.text += record;
        if (batch_.text.size() >= batch_size) send();
    }

    void finish() {
        send();
        while (!pending_.empty()) store_oldest();
        reader_.finish();
    }

private:
    static constexpr std::size_t batch_size = 1 << 20;

    struct Batch {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> records;  // offset, size in text
        std::vector<ParsedRow> rows;
        std::vector<bool> declined;
        std::string_view record(std::size_t i) const {
            return std::string_view(text).substr(records[i].first, records[i].second);
        }
    };

    void send() {
        if (batch_.records.empty()) return;
        while (pending_.size() >= workers_) store_oldest();
        pending_.push_back(std::async(std::launch::async, [this, batch = std::move(batch_)]() mutable {
            RowParser parser(nullptr, shared_, part_);
            batch.rows.resize(batch.records.size());
            batch.declined.resize(batch.records.size());
            for (std::size_t i = 0; i < batch.records.size(); ++i)
                batch.declined[i] = !parser.parse(batch.record(i), 0, batch.rows[i]);
            return batch;
        }));
        batch_ = {};
    }

    void store_oldest() {
        Batch batch = pending_.front().get();
        pending_.pop_front();
        os::busy_tick();
        for (std::size_t i = 0; i < batch.rows.size(); ++i) {
            if (batch.declined[i]) reader_.row(batch.record(i));
            else reader_.store(std::move(batch.rows[i]));
        }
    }

    SheetReader reader_;
    const std::vector<std::uint32_t>& shared_;
    const std::string& part_;
    std::size_t workers_;
    Batch batch_;
    std::deque<std::future<Batch>> pending_;
};

// The columns' settings as the <col> elements give them, a later range
// over an earlier one where they overlap. Each column is set once, however
// many ranges the part repeats over it: walked from the last range on,
// next_free skips the columns a later range has set already.
void read_columns(pugi::xml_node cols, SheetData& sheet) {
    struct Span {
        int first, last;
        ColumnData data;
    };
    std::vector<Span> spans;
    for (auto col : cols.children("col")) {
        Span span{checked_index(to_long(col.attribute("min").value()), true, sheet.part),
                  checked_index(to_long(col.attribute("max").value()), true, sheet.part), {}};
        if (flag_attribute(col.attribute("customWidth")) || col.attribute("width"))
            span.data.width = width_from_file(number_attribute(col.attribute("width"), 0));
        span.data.hidden = flag_attribute(col.attribute("hidden"));
        span.data.style = index_attribute(col.attribute("style"));
        if (!span.data.plain()) spans.push_back(span);
    }
    if (spans.empty()) return;
    std::vector<int> next_free(max_columns + 2);
    std::iota(next_free.begin(), next_free.end(), 0);
    auto free_from = [&](int column) {
        while (next_free[column] != column) column = next_free[column] = next_free[next_free[column]];
        return column;
    };
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        for (int c = free_from(span->first); c <= span->last; c = free_from(c)) {
            sheet.columns[c] = span->data;
            next_free[c] = c + 1;
        }
}

// What the sheet's XML says of the parts the model keeps apart from it.
void take_sheet_settings(SheetData& sheet) {
    auto root = sheet.xml.child("worksheet");
    if (!root) throw xml::Malformed("没有 <worksheet>");
    // The rows were read apart; anything else in <sheetData> would be lost.
    if (root.child("sheetData").first_child()) throw xml::Malformed("<sheetData> 中有不是 <row> 的内容");
    root.remove_child("dimension");
    read_columns(root.child("cols"), sheet);
    root.remove_child("cols");
    for (auto merge : root.child("mergeCells").children("mergeCell")) {
        auto range = parse_range(merge.attribute("ref").value());
        if (!range.single_cell()) sheet.merges.push_back(range);
    }
    root.remove_child("mergeCells");
    auto format = root.child("sheetFormatPr");
    sheet.default_row_height = number_attribute(format.attribute("defaultRowHeight"), 15);
    if (auto width = format.attribute("defaultColWidth")) sheet.default_column_width = width_from_file(number_attribute(width, 0));
    else if (auto base = format.attribute("baseColWidth")) sheet.default_column_width = number_attribute(base, 0) + 0.43;
    auto view = root.child("sheetViews").child("sheetView");
    sheet.selected = flag_attribute(view.attribute("tabSelected"));
    if (auto active = view.child("selection").attribute("activeCell")) sheet.active_cell = parse_cell(active.value());
    auto pane = view.child("pane");
    if (std::string_view(pane.attribute("state").value()).starts_with("frozen")) {
        sheet.frozen_rows = int(number_attribute(pane.attribute("ySplit"), 0));
        sheet.frozen_columns = int(number_attribute(pane.attribute("xSplit"), 0));
    }
    if (!root.child("sheetData")) sheet_child(sheet, "sheetData");
}

void read_sheet(ZipReader& zip, BookData& book, SheetData& sheet, const std::vector<std::uint32_t>& shared) {
    auto stream = zip.stream(sheet.part);
    xml::RecordReader records([&](char* buffer, std::size_t size) { return stream.read(buffer, size); }, "row");
    ParallelRows rows(book, sheet, shared);
    std::string_view record;
    while (records.next(record)) rows.add(record);
    rows.finish();
    if (records.found()) xml::check_records_inside(records.head(), records.tail(), "sheetData");
    xml::load(sheet.xml, records.head() + records.tail());
    take_sheet_settings(sheet);
    auto rels = rels_of(sheet.part);
    if (zip.has(rels)) sheet.rels = zip.read(rels);
}

std::vector<std::uint32_t> read_shared_strings(ZipReader& zip, const std::string& part, StringPool& pool) {
    std::vector<std::uint32_t> shared;
    auto stream = zip.stream(part);
    xml::RecordReader records([&](char* buffer, std::size_t size) { return stream.read(buffer, size); }, "si");
    std::string_view record;
    xml::Scanner scan({});
    while (records.next(record)) {
        scan.reset(record);
        scan.next();
        shared.push_back(pool.add(item_text(scan)));
        if (scan.next() != xml::Scanner::Event::done) throw xml::Malformed("<si> 之后还有内容");
        if (shared.size() % 8192 == 0) os::busy_tick();
    }
    if (records.found()) xml::check_records_inside(records.head(), records.tail(), "sst");
    xml::check_document(records.head() + records.tail());
    return shared;
}

Visibility visibility(std::string_view state) {
    if (state == "hidden") return Visibility::hidden;
    if (state == "veryHidden") return Visibility::very_hidden;
    return Visibility::visible;
}

}  // namespace

namespace {

void read_package(ZipReader& zip, LoadedBook& loaded) {
    auto& book = *loaded.book;
    if (!zip.has("_rels/.rels") || !zip.has("[Content_Types].xml")) throw Error("包中没有 Excel 工作簿");
    std::string workbook_part;
    pugi::xml_document root_rels;
    in_part("_rels/.rels", [&] { root_rels = parse(zip.read("_rels/.rels")); });
    for (auto rel : root_rels.child("Relationships").children("Relationship"))
        if (rel.attribute("Type").value() == rel_office_document) workbook_part = resolve("", rel.attribute("Target").value());
    if (workbook_part.empty() || !zip.has(workbook_part)) throw Error("包中没有 Excel 工作簿");
    book.workbook_part = workbook_part;
    book.content_types = zip.read("[Content_Types].xml");
    in_part("[Content_Types].xml", [&] { xml::check_document(book.content_types); });
    book.macro_enabled = book.content_types.find("sheet.macroEnabled.main+xml") != std::string::npos;

    in_part(workbook_part, [&] {
        xml::load(book.workbook_xml, zip.read(workbook_part));
        if (!book.workbook_xml.child("workbook")) throw xml::Malformed("没有 <workbook>");
    });
    auto workbook_rels_part = rels_of(workbook_part);
    book.workbook_rels = zip.has(workbook_rels_part) ? zip.read(workbook_rels_part) : "";
    pugi::xml_document rels;
    in_part(workbook_rels_part, [&] { rels = parse(book.workbook_rels); });
    std::map<std::string, std::pair<std::string, std::string>> targets;  // id -> kind, part
    std::set<std::string> modelled = {"[Content_Types].xml", workbook_part, workbook_rels_part};
    for (auto rel : rels.child("Relationships").children("Relationship")) {
        auto kind = rel_kind(rel.attribute("Type").value());
        auto part = resolve(folder_of(workbook_part), rel.attribute("Target").value());
        targets[rel.attribute("Id").value()] = {kind, part};
        if (kind == "sharedStrings" || kind == "styles" || kind == "calcChain") modelled.insert(part);
        if (kind == "styles")
            in_part(part, [&] {
                auto styles = zip.read(part);
                xml::check_document(styles);
                book.styles.read(styles);
            });
    }
    std::vector<std::uint32_t> shared;
    for (auto& [id, target] : targets)
        if (target.first == "sharedStrings")
            in_part(target.second, [&] { shared = read_shared_strings(zip, target.second, book.strings); });

    auto root = book.workbook_xml.child("workbook");
    // Each sheet once: a part named by many sheets would be read as often.
    std::set<std::string> names, parts;
    for (auto node : root.child("sheets").children("sheet")) {
        auto target = targets.find(node.attribute("r:id").value());
        if (target == targets.end() || target->second.first != "worksheet") continue;
        if (!names.insert(text::upper_ascii(node.attribute("name").value())).second ||
            !parts.insert(target->second.second).second)
            throw Error("工作簿部件 " + workbook_part + " 中工作表 " + node.attribute("name").value() + " 重复");
        auto sheet = std::make_unique<SheetData>();
        sheet->name = node.attribute("name").value();
        sheet->visibility = visibility(node.attribute("state").value());
        sheet->part = target->second.second;
        modelled.insert(sheet->part);
        modelled.insert(rels_of(sheet->part));
        in_part(workbook_part, [&] { sheet->sheet_id = int(index_attribute(node.attribute("sheetId"))); });
        in_part(sheet->part, [&] { read_sheet(zip, book, *sheet, shared); });
        loaded.sheets.push_back(std::move(sheet));
    }
    if (loaded.sheets.empty()) throw Error("工作簿没有工作表");
    in_part(workbook_part, [&] {
        for (auto node : root.child("definedNames").children("definedName")) {
            BookData::Name name;
            name.name = node.attribute("name").value();
            name.sheet = node.attribute("localSheetId") ? int(index_attribute(node.attribute("localSheetId"))) : -1;
            name.hidden = flag_attribute(node.attribute("hidden"));
            name.formula = node.text().get();
            book.names.push_back(std::move(name));
        }
        auto view = root.child("bookViews").child("workbookView");
        book.active = int(std::min<std::uint32_t>(index_attribute(view.attribute("activeTab")), loaded.sheets.size() - 1));
    });
    root.child("sheets").remove_children();
    root.remove_child("definedNames");

    for (auto& name : zip.names())
        if (!modelled.count(name) && !name.ends_with('/')) book.parts[name] = zip.read(name);
}

}  // namespace

LoadedBook read_workbook(const std::filesystem::path& path) {
    check_signature(path);
    ZipReader zip(path);
    LoadedBook loaded;
    loaded.book = std::make_unique<BookData>();
    loaded.book->path = std::filesystem::absolute(path);
    loaded.book->name = path.filename().string();
    try {
        read_package(zip, loaded);
    } catch (const Error& e) {
        throw DamagedWorkbook("文件 " + path.string() + " 已损坏，无法打开: " + e.what(), path);
    }
    return loaded;
}

}  // namespace xl
