#pragma once
// The ledger window: the current project's general ledger, the detail
// ledger of one account, its voucher lines and the entries of one voucher,
// the project memo and the workbooks of the project folder; the voucher
// sampling pages and the generation of the current account's paper. It
// finds the current project through the project list at start-up and at
// each project switch.

#include "engine/project_info.h"
#include "jet/jet.h"
#include "engine/query_model.h"
#include "ledger/work_area.h"

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QLineEdit;
class QTabWidget;
class QTableView;

namespace Ui {
class Tfrmpzh;
}

namespace ledger {

using engine::QueryModel;

class Tfrmpzh : public QMainWindow {
public:
    // Start-up on the project list of folder (the program's own folder).
    explicit Tfrmpzh(const std::filesystem::path& folder, QWidget* parent = nullptr);
    ~Tfrmpzh() override;

    // --- Start-up and project switch (ledger_window.cpp)
    void FormCreate();
    void FormShow();
    // "切换账套".
    void btn8Click();

    // --- Browsing (ledger_window.cpp)
    // A double click on the general ledger (row or header).
    void ejunkmyebDblClick();
    void listKMYEBmx();
    void listpzb(const std::string& code);
    // A double click on a detail-ledger row: that row's voucher lines.
    void ejundbgrid2DblClick();
    // A double click on a voucher line: its voucher, then the manual pick.
    void ejunpzallDblClick();
    void openonepz();
    // "全部凭证", "本科目借方凭证", "本科目贷方凭证".
    void btn6Click();
    void btn7Click();
    void btn9Click();
    // True: the general-ledger view; false: the detail view.
    void main_detail(bool main);
    void lbl1Click();
    void pgc1Change();
    void pgc2Change();
    void pgc3Change();
    // "保存": the memo into 底稿单位.
    void btn1Click();
    void fllst1DblClick();
    void btn5Click() {}

    // --- Voucher sampling (ledger_sampling.cpp)
    void btn2Click();   // 随机抽样
    void btn3Click();   // 系统抽样
    void btn4Click();   // 分层抽样
    void pzfromlevel();
    // The statistics panel for the current detail account.
    void displaystatus();
    // The stratum counts and the size clamps of "分层抽样".
    void displaylevelstatus();
    // A double click on a voucher line while "凭证抽查过程" is shown:
    // toggles its 抽凭标志.
    void manualpick();

    // --- Working-paper generation (ledger_generation.cpp)
    void btnokClick();  // 生成底稿

    // --- Auxiliary-item mapping window
    void N3Click();  // 核算项目对应

    const std::string& project_id() const { return curxmid; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the five data sets on the connection.
    void set_mdbconn(jet::Connection connection);
    // The general ledger of the current project at its kmlen.
    void open_general_ledger();
    // The memo of the project on show.
    void load_memo();
    // The memo of a project as stored in 底稿单位.
    std::string read_memo(const std::string& xmid) const;
    // Moves the window onto the project: its database, code length and
    // memo are read first, so a failure (jet::Error) leaves the window as
    // it was; false when its database is missing (told).
    bool switch_to(engine::xminfo project);
    // The views of the project switched to.
    void show_switched_project();
    // Lists the workbooks of the project folder.
    void point_file_list(const std::filesystem::path& folder);
    // Takes curxminfo as the project on show: work area, id and labels.
    void take_current_project();
    // Whole vouchers touching the current detail account; condition narrows
    // its lines.
    void list_whole_vouchers(std::string_view condition);
    // A page shown by the program: no page-change handler runs.
    void show_page(QTabWidget& pages, int index);
    // A field of the grid's current row (null without one).
    jet::Value current(const QTableView& grid, std::string_view field) const;
    // Moves the grid to its first row.
    void first_row(QTableView& grid);

    std::filesystem::path folder_;
    std::unique_ptr<Ui::Tfrmpzh> ui_;
    std::filesystem::path file_folder_;  // the folder fllst1 lists
    bool shown_ = false;

    std::unique_ptr<dgsystem> dgsysobj;
    dgWorkArea workarea;
    jet::Connection mdbconn;
    std::string curxmid;

    QueryModel* qrykmb;
    QueryModel* qrymxlist;
    QueryModel* qrypzb;
    QueryModel* qryONEpz;
    jet::Query qryTMP{mdbconn};

    // --- Voucher sampling: state (ledger_sampling.cpp)
    // The trimmed 代码 of the current detail / general-ledger row; empty
    // without one, so that a draw covers every line of the project.
    std::string detail_code() const;
    std::string ledger_code() const;
    // After a draw: the voucher list read again, the statistics, the message.
    void after_draw(std::string_view message);
    // The draws work on the current project's database: without one the
    // user is told why, and false.
    bool has_project_database() const;
    // edtlev1 to edtlev6.
    std::array<QLineEdit*, 6> stratum_edits() const;

    // --- Working-paper generation: state (ledger_generation.cpp)
};

}  // namespace ledger
