#pragma once
// The general sheet-to-table copier (unit CSpmq): finds each column of a
// sheet by its header text and copies every row below the headers into a
// table, converting number and date columns by the kind of their field.

#include "jet/jet.h"

#include <string>
#include <string_view>
#include <vector>

namespace xl {
class Application;
class Workbook;
class Worksheet;
}  // namespace xl

namespace engine {

// The table statements of the copier.
class PmqMdb {
public:
    explicit PmqMdb(jet::Connection connection) : connection_(std::move(connection)) {}
    // Deletes every row; raises on failure.
    void ClearTable(std::string_view table);

private:
    jet::Connection connection_;
};

class XlsToMdb {
public:
    // The copier works on the application's active workbook.
    XlsToMdb(xl::Application& excel, jet::Connection connection);

    // Copies the sheet (found as communit::FindInputSheet finds it, the
    // way the imports test for it) into the table: fields (comma list)
    // take the columns whose row-1 header is the matching item of headers
    // (comma list); a header the sheet lacks leaves its field null. False,
    // with the user told, when the sheet or table cannot be had or a field
    // is not the table's.
    bool Transfer(std::string_view sheet, std::string_view table, bool clear_first, std::string_view fields,
                  std::string_view headers);
    // The sheet rows the last Transfer copied.
    int RowsCopied() const { return rows_copied_; }

    // One letter per field kind: c text, n whole number, f number, d date,
    // l yes/no, - not copied.
    static std::vector<std::string> FieldNames(const jet::Connection& connection, std::string_view table);
    static std::vector<std::string> FieldTypeCodes(const jet::Connection& connection, std::string_view table);
    static std::vector<std::string> FieldSizes(const jet::Connection& connection, std::string_view table);
    // Position of the first item equal to text (both trimmed), or -1.
    static int IndexOfText(std::string_view text, const std::vector<std::string>& list);

    static void ConvertColumns(xl::Worksheet& sheet, int column, std::string_view code);
    static void ConvertNumberColumn(xl::Worksheet& sheet, int column);
    static bool ConvertDateColumn(xl::Worksheet& sheet, int column);

private:
    void CopyRows(std::string_view table, xl::Worksheet& sheet);

    PmqMdb mdb_;
    jet::Connection connection_;
    xl::Workbook* workbook_;
    std::vector<int> columns_;
    std::vector<int> sizes_;
    std::vector<std::string> fields_;
    std::vector<std::string> codes_;
    std::vector<std::string> headers_;
    int rows_copied_ = 0;
};

}  // namespace engine
