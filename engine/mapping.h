#pragma once
// The account-to-working-paper mapping of a project (项目对应关系): rebuilt
// after a balance import from the template mapping (科目底稿对应表) by
// account-name likeness, spread onto the trial balance (DG7) and the voucher
// lines (凭证表), and learned back into the template mapping on
// confirmation.
//
// The routines work for whichever object owns the connection (the importer
// or the worker): they take its connection for the statements whose failure
// ends the operation, and its statement runner for those whose failure is
// reported and passed over.

#include "engine/project_info.h"
#include "jet/jet.h"

#include <functional>
#include <string_view>

namespace engine {

// The owner's statement runner: runs one statement; a failure is shown to
// the user and the caller goes on with its next statement.
using ExecSQLFn = std::function<void(std::string_view sql)>;

// After a balance import: one mapping row per first-level account of DG7,
// looked up in the template set's mapping, paper codes from dgfileinfo,
// then RefreshDG7Links. Only the statements given to exec are passed over
// on failure; any other failure raises (jet::Error) and ends the rebuild.
void RebuildMapping(jet::Connection connection, const xminfo& project, const ExecSQLFn& exec);

// Reruns the template look-up over every mapping row of the project
// (expansion rows included; dgcode untouched), then RefreshDG7Links.
// Raises on a failure of its own statements.
void RemapFromTemplate(jet::Connection connection, const xminfo& project, const ExecSQLFn& exec);

// Spreads the mapping onto DG7: IS现金 (mapping's 借方现金流量 is "XX") and
// 对应底稿文件 (a detail row wins over its first-level row).
void RefreshDG7Links(const ExecSQLFn& exec);

// Spreads the paper codes onto the voucher lines; lines of unmapped
// accounts keep theirs.
void RefreshVoucherDgcode(const ExecSQLFn& exec);

// After the auditor confirmed the mapping: paper codes, voucher codes, DG7
// links, and the rows marked is增加 added to the template set's mapping.
void ConfirmMapping(const xminfo& project, const ExecSQLFn& exec);

// Marks the DG7 rows that belong on the audited-figures sheets: each
// first-level account once, either by its first-level row or, when
// A科目一对多 counts it more than once (its sub-accounts go to several
// papers or report lines), by its non-auxiliary leaf accounts, the rows its
// detail sheet lists. Raises on failure.
void MarkAuditedRows(jet::Connection connection, int kmlen);

// The expansion rows just added for a first-level account take its paper,
// report line, cash-flow items and paper code, so that expanding an account
// keeps all its lines and sub-accounts on its paper. Raises on failure.
void InheritExpansionTies(jet::Connection connection, const xminfo& project, std::string_view code);

// How well account name a is found in account name b, on code page 936
// bytes: 2 for equal names (after the separators and b's "其中：", "加：",
// "减：" are dropped), else the share of a's characters found in b (0..1).
double NameSimilarity(std::string_view a, std::string_view b);

}  // namespace engine
