#pragma once
// "现金流量对应关系": which line of the cash-flow statement each account's
// debit and credit movements belong to. Creating the dialog rebuilds the
// working copy 现金流对应关系 from the project's mapping 项目对应关系, adds
// the sub-accounts of the tax, bad-debt and expense accounts and applies the
// default items; the auditor then changes any item in the grid, each edit
// written to the table at once. The cash-flow window's first step creates it
// on curxminfo, runs it modally and afterwards reads 现金流对应关系.
//
//     addin::Tfmcashsetup form(registry);   // may throw jet::Error
//     if (form.ok()) ui::run_modal(form);
//
// The dialog holds its own worker on the project for its whole life.

#include "engine/forms/umb.h"

#include <memory>
#include <string>

class QTableView;

namespace Ui {
class Tfmcashsetup;
}  // namespace Ui

namespace engine {
struct HeaderControls;
class DgSys;
class DgHandle;
class JetTableModel;
}  // namespace engine

namespace addin {

class Tfmcashsetup : public engine::Tfm_mb {
public:
    // Copies the registry's current record into curxminfo and rebuilds the
    // working copy. A failing statement ends the creation: the jet::Error
    // leaves the constructor and the statements already run stay done.
    explicit Tfmcashsetup(engine::DgSys& registry, QWidget* parent = nullptr);
    ~Tfmcashsetup() override;

    // False when the project has no database: the worker has told the user,
    // nothing was rebuilt and the dialog is not to be shown.
    bool ok() const;

    // Left-grid columns as the auditor counts them: 0 is the row indicator.
    enum GridColumn {
        kIndicator,
        k代码,
        k科目名称,
        k明细名称,
        k底稿名称,
        k借方现金流量,
        k贷方现金流量,
        k借方流量其他,
        k贷方流量其他,
        k报表代码,
        k报表项目
    };

    void FormCreate();
    void FormShow();
    // "为当前科目的二级科目指定现金流量": one row per sub-account of the
    // current account.
    void Button1Click();
    // "重置对应关系": the template look-up over the project's mapping.
    void btn1Click();
    // "确定".
    void button3Click();
    // "筛选" and Enter in edtfilter.
    void btn2Click();
    void edtfilterKeyPress();
    // A double click on the left grid, by grid column: template rows by
    // name, or the item picker on the two item columns.
    void EjunDBGrid1DblClick(int column);
    // A double click on the right grid: the template row into the left row.
    void EjunDBGrid2DblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    engine::HeaderControls header() const;
    void clearheader();
    void loadpeople();
    void gridcolumns1();
    void gridcolumns2();
    void findtemplate();
    // Puts a table into its grid (columns of width 0 hidden), on the first
    // row.
    static void show_grid(engine::JetTableModel& table, QTableView& grid);
    // The default rules: sub-account rows and their items.
    void apply_default_rules();
    // The current row of a grid, -1 when there is none.
    int left_row() const;
    int right_row() const;

    std::unique_ptr<Ui::Tfmcashsetup> ui_;
    engine::DgSys& registry_;
    std::unique_ptr<engine::DgHandle> worker_;
    engine::JetTableModel* ADOTable1_;
    engine::JetTableModel* ADOTable2_;
};

}  // namespace addin
