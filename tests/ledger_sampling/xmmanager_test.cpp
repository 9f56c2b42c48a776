// "核算项目对应": the rows the window builds in TMP核算项目 from the
// project's auxiliary voucher lines, its two grids and the ticks it writes.

#include "ledger_fixture.h"

#include "ledger/xmmanager.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QScreen>
#include <QStyle>

namespace ledger_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Project 0001 has two 客户 lines and one 部门 line on 1122, plus one 供应商 line on 2202. Project 0002's
// line must not appear in the form built for 0001.
class AuxItemWindowTest : public LedgerTest {
protected:
    void SetUp() override {
        forms_test::test_app();
        LedgerTest::SetUp();
        connection.open("Data Source=" + db().string() + ";");
        item_line("0001", "1122", "应收账款", "客户", "甲公司");
        item_line("0001", "1122", "应收账款", "客户", "乙公司");
        item_line("0001", "1122", "应收账款", "部门", "销售部");
        item_line("0001", "2202", "应付账款", "供应商", "丙公司");
        item_line("0002", "6601", "销售费用", "部门", "别家");
    }

    void item_line(const std::string& xmid, const std::string& code, const std::string& name, const std::string& type,
                   const std::string& item) {
        sql({"insert into 项目凭证表 (xmid, 科目编码, 科目名称, 项目核算类型, 项目核算名称, 借方, 贷方) values ('" + xmid +
             "', '" + code + "', '" + name + "', '" + type + "', '" + item + "', 1, 0)"});
    }

    std::unique_ptr<ledger::Tfmxmgl> open_form() {
        auto form = std::make_unique<ledger::Tfmxmgl>(connection, "0001");
        form->show();
        return form;
    }

    jet::Connection connection;
};

TEST_F(AuxItemWindowTest, OneRowPerAccountAndItemTypeOfTheProject) {
    auto form = open_form();
    // The two 1122 客户 lines collapse into one row, and every row starts with 是否关联 false.
    EXPECT_THAT(column(db(), "select dm & '/' & mc & '/' & 类型 & '/' & xid from TMP核算项目 order by dm, 类型"),
                ElementsAre("1122/应收账款/客户/0001", "1122/应收账款/部门/0001", "2202/应付账款/供应商/0001"));
    EXPECT_THAT(column(db(), "select count(*) from TMP核算项目 where 是否关联"), ElementsAre("0"));

    auto& accounts = forms_test::child<QTableView>(*form, "ejunallxm");
    EXPECT_THAT(forms_test::column_texts(accounts, 2), ElementsAre("1122", "2202"));
    EXPECT_THAT(forms_test::column_texts(accounts, 3), ElementsAre("应收账款", "应付账款"));
    auto& types = forms_test::child<QTableView>(*form, "ejunonexm");
    // The types grid follows the current account. It opens on 1122, which has 客户 and 部门.
    EXPECT_EQ(types.model()->rowCount(), 2) << "the first account's types";
    // In the grids' font the codes, names and types show whole, every
    // column of the account list and the ticks in view.
    const int margins = 2 * (accounts.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &accounts) + 1);
    EXPECT_GE(accounts.columnWidth(2), accounts.fontMetrics().horizontalAdvance("10020201") + margins);
    EXPECT_GE(accounts.columnWidth(3), accounts.fontMetrics().horizontalAdvance("主营业务收入") + margins);
    EXPECT_GE(types.columnWidth(4), types.fontMetrics().horizontalAdvance("往来单位客户") + margins);
    EXPECT_LE(accounts.columnViewportPosition(3) + accounts.columnWidth(3), accounts.viewport()->width())
        << "the account list shows its columns whole";
    EXPECT_LE(types.columnViewportPosition(6) + types.columnWidth(6), types.viewport()->width())
        << "the ticks are in view";
    EXPECT_LE(form->width(), form->screen()->availableGeometry().width());

    // Making 2202 current switches the types grid to that account's single type.
    accounts.setCurrentIndex(accounts.model()->index(1, 2));
    EXPECT_THAT(forms_test::column_texts(types, 4), ElementsAre("供应商"));
    EXPECT_THAT(forms_test::column_texts(types, 5), ElementsAre("丙公司"));
    EXPECT_THAT(shown(), IsEmpty());
}

TEST_F(AuxItemWindowTest, DoubleClickTogglesTheLinkAndReopeningClearsIt) {
    {
        auto form = open_form();
        auto& types = forms_test::child<QTableView>(*form, "ejunonexm");
        // The double click writes 是否关联 for that row and ticks column 6. A second click unticks it,
        // and a click on row 0 ticks that row, so exactly one row ends up linked.
        forms_test::double_click(types, 1, 4);
        const std::string ticked = types.model()->index(1, 4).data().toString().toStdString();
        EXPECT_THAT(column(db(), "select 类型 from TMP核算项目 where 是否关联"), ElementsAre(ticked));
        EXPECT_EQ(types.model()->index(1, 6).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        forms_test::double_click(types, 1, 4);
        forms_test::double_click(types, 0, 4);
        EXPECT_THAT(column(db(), "select count(*) from TMP核算项目 where 是否关联"), ElementsAre("1"));
    }
    // Opening the form again rebuilds TMP核算项目 with no links.
    auto again = open_form();
    EXPECT_THAT(column(db(), "select count(*) from TMP核算项目 where 是否关联"), ElementsAre("0"));
}

TEST_F(AuxItemWindowTest, AProjectWithoutItemLinesHasEmptyGridsAndTheDoubleClickDoesNothing) {
    sql({"delete from 项目凭证表"});
    auto form = open_form();
    auto& types = forms_test::child<QTableView>(*form, "ejunonexm");
    EXPECT_EQ(forms_test::child<QTableView>(*form, "ejunallxm").model()->rowCount(), 0);
    EXPECT_EQ(types.model()->rowCount(), 0);
    // The double click is emitted on an invalid index; it must show no box and add no rows.
    emit types.doubleClicked(QModelIndex());
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_THAT(column(db(), "select count(*) from TMP核算项目"), ElementsAre("0"));
}

// The form is recorded in the log as a form of kind ui::Kind::form named fmxmgl, and TMP核算项目 is
// built for project 0001. The window is built directly, so curxminfo is reset here rather than by
// a fixture TearDown.
TEST_F(AuxItemWindowTest, TheLedgerMenuOpensItModally) {
    run_sql(home / "dginfo.mdb",
            {"insert into 底稿单位 (xmid, xmmc, kmlen, path, ISBUSY) values ('0001', '测试', 4, '" + project.path +
             "', true)"});
    ledger::Tfrmpzh window(home);
    forms_test::child<QAction>(window, "N3").trigger();
    ASSERT_FALSE(messages->log().empty());
    EXPECT_EQ(messages->log().back().kind, ui::Kind::form);
    EXPECT_EQ(messages->log().back().text, "fmxmgl");
    EXPECT_THAT(column(db(), "select count(*) from TMP核算项目"), ElementsAre("3"));
    engine::curxminfo = {};
}

}  // namespace
}  // namespace ledger_test
