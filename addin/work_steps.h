#pragma once
// The work steps of the main road, apart from the module's own checks:
// the input template sheets, the imports, the header and mapping dialog,
// the working-paper generation, and the re-read of the busy project that
// several steps begin with. The handlers of TAddInModule (work_steps.cpp)
// check their preconditions and call these.

#include <filesystem>

namespace engine {
class DgSys;
}
namespace xl {
class Application;
}

namespace addin {

// A new workbook when none is open, the voucher sheet, then the 7- or
// 9-column balance sheet.
void make7col(xl::Application& excel);
void make9col(xl::Application& excel);

// The balance imports: the sheet 科目表样7列 / 科目表样9列 and the sheet
// 凭证表 into the current project as one import (both land or neither), the
// first-level code length the import stored taken back into curxminfo. A
// missing sheet is told, and the other sheet goes in alone.
void import7col(xl::Application& excel);
void import9col(xl::Application& excel);
// The sheet 凭证表 into the current project; a missing sheet is told.
void importpzb(xl::Application& excel);
// The export-layout sheets of the outside audit software.
void importdxn(xl::Application& excel);

// The header and mapping dialog on the current project.
void openinfo(engine::DgSys* registry);

// Generation on the current project, which must have its database: every
// paper, or the papers ticked in the selection dialog (none when it was
// closed without "确定"); the project folder is opened after a run.
void doalltoexcel(xl::Application& excel);
void doselecttoexcel(xl::Application& excel);

// Opens the papers' folder with the desktop; where that fails (no file
// manager), the user is told where the papers are.
void open_papers_folder(const std::filesystem::path& folder);

// The registry's busy project, re-read from the project list, becomes
// curxminfo.
void reread_busy(engine::DgSys* registry);

}  // namespace addin
