#pragma once
// "选定多个表(sheets)  合并为一个表": the ticked worksheets of the active workbook
// stacked one below the other on one sheet of a new workbook, each row
// marked in column A with the name of the sheet it came from, saved beside
// the source as "<name>_合并.xlsx". The stack is shared with the batch window.

#include "addin/battemplate.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace Ui {
class Tfmbatsheethb;
}  // namespace Ui

namespace addin {

class Tfmbatsheethb : public Tfmbatmb {
public:
    explicit Tfmbatsheethb(QWidget* parent = nullptr);
    ~Tfmbatsheethb() override;

    // "批量合并多个表（sheet)".
    void btn4Click();

private:
    std::unique_ptr<Ui::Tfmbatsheethb> ui_;
};

inline constexpr std::string_view kSheetsStacked = "表格合并完毕！";

// The output of the stack: the source's full name up to the first "." of
// its file name (its folder alone when the name has none), followed by
// "_合并.xlsx".
std::filesystem::path stacked_path(std::string_view full_name);

// Stacks the visible worksheets of the active workbook whose list items are
// ticked and saves the new workbook at stacked_path, moving an older file
// there aside first. A sheet that cannot be copied is skipped; the save
// raises. The merged cells of the stacked sheets are unmerged in the source.
void stack_sheets(xl::Application& excel, const SheetList& list);

}  // namespace addin
