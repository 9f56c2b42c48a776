#pragma once
// "试算平衡表": the project's trial-balance workbook filled from the project
// database. Its sheet 平衡表 lists report lines by report code in column A
// (rows 5 to 152); per code the closing total goes into column C, the
// opening total into column I, and on the income-statement rows (114 on)
// column C takes the credit movement of the closed-out accounts instead.
// Cells holding a formula keep it.

#include <string_view>

namespace xl {
class Application;
}

namespace addin {

// The trial-balance and statements workbooks of a project folder, copied
// from the add-in folder's templates when they are not there yet; a copy
// that fails is not reported.
void copy_report_books(std::string_view project_folder);

// Fills 平衡表 of curxminfo's 试算平衡表.xlsm in the spreadsheet and leaves
// the workbook open, unsaved, with the sheet active. Without the project's
// database the worker has told the user and nothing is done. jet::Error
// when a statement fails.
void filltrialbalance(xl::Application& excel);

}  // namespace addin
