#include "engine/project_worker.h"

#include "engine/communit.h"
#include "text/text.h"

#include <array>
#include <stdexcept>

namespace engine {

namespace {

// The trial-balance columns a total can be taken of.
constexpr std::array<std::string_view, 3> kTotalColumns{"期末", "期初", "贷方发生"};

// The report codes of the mapping reach DG7: first-level rows by their code,
// expansion rows by their detail code; a sub-account listed on its own
// without a code of its own counts under its account's, never nowhere.
constexpr std::array<std::string_view, 4> kSpreadCodes{
    "update DG7   set 报表代码=\"\" ",
    "update DG7 a,项目对应关系 b set a.报表代码=b.报表代码 where  trim(a.代码)=trim(b.代码)  \n"
    "   and not (b.报表代码 is null) and ((b.明细代码 is null) or trim(b.明细代码)=\"\")",
    "update DG7 a,项目对应关系 b set a.报表代码=b.报表代码 where  trim(a.代码)=trim(b.明细代码) \n"
    "   and not (b.报表代码 is null)",
    "update DG7 a,项目对应关系 b set a.报表代码=b.报表代码 where  a.一级科目代码=trim(b.代码) and trim(a.报表代码 & \"\")=\"\" \n"
    "   and not (b.报表代码 is null) and ((b.明细代码 is null) or trim(b.明细代码)=\"\")",
};

}  // namespace

CodeTotals DgHandle::ReportCodeTotals(std::string_view column) {
    bool known = false;
    for (std::string_view name : kTotalColumns) known = known || name == column;
    if (!known) throw std::invalid_argument("no trial-balance total of " + std::string(column));
    CodeTotals totals;
    if (!query_) return totals;
    jet::Query& query = *query_;
    for (std::string_view sql : kSpreadCodes) {
        communit::Prepare(query, {sql});
        query.exec_sql();
    }
    communit::Prepare(query, {"select  报表代码,期初,借方发生,贷方发生,期末 from DG7 "});
    // Income rows count by their credit movement only when they were closed
    // out (no closing balance).
    if (column == "贷方发生")
        query.add("  where trim(报表代码)<>\"\" and ((期末=0) or (期末 is null))  and is审定表=true ");
    else
        query.add("   where trim(报表代码)<>\"\"   and is审定表=true");
    query.open();
    for (; !query.eof(); query.next()) {
        const jet::Value value = query.field(column);
        const auto [entry, added] = totals.try_emplace(query.as_string("报表代码"), value.as_string());
        if (added) continue;
        entry->second = text::float_to_str(text::str_to_float_def(entry->second, 0) + value.as_float());
    }
    query.close();
    return totals;
}

}  // namespace engine
