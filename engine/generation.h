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

#include <memory>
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
// different name rules (see the sheet tests in generation.cpp).
enum class Generator { all, selected };

// The first sheet whose trimmed name is exactly the name given.
xl::Worksheet* FindSheet(xl::Workbook& book, std::string_view name);

// A paper name becomes a file name in the project folder: true when nothing
// in it could lead out of that folder.
bool IsPlainFileName(std::string_view name);

// Opens a detail sheet's data, with a column per month when monthly; a
// paper whose months cannot be read still gets its details without them.
void OpenDetail(MDBto_MXBsheet& detail, bool monthly);

class GenerationRun {
public:
    enum class Filler { audited, detail, check, cutoff };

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
    void Fill(Filler filler, bool monthly);
    MDBto_sheet& filler(Filler filler);
    // The sheet being worked on when a paper failed; empty when unknown.
    std::string active_sheet_name() const;

    xminfo project_;
    xl::Application& excel_;
    Generator generator_;
    // No question stops a run.
    xl::AlertsOff alerts_;
    jet::Query query_;
    bool has_vouchers_ = false;
    std::unique_ptr<VoucherLinesAhead> lines_ahead_;  // the check and cut-off fillers take from it
    MDBto_SDBsheet audited_;
    MDBto_MXBsheet detail_;
    MDBto_checksheet check_;
    MDBto_cuteoffsheet cutoff_;
};

}  // namespace engine
