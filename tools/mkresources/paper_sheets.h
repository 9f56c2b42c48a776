#pragma once
// Working-paper workbooks from a text description of their sheet kinds
// (resources/templates/sheets.txt): one workbook per paper, one sheet per
// kind, laid out as the sheet fillers expect (keyword row, first data row,
// totals rows) and as an auditor expects a working paper to look.

#include "engine/placeholders.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace paper {

enum class Format { none, text, amount, date };

struct Column {
    std::string keyword;  // hidden keyword row; empty for the auditor's own columns
    std::string caption;
    double width = 10;
    Format format = Format::none;
    bool months = false;  // stands for the twelve month columns of monthly papers
};

struct Line {
    int offset = 0;  // rows below the first data row
    int column = 1;
    std::string text;
    bool total = false;
};

enum class PaperClass { all, balance, income };

struct SheetKind {
    std::string name;
    std::string title;   // with {subject}
    std::string index;   // appended to the paper's index
    PaperClass applies = PaperClass::all;
    std::vector<Column> columns;
    std::vector<Line> lines;
};

struct Description {
    std::vector<std::string> income_prefixes;
    std::vector<SheetKind> kinds;
};

struct Paper {
    std::string name;     // file name, e.g. ZA货币资金.xlsx
    std::string index;    // paper code, e.g. ZA
    bool monthly = false; // detail by month
};

// Rows of the fixed layout.
inline constexpr int title_row = 1;
inline constexpr int caption_row = 5;
inline constexpr int keyword_row = 6;
inline constexpr int first_data_row = 7;

// The header placeholders that generation replaces with the project's data.
inline constexpr std::string_view unit_placeholder = engine::placeholder::unit;
inline constexpr std::string_view preparer_placeholder = engine::placeholder::preparer;
inline constexpr std::string_view prepared_placeholder = engine::placeholder::prepared;
inline constexpr std::string_view reviewer_placeholder = engine::placeholder::reviewer;
inline constexpr std::string_view reviewed_placeholder = engine::placeholder::reviewed;
inline constexpr std::string_view period_end_placeholder = engine::placeholder::period_end;
inline constexpr std::string_view period_placeholder = engine::placeholder::period;

// Reads the description; std::runtime_error names the line it cannot read.
Description parse_description(std::string_view text);
Description read_description(const std::filesystem::path& file);

// The paper's subject: its name without the index and the extension.
std::string subject(const Paper& paper);
bool is_income(const Description& description, const Paper& paper);
// The kinds that the paper gets, in order.
std::vector<const SheetKind*> kinds_for(const Description& description, const Paper& paper);
// A kind's columns for the paper (month columns expanded or dropped).
std::vector<Column> columns_for(const SheetKind& kind, const Paper& paper);

void write_paper(const Description& description, const Paper& paper, const std::filesystem::path& file);

}  // namespace paper
