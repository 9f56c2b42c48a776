#pragma once
// The confirmation lists and their letter templates
// (resources/templates/letters.txt): per letter kind a list workbook the
// auditor fills (基本情况 and one sheet per table of the letter: a title
// row, a header row, the items below) and a .docx template of the same
// name holding the placeholders the letter merge fills.

#include <filesystem>
#include <string>
#include <vector>

#include "doc/builder.h"

namespace letters {

enum class ColumnFormat { general, text, amount, date };

struct ListColumn {
    std::string header;
    ColumnFormat format = ColumnFormat::general;
};

struct ListSheet {
    std::string name;
    std::string title;
    std::vector<ListColumn> columns;
};

// One block of the template, in order.
struct Block {
    enum Kind { paragraph, table, page_break } kind = paragraph;
    std::string text;                         // paragraph
    doc::Format format;                       // paragraph
    std::vector<std::vector<std::string>> rows;  // table
    doc::TableFormat table_format;            // table
};

struct Letter {
    std::string name;  // file name without extension: NAME.xlsx and NAME.docx
    std::vector<std::string> basics;  // the names of 基本情况, column A
    std::vector<ListSheet> lists;
    std::vector<std::string> notes;   // the sheet 填写说明
    doc::PageSetup page;
    std::vector<Block> blocks;
};

// Reads the description; std::runtime_error names the line it cannot read.
std::vector<Letter> read_letters(const std::filesystem::path& description);
// Writes NAME.xlsx and NAME.docx into folder.
void write_letter(const Letter& letter, const std::filesystem::path& folder);

}  // namespace letters
