#include "doc/document_impl.h"

#include "doc/find.h"
#include "doc/wordml.h"

#include <algorithm>

namespace doc {

namespace {

using wordml::named;

// The body's blocks (paragraphs, tables) in order, looking through content
// controls that wrap them.
void collect_blocks(pugi::xml_node parent, std::vector<pugi::xml_node>& out) {
    for (auto child : parent.children()) {
        if (named(child, "w:sdt")) collect_blocks(child.child("w:sdtContent"), out);
        else if (named(child, "w:p") || named(child, "w:tbl")) out.push_back(child);
    }
}

std::vector<pugi::xml_node> blocks(pugi::xml_node body) {
    std::vector<pugi::xml_node> out;
    collect_blocks(body, out);
    return out;
}

// A body must end in a paragraph before its page setup; a table last is
// a file word processors repair.
void end_with_paragraph(pugi::xml_node body) {
    auto section = wordml::final_section(body);
    auto last = section ? section.previous_sibling() : body.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (!named(last, "w:p")) wordml::append_block(body, "w:p");
}

bool merged_from_above(pugi::xml_node tc) {
    auto merge = tc.child("w:tcPr").child("w:vMerge");
    return merge && std::string_view(merge.attribute("w:val").as_string("continue")) == "continue";
}

// The run formatting new text in a cell takes: the first run's, else the
// paragraph mark's without its revision marks.
pugi::xml_node text_format(pugi::xml_node p, pugi::xml_document& scratch) {
    for (auto run : p.children("w:r"))
        if (auto rpr = run.child("w:rPr")) return scratch.append_copy(rpr);
    auto mark = p.child("w:pPr").child("w:rPr");
    if (!mark) return {};
    auto copy = scratch.append_copy(mark);
    for (const char* revision : {"w:ins", "w:del", "w:moveFrom", "w:moveTo"}) copy.remove_child(revision);
    return copy;
}

// Empties a cell down to one paragraph that keeps the first paragraph's
// formatting, text formatting moved to its paragraph mark.
void empty_cell(pugi::xml_node tc) {
    pugi::xml_document scratch;
    auto first = tc.child("w:p");
    auto format = first ? text_format(first, scratch) : pugi::xml_node();
    auto ppr = first ? scratch.append_copy(first.child("w:pPr")) : pugi::xml_node();
    wordml::remove_children_if(tc, [](pugi::xml_node child) { return !named(child, "w:tcPr"); });
    auto p = tc.append_child("w:p");
    if (!ppr.empty()) ppr = p.append_copy(ppr);
    if (format) {
        if (!ppr) ppr = p.append_child("w:pPr");
        ppr.remove_child("w:rPr");
        auto mark = ppr.append_copy(format);
        mark.set_name("w:rPr");
    }
}

}  // namespace

pugi::xml_node Document::Impl::body() { return wordml::body(main_xml()); }

// --- Table ---------------------------------------------------------------

namespace {

pugi::xml_node nth_child(pugi::xml_node parent, const char* name, int n) {
    if (n < 1) return {};
    for (auto child : parent.children(name))
        if (--n == 0) return child;
    return {};
}

int count_children(pugi::xml_node parent, const char* name) {
    auto range = parent.children(name);
    return int(std::distance(range.begin(), range.end()));
}

}  // namespace

pugi::xml_node Table::tr(int row) const { return nth_child(pugi::xml_node(node_), "w:tr", row); }

pugi::xml_node Table::tc(int row, int column) const {
    auto cell = nth_child(tr(row), "w:tc", column);
    if (!cell || merged_from_above(cell))
        throw Error("表格没有第 " + std::to_string(row) + " 行第 " + std::to_string(column) + " 列的单元格");
    return cell;
}

int Table::row_count() const { return count_children(pugi::xml_node(node_), "w:tr"); }

int Table::column_count() const {
    pugi::xml_node table(node_);
    int columns = count_children(table.child("w:tblGrid"), "w:gridCol");
    for (auto row : table.children("w:tr")) columns = std::max(columns, count_children(row, "w:tc"));
    return columns;
}

bool Table::has_cell(int row, int column) const {
    auto cell = nth_child(tr(row), "w:tc", column);
    return cell && !merged_from_above(cell);
}

std::string Table::cell_text(int row, int column) const {
    std::string text;
    auto separator = "";
    for (auto p : wordml::paragraphs_under(tc(row, column))) {
        text += separator + wordml::paragraph_text(p);
        separator = "\n";
    }
    return text;
}

void Table::set_cell_text(int row, int column, std::string_view text) {
    auto cell = tc(row, column);
    empty_cell(cell);
    auto p = cell.child("w:p");
    auto format = p.child("w:pPr").child("w:rPr");
    for (std::size_t start = 0;;) {
        auto end = text.find('\n', start);
        auto line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) wordml::append_run(p, line, format);
        if (end == std::string_view::npos) break;
        p = cell.insert_copy_after(p, p);
        wordml::remove_children_if(p, [](pugi::xml_node child) { return named(child, "w:r"); });
        start = end + 1;
    }
}

void Table::insert_row_below(int row) {
    auto source = tr(row);
    if (!source) throw Error("表格没有第 " + std::to_string(row) + " 行");
    auto below = source.next_sibling("w:tr");
    auto added = source.parent().insert_copy_after(source, source);
    wordml::remove_children_if(added, [](pugi::xml_node child) {
        return !named(child, "w:tc") && !named(child, "w:trPr") && !named(child, "w:tblPrEx");
    });
    int index = 0;
    for (auto cell : added.children("w:tc")) {
        ++index;
        empty_cell(cell);
        // The new cell joins a merge from above only where the merge goes on
        // below it.
        auto merge = cell.child("w:tcPr").child("w:vMerge");
        if (!merge) continue;
        auto under = nth_child(below, "w:tc", index);
        if (under && merged_from_above(under)) merge.remove_attribute("w:val");
        else cell.child("w:tcPr").remove_child(merge);
    }
}

// --- Document ------------------------------------------------------------

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const std::filesystem::path& path) {
    auto impl = std::make_unique<Impl>(Impl{Package::load(path), {}, path});
    try {
        impl->package.check_xml_parts();
        impl->main = impl->package.main_part();
        auto root = impl->main_xml().document_element();
        if (!root.attribute("xmlns:w")) throw Error(os::FailureKind::damaged, "正文不是 Word 文档格式");
        impl->body();
    } catch (const Error& e) {
        throw Error(os::FailureKind::damaged, "文档 " + path.string() + ": " + e.what(), path);
    }
    return Document(std::move(impl));
}

Document Document::create() {
    auto impl = std::make_unique<Impl>(Impl{blank_package(), {}, {}});
    impl->main = impl->package.main_part();
    return Document(std::move(impl));
}

Document Document::blank_like(const Document& model) {
    auto impl = std::make_unique<Impl>(Impl{model.impl_->package.clone(), model.impl_->main, {}});
    Document blank(std::move(impl));
    blank.clear_body();
    return blank;
}

const std::filesystem::path& Document::path() const { return impl_->path; }

std::vector<std::string> Document::paragraphs() const {
    std::vector<std::string> texts;
    for (auto block : blocks(impl_->body()))
        if (named(block, "w:p")) texts.push_back(wordml::paragraph_text(block));
    return texts;
}

std::vector<Table> Document::tables() {
    std::vector<Table> found;
    for (auto block : blocks(impl_->body()))
        if (named(block, "w:tbl")) found.push_back(Table(block.internal_object()));
    return found;
}

std::string Document::text() const {
    std::string all;
    for (auto p : wordml::paragraphs_under(impl_->body())) all += wordml::paragraph_text(p) + "\n";
    return all;
}

int Document::replace_all(std::string_view find, std::string_view replacement, Find how) {
    find_all({}, find, how);  // reports a bad pattern even in an empty body
    int count = 0;
    for (auto p : wordml::paragraphs_under(impl_->body())) count += replace_in_paragraph(p, find, replacement, how);
    return count;
}

void Document::append_body(const Document& from) {
    // Copy the source blocks first: from may be this document.
    auto source_body = from.impl_->body();
    auto section = wordml::final_section(source_body);
    pugi::xml_document staged;
    for (auto child : source_body.children())
        if (child != section && child.type() == pugi::node_element) staged.append_copy(child);
    auto body = impl_->body();
    std::vector<pugi::xml_node> copied;
    for (auto child : staged.children()) copied.push_back(wordml::append_block(body, child));
    carry_references(*from.impl_, *impl_, copied);
}

void Document::clear_body() {
    auto body = impl_->body();
    auto section = wordml::final_section(body);
    wordml::remove_children_if(body, [&](pugi::xml_node child) { return child != section; });
}

void Document::insert_page_break() {
    auto p = wordml::append_block(impl_->body(), "w:p");
    p.append_child("w:r").append_child("w:br").append_attribute("w:type") = "page";
}

void Document::save() {
    if (impl_->path.empty()) throw Error("文档尚未命名，不能保存");
    end_with_paragraph(impl_->body());
    impl_->package.save(impl_->path);
}

void Document::save_as(const std::filesystem::path& path) {
    end_with_paragraph(impl_->body());
    impl_->package.save(path);
    impl_->path = path;
}

}  // namespace doc
