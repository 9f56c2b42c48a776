#pragma once
// The cash-flow statement of a project database: the lines of
// 现金流量表项目 get their amounts from the items of the cash-voucher lines
// (money received for sign letters A, C, E, G; money paid for B, D, F),
// opening and closing cash from the trial balance's cash rows, the
// subtotals and net amounts of each activity, the net increase of cash and
// the check line (zero when the vouchers explain the change in cash).
// The computation is driven by the line captions; only 金额 is written.

#include "jet/jet.h"

namespace xl {
class Workbook;
class Worksheet;
}  // namespace xl

namespace addin::cashsheet {

// The whole computation, statement by statement on the connection.
void OPENCASHSHEET(jet::Connection connection);
// Opening and closing cash from DG7's cash rows.
void setcashbalances(jet::Connection connection);
// Subtotals and activity net amounts, walking the lines in table order.
void subtotals(jet::Connection connection);
// Net increase, and the check line.
void calctotals(jet::Connection connection);

// The statement into the workbook's sheet 现金流量表底稿 (added before its
// last sheet when missing): ID, caption, amount and the check formula of
// every line below the header row, with the sheet's font, widths and
// number formats.
xl::Worksheet& write_statement(xl::Workbook& book, jet::Connection connection);

}  // namespace addin::cashsheet
