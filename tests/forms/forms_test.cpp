/*
 * Drives the project's forms offscreen through their widgets: the mapping dialog Tfminfo, the
 * item-type form TForm9, the line chooser Tfmselectxm and the base form Tfm_mb. Most MappingDialog
 * tests register a script for the form's name with the message double, build the dialog on the
 * registry and run it modally, so the script acts while the dialog is shown. After the dialog
 * closes, the test reads the message boxes, curxminfo and the rows of dg.mdb and dginfo.mdb.
 * AuxItems seeds item types and a leftover tmp_xm row and runs TForm9 the same way. The last group
 * checks how the masked date text is parsed and formatted back.
 */
#include "engine/forms/finfo.h"
#include "engine/forms/fselectxm.h"
#include "engine/forms/fxmtopz.h"
#include "engine/forms/umb.h"
#include "engine/project_worker.h"
#include "forms_fixture.h"
#include "text/text.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <functional>

namespace {

using namespace forms_test;
using engine::Tfminfo;

// The info box a confirmed header ends with. It is compared as the last entry of boxes() after a
// save.
constexpr const char* kSaved = "info: 基本信息保存成功！";

// Runs Tfminfo on the fixture's project, whose mapping starts with four first-level rows and whose
// template set 001 has five rows.
class MappingDialog : public FormsTest {
protected:
    // Runs the dialog on curxminfo; the script acts on it while it is shown.
    int run(const std::function<void(Tfminfo&)>& script) {
        // The script is keyed by the form's name and runs once the form is shown. The dynamic_cast
        // on a reference throws std::bad_cast if that form is not a Tfminfo.
        messages->on_form("fminfo", [&](QDialog& form) { script(dynamic_cast<Tfminfo&>(form)); });
        Tfminfo form(*registry);
        // ok() is false when the project database cannot be opened. Every caller here expects it
        // open; IsNotShownWithoutTheProjectDatabase covers the other case without running the
        // form.
        EXPECT_TRUE(form.ok());
        // The result is the dialog's code, QDialog::Accepted or Rejected, which tests compare
        // after the script has run.
        return ui::run_modal(form);
    }

    // The left grid holds the project's mapping rows from 项目对应关系, and the right grid holds
    // template rows from 科目底稿对应表.
    static QTableView& left(Tfminfo& form) { return child<QTableView>(form, "EjunDBGrid1"); }
    static QTableView& right(Tfminfo& form) { return child<QTableView>(form, "EjunDBGrid2"); }
    static void click(Tfminfo& form, const char* button) { child<QPushButton>(form, button).click(); }
    // The left row of an account code.
    static int row_of(Tfminfo& form, const std::string& code) {
        // Codes are read from the grid as shown, so rows added by an expansion count too.
        const Rows codes = column_texts(left(form), 0);
        // A code that is not shown yields the row count, which is one past the last row.
        return int(std::find(codes.begin(), codes.end(), code) - codes.begin());
    }

    // A header the checks accept.
    static void fill_header(Tfminfo& form) {
        // Every field holds a value the confirmation accepts. The refusal cases then overwrite one
        // field at a time. Dates use the slashed masked form that parse_edit_date reads.
        child<QLineEdit>(form, "edtkhname").setText("乙公司");
        child<QComboBox>(form, "cbbbzr").setCurrentText("王五");
        child<QLineEdit>(form, "edtbzrq").setText("2014/01/15");
        child<QComboBox>(form, "cbbfhr").setCurrentText("赵六");
        child<QLineEdit>(form, "edtfhrq").setText("2014/02/20");
    }

    // The seven template fields of the mapping row of a code.
    Rows mapped(const std::string& code) const {
        // Jet's & joins the seven fields with '|' into one text per row. The 明细代码 condition picks
        // the first-level row and skips any detail rows added by an expansion.
        return values("select 底稿名称 & '|' & 借方现金流量 & '|' & 贷方现金流量 & '|' & 借方流量其他 & '|' & 贷方流量其他 & '|' & "
                      "报表代码 & '|' & 报表项目 from 项目对应关系 where 代码='" +
                      code + "' and 明细代码 is null");
    }
};

// Builds the forms without running them, so no script is registered and only construction-time
// state is checked.
TEST_F(MappingDialog, FormsHaveTheirCaptionsSizesAndPanels) {
    engine::Tfm_mb base;
    EXPECT_EQ(base.size(), QSize(880, 600));
    // The top panel of the base form is capped at 81 pixels; Tfminfo raises the cap to 169.
    EXPECT_EQ(base.pnl1()->maximumHeight(), 81);
    ASSERT_NE(base.pnl2(), nullptr);

    engine::Tfmselectxm chooser({"甲", "乙"});
    EXPECT_EQ(chooser.windowTitle().toStdString(), "选择项目");
    EXPECT_EQ(chooser.size(), QSize(461, 600));
    EXPECT_EQ(child<QListWidget>(chooser, "chklst1").count(), 2);

    engine::DgHandle worker(engine::curxminfo);
    engine::TForm9 form9(worker);
    EXPECT_EQ(form9.windowTitle().toStdString(), "Form9");
    EXPECT_EQ(form9.size(), QSize(873, 567));

    Tfminfo form(*registry);
    EXPECT_EQ(form.windowTitle().toStdString(), "底稿基础信息输入及科目与底稿名称对应设置");
    EXPECT_EQ(form.pnl1()->maximumHeight(), 169);
    // A maximum width of 0 keeps the second panel of Tfminfo collapsed.
    EXPECT_EQ(form.pnl2()->maximumWidth(), 0);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    // The label joins the registry row's xmmc and its MBNAME in parentheses.
    EXPECT_EQ(child<QLabel>(form, "lblxmname").text().toStdString(), "测试项目(新准则)");
    for (const char* hidden : {"btn3", "btn4", "btn5", "btn6"}) EXPECT_TRUE(child<QPushButton>(form, hidden).isHidden()) << hidden;
}

// Checks the dialog's state right after opening, before anything is clicked.
TEST_F(MappingDialog, OpensOnTheProjectMappingAndItsTemplateSet) {
    run([&](Tfminfo& form) {
        QTableView& grid1 = left(form);
        const struct {
            const char* title;
            int width;
            bool fixed;
        } columns1[] = {{"代码", 80, true},       {"科目名称", 140, true}, {"明细名称", 80, true},
                        {"底稿名称", 140, false}, {"报表代码", 60, false}, {"报表项目", 140, false}};
        // The first three columns are the account's own: they are read-only and painted the fixed
        // colour. The last three are editable and carry no background, which reads back as an
        // invalid QColor.
        for (int c = 0; c < 6; ++c) {
            SCOPED_TRACE(columns1[c].title);
            const QModelIndex cell = grid1.model()->index(0, c);
            EXPECT_EQ(grid1.model()->headerData(c, Qt::Horizontal).toString().toStdString(), columns1[c].title);
            EXPECT_EQ(grid1.columnWidth(c), columns1[c].width);
            EXPECT_EQ(bool(grid1.model()->flags(cell) & Qt::ItemIsEditable), !columns1[c].fixed);
            EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), columns1[c].fixed ? QColor(0xA6, 0xCA, 0xF0) : QColor());
        }
        // Only the four first-level rows seeded into 项目对应关系 appear, ordered by code.
        EXPECT_EQ(column_texts(grid1, 0), (Rows{"1001", "1002", "1122", "2202"}));

        QTableView& grid2 = right(form);
        // The right grid's six columns, with their titles and widths.
        const std::pair<const char*, int> columns2[] = {{"科目名称", 90},  {"底稿名称", 90},      {"报表代码", 70},
                                                        {"报表项目", 120}, {"借方现金流量", 120}, {"贷方现金流量", 120}};
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(grid2.model()->headerData(c, Qt::Horizontal).toString().toStdString(), columns2[c].first);
            EXPECT_EQ(grid2.columnWidth(c), columns2[c].second);
        }
        // The project's set only, by paper.
        EXPECT_EQ(column_texts(grid2, 1).size(), 5u);

        EXPECT_EQ(child<QLineEdit>(form, "edtkhname").text().toStdString(), "甲公司");
        // The two combos are filled from 编制者 by 类别: category 1 feeds the preparer combo and
        // category 2 feeds the reviewer combo.
        EXPECT_EQ(child<QComboBox>(form, "cbbbzr").itemText(0).toStdString(), "张三");
        EXPECT_EQ(child<QComboBox>(form, "cbbfhr").itemText(0).toStdString(), "李四");
        // No dates yet: today.
        EXPECT_EQ(child<QLineEdit>(form, "edtbzrq").text().toStdString(), engine::edit_date_text(text::today()));
    });
    // The first-level rows without a paper are the candidates for new ties.
    EXPECT_EQ(values("select 代码 from 项目对应关系 where is增加 order by 代码"), (Rows{"1122", "2202"}));
    // Opening alone raises no message box.
    EXPECT_TRUE(boxes().empty());
}

// Each case spoils one header field after fill_header, so only that field's check can fail. The
// unit's message comes without the "保存失败：" prefix the other four carry.
TEST_F(MappingDialog, ARefusedHeaderChangesNothingAndConfirmsNothing) {
    const struct {
        const char* widget;
        const char* input;
        const char* message;
    } cases[] = {
        {"edtkhname", "  ", "info: 单位名称不能为空，保存失败！"},
        {"cbbbzr", " ", "info: 保存失败：  编制人不能为空，保存失败！"},
        {"edtbzrq", "2014/02/30", "info: 保存失败：  编制日期输入不正确，正确格式 为1999-12-30"},
        {"cbbfhr", "", "info: 保存失败：  复核人不能为空，保存失败！"},
        // The review date's message names the preparation date too.
        {"edtfhrq", "2014/13/01", "info: 保存失败：  编制日期输入不正确，正确格式 为1999-12-30"},
    };
    // A snapshot taken once for all cases, since a refusal must leave curxminfo as it was.
    const engine::xminfo before = engine::curxminfo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget);
        // The log is cleared so that boxes() holds only this case's message.
        messages->clear_log();
        const int result = run([&](Tfminfo& form) {
            fill_header(form);
            // Two of the fields are combos and are found by findChild. The rest fall through to
            // child<QLineEdit>, which throws if the name is unknown.
            if (auto* combo = form.findChild<QComboBox*>(c.widget))
                combo->setCurrentText(c.input);
            else
                child<QLineEdit>(form, c.widget).setText(c.input);
            // Button2 is the confirmation. After a refusal the form stays shown, and the dialog
            // ends as Rejected.
            click(form, "Button2");
            EXPECT_TRUE(form.isVisible());
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(boxes(), Rows{c.message});
        EXPECT_EQ(engine::curxminfo, before);
        // Nothing was written: the registry row keeps its unit and an empty preparer, no names
        // were added to 编制者, no template rows were added and no paper code was set.
        EXPECT_EQ(registry_values("select dwmc & '|' & 编制人 from 底稿单位"), Rows{"甲公司|"});
        EXPECT_EQ(registry_values("select count(*) from 编制者"), Rows{"2"});
        EXPECT_EQ(values("select count(*) from 科目底稿对应表"), Rows{"6"});
        EXPECT_EQ(values("select count(*) from 项目对应关系 where dgcode is not null"), Rows{"0"});
    }
}

// The full confirmation path: a template copied into an account without a paper, one item type
// chosen in TForm9, then a valid header confirmed.
TEST_F(MappingDialog, ConfirmationSavesTheHeaderMapsMergesAndMarks) {
    // Two customers of 1122 share the type 客户, and 2202 has one supplier. Only the chosen type's
    // rows are merged later.
    sql(inserts("insert into dxnxmyeb (科目名称, 科目编号, 核算项目类型名称, 借贷方向, 核算项目编号, 核算项目名称, 未审期初数, "
                "未审期末数, 顺序号, newkm)",
                {"('应收账款', '1122', '客户', '借', 'C01', '客户甲', 100, 100, 1, '1122001')",
                 "('应收账款', '1122', '客户', '借', 'C02', '客户乙', 50, 50, 2, '1122002')",
                 "('应付账款', '2202', '供应商', '贷', 'S01', '供应商甲', 30, 30, 3, '2202001')"}));
    // This script runs when btn9 opens TForm9 inside the dialog's script. It ticks 客户 by
    // double-clicking it, then confirms with btn3, which shows the "ok" box.
    messages->on_form("Form9", [](QDialog& form) {
        QListWidget& types = child<QListWidget>(form, "chklst1");
        types.setCurrentRow(int(types.row(types.findItems("客户", Qt::MatchExactly).front())));
        emit types.itemDoubleClicked(types.currentItem());
        child<QPushButton>(form, "btn3").click();
    });
    const int result = run([&](Tfminfo& form) {
        // The template row of 应收账款 for the account without a paper.
        double_click(left(form), row_of(form, "1122"), 1);
        const Rows names = column_texts(right(form), 0);
        // A double click on the 应收账款 template copies its seven fields into the 1122 row, as
        // mapped() shows below.
        double_click(right(form), int(std::find(names.begin(), names.end(), "应收账款") - names.begin()), 0);
        click(form, "btn9");
        fill_header(form);
        click(form, "Button2");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The order follows the clicks: TForm9's box comes before the header's confirmation.
    EXPECT_EQ(boxes(), (Rows{"plain: ok", kSaved}));
    // The header: in the current project and in the project list.
    EXPECT_EQ(engine::curxminfo.dwmc, "乙公司");
    EXPECT_EQ(engine::curxminfo.编制人, "王五");
    // curxminfo holds the review date as a date, and edit_date_text renders it back in the slashed
    // form. The registry columns read back with dashes.
    EXPECT_EQ(engine::edit_date_text(engine::curxminfo.审核日期), "2014/02/20");
    EXPECT_EQ(registry_values("select dwmc & '|' & 编制人 & '|' & 审核人 from 底稿单位"), Rows{"乙公司|王五|赵六"});
    EXPECT_EQ(registry_values("select 编制日期 from 底稿单位"), Rows{"2014-01-15"});
    EXPECT_EQ(registry_values("select 审核日期 from 底稿单位"), Rows{"2014-02-20"});
    // The two names typed into the combos are added to 编制者 under categories 1 and 2, beside the
    // seeded names.
    EXPECT_EQ(registry_values("select 类别 & 审计员姓名 from 编制者 order by 类别, 审计员姓名"),
              (Rows{"1张三", "1王五", "2李四", "2赵六"}));
    // The mapping: the copied template fields, paper codes, the new tie learned.
    EXPECT_EQ(mapped("1122"), Rows{"应收账款|销售收到|退回支付|其他收到|其他支付|A04|应收账款"});
    // Paper codes come from dgfileinfo's 顺序号 by paper name: 货币资金 gives ZA and 应收账款 gives ZE. 2202
    // has no paper, so it gets no code.
    EXPECT_EQ(values("select 代码 & '=' & dgcode from 项目对应关系 where dgcode is not null order by 代码"),
              (Rows{"1001=ZA", "1002=ZA", "1122=ZE"}));
    // The set already had one 应收账款 row. The account that was a candidate for a new tie adds a
    // second row.
    EXPECT_EQ(values("select count(*) from 科目底稿对应表 where mbid='001' and 科目名称='应收账款'"), Rows{"2"});
    // The chosen item type merged as accounts of their own under the paper.
    EXPECT_EQ(values("select 代码 & '=' & 对应底稿文件 from DG7 where isxm order by 代码"),
              (Rows{"1122001=应收账款", "1122002=应收账款"}));
    // Only the four first-level mapping codes are marked, not their sub-accounts or the merged
    // item accounts.
    EXPECT_EQ(values("select 代码 from DG7 where is审定表 order by 代码"), (Rows{"1001", "1002", "1122", "2202"}));
}

// Edits in the left grid go through the model's setData, which writes to dg.mdb before any
// confirmation.
TEST_F(MappingDialog, WhatTheAuditorTypesIntoTheLeftGridIsWrittenAtOnce) {
    run([&](Tfminfo& form) {
        QAbstractItemModel& model = *left(form).model();
        const int row = row_of(form, "2202");
        // Columns 3 and 4 are the paper and the report code, both editable.
        EXPECT_TRUE(model.setData(model.index(row, 3), "FD应付账款.xlsx"));
        EXPECT_TRUE(model.setData(model.index(row, 4), "B05"));
        EXPECT_EQ(values("select 底稿名称 & '|' & 报表代码 from 项目对应关系 where 代码='2202'"), Rows{"FD应付账款.xlsx|B05"});
        // The account's own columns are not the auditor's to change.
        EXPECT_FALSE(model.setData(model.index(row, 1), "别的名称"));
    });
    // Closing without the confirmation keeps what was written.
    EXPECT_EQ(values("select 底稿名称 from 项目对应关系 where 代码='2202'"), Rows{"FD应付账款.xlsx"});
    // The refused edit of column 1 left the account's name untouched.
    EXPECT_EQ(values("select 科目名称 from 项目对应关系 where 代码='2202'"), Rows{"应付账款"});
}

// With every field blank, only the unit's message appears, so the checks stop at the first failure
// and the unit is checked first.
TEST_F(MappingDialog, TheUnitIsCheckedFirst) {
    run([&](Tfminfo& form) {
        for (const char* edit : {"edtkhname", "edtbzrq", "edtfhrq"}) child<QLineEdit>(form, edit).clear();
        for (const char* combo : {"cbbbzr", "cbbfhr"}) child<QComboBox>(form, combo).setCurrentText("");
        click(form, "Button2");
    });
    EXPECT_EQ(boxes(), Rows{"info: 单位名称不能为空，保存失败！"});
}

// Giving every row a paper leaves no candidate for a new tie, so the template table must come
// through the save unchanged.
TEST_F(MappingDialog, AProjectWhoseAccountsAllHavePapersTeachesTheTemplateNothing) {
    // Fills the two rows that had no paper, 1122 and 2202.
    sql({"update 项目对应关系 set 底稿名称='应收账款' where 底稿名称 is null"});
    // The whole template table is taken before the run, ordered by the joined text, and compared
    // afterwards.
    const Rows templates = values("select mbid & '|' & 科目名称 & '|' & 底稿名称 from 科目底稿对应表 order by 1");
    const int result = run([&](Tfminfo& form) {
        fill_header(form);
        click(form, "Button2");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(boxes(), Rows{kSaved});
    EXPECT_EQ(values("select count(*) from 项目对应关系 where is增加"), Rows{"0"});
    EXPECT_EQ(values("select mbid & '|' & 科目名称 & '|' & 底稿名称 from 科目底稿对应表 order by 1"), templates);
}

// Button1 expands the current first-level row into detail rows for the DG7 accounts under it.
TEST_F(MappingDialog, ExpandsAFirstLevelAccountOnceOnly) {
    run([&](Tfminfo& form) {
        // Expansion works on the grid's current row, so 1002 is made current before the click.
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "1002"), 0));
        click(form, "Button1");
        // After the expansion the grid keeps 1002 current.
        EXPECT_EQ(left(form).currentIndex().row(), row_of(form, "1002"));
        // The second expansion of 1002 is refused with the info box, and no rows are added.
        click(form, "Button1");
        // An account without sub-accounts is not refused and gains nothing.
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "1122"), 0));
        click(form, "Button1");
        // The count is the four first-level rows plus the three details of 1002; 1122 added none.
        EXPECT_EQ(column_texts(left(form), 0).size(), 7u);
    });
    EXPECT_EQ(boxes(), Rows{"info: 该一级科目已经展开，不能多次展开！"});
    EXPECT_EQ(values("select 代码 & ' ' & 科目名称 & ' ' & 明细代码 & ' ' & 明细名称 from 项目对应关系 where 明细代码 is not null "
                     "order by 明细代码"),
              (Rows{"1002 银行存款 100201 工行", "1002 银行存款 100202 美元户", "1002 银行存款 10020201 美元户一"}));
}

// curxminfo's kmlen is lowered to 3 while the registry row still says 4, so the expansion must
// read the length from curxminfo.
TEST_F(MappingDialog, ExpansionTakesTheProjectsFirstLevelCodeLength) {
    engine::curxminfo.kmlen = 3;
    sql({"insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 一级科目名称) values ('0001', '660', '费用', '660', '费用')",
         "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 一级科目名称) values ('0001', '6601', '销售费用', '660', '费用')",
         "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 一级科目名称) values ('0001', '660101', '工资', '660', '费用')",
         "insert into 项目对应关系 (xmid, 代码, 科目名称) values ('0001', '660', '费用')"});
    // Expanding 660 yields its two longer codes as detail rows, without 660 itself.
    run([&](Tfminfo& form) {
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "660"), 0));
        click(form, "Button1");
    });
    EXPECT_EQ(values("select 明细代码 from 项目对应关系 where 代码='660' and 明细代码 is not null order by 明细代码"),
              (Rows{"6601", "660101"}));
}

// btn2 filters the right grid by the keyword; Return in the keyword box does the same, and btn7
// shows the whole set again.
TEST_F(MappingDialog, FiltersTheTemplateSetByKeyword) {
    run([&](Tfminfo& form) {
        QLineEdit& keyword = child<QLineEdit>(form, "edtfilter");
        // The names are sorted because the filter's row order is not checked.
        const auto names = [&] {
            Rows shown = column_texts(right(form), 0);
            std::sort(shown.begin(), shown.end());
            return shown;
        };
        const auto enter = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&keyword, &press);
        };
        // With an empty keyword, btn2 shows the plain box and filters nothing.
        click(form, "btn2");
        EXPECT_EQ(boxes(), Rows{"plain: 无指定关键字，无法筛选！"});
        // The keyword is trimmed. 账 then matches three names of set 001, while 库存现金 and 银行存款 do
        // not contain it.
        keyword.setText(" 账 ");
        click(form, "btn2");
        EXPECT_EQ(names(), (Rows{"坏账%准备", "坏账准备计提", "应收账款"}));
        // The keyword is text: "%" is no wildcard.
        keyword.setText("账%");
        enter();
        EXPECT_EQ(names(), Rows{"坏账%准备"});
        // Enter on an empty keyword, and "全部显示": the whole set, never another set's rows.
        keyword.clear();
        enter();
        EXPECT_EQ(names().size(), 5u);
        keyword.setText("库存");
        click(form, "btn2");
        // The 库存 filter is undone by btn7, which shows five rows, so the other set's row never
        // appears.
        click(form, "btn7");
        EXPECT_EQ(names().size(), 5u);
    });
}

// A double click fills the right grid with templates of the project's set whose names contain a
// character of the row's name.
TEST_F(MappingDialog, ADoubleClickOnAnAccountLooksForTemplatesOfItsFirstCharacters) {
    // A detail row of 1002 is added so that its detail name, rather than the account's name,
    // drives the lookup.
    sql({"insert into 项目对应关系 (xmid, 代码, 科目名称, 明细代码, 明细名称) values ('0001', '1002', '银行存款', '100202', "
         "'银行存款美元户')"});
    run([&](Tfminfo& form) {
        // 银, 行 or 存 anywhere in the name, within the project's set.
        double_click(left(form), row_of(form, "1002") + 1, 2);
        Rows shown = column_texts(right(form), 0);
        std::sort(shown.begin(), shown.end());
        // 存 matches 库存现金 and 银行存款 matches whole. The 银行存款 row of set 002 is left out.
        EXPECT_EQ(shown, (Rows{"库存现金", "银行存款"}));
        // Column 4, the paper, looks nothing up.
        double_click(left(form), row_of(form, "1122"), 3);
        EXPECT_EQ(column_texts(right(form), 0).size(), 2u);
        // The row indicator looks up like the name columns: without a detail
        // name, by the account's name (应, 收 or 账).
        emit left(form).verticalHeader()->sectionDoubleClicked(row_of(form, "1122"));
        shown = column_texts(right(form), 0);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (Rows{"坏账%准备", "坏账准备计提", "应收账款"}));
    });
    // The other set's rows stay in the database.
    EXPECT_EQ(values("select count(*) from 科目底稿对应表 where mbid='002'"), Rows{"1"});
}

// A double click on the 报表项目 column of a row opens fmselectxm on the cash-flow items. The chosen
// line is written to the cell.
TEST_F(MappingDialog, ReportItemsComeFromTheChooser) {
    const struct {
        const char* button;  // the chooser's button
        const char* item;    // what lands in 报表项目
    } cases[] = {
        {"btn1", "购买商品、接受劳务支付的现金"},
        {"btn2", ""},  // 取消: the cell keeps its value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case starts with the column cleared, so the second case cannot see the first case's
        // write.
        sql({"update 项目对应关系 set 报表项目=null"});
        // Row 1 is the second of the two offered lines. The item without a short name is the one
        // left out.
        messages->on_form("fmselectxm", [&](QDialog& chooser) {
            QListWidget& lines = child<QListWidget>(chooser, "chklst1");
            // Items without a short name are not offered.
            EXPECT_EQ(lines.count(), 2);
            lines.setCurrentRow(1);
            child<QPushButton>(chooser, c.button).click();
        });
        // Column 5 of 2202 is its 报表项目 cell.
        run([&](Tfminfo& form) { double_click(left(form), row_of(form, "2202"), 5); });
        EXPECT_EQ(values("select 报表项目 from 项目对应关系 where 代码='2202'"), Rows{c.item});
    }
}

// btn10 marks the vouchers whose dgcode matches a paper code of the mapping.
TEST_F(MappingDialog, SamplingDrawsAtOnceWithoutAQuestion) {
    // Only 1001 is given the paper code ZA, so only its vouchers can match.
    sql({"update 项目对应关系 set dgcode='ZA' where 代码='1001'"});
    sql(inserts("insert into 凭证表 (xmid, 科目编码, 借方, dgcode)",
                {"('0001', '1001', 10, 'ZA')", "('0001', '1001', 20, 'ZA')", "('0001', '1122', 30, '')"}));
    // Sampling asks nothing before drawing, so the script only clicks; the sole box is the
    // completion message.
    run([&](Tfminfo& form) { click(form, "btn10"); });
    EXPECT_EQ(boxes(), Rows{"plain: 抽凭完毕！"});
    // The two ZA vouchers are marked. The 1122 voucher has an empty dgcode and stays unmarked.
    EXPECT_EQ(values("select 借方 from 凭证表 where 抽凭标志 order by 借方"), (Rows{"10", "20"}));
}

// btn1 fills an empty paper from the template set again, by the account's name.
TEST_F(MappingDialog, ResettingRerunsTheTemplateLookUp) {
    run([&](Tfminfo& form) {
        click(form, "btn1");
        // 1122 had no paper, and its name matches the 应收账款 template.
        EXPECT_EQ(column_texts(left(form), 3)[std::size_t(row_of(form, "1122"))], "应收账款");
    });
    EXPECT_EQ(boxes(), Rows{"plain: 项目的科目底稿对应关系已重新设置！"});
}

// The dialog is only constructed, because a form that is not ok is never run.
TEST_F(MappingDialog, IsNotShownWithoutTheProjectDatabase) {
    fs::remove(db());
    Tfminfo form(*registry);
    EXPECT_FALSE(form.ok());
    EXPECT_EQ(boxes(), Rows{"plain: 对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！"});
}

// Runs TForm9 on the project's item types. The table holds one account with a duplicated type and
// one account with two types.
class AuxItems : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        sql(inserts("insert into dxnxmyeb (科目名称, 科目编号, 核算项目类型名称)",
                    {"('应收账款', '1122', '客户')", "('应收账款', '1122', '客户')", "('应付账款', '2202', '部门')",
                     "('应付账款', '2202', '供应商')"}));
        // A leftover row in tmp_xm shows whether a confirmation rebuilt the table or left it
        // alone.
        sql({"insert into tmp_xm (核算项目类型名称, 科目编号) values ('旧', '9999')"});
        // The worker is built after the base fixture has loaded the project into curxminfo.
        worker = std::make_unique<engine::DgHandle>(engine::curxminfo);
    }

    // Follows the same pattern as MappingDialog::run, but also hands the script the advgrid1 grid.
    int run(const std::function<void(QDialog&, QTableWidget&)>& script) {
        messages->on_form("Form9", [&](QDialog& form) { script(form, child<QTableWidget>(form, "advgrid1")); });
        engine::TForm9 form(*worker);
        return ui::run_modal(form);
    }

    // Joins each row's cells with '|'. A cell without an item counts as empty text, so blank cells
    // keep their place.
    static Rows grid_rows(const QTableWidget& grid) {
        Rows rows;
        for (int r = 0; r < grid.rowCount(); ++r) {
            std::string line;
            for (int c = 0; c < grid.columnCount(); ++c)
                line += (c ? "|" : "") + (grid.item(r, c) ? grid.item(r, c)->text().toStdString() : std::string());
            rows.push_back(line);
        }
        return rows;
    }

    std::unique_ptr<engine::DgHandle> worker;
};

// The duplicated 客户 row appears once. The second type of 2202 is shown without the account's name.
TEST_F(AuxItems, ListsEveryAccountAndTypeOnceAndTogglesChoices) {
    run([](QDialog& form, QTableWidget& grid) {
        EXPECT_EQ(grid_rows(grid), (Rows{"应收账款|1122|客户|", "应付账款|2202|供应商|", "|2202|部门|"}));
        EXPECT_EQ(grid.columnWidth(0), 140);
        EXPECT_EQ(grid.columnWidth(3), 70);
        QListWidget& types = child<QListWidget>(form, "chklst1");
        // The list holds the three distinct type names.
        EXPECT_EQ(types.count(), 3);
        // btn1 chooses every row, and btn2 unchooses every row.
        child<QPushButton>(form, "btn1").click();
        EXPECT_EQ(grid_rows(grid)[1], "应付账款|2202|供应商|yes");
        child<QPushButton>(form, "btn2").click();
        EXPECT_EQ(grid_rows(grid)[2], "|2202|部门|no");
        // A double click on the type or the choice toggles; on the number it does not.
        grid.setCurrentCell(0, 1);
        emit grid.cellDoubleClicked(0, 1);
        EXPECT_EQ(grid_rows(grid)[0], "应收账款|1122|客户|no");
        grid.setCurrentCell(0, 2);
        emit grid.cellDoubleClicked(0, 2);
        EXPECT_EQ(grid_rows(grid)[0], "应收账款|1122|客户|yes");
        // A type's tick chooses its rows; a second double click unchooses them.
        types.setCurrentRow(int(types.row(types.findItems("部门", Qt::MatchExactly).front())));
        emit types.itemDoubleClicked(types.currentItem());
        EXPECT_EQ(types.currentItem()->checkState(), Qt::Checked);
        EXPECT_EQ(grid_rows(grid)[2], "|2202|部门|yes");
        emit types.itemDoubleClicked(types.currentItem());
        EXPECT_EQ(grid_rows(grid)[2], "|2202|部门|no");
    });
}

// btn1 chooses both types of 2202. The confirmation names that account and keeps the form open.
TEST_F(AuxItems, TwoTypesForOneAccountAreRefusedBeforeAnythingIsWritten) {
    const int result = run([](QDialog& form, QTableWidget&) {
        child<QPushButton>(form, "btn1").click();
        child<QPushButton>(form, "btn3").click();
        EXPECT_TRUE(form.isVisible());
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(boxes(), Rows{"plain: 一个科目暂不能使用两个核算项目，科目是  >> 2202"});
    // The refusal comes before any write, so tmp_xm still holds only the leftover row.
    EXPECT_EQ(values("select 核算项目类型名称 & '|' & 科目编号 from tmp_xm"), Rows{"旧|9999"});
}

// Double clicks on the choice column choose 客户 for 1122 and 供应商 for 2202. This gives one type per
// account, which btn3 accepts.
TEST_F(AuxItems, ConfirmingRebuildsTheChosenTypes) {
    const int result = run([](QDialog& form, QTableWidget& grid) {
        for (int row : {0, 1}) {
            grid.setCurrentCell(row, 3);
            emit grid.cellDoubleClicked(row, 3);
        }
        child<QPushButton>(form, "btn3").click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(boxes(), Rows{"plain: ok"});
    // tmp_xm is emptied and refilled, so the leftover row is gone.
    EXPECT_EQ(values("select 核算项目类型名称 & '|' & 科目编号 from tmp_xm order by 科目编号"), (Rows{"客户|1122", "供应商|2202"}));
}

// chosen() is the current line only after btn1. With no current line (row -1), or after btn2, it
// is empty.
TEST_F(AuxItems, ChooserCancelAndConfirmWithoutALine) {
    const struct {
        const char* button;
        int row;
        const char* chosen;
    } cases[] = {{"btn1", 1, "乙"}, {"btn1", -1, ""}, {"btn2", 0, ""}};
    for (const auto& c : cases) {
        engine::Tfmselectxm chooser({"甲", "乙"});
        child<QListWidget>(chooser, "chklst1").setCurrentRow(c.row);
        child<QPushButton>(chooser, c.button).click();
        EXPECT_EQ(chooser.chosen(), c.chosen) << c.button << c.row;
    }
}

}  // namespace

namespace {

// Checks the masked date text against its parse and format. Each case is parsed, and when a date
// results it is formatted back and compared.
TEST(EditDate, ReadsTheMaskedTextAsADate) {
    const struct {
        const char* text;
        const char* date;  // "" = no valid date
    } cases[] = {
        {"2014/01/15", "2014/01/15"}, {"2014/1/5", "2014/01/05"}, {"2014/02/30", ""},
        {"    /  /  ", ""},           {"2014/13/01", ""},         {"", ""},
    };
    for (const auto& c : cases) {
        const auto date = engine::parse_edit_date(c.text);
        EXPECT_EQ(date ? engine::edit_date_text(*date) : "", c.date) << c.text;
    }
}

}  // namespace
