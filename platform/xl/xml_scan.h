#pragma once
// A small pull scanner for SpreadsheetML. Big parts (a sheet's rows, the
// shared strings) are read record by record with it instead of as one
// document; element names are read without their namespace prefix.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xl::xml {

// Text with &, <, > (and " in attributes) escaped; characters XML 1.0
// cannot carry are written as Excel's _xHHHH_ escapes.
void escape(std::string& out, std::string_view text, bool attribute = false);
// Entities (&amp; &#20013; ...) resolved, and Excel's _xHHHH_ escapes.
std::string decode(std::string_view raw);

class Scanner {
public:
    enum class Event { start, end, text, done };
    explicit Scanner(std::string_view xml) : xml_(xml) {}

    Event next();
    // The element of the last start or end event (local name).
    std::string_view name() const { return name_; }
    // A raw attribute value of the last start tag, or fallback.
    std::string_view attribute(std::string_view name, std::string_view fallback = {}) const;
    bool has_attribute(std::string_view name) const;
    // The decoded text of the last text event.
    std::string text() const;

private:
    void read_attributes(std::string_view text);

    std::string_view xml_;
    std::size_t pos_ = 0;
    std::string_view name_;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
    std::string_view text_;
    bool cdata_ = false;
    bool pending_end_ = false;
};

// Reads the records named `record` (e.g. "row") one by one from a stream of
// chunks, never holding more than one record and a chunk. What stands
// before the first record is the head, what follows the last the tail.
class RecordReader {
public:
    // read(buffer, size) fills up to size bytes and returns how many; 0 at
    // the end.
    using Source = std::function<std::size_t(char*, std::size_t)>;
    RecordReader(Source source, std::string record);

    // The next record's whole text, or false after the last.
    bool next(std::string_view& record);
    const std::string& head() const { return head_; }
    // Valid once next() returned false.
    const std::string& tail() const { return tail_; }

private:
    bool fill();
    std::size_t find_start(std::size_t from) const;
    std::size_t find_end(std::size_t start) const;

    Source source_;
    std::string record_;
    std::string buffer_;
    std::size_t offset_ = 0;
    bool eof_ = false;
    bool in_records_ = false;
    std::string head_;
    std::string tail_;
};

}  // namespace xl::xml
