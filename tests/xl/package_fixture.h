#pragma once
// Workbook packages written byte by byte for the reader's tests (so that a
// case can hold any text, and declare sizes and checksums that differ from
// its data), and opening a workbook in a child process under limits, so
// that a crash, a hang or a runaway allocation fails the case instead of
// the test program or the machine.

#include "xl/xl.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xltest::package {

// One entry of a zip written byte by byte, so that a case can declare sizes
// and checksums that differ from its data.
struct Entry {
    std::string name;
    std::string stored;        // the bytes in the file
    bool deflated = false;
    std::uint32_t size = 0;    // the expanded size declared
    std::uint32_t crc = 0;     // the checksum declared
};

Entry plain(std::string name, const std::string& text);

// Raw deflate of text; with last false the stream stays open (a full
// flush), so that copies of it join into one longer stream.
std::string deflated(const std::string& text, bool last);

void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries);

inline const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of one sheet 凭证表 whose part is the given entry.
std::vector<Entry> workbook_with(Entry sheet);
// ... whose part is <worksheet> holding inside.
std::vector<Entry> sheet_xml(const std::string& inside);
// ... whose <sheetData> holds rows_xml.
std::vector<Entry> rows(const std::string& rows_xml);

struct Outcome {
    bool opened = false;
    std::string message;  // the error's text; empty when the child died
    int signal = 0;
};

// Opens the file in a child process with at most 1 GiB of address space
// and 20 s of processor time.
Outcome open_in_child(const std::filesystem::path& path);

}  // namespace xltest::package
