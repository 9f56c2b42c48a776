#pragma once
// "现金流量表生成工具": the cash-flow window. Its first step marks the cash
// lines and cash vouchers of 凭证表, classifies whole vouchers, pairs the
// lines of the rest with their cash lines (engine/cash_match.h) and gives
// every line its cash-flow item from 现金流对应关系; the page "货币资金处理"
// shows the voucher lines in several views and lets the auditor change
// items by hand. The second step computes the statement (fcash_statement.h)
// and the third exports it into the project's 试算平衡表.xlsm.
//
// The window takes the connection of a worker it frees at once and keeps it
// open for its whole life.
//
//     addin::Tfmcash form(excel);
//     if (form.ok()) ui::run_modal(form);

#include "engine/cash_match.h"
#include "jet/jet.h"

#include <QDialog>

#include <memory>
#include <string>
#include <string_view>

namespace Ui {
class Tfmcash;
}  // namespace Ui

namespace xl {
class Application;
}

namespace engine {
class QueryModel;
}

class QTableView;

namespace addin {


class Tfmcash : public QDialog {
public:
    // Opens the current project's database; when it is missing the user
    // is told (by the worker) and the window must not be shown (ok() false).
    explicit Tfmcash(xl::Application& excel, QWidget* parent = nullptr);
    ~Tfmcash() override;

    bool ok() const { return connection_.is_open(); }

    // --- Voucher marking and item matching (fcash.cpp, fcash_vouchers.cpp)
    // "初始化 记账凭证": the whole initialisation of the voucher lines.
    void Button1Click();
    // "看全部现金流量", "只看挤平数据", "修改当前凭证", "当前明细科目列示".
    void Button5Click();
    void Button4Click();
    void btn2Click();
    void btn3Click();
    // Enter in the search box.
    void edt1KeyPress();
    // "改变整个科目现金流": the chosen item on every line of the account.
    void btn1Click();
    // The chosen item on the current line.
    void ejndbgrd1DblClick();
    void ejunpzallDblClick();
    void ejunkmyebDblClick();

    void openpzone();
    void openkmyeb();
    void selectcashxm();
    void markcashlines();
    void openallcash();
    void markallcash();
    void resetfit();
    void markbalanced();
    void recheckbalancing();
    void addblanklines();
    // Opens a view of voucher lines from its select.
    void openpzlist(const std::string& sql);
    void openbalancing();
    int firstlevellength();

    // The line matching of the vouchers whose lines still take part.
    void matchvouchers();
    // Writes the marks of the voucher in the list.
    void UPDATRARR();
    // The final items of cash lines and lines marked "不适用".
    void dofx();

    // --- Statement and export (fcash_statement.cpp)
    // "生成现金流量表".
    void Button2Click();
    // "导出 现金流量".
    void btn4Click();
    void ejuncashsheetDblClick();

    void OPENCASHSHEET();
    void showcashsheet();
    void filterbyitem();
    void exportcash();
    void writecashsheet();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // Runs one statement on qrytmp (closed and cleared first).
    void run(std::string_view sql);
    // The voucher grid layout of ejunpzall and ejunpzone.
    void gridcolumns(engine::QueryModel& model) const;
    // A field of the current line of the voucher view.
    jet::Value current(std::string_view field) const;
    int current_line() const;
    // Moves the view's current cell to the row (none for -1).
    void go_to(int row);
    void show_vouchers();

    std::unique_ptr<Ui::Tfmcash> ui_;
    xl::Application& excel_;
    std::string xmid_;
    jet::Connection connection_;
    jet::Query qrytmp_;
    engine::QueryModel* qrypzb_;
    engine::QueryModel* qryQRYonepz_;
    engine::QueryModel* qrykmyeb_;
    engine::QueryModel* qrycashxmall_;
    engine::QueryModel* qryCASHSHEET_;
    engine::CashLines lines_;
};

// The row of the grid's current cell; the first row when no cell is
// current; -1 for an empty grid.
int current_row(const QTableView& view);

}  // namespace addin
