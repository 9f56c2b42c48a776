/*
 * Computes the cash-flow statement in 现金流量表项目 from the cash-voucher lines and writes it into the
 * project's workbook. cashsheet::OPENCASHSHEET zeroes every amount, totals debit minus credit per
 * 现金流量 into the scratch table XYZ and copies those totals onto items by short name, signed by 标识.
 * It then runs setcashbalances, subtotals and calctotals in that order, because subtotals reads
 * every item amount and calctotals reads the section net amounts and the balances. Button2Click
 * computes and shows the statement page. exportcash first copies the cash lines into a 现金凭证 sheet
 * of 试算平衡表.xlsm, made from the template when missing, and then recomputes, writes the statement
 * sheet and saves.
 */
#include "addin/fcash_statement.h"

#include "addin/fcash.h"
#include "engine/query_model.h"
#include "engine/communit.h"
#include "engine/input_sheets.h"
#include "engine/project_info.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fcash.h"
#include "xl/xl.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace addin {

namespace fs = std::filesystem;

namespace cashsheet {

namespace {

// These captions are matched against the trimmed 现金流量项目 by set_line and line_amount.
constexpr std::string_view kOpening = "加:期初现金及现金等价物余额";
constexpr std::string_view kClosing = "六、期末现金及现金等价物余额";
constexpr std::string_view kNetIncrease = "五、现金及现金等价物净增加额";
constexpr std::string_view kSheet = "现金流量表底稿";

struct SheetColumn {
    const char* header;
    double width;
};
// The statement sheet's header row and column widths, in column order.
constexpr std::array<SheetColumn, 4> kSheetColumns{{{"顺序号", 5}, {"项目名称", 40}, {"金额", 15}, {"凭证表汇总金额", 15}}};
constexpr std::string_view kSheetFont = "Times New Roman";
constexpr double kSheetFontSize = 10;
constexpr std::string_view kAmountFormat = "#,##0.00_ ";

bool contains(std::string_view caption, std::string_view part) { return caption.find(part) != std::string_view::npos; }

void run(jet::Connection connection, std::string_view sql) {
    jet::Query query(std::move(connection));
    query.add(sql);
    query.exec_sql();
}

// The one number a select gives (null or no row: 0).
double sum_of(jet::Connection connection, std::string_view sql) {
    jet::Query query(std::move(connection));
    query.add(sql);
    query.open();
    // The number is read from the column QC, so each select given here names its result QC.
    return query.eof() ? 0 : query.as_float("QC");
}

// The amount of the line whose trimmed caption is the given one.
void set_line(jet::Connection connection, std::string_view caption, double amount) {
    jet::Query query(std::move(connection));
    // Every line with that trimmed caption takes the amount.
    query.add("UPDATE 现金流量表项目 set 金额=:JE WHERE trim(现金流量项目)=" + jet::quoted_literal(caption, '"'));
    query.set_param("JE", communit::RoundToCents(amount));
    query.exec_sql();
}

double line_amount(jet::Connection connection, std::string_view caption) {
    return sum_of(std::move(connection),
                  "select sum(金额) as QC FROM 现金流量表项目 WHERE trim(现金流量项目)=" + jet::quoted_literal(caption, '"'));
}

// Every cell write drops its own failure: one bad line leaves the rest.
template <class Write>
void write_cell(Write&& write) {
    try {
        // Only std::exception is caught; the writes after it still run.
        write();
    } catch (const std::exception&) {
    }
}

}  // namespace

void OPENCASHSHEET(jet::Connection connection) {
    // Zeroed first so that an item with no lines shows 0 and no amount from the last run stays.
    run(connection, "update 现金流量表项目 a set a.金额=0 ");
    // XYZ holds one row per 现金流量 value and is emptied before each run.
    run(connection, "DELETE FROM  XYZ");
    // JE is debit minus credit: lines of one item with debits 500 and credits 200 give 300.
    run(connection,
        " INSERT INTO XYZ(PZH,JE) select max(现金流量) as PZH,SUM(借方)-SUM(贷方) as JE"
        " from 凭证表    where xjpz=true and trim(fitnum)<>\"不适用\" group by 现金流量");
    // Money received is what the lines took off their credit side.
    run(connection,
        " update 现金流量表项目 a,XYZ B set a.金额=-b.JE"
        " where  TRIM(a.现金流量简称)=TRIM(b.PZH)  and INSTR(\"ACEG\",A.标识)>0");
    // Items whose 标识 is B, D or F take JE as it stands: 300 stays 300, where an A, C, E or G item
    // above gets -300. Items matching neither keep the 0 from the first step.
    run(connection,
        "update 现金流量表项目 a,XYZ B set a.金额=b.JE"
        " where  TRIM(a.现金流量简称)=TRIM(b.PZH) and INSTR(\"BDF\",A.标识)>0");
    setcashbalances(connection);
    subtotals(connection);
    calctotals(connection);
}

void setcashbalances(jet::Connection connection) {
    // The opening and closing balances are the 期初 and 期末 sums of the DG7 rows flagged IS现金.
    set_line(connection, kOpening, sum_of(connection, "select sum(期初) as QC FROM DG7 WHERE IS现金"));
    set_line(connection, kClosing, sum_of(connection, "select sum(期末) as QC FROM DG7 WHERE IS现金"));
}

void subtotals(jet::Connection connection) {
    // The table is walked in its stored order; the sections are told apart only by their captions.
    jet::Table lines(std::move(connection));
    lines.open("现金流量表项目");
    // running is reset after a section's first subtotal but not after its second one, which
    // therefore gets everything since the first.
    double running = 0;  // since the section's start or its first subtotal
    double first = 0;    // the section's first subtotal (its inflows)
    bool seen = false;
    for (lines.first(); !lines.eof(); lines.next()) {
        const std::string caption = lines.as_string("现金流量项目");
        const auto set_amount = [&](double amount) {
            lines.edit();
            lines.set("金额", communit::RoundToCents(amount));
            lines.post();
        };
        // Items 100 and 50 give the first 小计 150; items 30 and 20 then give the second 小计 50, and
        // the 净额 line gets 150 - 50 = 100.
        if (contains(caption, "小计")) {
            set_amount(running);
            if (!seen) {
                first = running;
                running = 0;
                seen = true;
            }
        } else if (contains(caption, "现金流量净额")) {
            set_amount(first - running);
            running = 0;
            first = 0;
            seen = false;
        } else {
            // The items are sums of voucher lines: to the cent, as shown.
            const double amount = communit::RoundToCents(lines.as_float("金额"));
            // Written back only when rounding changed the stored amount.
            if (amount != lines.as_float("金额")) set_amount(amount);
            running += amount;
        }
    }
}

void calctotals(jet::Connection connection) {
    // The net increase is the sum of the lines whose caption holds both 净额 and 产生, plus the lines
    // holding 汇率.
    const double net =
        sum_of(connection,
               "select sum(金额) as QC FROM 现金流量表项目 WHERE INSTR(现金流量项目,\"净额\")>0 and INSTR(现金流量项目,\"产生\")>0") +
        sum_of(connection, "select sum(金额) as QC FROM 现金流量表项目 WHERE INSTR(现金流量项目,\"汇率\")>0");
    set_line(connection, kNetIncrease, net);
    const double opening = line_amount(connection, kOpening);
    const double closing = line_amount(connection, kClosing);
    jet::Query check(connection);
    check.add("UPDATE 现金流量表项目 set 金额=:JE WHERE INSTR(现金流量项目,\"■■■\")>0");
    // The ■■■ lines get net + opening - closing: net 100, opening 1000 and closing 1100 give 0.
    check.set_param("JE", communit::RoundToCents(net + opening - closing));
    check.exec_sql();
}

xl::Worksheet& write_statement(xl::Workbook& book, jet::Connection connection) {
    // An existing sheet of that name is written over; otherwise one is added.
    xl::Worksheet* found = book.sheets().find(kSheet);
    if (!found) {
        // Added before the last sheet, as a new sheet lands before the
        // selected one.
        book.sheets().item(book.sheets().count()).select();
        found = &book.sheets().add();
        found->set_name(kSheet);
    }
    xl::Worksheet& sheet = *found;
    for (std::size_t i = 0; i < kSheetColumns.size(); ++i)
        write_cell([&] { sheet.cells(1, int(i) + 1).set_value(xl::Value::of_text(kSheetColumns[i].header)); });
    jet::Table lines(std::move(connection));
    lines.open("现金流量表项目");
    int row = 2;
    // Each table line takes one row, even when all of its writes fail.
    for (lines.first(); !lines.eof(); lines.next(), ++row) {
        write_cell([&] { sheet.cells(row, 1).set_value(xl::Value::of_number(double(lines.as_integer("ID")))); });
        write_cell([&] { sheet.cells(row, 2).set_value(xl::Value::of_text(lines.as_string("现金流量项目"))); });
        write_cell([&] {
            sheet.cells(row, 3).set_value(xl::Value::of_number(communit::RoundToCents(lines.as_float("金额"))));
        });
        write_cell([&] {
            const std::string formula = text::trim(lines.as_string("公式"));
            // Column 4 gets the line's 公式 as a formula, and only when that field is not blank.
            if (!formula.empty()) sheet.cells(row, 4).set_formula("=" + formula);
        });
    }
    // Every cell: the sheet's columns, whole.
    const xl::Range all = sheet.columns(1, xl::max_columns);
    // The font is set on every column; the widths only on the four used.
    all.set_font_name(kSheetFont);
    all.set_font_size(kSheetFontSize);
    for (std::size_t i = 0; i < kSheetColumns.size(); ++i) sheet.columns(int(i) + 1).set_column_width(kSheetColumns[i].width);
    // Amount format for 金额 and 凭证表汇总金额.
    sheet.columns(3, 4).set_number_format_local(kAmountFormat);
    return sheet;
}

}  // namespace cashsheet

// --- The window's statement page and export ------------------------------------------

namespace {

// Button2Click joins the three parts with "\r" and a blank line before the third.
constexpr std::string_view kComputedFirst = "如果现金流量表不正确，您可以进入【第四步 建立科目与底稿的对应关系】进行重新配置，";
constexpr std::string_view kComputedSecond = "或者在现金凭证中进行单独修改。";
constexpr std::string_view kComputedThird = "也可以将现金凭证导出到EXCEL表对现金流量进行透视。";
constexpr std::string_view kExported = "导出成功!";
constexpr std::string_view kVoucherSheet = "现金凭证";
constexpr std::string_view kWorkbook = "试算平衡表.xlsm";
constexpr std::string_view kTemplate = "3-试算平衡表.xlsm";
// The export's view: every line of a cash voucher.
constexpr std::string_view kExportSql = "select * from 凭证表  where xjpz=true   order by 全凭证号,fitnum";
// The view for a ■ line of the statement: cash-voucher lines whose 现金流量 is blank or "N/A".
constexpr std::string_view kUnexplainedSql =
    "select * from 凭证表  where  ((trim(现金流量)=\"N/A\")  or   ( trim(现金流量)='')) AND xjpz=true    order by "
    "一级名称,科目名称,fitnum";

// "yymmdd-hhmmss" of now.
std::string time_stamp() {
    // The year is cut to its last two digits.
    const text::DateTime now = text::decode_date(text::now());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d-%02d%02d%02d", now.year % 100, now.month, now.day, now.hour,
                  now.minute, now.second);
    return buffer;
}

xl::Value cell_value(const jet::Value& value) {
    // Integer and Float both become numbers; Text, and any kind not listed, falls through to text.
    switch (value.kind()) {
    case jet::Value::Kind::Null:
        return {};
    case jet::Value::Kind::Integer:
    case jet::Value::Kind::Float:
        return xl::Value::of_number(value.as_float());
    case jet::Value::Kind::Boolean:
        return xl::Value::of_boolean(value.as_boolean());
    case jet::Value::Kind::Date:
        return xl::Value::of_date(value.as_date_time());
    case jet::Value::Kind::Text:
        break;
    }
    return xl::Value::of_text(value.as_string());
}

// The grid's own export: its columns, titled with their fields, and its
// rows, into a new workbook of one sheet.
void export_grid(const engine::QueryModel& model, const fs::path& file, std::string_view sheet_name) {
    // The export runs in an xl::Application of its own, apart from excel_.
    xl::Application exporter;
    xl::Workbook& book = exporter.workbooks().add();
    xl::Worksheet& sheet = book.active_sheet();
    sheet.set_name(sheet_name);
    const int columns = model.columnCount();
    // One row more than the model holds, for the header.
    xl::Block block(model.rowCount() + 1, columns);
    for (int column = 0; column < columns; ++column) {
        // The header text is both the column title and the field name each value is read by, so
        // the model's headers must be its field names.
        const std::string field = model.headerData(column, Qt::Horizontal).toString().toStdString();
        block.at(1, column + 1) = xl::Value::of_text(field);
        for (int row = 0; row < model.rowCount(); ++row) block.at(row + 2, column + 1) = cell_value(model.value(row, field));
    }
    // The whole block is written from A1 in one call.
    sheet.cells(1, 1).set_values(block);
    book.save_as(file);
    book.close();
}

}  // namespace

void Tfmcash::OPENCASHSHEET() {
    // Painting is off as in openpzlist and comes back on both paths; an error is rethrown.
    QTableView& grid = *ui_->ejuncashsheet;
    grid.setUpdatesEnabled(false);
    try {
        cashsheet::OPENCASHSHEET(connection_);
        showcashsheet();
    } catch (...) {
        grid.setUpdatesEnabled(true);
        throw;
    }
    grid.setUpdatesEnabled(true);
}

void Tfmcash::showcashsheet() {
    // The whole table, in its stored order.
    qryCASHSHEET_->open("select * from 现金流量表项目");
    qryCASHSHEET_->show_in(*ui_->ejuncashsheet);
    if (qryCASHSHEET_->rowCount() > 0) ui_->ejuncashsheet->setCurrentIndex(qryCASHSHEET_->index(0, 0));
}

void Tfmcash::Button2Click() {
    OPENCASHSHEET();
    ui_->pgc1->setCurrentWidget(ui_->tscashtable);
    ui::show_plain(std::string(kComputedFirst) + "\r" + std::string(kComputedSecond) + "\r\r" + std::string(kComputedThird));
}

void Tfmcash::ejuncashsheetDblClick() { filterbyitem(); }

void Tfmcash::filterbyitem() {
    const int row = current_row(*ui_->ejuncashsheet);
    // An empty statement grid leaves the view and the page as they are.
    if (row < 0) return;
    try {
        // A caption holding ■ opens the lines still without an item; any other item opens the cash
        // lines whose trimmed 现金流量 equals its short name.
        if (cashsheet::contains(qryCASHSHEET_->value(row, "现金流量项目").as_string(), "■")) {
            openpzlist(std::string(kUnexplainedSql));
        } else {
            openpzlist("select * from 凭证表  where   xjpz=true AND trim(现金流量)=" +
                       jet::quoted_literal(qryCASHSHEET_->value(row, "现金流量简称").as_string()) +
                       "order by 一级名称,科目名称,fitnum");
        }
    } catch (const std::exception&) {
        // The view stays as it was.
    }
    // The voucher page is shown even when the select failed.
    ui_->pgc1->setCurrentIndex(0);
}

void Tfmcash::btn4Click() { exportcash(); }

void Tfmcash::exportcash() {
    const fs::path target = text::join_path(engine::curxminfo.path, kWorkbook);
    std::error_code ec;
    // An error from exists counts as a missing file, so the template copy is tried.
    if (!fs::exists(target, ec))
        communit::CopyFileShell(engine::apppath / "模板" / std::string(kTemplate), target);  // a failure shows at the open
    // The temporary export file sits in the program folder, named by the time stamp.
    const fs::path tmp = engine::apppath / ("tmp" + time_stamp() + ".xlsx");
    // The voucher view is reloaded with every cash line before export_grid reads qrypzb_, and it
    // is left showing that list.
    openpzlist(std::string(kExportSql));
    export_grid(*qrypzb_, tmp, kVoucherSheet);

    // Both workbooks are opened in excel_, so the used range can be copied between them.
    xl::Workbook& vouchers = excel_.workbooks().open(tmp);
    xl::Worksheet& source = vouchers.active_sheet();
    xl::Workbook& book = excel_.workbooks().open(target);
    // An older 现金凭证 sheet of the project workbook is removed before the new one is added.
    if (communit::SheetExists(excel_, kVoucherSheet))
        if (xl::Worksheet* old = book.sheets().find(kVoucherSheet)) old->remove();
    // Selecting the last sheet puts the added sheet before it.
    book.sheets().item(book.sheets().count()).select();
    xl::Worksheet& sheet = book.sheets().add();
    sheet.set_name(kVoucherSheet);
    // Every cell the export holds: the grid's lines and their header.
    source.used_range().copy(sheet.cells(1, 1));
    vouchers.close();
    // Activating the sheet makes the project workbook the active one, which writecashsheet writes
    // into.
    sheet.activate();
    writecashsheet();
    ui::ShowInfo(kExported);
    accept();
}

void Tfmcash::writecashsheet() {
    // The statement is recomputed before it is written.
    OPENCASHSHEET();
    xl::Workbook& book = excel_.active_workbook();
    cashsheet::write_statement(book, connection_);
    // The project workbook is saved in place.
    book.save();
}

}  // namespace addin
