#pragma once
// What the two mapping dialogs share (the working-paper mapping and the
// cash-flow mapping): the header controls of preparer and reviewer, the
// template grid and its look-up by name, the cash-flow item picker and the
// copy of a template row into a mapping row.

#include "engine/jet_table_model.h"
#include "jet/jet.h"

#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableView;

namespace engine {

// The header controls: audited unit, preparer, reviewer and their dates.
struct HeaderControls {
    QLineEdit* edtkhname;
    QComboBox* cbbbzr;
    QComboBox* cbbfhr;
    QLineEdit* edtbzrq;
    QLineEdit* edtfhrq;
};

void clear_header(const HeaderControls& header);
// The names offered as preparer and reviewer (编制者 of the project list on
// registry), then curxminfo's header; an unset date shows today.
void load_people(const HeaderControls& header, jet::Connection registry);

// Sky blue: the columns the auditor may not change.
extern const QColor kSkyBlue;

// The template grid: 科目名称, 底稿名称, 报表代码, 报表项目 and the two items.
std::vector<JetColumn> template_columns();
// "(field  like '%piece%')", the piece taken literally.
std::string contains_filter(std::string_view field, std::string_view piece);
// The template rows whose 科目名称 holds one of the first three characters
// (two-byte pieces in code page 936) of name.
std::string name_likeness_filter(const std::string& name);
// curxminfo's template set, as an ADO filter.
std::string template_set_filter();
// Shows the template rows of the set that pass the filter; a failure leaves
// the grid as it was.
void filter_template_rows(JetTableModel& templates, const std::string& filter);

// The items of the cash-flow statement (lines with a short name) in the
// one-choice list: the chosen text, empty when none was chosen.
std::string choose_cash_item(jet::Connection project);

// Writes the template row's 底稿名称, report line and four items into the
// mapping row; as_text stores empty texts for empty fields.
void copy_template_row(const JetTableModel& templates, int from, JetTableModel& mapping, int to, bool as_text);

// The grid's current row, -1 when there is none.
int current_row(const QTableView& grid);

}  // namespace engine
