#include "engine/importer.h"

#include "engine/communit.h"
#include "engine/failure_text.h"
#include "engine/input_sheets.h"
#include "engine/mapping.h"
#include "engine/project_registry.h"
#include "engine/sheet_helpers.h"
#include "engine/text_parse.h"
#include "engine/xls_to_mdb.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <exception>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoDatabase = "对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！";
constexpr std::string_view kNoSevenColumn = "对不起，您的工作簿中无【科目表样7列】表，请执行第二步进行建立！";
constexpr std::string_view kNoNineColumn = "对不起，您的工作簿中无【科目表样9列】表，请执行第二步进行建立！";
constexpr std::string_view kNoProject = "请先打开项目后再导入凭证！";
constexpr std::string_view kNoVoucherSheet = "活动工作簿中无【凭证表】！";
constexpr std::string_view kNoKmlen = "出错：一级科目字段长度小于1！";
constexpr std::string_view kNotImported = "数据导入失败，项目数据库保持导入前的内容。";
// The caption of the imports' questions.
constexpr std::string_view kImportCaption = "附注提示";

constexpr int kVoucherBlock = 5000;
// The voucher sheet's columns its conversions may change (date, debit,
// credit), read as values into a block of their own in this order.
constexpr std::array<int, 3> kConvertedColumns = {1, 7, 8};

// The DG7 columns a balance row fills, in the order of the 7-column form.
const std::vector<std::string> kBalanceColumns = {"xmid",     "代码",     "科目名称", "借贷方向", "期初",
                                                  "借方发生", "贷方发生", "期末"};

// The 凭证表 columns a voucher row fills: the sheet's nine and what the
// import derives from them (year, month, first-level code, full number,
// first-level name, paper code).
const std::vector<std::string> kVoucherColumns = {"xmid",     "日期", "凭证类型", "凭证编号", "摘要",
                                                  "科目编码", "科目名称", "借方", "贷方",   "对方科目",
                                                  "年份",     "月份", "一级编码", "全凭证号", "一级名称",
                                                  "dgcode"};

const jet::Value kNull;

std::string cell_text(const xl::Value& v) { return v.kind == xl::ValueKind::empty ? std::string() : v.to_string(); }

// A cell the import cannot read as its column asks (an amount, a date): the
// import stops before anything lands, and this text, naming the cell, is
// all the user is told.
struct RefusedCell : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An input sheet's name and column headers (row 1; the layout's where the
// sheet's is blank), to name a refused cell.
class SheetColumns {
public:
    SheetColumns(xl::Worksheet& sheet, std::span<const std::string_view> layout) : sheet_(sheet.name()) {
        for (std::size_t c = 0; c < layout.size(); ++c) {
            const std::string header = text::trim(sheet.cells(1, int(c) + 1).text());
            headers_.push_back(header.empty() ? std::string(layout[c]) : header);
        }
    }

    // The refusal of the cell at row, column that is no amount (what
    // "金额") or no date ("日期").
    RefusedCell refusal(int row, int column, const xl::Value& cell, std::string_view what) const {
        return RefusedCell(sheet_ + " 第" + std::to_string(row) + "行 “" + headers_[std::size_t(column - 1)] + "” 的 “" +
                           cell.to_string() + "” 不是" + std::string(what) + "，数据未导入。");
    }

private:
    std::string sheet_;
    std::vector<std::string> headers_;
};

// An amount cell as the import takes it: empty stays empty (a null field),
// a blank text or "-" is 0, a text the number it shows. Any other cell
// (a text no number, a date, an error) refuses the import.
void take_amount(xl::Value& cell, const SheetColumns& columns, int row, int column) {
    if (cell.empty() || cell.kind == xl::ValueKind::number || BlankAmountToZero(cell)) return;
    if (cell.is_text()) {
        if (const auto number = AmountOfText(cell.text)) {
            cell = xl::Value::of_number(*number);
            return;
        }
    }
    throw columns.refusal(row, column, cell, "金额");
}

// A voucher date as the import takes it, after the sheet's conversions:
// a date, or nothing (an empty or blank cell). A text no form reads, or any
// other value, refuses the import.
void take_date(const xl::Value& cell, const SheetColumns& columns, int row) {
    if (cell.kind == xl::ValueKind::date || !pmqEXCEL::IsWritten(cell)) return;
    throw columns.refusal(row, 1, cell, "日期");
}

// The code column of an input sheet.
struct CodeColumn {
    std::string_view sheet;
    int column;
};
constexpr CodeColumn kVoucherCodes = {kVoucherSheet, 5};
CodeColumn balance_codes(DGImport::Balance balance) {
    return {balance == DGImport::Balance::seven_column ? kSevenColumnSheet : kNineColumnSheet, 1};
}

// A code pasted as a number with a decimal part (1122.001) may have lost
// the trailing zeros of its text (1122.0010) and with them its place among
// its siblings. Before an import, the first such cell of the code columns
// (of the sheets present) is named in one question; false when the user
// answers no.
bool codes_may_go_on(xl::Application* excel, std::initializer_list<CodeColumn> columns) {
    if (!excel || !excel->has_active_workbook()) return true;
    for (const CodeColumn& code : columns) {
        xl::Worksheet* sheet = communit::FindInputSheet(excel->active_workbook(), code.sheet);
        if (!sheet) continue;
        const int last = LastUsedRow(*sheet);
        if (last < 2) continue;
        const xl::BlockView cells = sheet->range(sheet->cells(2, code.column), sheet->cells(last, code.column)).value_views();
        for (int r = 1; r <= cells.rows(); ++r) {
            const xl::ValueView& cell = cells.at(r, 1);
            if (cell.kind != xl::ValueKind::number || cell.number == std::trunc(cell.number)) continue;
            const std::string shown = text::float_to_str(cell.number);
            return ui::ask_yes_no(kImportCaption, sheet->name() + " 第" + std::to_string(r + 1) + "行的科目代码 " + shown +
                                                      " 是数字，可能丢失了末尾的 0（如 " + shown + "0）。是否继续导入？");
        }
    }
    return true;
}

// The voucher sheet's dates and amounts of a block of its rows from
// first_row on (its date, debit and credit columns), after the sheet's
// conversions, as the import takes them.
void take_voucher_cells(xl::Worksheet& sheet, int first_row, xl::Block& block) {
    const SheetColumns columns(sheet, kVoucherHeaders);
    for (int r = 1; r <= block.rows(); ++r) {
        const int row = first_row + r - 1;
        take_date(block.at(r, 1), columns, row);
        for (std::size_t i = 1; i < kConvertedColumns.size(); ++i)
            take_amount(block.at(r, int(i) + 1), columns, row, kConvertedColumns[i]);
    }
}

// The text a text field takes from a cell: the cell's own text (a view of
// the workbook's), a number in general form; none (null) from any other
// cell.
class CellText {
public:
    explicit CellText(const xl::ValueView& cell) {
        if (cell.kind == xl::ValueKind::text) {
            text_ = cell.text;
        } else if (cell.kind == xl::ValueKind::number) {
            number_ = text::float_to_str(cell.number);
            text_ = number_;
        } else {
            null_ = true;
        }
    }
    CellText(const CellText&) = delete;
    CellText& operator=(const CellText&) = delete;

    bool is_null() const { return null_; }
    std::string_view text() const { return text_; }
    void put(jet::Appender& appender) const {
        if (null_)
            appender.put(nullptr);
        else
            appender.put_text(text_);
    }

private:
    bool null_ = false;
    std::string number_;
    std::string_view text_;  // a number's in number_
};

// Appends Jet's str() of a whole number: a blank before a number that is
// not negative.
void append_jet_str(std::string& out, long long n) {
    char digits[24];
    if (n >= 0) out += ' ';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// The paper codes the mapping's two voucher statements set, as look-ups:
// by first-level code (rows without a detail code) and by detail code. A
// line both reach takes the detail's code (the second statement runs
// last), and of several rows for one code the last one sets it.
struct VoucherPapers {
    communit::JetKeyMap<jet::Value> first_level, detail;

    explicit VoucherPapers(jet::Connection connection) {
        jet::Query rows(std::move(connection));
        rows.add("select 代码, 明细代码, dgcode from 项目对应关系");
        rows.open();
        for (; !rows.eof(); rows.next()) {
            const std::string detail_code = communit::JetKey(rows.as_string("明细代码"));
            if (!detail_code.empty())
                detail.insert_or_assign(detail_code, rows.field("dgcode"));
            else if (!rows.field("代码").is_null())
                first_level.insert_or_assign(communit::JetKey(rows.as_string("代码")), rows.field("dgcode"));
        }
    }

    // The code of a line with an account (and its first-level code), or
    // null.
    const jet::Value& of(std::string_view account, std::string_view first_level_code) const {
        if (const auto it = detail.find(account); it != detail.end()) return it->second;
        if (const auto it = first_level.find(first_level_code); it != first_level.end()) return it->second;
        return kNull;
    }
};

}  // namespace

DGImport::DGImport(const xminfo& project, xl::Application* excel) : excel_(excel), project_(project) {
    const fs::path file = project_database(project_.path);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        ui::show_plain(kNoDatabase);
        return;
    }
    communit::OpenAccessDb(connection_, file);
    query_.emplace(connection_);
}

DGImport::~DGImport() {
    query_.reset();
    if (connection_.is_open()) connection_.close();
}

void DGImport::ExecSQLFailingImport(std::string_view sql) { ExecSQLFailingImport(sql, {}); }

jet::Query& DGImport::Prepare(std::string_view sql, const Params& params) {
    os::busy_tick();
    jet::Query& query = *query_;
    // Without parameters the text runs as it stands (":" is no parameter).
    communit::Prepare(query, {sql}, params.empty() ? communit::Colon::text : communit::Colon::parameter);
    for (const auto& [name, value] : params) query.set_param(name, value);
    return query;
}

void DGImport::ExecSQLFailingImport(std::string_view sql, const Params& params) {
    if (!query_) return;
    try {
        Prepare(sql, params).exec_sql();
        query_->close();
    } catch (const std::exception&) {
        if (import_) import_->StatementFailed();
        ui::show_plain("error:" + std::string(sql) + "\r" + connection_.connection_string());
    }
}

void DGImport::ExecSQLOrThrow(std::string_view sql, const Params& params) {
    Prepare(sql, params).exec_sql();
    query_->close();
}

long long DGImport::ReadInteger(std::string_view select, std::string_view field) {
    jet::Query& query = Prepare(select, {});
    query.open();
    const long long value = query.eof() ? 0 : query.as_integer(field);
    query.close();
    return value;
}

DGImport::InputArea DGImport::InputSheet(std::string_view name, int columns, std::string_view missing) {
    xl::Worksheet* sheet = nullptr;
    try {
        if (excel_ && excel_->has_active_workbook()) sheet = communit::FindInputSheet(excel_->active_workbook(), name);
    } catch (const std::exception&) {
        sheet = nullptr;
    }
    if (!sheet) {
        communit::ShowInfo(missing);
        return {};
    }
    // One walk over the rows gives both (a voucher sheet has a million).
    const xl::Range used = sheet->used_range();
    if (used.last_column() < columns) {
        communit::ShowInfo("对不起，【" + sheet->name() + "】表不足" + std::to_string(columns) + "列，无法导入！");
        return {};
    }
    sheet->activate();
    return {sheet, used.last_row()};
}

// --- the import's transaction ---------------------------------------------------

DGImport::ImportTransaction::ImportTransaction(DGImport& importer, bool bulk)
    : importer_(importer), kmlen_before_(importer.project_.kmlen), transaction_(importer.connection_, bulk) {
    importer_.import_ = this;
}

DGImport::ImportTransaction::~ImportTransaction() {
    importer_.import_ = nullptr;
    if (!committed_) importer_.project_.kmlen = kmlen_before_;
}

bool DGImport::ImportTransaction::Commit() {
    if (statement_failed_) return false;
    transaction_.commit();
    committed_ = true;
    if (kmlen_found_) importer_.StoreKmlen();
    return true;
}

bool DGImport::RunImport(const std::function<bool()>& steps) {
    std::string reason;
    try {
        ImportTransaction import(*this, true);
        if (steps() && import.Commit()) return true;
    } catch (const RefusedCell& refused) {
        communit::ShowInfo(refused.what());
        return false;
    } catch (const std::exception& e) {
        reason = std::string("\n\r") + traced_failure_text(e, {.project = project_.xmmc, .file = {}});
    }
    communit::ShowInfo(std::string(kNotImported) + reason);
    return false;
}

void DGImport::StoreKmlen() {
    if (dgsysobj && text::trim(dgsysobj->record.xmid) == text::trim(project_.xmid)) {
        dgsysobj->SetKmlen(project_.kmlen);
        return;
    }
    // Another project is the registry's current one (or there is no
    // registry): the row of this project is written all the same.
    try {
        DgSys registry(apppath);
        registry.record.xmid = project_.xmid;
        registry.SetKmlen(project_.kmlen);
    } catch (const std::exception&) {
        // Without a project list the length lives in the record only.
    }
}

// --- balance tables ------------------------------------------------------

void DGImport::AppendBalanceRows(const xl::Block& rows) {
    jet::Appender appender(connection_, "DG7", kBalanceColumns);
    std::array<jet::Value, 8> row;
    for (int r = 1; r <= rows.rows(); ++r) {
        if (text::trim(cell_text(rows.at(r, 1))).empty()) continue;
        row.fill(jet::Value());
        row[0] = project_.xmid;
        for (int c = 1; c <= 3; ++c) SetTextField(row[c], rows.at(r, c));
        // Codes are kept trimmed (as the export copy keeps every text): the
        // look-ups by code can then use an index.
        row[1] = text::trim(row[1].raw_text());
        for (int c = 4; c <= 7; ++c) SetFloatField(row[c], rows.at(r, c));
        appender.append(row);
    }
    appender.finish();
}

std::optional<xl::Block> DGImport::ReadSevenColumn() {
    const InputArea input = InputSheet(kSevenColumnSheet, 7, kNoSevenColumn);
    xl::Worksheet* sheet = input.sheet;
    if (!sheet) return std::nullopt;
    const int last = input.last_row;
    xl::Block rows = last >= 2 ? sheet->range(sheet->cells(2, 1), sheet->cells(last, 7)).values() : xl::Block();
    const SheetColumns columns(*sheet, kSevenColumnHeaders);
    for (int r = 1; r <= rows.rows(); ++r)
        if (!text::trim(cell_text(rows.at(r, 1))).empty())
            for (int c = 4; c <= 7; ++c) take_amount(rows.at(r, c), columns, r + 1, c);
    return rows;
}

std::optional<xl::Block> DGImport::ReadNineColumn() {
    xl::Worksheet* sheet = InputSheet(kNineColumnSheet, 9, kNoNineColumn).sheet;
    if (!sheet) return std::nullopt;
    pmqEXCEL::ColumnToText(*sheet, 1);
    for (int column = 4; column <= 9; ++column) pmqEXCEL::ColumnToNumber(*sheet, column);
    const int last = LastUsedRow(*sheet);
    xl::Block rows = last >= 2 ? sheet->range(sheet->cells(2, 1), sheet->cells(last, 9)).values() : xl::Block();
    // A code repeated on consecutive rows gets .00001, .00002 ... after
    // its first row.
    std::string previous;
    int n = 0;
    for (int r = 1; r <= rows.rows(); ++r) {
        const std::string code = cell_text(rows.at(r, 1));
        if (code != previous) {
            previous = code;
            n = 0;
            continue;
        }
        ++n;
        const std::string suffix = "00000" + std::to_string(n);
        rows.at(r, 1) = xl::Value::of_text(code + "." + suffix.substr(suffix.size() - 5));
    }
    const SheetColumns columns(*sheet, kNineColumnHeaders);
    for (int r = 1; r <= rows.rows(); ++r) {
        if (text::trim(cell_text(rows.at(r, 1))).empty()) continue;  // not imported
        for (int c = 4; c <= 9; ++c) take_amount(rows.at(r, c), columns, r + 1, c);
        // Opening and closing balances from their debit and credit sides
        // (every amount now a number or empty, which is 0).
        const bool debit = text::trim(cell_text(rows.at(r, 3))) == "借";
        const auto net = [&](int d, int c) {
            const double a = rows.at(r, d).number, b = rows.at(r, c).number;
            return xl::Value::of_number(debit ? a - b : b - a);
        };
        rows.at(r, 4) = net(4, 5);
        rows.at(r, 5) = rows.at(r, 6);
        rows.at(r, 6) = rows.at(r, 7);
        rows.at(r, 7) = net(8, 9);
    }
    return rows;
}

std::optional<xl::Block> DGImport::ReadBalance(Balance balance) {
    return balance == Balance::seven_column ? ReadSevenColumn() : ReadNineColumn();
}

bool DGImport::WriteBalance(Balance balance, const xl::Block& rows) {
    if (balance == Balance::seven_column) {
        // The 7-column layout replaces the project's whole books.
        for (const char* table : {"DG7 ", "凭证表 ", "项目对应关系", "dxnxmyeb", "dxnxmpzb"})
            ExecSQLFailingImport(std::string("delete from  ") + table);
    } else {
        ExecSQLOrThrow("delete from DG7  where xmid=:xmid", {{"xmid", text::trim(project_.xmid)}});
    }
    AppendBalanceRows(rows);
    if (!AfterImport()) return false;
    RebuildMapping();
    return true;
}

bool DGImport::ImportSevenColumn() { return ImportBalance(Balance::seven_column); }

bool DGImport::ImportNineColumn() { return ImportBalance(Balance::nine_column); }

bool DGImport::ImportBalance(Balance balance) {
    if (!ok() || !codes_may_go_on(excel_, {balance_codes(balance)})) return false;
    std::optional<xl::Block> rows;
    try {
        rows = ReadBalance(balance);
    } catch (const RefusedCell& refused) {
        communit::ShowInfo(refused.what());
        return false;
    }
    return rows && RunImport([&] { return WriteBalance(balance, *rows); });
}

bool DGImport::ImportWithVouchers(Balance balance) {
    if (!ok() || !codes_may_go_on(excel_, {balance_codes(balance), kVoucherCodes})) return false;
    return RunImport([&] {
        const std::optional<xl::Block> rows = ReadBalance(balance);
        if (!rows || !WriteBalance(balance, *rows)) return false;
        const InputArea vouchers = VoucherSheet();
        if (!vouchers.sheet) return false;
        WriteVouchers(vouchers);
        return true;
    });
}

bool DGImport::AfterImport() {
    DetectKmlen();
    if (project_.kmlen <= 0) {
        ui::show_plain(kNoKmlen);
        return false;
    }
    import_->KmlenFound();
    const std::string xmid = text::trim(project_.xmid);
    const std::string kmlen = std::to_string(project_.kmlen);
    ExecSQLFailingImport("UPDATE DG7 SET  XMID=:xmid WHERE XMID is NULL", {{"xmid", xmid}});
    ExecSQLFailingImport(" update DG7  SET  一级科目代码=left(代码," + kmlen + ") WHERE  XMID=:xmid", {{"xmid", xmid}});
    FillFirstLevelNames();
    ExecSQLFailingImport("Delete from DG7 where   期初=0 and 期末=0 and 借方发生=0 and 贷方发生=0 and xmid=:xmid",
                         {{"xmid", xmid}});
    BuildLongNames();
    return true;
}

void DGImport::FillFirstLevelNames() {
    // DG7 codes are stored trimmed, so the first-level row's side of the
    // join needs no trim (and is looked up by index).
    ExecSQLFailingImport(" update DG7 A , DG7 B  set a.一级科目名称=B.科目名称 where trim(a.一级科目代码)=B.代码");
}

void DGImport::DetectKmlen() {
    project_.kmlen = 4;
    if (!communit::TableHasField(connection_, "DG7", "ZDWIDE")) {
        try {
            ExecSQLOrThrow("ALTER TABLE  DG7 ADD COLUMN  ZDWIDE INTEGER ");
        } catch (const std::exception&) {
            // The update below reports a table that still lacks it.
        }
    }
    ExecSQLOrThrow("delete from DG7 where   len(trim(代码))=0  ");
    ExecSQLOrThrow("update  DG7 set  zdwide= len(trim(代码)) ");
    try {
        project_.kmlen = int(ReadInteger("select min(zdwide) as zdlen from DG7 \n"
                                         " WHERE zdwide>=2 group by zdwide having count(*)>3  ",
                                         "zdlen"));
    } catch (const std::exception&) {
        // The length stays 4, the common first-level length.
    }
}

void DGImport::BuildLongNames() {
    struct Entry {
        long long id;
        std::string code, name, long_name;
    };
    std::vector<Entry> entries;
    {
        jet::Query rows(connection_);
        rows.add("select ID, 代码, 科目名称 from DG7 where xmid=:xmid order by 顺序号, 代码");
        rows.set_param("xmid", text::trim(project_.xmid));
        rows.open();
        for (; !rows.eof(); rows.next())
            entries.push_back({rows.as_integer("ID"), text::trim(rows.as_string("代码")),
                               text::trim(rows.as_string("科目名称")), {}});
    }
    // The chain of parents of the current row: each a row whose code is a
    // proper prefix of the next one's (a parent sorts before its children).
    std::vector<const Entry*> parents;
    const auto is_child = [](const Entry& child, const Entry& parent) {
        return child.code.size() > parent.code.size() && child.code.starts_with(parent.code);
    };
    for (std::size_t e = 0; e < entries.size(); ++e) {
        Entry& entry = entries[e];
        while (!parents.empty() && !is_child(entry, *parents.back())) parents.pop_back();
        const bool leaf = e + 1 == entries.size() || !is_child(entries[e + 1], entry);
        if (leaf) {
            for (const Entry* parent : parents) entry.long_name += "\\" + parent->name;
            entry.long_name += "\\" + entry.name;
        }
        parents.push_back(&entry);
    }
    jet::Query update(connection_);
    update.add("update DG7 set 长科目名=:name where ID=:id");
    for (const Entry& entry : entries) {
        update.set_param("name", entry.long_name);
        update.set_param("id", entry.id);
        update.exec_sql();
    }
}

// --- vouchers ---------------------------------------------------------------

DGImport::InputArea DGImport::VoucherSheet() {
    if (text::trim(project_.xmid).empty()) {
        communit::ShowInfo(kNoProject);
        return {};
    }
    return InputSheet(kVoucherSheet, 9, kNoVoucherSheet);
}

bool DGImport::ImportVouchers() {
    if (!ok()) return false;
    const InputArea input = VoucherSheet();
    return input.sheet && codes_may_go_on(excel_, {kVoucherCodes}) && RunImport([&] {
        WriteVouchers(input);
        return true;
    });
}

void DGImport::WriteVouchers(const InputArea& input) {
    xl::Worksheet* sheet = input.sheet;
    const int last = input.last_row;
    const std::string xmid = text::trim(project_.xmid);
    ExecSQLOrThrow("delete from 凭证表  where xmid=:xmid", {{"xmid", xmid}});
    // This project's lines take their paper codes as they go in; lines of
    // other projects still in the table are refreshed by the mapping's
    // statements, which set every line.
    const bool other_lines = ReadInteger("select count(*) as n from 凭证表", "n") > 0;
    const auto first_level_names = FirstLevelNames();
    const VoucherPapers papers(connection_);
    jet::Appender appender(connection_, "凭证表", kVoucherColumns);
    std::string full_number;  // made again for each line
    for (int first = 2; first <= last; first += kVoucherBlock) {
        os::busy_tick();
        const int end = std::min(last, first + kVoucherBlock - 1);
        // The texts are read as views of the workbook's strings and
        // copied once, into the append; the columns the conversions may
        // change (date, debit, credit) are taken as values.
        const xl::BlockView cells = sheet->range(sheet->cells(first, 1), sheet->cells(end, 9)).value_views();
        xl::Block converted(cells.rows(), int(kConvertedColumns.size()));
        for (int r = 1; r <= cells.rows(); ++r)
            for (int c = 1; c <= converted.columns(); ++c)
                converted.at(r, c) = cells.at(r, kConvertedColumns[std::size_t(c - 1)]).value();
        ConvertVoucherCells(*sheet, first, converted);
    take_voucher_cells(*sheet, first, converted);
        for (int r = 1; r <= cells.rows(); ++r) {
            if (!pmqEXCEL::IsWritten(converted.at(r, 2))) continue;  // no debit, not even 0
            jet::Value date, debit, credit;
            SetDateField(date, converted.at(r, 1));
            SetFloatField(debit, converted.at(r, 2));
            SetFloatField(credit, converted.at(r, 3));
            const CellText type(cells.at(r, 2)), number(cells.at(r, 3)), account(cells.at(r, 5));
            appender.put_text(project_.xmid);
            appender.put(date);
            type.put(appender);
            number.put(appender);
            CellText(cells.at(r, 4)).put(appender);
            account.put(appender);
            CellText(cells.at(r, 6)).put(appender);
            appender.put(debit);
            appender.put(credit);
            CellText(cells.at(r, 9)).put(appender);
            // Year, month, first-level code, the full voucher number
            // (str() of year and month, the type's first two
            // characters, the number; null when a part is null), the
            // first-level name and the paper code.
            std::optional<text::DateTime> day;
            if (!date.is_null()) day = text::decode_date(date.as_date_time());
            appender.put(day ? jet::Value(day->year) : jet::Value());
            appender.put(day ? jet::Value(day->month) : jet::Value());
            const std::string_view first_level =
                communit::LeftCharsView(text::trim_view(account.text()), project_.kmlen);
            if (account.is_null())
                appender.put(nullptr);
            else
                appender.put_text(first_level);
            if (day && !type.is_null() && !number.is_null()) {
                full_number.clear();
                append_jet_str(full_number, day->year);
                full_number += '_';
                append_jet_str(full_number, day->month);
                full_number += '_';
                full_number += communit::LeftCharsView(type.text(), 2);
                full_number += number.text();
                appender.put_text(full_number);
            } else {
                appender.put(nullptr);
            }
            const auto name = account.is_null() ? first_level_names.end() : first_level_names.find(first_level);
            appender.put(name != first_level_names.end() ? name->second : kNull);
            appender.put(account.is_null() ? kNull : papers.of(account.text(), first_level));
            appender.end_row();
        }
    }
    appender.finish();
    if (other_lines) RefreshVoucherDgcode();
}

void DGImport::ConvertVoucherCells(xl::Worksheet& sheet, int first_row, xl::Block& block) {
    // ColumnIsDate on the dates, ColumnToNumber on the debit and credit
    // amounts, done on the block read for the import (one pass over the
    // sheet); the columns that changed are written back.
    std::array<bool, kConvertedColumns.size()> changed{};
    for (int r = 1; r <= block.rows(); ++r) {
        changed[0] = DateTextToDate(block.at(r, 1)) || changed[0];
        for (std::size_t i = 1; i < kConvertedColumns.size(); ++i) {
            xl::Value& amount = block.at(r, int(i) + 1);
            if (BlankAmountToZero(amount))
                changed[i] = true;
            else if (amount.is_text())
                sheet.cells(first_row + r - 1, kConvertedColumns[i]).set_interior_color(pmqEXCEL::kTextInNumberColour);
        }
    }
    for (std::size_t i = 0; i < kConvertedColumns.size(); ++i) {
        if (!changed[i]) continue;
        xl::Block column(block.rows(), 1);
        for (int r = 1; r <= block.rows(); ++r) column.at(r, 1) = block.at(r, int(i) + 1);
        sheet.cells(first_row, kConvertedColumns[i]).set_values(column);
    }
}

communit::JetKeyMap<jet::Value> DGImport::FirstLevelNames() {
    // The first row of a code wins.
    communit::JetKeyMap<jet::Value> names;
    jet::Query rows(connection_);
    rows.add("select 代码, 一级科目名称 from DG7 order by ID");
    rows.open();
    for (; !rows.eof(); rows.next())
        names.try_emplace(communit::JetKey(rows.as_string("代码")), rows.field("一级科目名称"));
    return names;
}

// --- field setters ------------------------------------------------------------

void DGImport::SetTextField(jet::Value& field, const xl::Value& cell) {
    SetTextField(field, xl::ValueView{cell.kind, cell.number, cell.text});
}

void DGImport::SetTextField(jet::Value& field, const xl::ValueView& cell) {
    const CellText text(cell);
    if (!text.is_null()) field = text.text();
}

void DGImport::SetFloatField(jet::Value& field, const xl::Value& cell) {
    if (cell.kind == xl::ValueKind::number)
        field = cell.number;
    else if (cell.kind == xl::ValueKind::text)
        field = AmountOfText(cell.text).value_or(0.0);
}

void DGImport::SetDateField(jet::Value& field, const xl::Value& cell) {
    if (cell.kind == xl::ValueKind::date) {
        field = jet::Date{cell.number};
    } else if (cell.kind == xl::ValueKind::text) {
        if (const auto date = communit::TextToDate(cell.text)) field = jet::Date{*date};
    }
}

// --- mapping ------------------------------------------------------------------

void DGImport::RebuildMapping() {
    engine::RebuildMapping(connection_, project_, [this](std::string_view sql) { ExecSQLFailingImport(sql); });
}

void DGImport::RemapFromTemplate() {
    engine::RemapFromTemplate(connection_, project_, [this](std::string_view sql) { ExecSQLFailingImport(sql); });
}

void DGImport::RefreshDG7Links() {
    engine::RefreshDG7Links([this](std::string_view sql) { ExecSQLFailingImport(sql); });
}

void DGImport::RefreshVoucherDgcode() {
    engine::RefreshVoucherDgcode([this](std::string_view sql) { ExecSQLFailingImport(sql); });
}

}  // namespace engine
