#pragma once
// A small pull scanner for SpreadsheetML that checks well-formedness as it
// reads: names, quoted attributes, every tag closed, end tags matching their
// start tags, character data XML allows (UTF-8, references) and a bounded
// depth. Big parts (a sheet's rows, the shared strings) are read record by
// record with it instead of as one document; element names are read without
// their namespace prefix. Every part read into a DOM is checked by it first,
// so that no DOM holds a document deeper than max_depth.

#include "xl/error.h"

#include <forward_list>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace xl::xml {

// Deeper nesting than any real part has: refused before a walk over the
// document (ours, or the DOM library's own recursive ones) could run out of
// stack on it.
inline constexpr int max_depth = 256;

// Text that is not well-formed XML; the message says what and where.
struct Malformed : Error {
    using Error::Error;
};

// Text with &, <, > (and " in attributes) escaped; characters XML 1.0
// cannot carry are written as Excel's _xHHHH_ escapes, and bytes that are
// not UTF-8 as U+FFFD, so that what is written is always well-formed.
void escape(std::string& out, std::string_view text, bool attribute = false);
// References (&amp; &#20013; ...) resolved, and Excel's _xHHHH_ escapes.
// Throws Malformed for a reference XML does not define.
std::string decode(std::string_view raw);

class Scanner {
public:
    enum class Event { start, end, text, done };
    // A whole part (its one root element, a declaration at its start), or
    // one record cut out of a part (one element).
    enum class Kind { record, document };
    explicit Scanner(std::string_view xml, Kind kind = Kind::record);
    // Starts over on another record, keeping what the scanner allocated
    // (a part of many records is read by one scanner).
    void reset(std::string_view xml);

    // Throws Malformed at the first thing that is not well-formed.
    Event next();
    // The element of the last start or end event (local name).
    std::string_view name() const { return local_; }
    // An attribute value of the last start tag (references resolved), or
    // fallback.
    std::string_view attribute(std::string_view name, std::string_view fallback = {}) const;
    bool has_attribute(std::string_view name) const;
    // The decoded text of the last text event.
    std::string text() const;
    // The last text event held only blanks and line ends.
    bool text_is_space() const;

private:
    [[noreturn]] void fail(std::size_t at, std::string_view what) const;
    std::size_t name_end(std::size_t from) const;
    std::size_t skip_space(std::size_t from) const;
    Event start_tag();
    Event end_tag();
    bool markup_declaration();  // a comment (false) or a CDATA section (true)
    void processing_instruction();
    // The attributes of the tag from at on; at ends past its ">". True for
    // an empty-element tag ("/>").
    bool read_attributes(std::size_t& at);
    void open(std::string_view name, bool self_closing);
    // Whether the tag being read has an attribute key already.
    bool repeated(std::string_view key);

    std::string_view xml_;
    Kind kind_;
    std::size_t pos_ = 0;
    std::string_view local_;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
    std::forward_list<std::string> decoded_;  // attribute values that held references
    std::unordered_set<std::string_view> keys_;  // of a tag with many attributes
    std::vector<std::string_view> open_;  // qualified names of the open elements
    std::string_view text_;
    bool cdata_ = false;
    bool pending_end_ = false;
    bool root_seen_ = false;
};

// Throws Malformed unless text is one well-formed document within
// max_depth.
void check_document(std::string_view text);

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
    // Whether the part held any record: only then do head and tail meet
    // where the records stood.
    bool found() const { return found_; }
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
    bool found_ = false;
    std::string head_;
    std::string tail_;
};

// Throws Malformed unless the records of a part stood directly inside its
// element `container` (<sheetData>, <sst>): the head ends with that
// element's start tag and the tail begins with its end tag.
void check_records_inside(std::string_view head, std::string_view tail, std::string_view container);

}  // namespace xl::xml
