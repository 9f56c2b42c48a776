#pragma once
// "批量EXCEL文件合并": every visible worksheet of several workbook files copied
// into one new workbook, one sheet each, saved where the user says. The
// merge itself is shared with the batch window.

#include "addin/battemplate.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ui {
class Tfmbatxlshb;
}  // namespace Ui

namespace xl {
class Workbook;
}  // namespace xl

namespace addin {

class Tfmbatxlshb : public Tfmbatmb {
public:
    explicit Tfmbatxlshb(QWidget* parent = nullptr);
    ~Tfmbatxlshb() override;

    // "多个EXCEL文件合并至一个EXCEL文件".
    void btn4Click();

private:
    std::unique_ptr<Ui::Tfmbatxlshb> ui_;
};

inline constexpr std::string_view kFilesMerged = "多文件已合并为一个文件，完毕！";

// The name of a copied sheet from its workbook's file name and its own name:
// the book name without extensions and punctuation, at most 16 bytes of code
// page 936, "_", the first 6 characters of the trimmed sheet name.
std::string merged_sheet_name(std::string_view book_name, std::string_view sheet_name);

// Copies every visible worksheet of each file, in file order and then sheet
// order, after the last sheet of the target. A sheet that cannot be copied
// is skipped; a name that is refused leaves Excel's own. With keep_names
// the copies take their sources' names and an older sheet of that name in
// the target is renamed aside. Opening or closing a file raises.
void merge_files(xl::Workbook& target, const std::vector<std::filesystem::path>& files, bool keep_names);

// The file merge's save dialog: the target saved under the chosen name
// (".xlsx" added when it has no extension), nothing when cancelled.
void save_merged(xl::Workbook& target);

}  // namespace addin
