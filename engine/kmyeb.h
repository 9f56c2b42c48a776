#pragma once
// Tidying an auditee's account balance sheet in place before it is copied
// into the template sheets (unit CSkmyeb): the header flattened to one row
// with the footer removed, and the debit/credit column filled. Both work
// on the worksheet of the active cell and save nothing.

#include "xl/xl.h"

namespace engine {

class Dokmyeb {
public:
    // Works on the worksheet of the application's active cell, taken now.
    explicit Dokmyeb(xl::Application& excel);

    // "规范表头表尾": FlattenHeader and DeleteFooterRows, each dropping its
    // own errors; then A1 is selected and the user told.
    void TidyHeader();
    // The header becomes one row of combined texts (期初余额借方 ...) at
    // row 1; on the user's OK the columns of the period's movements go.
    void FlattenHeader();
    // Removes the total and signature rows at the foot of the sheet.
    void DeleteFooterRows();
    // "自动标识借贷方向": column 3 of an account list (code, name,
    // direction; data from row 2) filled with 借 or 贷. Errors reach the
    // caller with the sheet unchanged.
    void MarkDirection();

private:
    xl::Worksheet& sheet_;
};

}  // namespace engine
