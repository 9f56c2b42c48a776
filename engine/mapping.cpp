#include "engine/mapping.h"

#include "os/os.h"
#include "text/text.h"

#include <array>
#include <string>

namespace engine {

namespace {

// The template fields, always copied together and in this order.
constexpr std::array<std::string_view, 7> kTemplateFields = {
    "底稿名称", "借方现金流量", "贷方现金流量", "借方流量其他", "贷方流量其他", "报表代码", "报表项目"};

using TemplateValues = std::array<std::string, kTemplateFields.size()>;

// The two voucher statements also belong to the confirmation. A client has
// a million lines: each line is looked up in the few mapping rows, trimmed
// first (the line's side is an expression, so that the database does not
// index the lines instead), and only the lines whose code changes (letter
// case included) are written. Of several mapping rows of one code the last
// written (the table's rowid order) gives the code. The imports store codes
// trimmed, so the first-level codes are compared as they stand. Paper codes
// are written trimmed: the voucher sheets find a paper's lines by its code
// on the code index, as stored.
constexpr std::string_view kMappingOfFirstLevel =
    "select distinct trim(代码) as 代码, trim(dgcode) as dgcode from 项目对应关系 m where (trim(明细代码)=\"\" or 明细代码 is null) "
    "and not exists (select 1 from 项目对应关系 n where n.rowid>m.rowid and "
    "(trim(n.明细代码)=\"\" or n.明细代码 is null) and trim(n.代码)=trim(m.代码))";
constexpr std::string_view kFirstLevelOfLine = "a.一级编码+\"\"=b.代码";
constexpr std::string_view kMappingOfDetail =
    "select distinct trim(明细代码) as 明细代码, trim(dgcode) as dgcode from 项目对应关系 m where trim(明细代码)<>\"\" "
    "and not 明细代码 is null and not exists (select 1 from 项目对应关系 n where n.rowid>m.rowid and "
    "trim(n.明细代码)=trim(m.明细代码))";
// Most projects have no detail row: the test that there is one is made once,
// before any line is read.
constexpr std::string_view kDetailOfLine =
    "exists (select 1 from 项目对应关系 where trim(明细代码)<>\"\") and trim(a.科目编码)=b.明细代码";

std::string voucher_dgcode_statement(std::string_view mapping_rows, std::string_view line_of_row) {
    return "update 凭证表 a, (" + std::string(mapping_rows) + ") b SET a.dgcode=b.dgcode where " +
           std::string(line_of_row) +
           " and (strcomp(a.dgcode, b.dgcode, 0)<>0 or (a.dgcode is null and not b.dgcode is null) or "
           "(b.dgcode is null and not a.dgcode is null))";
}

constexpr std::string_view kClearDG7Links = "update DG7  SET IS现金=false,对应底稿文件=\"\" ";
constexpr std::string_view kMarkCash =
    "update DG7  SET IS现金=true where 代码 in  (select 代码 from 项目对应关系 where (TRIM(借方现金流量))=\"XX\")";
constexpr std::string_view kPaperOfFirstLevel =
    "update DG7 a,项目对应关系  b SET a.对应底稿文件=b.底稿名称  where a.一级科目代码=trim(b.代码) and "
    "(trim(b.明细代码)=\"\"  or b.明细代码 is null) ";
constexpr std::string_view kPaperOfDetail =
    "update DG7 a,项目对应关系  b SET a.对应底稿文件=b.底稿名称 where a.代码=trim(b.明细代码)  and "
    "(trim(b.明细代码)<>\"\")  and not (b.明细代码 is null) ";

// Paper codes of the mapping rows whose paper the template set knows.
std::string paper_code_statement(std::string_view head, const xminfo& project) {
    return std::string(head) +
           "SET a.dgcode=trim(b.顺序号)  where trim(A.底稿名称)=trim(B.底稿名称)  and b.mbid=" + jet::quoted_literal(project.mbid, '\'');
}

// Runs a statement on its own query; a failure raises.
void run(jet::Connection connection, std::initializer_list<std::string_view> lines, const xminfo* project = nullptr) {
    jet::Query query(std::move(connection));
    for (std::string_view line : lines) query.add(line);
    if (project) {
        for (const std::string& name : query.parameter_names()) {
            if (text::iequals(name, "xmid")) query.set_param(name, text::trim(project->xmid));
            if (text::iequals(name, "kmlen")) query.set_param(name, project->kmlen);
        }
    }
    query.exec_sql();
}

// The template rows whose name holds the account name, for one set.
jet::Query candidates(jet::Connection connection, std::string_view name, const xminfo& project) {
    jet::Query query(std::move(connection));
    query.add("select 底稿名称,借方现金流量, 贷方现金流量, 借方流量其他, 贷方流量其他,报表代码,报表项目,科目名称 ");
    query.add("  from  科目底稿对应表 where 科目名称 like :pattern ");
    query.add("and MBid=:mbid");
    query.set_param("pattern", "%" + jet::like_literal(name) + "%");
    query.set_param("mbid", text::trim(project.mbid));
    query.open();
    return query;
}

TemplateValues template_values(const jet::Query& candidate) {
    TemplateValues values;
    for (std::size_t i = 0; i < kTemplateFields.size(); ++i) values[i] = candidate.as_string(kTemplateFields[i]);
    return values;
}

void write_template_values(jet::Table& row, const TemplateValues& values) {
    row.edit();
    for (std::size_t i = 0; i < kTemplateFields.size(); ++i) row.set(kTemplateFields[i], values[i]);
    row.post();
}

// The candidate that holds the account name best: the earliest of the
// highest look-up scores; nothing scoring above 0 gives empty fields.
TemplateValues best_candidate(jet::Query& candidate, std::string_view name) {
    TemplateValues best;
    float best_score = 0;
    for (candidate.first(); !candidate.eof(); candidate.next()) {
        const std::string other = candidate.as_string("科目名称");
        const float score = static_cast<float>(NameSimilarity(name, other) + NameSimilarity(other, name));
        if (score > best_score) {
            best = template_values(candidate);
            best_score = score;
        }
    }
    return best;
}

// Looks every mapping row of the project up in the template set's mapping
// and posts each row as it goes.
void LookUpTemplate(const jet::Connection& connection, const xminfo& project) {
    jet::Table row(connection);
    row.open("项目对应关系");
    row.set_filter("xmid=" + jet::quoted_literal(text::trim(project.xmid), '\''));
    row.set_filtered(true);
    for (row.first(); !row.eof(); row.next()) {
        os::busy_tick();
        const std::string name = text::trim(row.as_string("科目名称"));
        jet::Query candidate = candidates(connection, name, project);
        if (candidate.record_count() == 0) continue;
        if (candidate.record_count() > 1) {
            write_template_values(row, best_candidate(candidate, name));
            continue;
        }
        try {
            write_template_values(row, template_values(candidate));
        } catch (const jet::Error&) {
            // One row that will not take its template stays as it was.
            if (row.editing()) row.cancel();
        }
    }
}

// Expansion rows carry their first-level code only in 明细代码.
void FillCodesOfExpansionRows(const jet::Connection& connection, const xminfo& project) {
    run(connection, {" update 项目对应关系 ", " set 代码=left(明细代码,:kmlen)", " where 代码 is null and  xmid=:xmid"},
        &project);
}

// Code page 936 bytes of a name with the separators dropped (and, for the
// name searched in, the statement-line prefixes). Done on characters, so a
// trail byte that looks like "\" or "_" is never cut out of its character.
std::string comparable(std::string_view name, bool searched_in) {
    std::string s = text::trim(name);
    for (std::string_view separator : {":", "_", "-", "\\"}) s = text::replace_all(s, separator, "");
    if (searched_in)
        for (std::string_view prefix : {"其中：", "加：", "减："}) s = text::replace_all(s, prefix, "");
    return text::to_gbk(s);
}

}  // namespace

double NameSimilarity(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return 0;
    if (text::trim(a) == text::trim(b)) return 2;
    const std::string a1 = comparable(a, false);
    const std::string b1 = comparable(b, true);
    const std::string a1_trimmed = text::trim(a1);
    const std::string b1_trimmed = text::trim(b1);
    if (a1_trimmed == b1_trimmed) return 2;
    if (a1_trimmed.size() < 2 || b1_trimmed.size() < 2) return 0;
    // Each character of a' found anywhere in b' counts its bytes.
    return static_cast<double>(text::gbk_bytes_found(a1, b1)) / static_cast<double>(a1.size());
}

void RebuildMapping(jet::Connection connection, const xminfo& project, const ExecSQLFn& exec) {
    run(connection, {"delete from 项目对应关系"});
    run(connection,
        {"  insert into 项目对应关系(xmid,代码,科目名称 ,借贷方向)",
         "  select  xmid,一级科目代码,一级科目名称,借贷方向 ", "  from DG7 ", "  where len(trim(代码))=:kmlen",
         "  AND  xmid=:xmid"},
        &project);
    FillCodesOfExpansionRows(connection, project);
    LookUpTemplate(connection, project);
    // After the look-up, so the papers it found get their codes at once.
    exec(paper_code_statement("update 项目对应关系  a,dgfileinfo B      ", project));
    RefreshDG7Links(exec);
}

void RemapFromTemplate(jet::Connection connection, const xminfo& project, const ExecSQLFn& exec) {
    FillCodesOfExpansionRows(connection, project);
    LookUpTemplate(connection, project);
    RefreshDG7Links(exec);
}

void RefreshDG7Links(const ExecSQLFn& exec) {
    exec(kClearDG7Links);
    exec(kMarkCash);
    exec(kPaperOfFirstLevel);
    exec(kPaperOfDetail);
}

void RefreshVoucherDgcode(const ExecSQLFn& exec) {
    exec(voucher_dgcode_statement(kMappingOfFirstLevel, kFirstLevelOfLine));
    exec(voucher_dgcode_statement(kMappingOfDetail, kDetailOfLine));
}

void ConfirmMapping(const xminfo& project, const ExecSQLFn& exec) {
    exec(paper_code_statement("update 项目对应关系 a,dgfileinfo B   ", project));
    RefreshVoucherDgcode(exec);
    exec(kClearDG7Links);
    exec(kPaperOfFirstLevel);
    exec(kPaperOfDetail);
    exec(kMarkCash);
    // Learn the new ties into the template set's mapping.
    exec(
        " insert into 科目底稿对应表(mbid,科目名称,底稿名称,借方现金流量,贷方现金流量,借方流量其他,贷方流量其他,报表代码,报表项目)  "
        "select " +
        jet::quoted_literal(project.mbid, '"') +
        ",科目名称,底稿名称,借方现金流量,贷方现金流量,借方流量其他,贷方流量其他,报表代码,报表项目  from 项目对应关系  "
        "where is增加=true and not (底稿名称 is null)");
}

void MarkAuditedRows(jet::Connection connection, int kmlen) {
    // An account listed by its sub-accounts does not list its first-level
    // row, and only its leaves: a parent is the sum of its leaves.
    constexpr std::string_view kListedBySubAccounts = "(select 一级科目代码  from A科目一对多 where 数量>1)";
    run(connection, {"update DG7 set  is审定表=false "});
    run(connection, {"update DG7 set  is审定表=true  where len(trim(代码))= " + std::to_string(kmlen),
                     " and not (trim(代码) in " + std::string(kListedBySubAccounts) + ")"});
    run(connection, {"update DG7 a  set  a.is审定表=true where  ",
                     " (a.一级科目代码 in " + std::string(kListedBySubAccounts) + ") and (not isxm) ",
                     " and trim(a.长科目名 & \"\")<>\"\""});
}

void InheritExpansionTies(jet::Connection connection, const xminfo& project, std::string_view code) {
    jet::Query query(std::move(connection));
    query.add("update 项目对应关系 a, 项目对应关系 b set a.底稿名称=b.底稿名称, a.借方现金流量=b.借方现金流量, "
              "a.贷方现金流量=b.贷方现金流量, a.借方流量其他=b.借方流量其他, a.贷方流量其他=b.贷方流量其他, "
              "a.报表代码=b.报表代码, a.报表项目=b.报表项目, a.dgcode=b.dgcode, a.iseachmonth=b.iseachmonth");
    query.add(" where a.xmid=:xmid and b.xmid=:xmid and trim(a.代码)=:code and trim(b.代码)=:code");
    query.add(" and trim(a.明细代码 & \"\")<>\"\" and trim(b.明细代码 & \"\")=\"\" and a.底稿名称 is null");
    query.set_param("xmid", text::trim(project.xmid));
    query.set_param("code", std::string(code));
    query.exec_sql();
}

}  // namespace engine
