#pragma once
// Step four of the audit: "底稿基础信息输入及科目与底稿名称对应设置". The header
// of the working papers (audited unit, preparer, reviewer and their dates)
// on top; the project's account-to-paper mapping on the left and the
// template set's mapping on the right. Mapping edits are written row by row
// as the auditor makes them; "2- 科目匹配确认" saves the header and confirms
// the mapping.
//
// The mapping tables are reached through the dialog's own worker, held for
// its whole life; the names offered as preparer and reviewer (编制者) through
// the registry's connection.

#include "engine/forms/umb.h"

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class Tfminfo;
}  // namespace Ui

namespace engine {

class DgSys;
class DgHandle;
class JetTableModel;

class Tfminfo : public Tfm_mb {
public:
    // Works on curxminfo. Without the project's database the worker has
    // told the user and the dialog must not be shown (ok() false).
    explicit Tfminfo(DgSys& registry, QWidget* parent = nullptr);
    ~Tfminfo() override;

    bool ok() const;

    // Left-grid columns as the auditor counts them: 0 is the row indicator.
    enum GridColumn { kIndicator, k代码, k科目名称, k明细名称, k底稿名称, k报表代码, k报表项目 };

    void FormCreate();
    void FormShow();
    // "1-随机抽凭": draws the voucher sample anew.
    void btn10Click();
    // "重置对应关系": the template look-up over every mapping row.
    void btn1Click();
    // "筛选" and Enter in edtfilter: template rows whose name holds the
    // keyword.
    void btn2Click();
    void edtfilterKeyPress();
    // "全部显示": every template row of the project's set.
    void btn7Click();
    // "项目核算设置": the auxiliary-item types to merge.
    void btn9Click();
    // "为当前科目的二级科目指定报表项目": one mapping row per sub-account.
    void Button1Click();
    // "2- 科目匹配确认".
    void Button2Click();
    // A double click on the left grid, by grid column.
    void EjunDBGrid1DblClick(int column);
    // A double click on the right grid: the template row into the left row.
    void EjunDBGrid2DblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearheader();
    void loadpeople();
    bool checkandsave();
    void savepeople();
    void findtemplate();
    void gridcolumns1();
    void gridcolumns2();

    // The template rows whose 科目名称 holds the keyword, within the set.
    void filter_templates(const std::string& keyword);
    // The ADO filter of the project's template set.
    std::string template_set_filter() const;
    // The current row of a grid, -1 when there is none.
    int left_row() const;
    int right_row() const;

    std::unique_ptr<Ui::Tfminfo> ui_;
    DgSys& registry_;
    std::unique_ptr<DgHandle> worker_;
    JetTableModel* ADOTable1_;
    JetTableModel* ADOTable2_;
};

// The text of a date edit ("yyyy/mm/dd") as a date, nullopt when it is no
// valid date; and a date as that text.
std::optional<double> parse_edit_date(std::string_view text);
std::string edit_date_text(double serial);

}  // namespace engine
