#pragma once
// One working-paper generation run: each paper's template workbook is
// opened from the project's template folder, its recognised sheets are
// filled by the sheet fillers, the header placeholders are replaced and the
// workbook is saved under the paper's name in the project folder.
//
// Every failure of a paper is told and the run goes on with the next paper;
// a template's workbook never stays open after its paper, and the
// application's alert settings are given back when the run ends, however it
// ends.

#include "engine/project_info.h"
#include "engine/sheet_fillers.h"
#include "jet/jet.h"
#include "xl/xl.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A line of the paper selection list: the paper name, "  >>" and its
// direction ("ZA货币资金.xlsx  >>借").
std::string PaperLine(std::string_view paper, std::string_view direction);
// The paper name of a list line: the text before the first ">>", trimmed.
std::string PaperOfLine(std::string_view line);

// The two generators recognise detail and voucher-check sheets by slightly
// different name rules (see the sheet tests in generation.cpp); the ledger
// program's generation recognises them as the selection does.
enum class Generator { all, selected };

// The first sheet whose trimmed name is exactly the name given.
xl::Worksheet* FindSheet(xl::Workbook& book, std::string_view name);

// A paper name becomes a file name in the project folder: true when nothing
// in it could lead out of that folder.
bool IsPlainFileName(std::string_view name);

// The paper's stored direction: 借贷方向 of its A对应底稿 row, trimmed;
// empty when the paper is not listed.
std::string StoredPaperDirection(jet::Connection connection, std::string_view paper);

// The four fillers of a run, on the run's data.
enum class Filler { audited, detail, check, cutoff };

struct Fillers {
    Fillers(const xminfo& project, xl::Application& excel, PaperData& data);
    MDBto_sheet& of(Filler filler);
    // Each filler's paper, before the paper's sheets.
    void SetPaper(std::string_view name, std::string_view direction);

    MDBto_SDBsheet audited;
    MDBto_MXBsheet detail;
    MDBto_checksheet check;
    MDBto_cuteoffsheet cutoff;
};

// The fillers that take a sheet of this name, in the order they fill it;
// without vouchers no voucher sheet is filled.
std::vector<Filler> SheetFillers(std::string_view sheet_name, Generator generator, bool has_vouchers);

// Fills the active sheet with one filler, its data opened for the paper
// set; the detail sheet by month when monthly, and without the months when
// they cannot be read.
void FillActiveSheet(Fillers& fillers, Filler filler, bool monthly);

class GenerationRun {
public:
    // Creates the project folder when it is missing and reads whether the
    // project has vouchers (without them no voucher sheet is filled and no
    // detail sheet is monthly).
    GenerationRun(const xminfo& project, xl::Application& excel, jet::Connection connection, Generator generator);

    // Generates one paper; monthly: its detail sheet has a column per
    // month. False (and told) when the paper was not written.
    bool Paper(const std::string& name, const std::string& direction, bool monthly);
    // For a run over these papers, in this order: their voucher lines, and
    // with monthly papers their months, are read meanwhile.
    void ReadAhead(const std::vector<std::string>& papers, bool months);

    bool has_vouchers() const { return has_vouchers_; }

private:
    // Opens the template as a workbook of its own; nullptr (told) when the
    // template is missing, a workbook of that name is already open or the
    // file does not open.
    xl::Workbook* OpenTemplate(const std::string& name);
    // Fills every recognised sheet; a sheet whose filling fails is told
    // and the next sheet test goes on.
    void FillSheets(xl::Workbook& book, bool monthly);
    // The sheet being worked on when a paper failed; empty when unknown.
    std::string active_sheet_name() const;

    xminfo project_;
    xl::Application& excel_;
    Generator generator_;
    // No question stops a run.
    xl::AlertsOff alerts_;
    jet::Query query_;
    bool has_vouchers_ = false;
    PaperData data_;
    Fillers fillers_;
};

}  // namespace engine
