#pragma once
// The confirmation letters (unit Uxzh): a list workbook the auditor filled
// is merged into the letter template of the same name beside it, one
// letter (or envelope) per addressee, each followed by a page break, into
// temp.docx in the list's folder, which is then opened with the desktop.
//
// The list workbook: an optional sheet 基本情况 (names in column A, values
// in column B) and list sheets (row 1 a title, row 2 the headers, items
// from row 3, the addressee in column 1). The template: "【基本情况.名称】"
// anywhere; in each table that receives items one placeholder row of
// "【表.列名】" cells with a spare row below it; "【表.列名】" anywhere else
// takes the letter's first item of that sheet.

#include "doc/doc.h"
#include "xl/xl.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace addin {

// The two parts of a placeholder text "【sheet.column】".
struct Sheetname_AND_ColumnNo {
    std::string sheet;
    std::string column;
};

class xzh {
public:
    // Finds the template beside the list, makes the list the active
    // workbook, resets the trace and opens the template with a working and
    // an output document. A missing template or one that cannot be opened
    // is told; Generate then does nothing.
    xzh(xl::Application& excel, std::string_view list_full_name);

    // The whole merge, then "函证的WORD文档生成完毕". Failures inside the
    // letter loop leave through the exception.
    void Generate();

    // The template of a list: the first ".xlsx" (else the first ".xls") of
    // its file name becomes ".docx", exact case.
    static std::filesystem::path TemplatePath(std::string_view list_full_name);
    // Sheet: between the first "【" and the first "." after it; column:
    // from there to the first "】" after that. Empty parts when missing.
    static Sheetname_AND_ColumnNo ParsePlaceholder(std::string_view text);
    // Row and column of the first cell, column by column from the left and
    // each from the top, whose text holds "【"; {-1, -1} when none.
    static std::pair<int, int> FindPlaceholderCell(const doc::Table& table);

private:
    xl::Workbook& book() const;
    void ScanTemplate();
    xl::Worksheet& MakeListSheet();
    bool SheetExists(const std::string& name) const;
    void AppendSheetToList(xl::Worksheet& sheet, xl::Worksheet& list);
    void FreezeAsText(xl::Worksheet& sheet);
    void LoadKeys(xl::Worksheet& list);
    void MergeLetters();
    void ReadBasicInfo(doc::Document& document);
    void FillTables(const std::string& key);
    void FillTable(doc::Table& table, const std::string& key);
    void ReplaceFields();
    // 1 + the header's place in the sheet's used range (its row 2): the
    // combined list's column of that header; 0 when none.
    static int ColumnOfHeader(xl::Worksheet& sheet, std::string_view header);
    static void ReplaceAll(doc::Document& document, std::string_view find, std::string_view replacement);
    static void ReplaceAllWildcards(doc::Document& document, std::string_view find, std::string_view replacement);
    // The combined list's cell as text ("" outside it).
    std::string listed(int row, int column) const;

    xl::Application& excel_;
    xl::Block values_;                 // the combined list 总表, from A1
    std::vector<std::string> keys_;      // the addressees, in order of first appearance
    std::optional<doc::Document> template_;
    std::optional<doc::Document> working_;
    std::optional<doc::Document> output_;
    std::filesystem::path template_path_;
    std::vector<std::string> fields_;  // field placeholders of the current letter
    std::vector<std::string> field_values_;
};

}  // namespace addin
