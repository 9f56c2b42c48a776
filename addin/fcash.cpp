/*
 * Runs the cash-flow window's voucher page. The constructor takes over an open project connection,
 * gives it to qrytmp_ and five query models, fixes their grid columns and wires the buttons, the
 * search box and the double-clicks to handlers. Most views reopen qrypzb_ from a select through
 * openpzlist and show it in ejunpzall; openpzone, openkmyeb and showcashsheet then follow it, with
 * openpzone reading the current line of that view. A hand change takes the current item of
 * qrycashxmall_ and writes it either onto the current line through the model's post or onto every
 * line of the account by an update followed by a requery.
 */
#include "addin/fcash.h"

#include "engine/communit.h"
#include "engine/forms/form_handlers.h"
#include "engine/project_info.h"
#include "engine/project_worker.h"
#include "engine/query_model.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fcash.h"

#include <QHeaderView>
#include <QShowEvent>

#include <utility>

namespace addin {

namespace {

using engine::curxminfo;
using engine::guarded;
using engine::handle;
using engine::QueryColumn;
using engine::QueryModel;

// These set the height of pnl7, the pane showing one voucher: kOneVoucherSmall when the voucher
// has fewer than kOneVoucherLines lines, kOneVoucherLarge otherwise, so a 6-line voucher gets 180
// and a 7-line one gets 350.
constexpr int kOneVoucherSmall = 180;
constexpr int kOneVoucherLarge = 350;
constexpr int kOneVoucherLines = 7;
// The first-level code length used by firstlevellength when its select fails.
constexpr int kDefaultFirstLevel = 4;
// The fixed width of the account grid's row header.
constexpr int kRowNumberWidth = 10;
// A line edited or given its item after the vouchers were imported anew
// is no longer in the table: nothing is written.
constexpr std::string_view kLineNotSaved =
    "修改未能保存：数据库中已没有这一行凭证（凭证可能已重新导入），请关闭本窗口后重新打开再试！";

// The view opened on every showing: lines of cash vouchers (xjpz true) except those marked "不适用",
// in voucher order and then fitnum order.
constexpr std::string_view kShowSql =
    "select * from 凭证表  where  (fitnum<>\"不适用\" ) and xjpz=true  order by 全凭证号,fitnum";
// Button5's view: every cash-voucher line except those whose trimmed fitnum is "N/A".
constexpr std::string_view kAllCashSql =
    "select * from 凭证表  where (not trim(fitnum)=\"N/A\" ) and xjpz=true   order by 全凭证号,fitnum";
// Button4's view: the vouchers that hold an 'OK挤平数据' line, limited to those lines and the lines
// with a blank or null fitnum.
constexpr std::string_view kBalancingSql =
    "select * from 凭证表  where 全凭证号 in (select 全凭证号 from 凭证表 where fitnum='OK挤平数据')"
    " and (fitnum='OK挤平数据' or trim(fitnum)='' or fitnum is null)  order by 全凭证号,fitnum";

// The voucher grid: 全凭证号 ... 摘要 shown with their widths, id and 现金否
// hidden.
QueryColumn voucher_column(const char* field, int width, bool amount = false) { return {field, width, false, amount}; }

// The shade rule of both voucher grids: a row is shaded when its hidden 现金否 field is true.
bool cash_line(const QueryModel& model, int row) { return model.value(row, "现金否").as_boolean(); }

// A LIKE pattern in double quotes that matches the text as it stands.
std::string like_pattern(std::string_view head, std::string_view tail) {
    // Callers escape the user's part with jet::like_literal and add their own "%" wildcards; the
    // result is quoted with '"' like the other literals of these selects.
    return jet::quoted_literal(std::string(head) + std::string(tail), '"');
}

}  // namespace

// A view with no model counts as empty, so callers get -1 and do nothing.
int current_row(const QTableView& view) {
    if (!view.model() || view.model()->rowCount() == 0) return -1;
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? current.row() : 0;
}

// The query models are created with the window as their parent; qrytmp_ is first built on
// connection_ before it is open and is rebuilt once the connection has been taken.
Tfmcash::Tfmcash(xl::Application& excel, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::Tfmcash>()),
      excel_(excel),
      qrytmp_(connection_),
      qrypzb_(new QueryModel(this)),
      qryQRYonepz_(new QueryModel(this)),
      qrykmyeb_(new QueryModel(this)),
      qrycashxmall_(new QueryModel(this)),
      qryCASHSHEET_(new QueryModel(this)) {
    ui_->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    handle(ui_->Button1, &QPushButton::clicked, this, &Tfmcash::Button1Click);
    handle(ui_->Button2, &QPushButton::clicked, this, &Tfmcash::Button2Click);
    handle(ui_->btn4, &QPushButton::clicked, this, &Tfmcash::btn4Click);
    handle(ui_->Button5, &QPushButton::clicked, this, &Tfmcash::Button5Click);
    handle(ui_->Button4, &QPushButton::clicked, this, &Tfmcash::Button4Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfmcash::btn2Click);
    handle(ui_->btn3, &QPushButton::clicked, this, &Tfmcash::btn3Click);
    handle(ui_->btn1, &QPushButton::clicked, this, &Tfmcash::btn1Click);
    handle(ui_->edt1, &QLineEdit::returnPressed, this, &Tfmcash::edt1KeyPress);
    handle(ui_->ejndbgrd1, &QTableView::doubleClicked, this, &Tfmcash::ejndbgrd1DblClick);
    handle(ui_->ejunpzall, &QTableView::doubleClicked, this, &Tfmcash::ejunpzallDblClick);
    handle(ui_->ejunkmyeb, &QTableView::doubleClicked, this, &Tfmcash::ejunkmyebDblClick);
    handle(ui_->ejuncashsheet, &QTableView::doubleClicked, this, &Tfmcash::ejuncashsheetDblClick);
    // The Return that runs the search must not also close the window
    // through a default button.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);

    // Page 0 is the voucher page, the one the views below switch back to.
    ui_->pgc1->setCurrentIndex(0);
    {
        // The worker hands its connection over and goes; the connection
        // stays open as long as the window.
        engine::DgHandle worker(curxminfo);
        // With no project database the constructor stops here: connection_ stays closed, ok() is
        // false, no model gets a connection, and showEvent loads nothing.
        if (!worker.ok()) return;
        worker.SetProject(curxminfo);
        // The connection is taken before the worker goes out of scope at the closing brace.
        connection_ = worker.Connection();
    }
    xmid_ = curxminfo.xmid;
    // Made anew so that the query runs on the connection that is now open.
    qrytmp_ = jet::Query(connection_);
    // The window's grids number no rows.
    for (QueryModel* model : {qrypzb_, qryQRYonepz_, qrykmyeb_, qrycashxmall_, qryCASHSHEET_}) {
        model->set_connection(connection_);
        model->set_row_numbers(false);
    }
    gridcolumns(*qrypzb_);
    // Only 现金流量 and 经营其他 can be edited in the voucher grid; kLineNotSaved is the message for an
    // edit whose line has gone.
    qrypzb_->set_editable({"现金流量", "经营其他"}, std::string(kLineNotSaved));
    gridcolumns(*qryQRYonepz_);
    qrykmyeb_->set_columns({{"代码", 70}, {"科目名称", 150}, {"借贷方向", 60}, {"期初", 100, false, true},
                            {"借方发生", 100, false, true}, {"贷方发生", 100, false, true}, {"期末", 100, false, true},
                            {"ID", 0, true}});
    qrycashxmall_->set_columns({{"现金流量项目", 250}});
    qryCASHSHEET_->set_columns({{"现金流量项目", 370}, {"金额", 180, false, true}, {"现金流量简称", 0, true},
                                {"ID", 0, true}, {"标识", 0, true}});
    // The statement grid shades the rows whose trimmed 现金流量简称 is empty.
    qryCASHSHEET_->set_shade([](const QueryModel& model, int row) {
        return text::trim(model.value(row, "现金流量简称").as_string()).empty();
    });
    ui_->ejunkmyeb->verticalHeader()->setFixedWidth(kRowNumberWidth);
    // The item list is loaded once; the other views load on each showing.
    selectcashxm();
}

Tfmcash::~Tfmcash() {
    // The window's connection ends with it.
    qrytmp_.close();
    // The check covers a constructor that returned before any connection was opened.
    if (connection_.is_open()) connection_.close();
}

void Tfmcash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the desktop is no new showing.
    if (ok() && !event->spontaneous()) guarded([this] { FormShow(); });
}

void Tfmcash::FormShow() {
    // The project id is read again at each showing.
    xmid_ = curxminfo.xmid;
    show_vouchers();
}

void Tfmcash::show_vouchers() {
    // The voucher list comes first because openpzone reads the current line of qrypzb_.
    openpzlist(std::string(kShowSql));
    showcashsheet();
    openpzone();
    openkmyeb();
    ui_->pgc1->setCurrentIndex(0);
}

void Tfmcash::run(std::string_view sql) {
    communit::Prepare(qrytmp_, {sql});
    qrytmp_.exec_sql();
}

void Tfmcash::gridcolumns(QueryModel& model) const {
    model.set_columns({voucher_column("全凭证号", 100), voucher_column("科目编码", 90), voucher_column("一级名称", 90),
                       voucher_column("科目名称", 90), voucher_column("现金流量", 160), voucher_column("经营其他", 100),
                       voucher_column("借方", 90, true), voucher_column("贷方", 90, true), voucher_column("fitnum", 50),
                       voucher_column("摘要", 180), {"id", 0, true}, {"现金否", 0, true}});
    model.set_shade(cash_line);
}

int Tfmcash::current_line() const { return current_row(*ui_->ejunpzall); }

jet::Value Tfmcash::current(std::string_view field) const { return qrypzb_->value(current_line(), field); }

void Tfmcash::go_to(int row) {
    // -1 leaves the current cell where it is.
    if (row < 0) return;
    ui_->ejunpzall->setCurrentIndex(qrypzb_->index(row, 0));
}

// --- Views ------------------------------------------------------------------------

void Tfmcash::openpzlist(const std::string& sql) {
    QTableView& grid = *ui_->ejunpzall;
    // Painting is off while the model is reopened and comes back on both paths; a failing open is
    // rethrown to the caller.
    grid.setUpdatesEnabled(false);
    gridcolumns(*qrypzb_);
    try {
        qrypzb_->open(sql, {}, "凭证表");
    } catch (...) {
        grid.setUpdatesEnabled(true);
        throw;
    }
    qrypzb_->show_in(grid);
    // The first row becomes current when the view has any rows.
    go_to(qrypzb_->rowCount() > 0 ? 0 : -1);
    ui_->pgc1->setCurrentIndex(0);
    grid.setUpdatesEnabled(true);
}

void Tfmcash::openallcash() { openpzlist(std::string(kAllCashSql)); }

void Tfmcash::openbalancing() { openpzlist(std::string(kBalancingSql)); }

void Tfmcash::Button5Click() { openallcash(); }

void Tfmcash::Button4Click() { openbalancing(); }

void Tfmcash::btn2Click() {
    // Every line of the current line's voucher, matched on trimmed 全凭证号.
    openpzlist("select * from 凭证表  where trim(全凭证号)=" + jet::quoted_literal(text::trim(current("全凭证号").as_string())));
}

void Tfmcash::btn3Click() {
    // Every cash-voucher line whose trimmed account name equals the current line's.
    openpzlist("select * from 凭证表  where xjpz and  trim(科目名称)=" +
               jet::quoted_literal(text::trim(current("科目名称").as_string())));
}

void Tfmcash::edt1KeyPress() {
    xmid_ = curxminfo.xmid;
    const std::string typed = text::trim(ui_->edt1->text().toStdString());
    // Typing "银行" makes the pattern %银行%, which matches any 科目名称 containing that text.
    openpzlist("select * from 凭证表  where     科目名称 like " + like_pattern("%", jet::like_literal(typed) + "%") +
               "order by 全凭证号,fitnum");
    // After a search the statement, the one-voucher pane and the accounts are refreshed, as on
    // showing.
    showcashsheet();
    openpzone();
    openkmyeb();
    ui_->pgc1->setCurrentIndex(0);
}

void Tfmcash::ejunkmyebDblClick() {
    const std::string code = text::trim(qrykmyeb_->value(current_row(*ui_->ejunkmyeb), "代码").as_string());
    // The code is a prefix: code 1001 gives the pattern 1001%, which takes the lines of that
    // account and of every code beginning with it.
    openpzlist("select * from 凭证表  where     trim(科目编码) like " + like_pattern(jet::like_literal(code), "%"));
    ui_->pgc1->setCurrentIndex(0);
}

void Tfmcash::openpzone() {
    // The voucher of the current line within that line's own xmid.
    const std::string sql = "select * from 凭证表  where (xmid=" + jet::quoted_literal(text::trim(current("xmid").as_string())) +
                            ")  and trim(全凭证号) =" + jet::quoted_literal(text::trim(current("全凭证号").as_string()));
    qryQRYonepz_->open(sql);
    const int height = qryQRYonepz_->rowCount() < kOneVoucherLines ? kOneVoucherSmall : kOneVoucherLarge;
    ui_->pnl7->setFixedHeight(height);
    gridcolumns(*qryQRYonepz_);
    qryQRYonepz_->show_in(*ui_->ejunpzone);
}

void Tfmcash::ejunpzallDblClick() { openpzone(); }

int Tfmcash::firstlevellength() {
    try {
        jet::Query query(connection_);
        // The shortest trimmed non-blank account code is taken as the first-level length: with
        // codes 1001 and 100101 it is 4.
        query.add("select min(len(TRIM(科目编码))) as 一级科目长度 from 凭证表 where trim(科目编码)<>\"\"");
        query.open();
        return int(query.as_integer("一级科目长度"));
    } catch (const jet::Error&) {
        // Any jet error gives kDefaultFirstLevel.
        return kDefaultFirstLevel;
    }
}

void Tfmcash::openkmyeb() {
    // Only the DG7 rows whose trimmed code has the first-level length are shown.
    qrykmyeb_->open("select * from DG7   where len(TRIM(代码))=:lena order by 代码,一级科目代码",
                    {{"lena", firstlevellength()}});
    qrykmyeb_->show_in(*ui_->ejunkmyeb);
    if (qrykmyeb_->rowCount() > 0) ui_->ejunkmyeb->setCurrentIndex(qrykmyeb_->index(0, 0));
}

// --- Manual assignment --------------------------------------------------------------

void Tfmcash::selectcashxm() {
    // Only the items with a non-blank short name are offered for assignment.
    qrycashxmall_->open("select 现金流量项目 from 现金流量表项目 where trim(现金流量简称)<>''");
    qrycashxmall_->show_in(*ui_->ejndbgrd1);
}

void Tfmcash::ejndbgrd1DblClick() {
    const int line = current_line();
    // Without a current voucher line there is nothing to change.
    if (line < 0) return;
    try {
        // The item name of the current row of the item list goes into 现金流量 of the current line; a
        // jet error shows kLineNotSaved, and the line is left unwritten.
        qrypzb_->post(line, "现金流量", qrycashxmall_->value(current_row(*ui_->ejndbgrd1), "现金流量项目"));
    } catch (const jet::Error&) {
        ui::show_plain(kLineNotSaved);
    }
}

void Tfmcash::btn1Click() {
    const int line = current_line();
    if (line < 0) return;
    // The code is read before the requery, which may move the current row.
    const jet::Value code = current("科目编码");
    jet::Query update(connection_);
    // Both sides are trimmed, so every line of the account takes the item, whatever its voucher
    // and whether or not it is a cash line.
    update.add("update 凭证表 set 现金流量=:xjl where trim(科目编码)=trim(:KMMC)");
    update.set_param("xjl", qrycashxmall_->value(current_row(*ui_->ejndbgrd1), "现金流量项目"));
    update.set_param("KMMC", code);
    update.exec_sql();
    // Reloads the view with its last select, then makes the first line with the same code current;
    // go_to ignores a negative row.
    qrypzb_->requery();
    go_to(qrypzb_->find_row("科目编码", [&](const jet::Value& value) { return value == code; }));
    ui_->ejunpzall->viewport()->update();
}

}  // namespace addin
