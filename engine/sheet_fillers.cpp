/*
 * Holds the state every sheet filler shares: the current paper with its trimmed direction, set
 * before each sheet, and what was skipped for want of a direction. WriteTotal and the fillers note
 * what they skip. ReportMissingDirections shows one message and clears the notes, and
 * FillKeepingWhatWasWritten runs it after each fill, even one that threw.
 */
#include "engine/sheet_fillers.h"

#include "engine/communit.h"
#include "engine/sheet_helpers.h"
#include "text/text.h"
#include "xl/xl.h"

#include <exception>

namespace engine {

MDBto_sheet::MDBto_sheet(const xminfo& project, xl::Application& excel, PaperData& data)
    : excel_(excel), project_(project), data_(data) {}

void MDBto_sheet::SetPaper(std::string_view name, std::string_view direction) {
    paper_ = name;
    direction_ = text::trim(direction);
}

xl::Worksheet& MDBto_sheet::ActiveSheet() const { return excel_.active_sheet(); }

void MDBto_sheet::NoteMissingDirection(std::string_view code) {
    if (code.empty())
        paper_without_direction_ = true;
    else
        rows_without_direction_.emplace_back(code);
}

// The paper's note and the row codes go into one message separated by "\n\r". The codes are joined
// with "、", so three codes read A、B、C.
void MDBto_sheet::ReportMissingDirections() {
    std::string message;
    if (paper_without_direction_)
        message = "底稿“" + paper_ + "”没有借贷方向（借或贷），其合计未写入，请检查科目与底稿对应关系。";
    if (!rows_without_direction_.empty()) {
        if (!message.empty()) message += "\n\r";
        message += "底稿“" + paper_ + "”中以下科目没有借贷方向（借或贷），其审定数公式未写入：";
        for (std::size_t i = 0; i < rows_without_direction_.size(); ++i)
            message += (i ? "、" : "") + rows_without_direction_[i];
    }
    // The notes are cleared before the message is shown, so the next sheet starts without this
    // sheet's notes.
    paper_without_direction_ = false;
    rows_without_direction_.clear();
    if (!message.empty()) communit::ShowInfo(message);
}

void MDBto_sheet::WriteTotal(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column,
                             int header_row, bool with_reference) {
    if (amount_column <= 0 || direction_column <= 0) return;
    // Absent columns note nothing. A paper without a valid direction is noted with an empty code,
    // which marks the paper's totals as unwritten.
    if (!pmqEXCEL::IsDirection(direction_)) return NoteMissingDirection();
    if (with_reference)
        pmqEXCEL::SumifFormula(sheet, last_row, amount_column, direction_column, header_row, direction_);
    else
        pmqEXCEL::SumifFormulaPair(sheet, last_row, amount_column, direction_column, header_row, direction_);
}

void MDBto_sheet::FillKeepingWhatWasWritten(const std::function<void()>& fill) {
    try {
        fill();
    } catch (const std::exception&) {
        // Dropped on purpose: generation goes on with the paper's next sheet.
    }
    ReportMissingDirections();
}

}  // namespace engine
