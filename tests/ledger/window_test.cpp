// The ledger window's views: general ledger, detail ledger, voucher lines
// and one voucher, header sorting, the breadcrumb, the memo and the file
// list.

#include "ledger_fixture.h"
#include "os/os.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace ledger_test;

class LedgerWindow : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        open_window();
    }
    // Enters the detail view of the general-ledger row.
    void enter(int row) { double_click(grid("ejunkmyeb"), row, 0); }
    // The texts of a grid's column titled title.
    Rows column_of(const char* grid_name, const char* title) const {
        QTableView& view = grid(grid_name);
        for (int c = 0; c < view.model()->columnCount(); ++c)
            if (view.model()->headerData(c, Qt::Horizontal).toString().toStdString() == title) return column_texts(view, c);
        return {"no column " + std::string(title)};
    }
};

TEST_F(LedgerWindow, ADoubleClickOnTheGeneralLedgerListsTheAccountsDetailAndVouchers) {
    enter(1);
    EXPECT_EQ(column_of("ejundbgrid2", "代码"), (Rows{"1002", "100201", "100201", "100202", "10020201"}));
    EXPECT_EQ(column_of("ejundbgrid2", "核算项目名称"), (Rows{"", "甲客户", "", "", ""}));
    EXPECT_EQ(column_of("ejundbgrid2", "期初"), (Rows{"1,234.50", "", "", "", ""}));
    EXPECT_EQ(grid("ejundbgrid2").columnWidth(0), 65);
    EXPECT_EQ(visible_pages(), (Rows{"当前科目明细账", "凭证清单及抽凭过程", "项目备忘录"}));
    EXPECT_EQ(page("pgc1"), "当前科目明细账");
    EXPECT_EQ(page("pgc2"), "当前凭证的全部分录");
    EXPECT_EQ(text("lblTITLE1"), "银行存款");
    EXPECT_EQ(text("lblTITLE2BZ"), ">>");
    // The account's lines of this project, and the whole voucher of the first.
    EXPECT_EQ(column_of("ejunpzall", "科目编码"), (Rows{"100201", "100202", "100201"}));
    EXPECT_EQ(column_of("ejunpzall", "借方"), (Rows{"500.00", "200.00", "0.00"}));
    EXPECT_EQ(grid("ejunpzall").model()->columnCount(), 16);
    // Columns without a width keep the grid's default; the rows are numbered.
    EXPECT_EQ(grid("ejunpzall").columnWidth(7), 350);
    EXPECT_EQ(grid("ejunpzall").columnWidth(12), 73);
    EXPECT_EQ(grid("ejunpzall").model()->headerData(2, Qt::Vertical).toInt(), 3);
    EXPECT_EQ(column_of("ejunonepz", "科目编码"), (Rows{"100201", "1001"}));
    EXPECT_EQ(column_of("ejunonepz", "摘要"), (Rows{"存现", "存现"}));
}

TEST_F(LedgerWindow, AHeaderDoubleClickListsTheCurrentAccountLikeItsRow) {
    QTableView& gl = grid("ejunkmyeb");
    gl.setCurrentIndex(gl.model()->index(2, 0));
    header_double_click(gl, 3);
    EXPECT_EQ(text("lblTITLE1"), "应收账款");
    EXPECT_EQ(column_of("ejundbgrid2", "代码"), Rows{"1122"});
    EXPECT_EQ(column_of("ejunpzall", "全凭证号"), Rows{"2-记-2"});
}

TEST_F(LedgerWindow, ADetailRowListsItsLinesFromTheTableOfItsKind) {
    enter(1);
    struct Case {
        int row;
        const char* item;  // the row's 核算项目代码 as stored
        Rows codes;
        Rows summaries;
    };
    for (const Case& c : {Case{1, "C01", {"100201"}, {"存现"}},
                          Case{2, nullptr, {"100201", "100201"}, {"存现", "取现"}},
                          Case{3, nullptr, {"100202"}, {"收款"}}}) {
        SCOPED_TRACE(c.row);
        double_click(grid("ejundbgrid2"), c.row, 0);
        EXPECT_EQ(column_of("ejunpzall", "科目编码"), c.codes);
        EXPECT_EQ(column_of("ejunpzall", "摘要"), c.summaries);
        EXPECT_EQ(grid("ejunpzall").model()->columnCount(), 17);
        EXPECT_EQ(page("pgc1"), "凭证清单及抽凭过程");
        EXPECT_EQ(page("pgc3"), "随机抽样");
    }
}

TEST_F(LedgerWindow, ABlankItemCodeCountsAsAnItem) {
    sql({"update DG7 set 核算项目代码=' ' where 代码='100202'"});
    enter(1);
    double_click(grid("ejundbgrid2"), 3, 0);
    // 项目凭证表 holds no line of 100202 with an empty item code.
    EXPECT_EQ(grid("ejunpzall").model()->rowCount(), 0);
}

TEST_F(LedgerWindow, CodesAndVoucherNumbersAreTakenAsTheyStand) {
    // A LIKE wildcard in a code and a quote in a voucher number are text:
    // "1_01" would match 1001 as a pattern.
    sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码) values ('0001', '1_01', '怪码', '借', '1_01')",
         "insert into 凭证表 (xmid, 科目编码, 摘要, 借方, 全凭证号) values ('0001', '1_0101', '怪行', 1, '4-记-''4')",
         "insert into 凭证表 (xmid, 科目编码, 摘要, 贷方, 全凭证号) values ('0001', '2202', '对方', 1, '4-记-''4')"});
    window.reset();
    open_window();
    EXPECT_EQ(column_texts(grid("ejunkmyeb"), 0), (Rows{"1001", "1002", "1122", "1_01", "2202"}));
    enter(3);
    EXPECT_EQ(boxes(), Rows{});
    EXPECT_EQ(column_of("ejundbgrid2", "科目名称"), Rows{"怪码"});
    EXPECT_EQ(column_of("ejunpzall", "摘要"), Rows{"怪行"});
    EXPECT_EQ(column_of("ejunonepz", "摘要"), (Rows{"怪行", "对方"}));
}

TEST_F(LedgerWindow, AFailingStatementReachesTheErrorBoxAndTheHandlerStops) {
    enter(1);
    const Rows before = column_of("ejunpzall", "摘要");
    sql({"drop table 项目凭证表"});
    double_click(grid("ejundbgrid2"), 1, 0);  // a row with an item: read from 项目凭证表
    ASSERT_FALSE(messages->log().empty());
    EXPECT_EQ(messages->log().back().kind, ui::Kind::error);
    // Told in Chinese about the project on show, not in the database's words.
    EXPECT_EQ(messages->log().back().text,
              "项目“测试项目”的数据库中没有数据表“项目凭证表”，数据库可能不是本系统建立的或已损坏。");
    EXPECT_EQ(page("pgc1"), "当前科目明细账");
    EXPECT_EQ(column_of("ejunpzall", "摘要"), before);
}

TEST_F(LedgerWindow, WholeVouchersOfTheDetailAccount) {
    enter(1);
    QTableView& detail = grid("ejundbgrid2");
    detail.setCurrentIndex(detail.model()->index(2, 0));  // 100201 without an item
    struct Case {
        const char* button;
        Rows vouchers;
    };
    for (const Case& c : {Case{"btn6", {"1-记-1", "1-记-1", "3-记-3", "3-记-3"}}, Case{"btn7", {"1-记-1", "1-记-1"}},
                          Case{"btn9", {"3-记-3", "3-记-3"}}}) {
        SCOPED_TRACE(c.button);
        w<QPushButton>(c.button).click();
        EXPECT_EQ(column_of("ejunpzall", "全凭证号"), c.vouchers);
    }
    // An account without lines: an empty list, the voucher grid keeps its last.
    const Rows before = column_of("ejunonepz", "摘要");
    detail.setCurrentIndex(detail.model()->index(4, 0));
    w<QPushButton>("btn6").click();
    EXPECT_EQ(grid("ejunpzall").model()->rowCount(), 0);
    EXPECT_EQ(column_of("ejunonepz", "摘要"), before);
}

TEST_F(LedgerWindow, HeaderDoubleClicksSortUpDownUpPerColumn) {
    enter(1);
    QTableView& lines = grid("ejunpzall");
    const int debit = 9;
    ASSERT_EQ(lines.model()->headerData(debit, Qt::Horizontal).toString().toStdString(), "借方");
    lines.setCurrentIndex(lines.model()->index(0, 0));  // 500.00
    for (const Rows& expected : {Rows{"0.00", "200.00", "500.00"}, Rows{"500.00", "200.00", "0.00"}, Rows{"0.00", "200.00", "500.00"}}) {
        header_double_click(lines, debit);
        EXPECT_EQ(column_texts(lines, debit), expected);
    }
    // The current line stays the one it was.
    EXPECT_EQ(lines.model()->index(lines.currentIndex().row(), debit).data().toString().toStdString(), "500.00");
    header_double_click(lines, 7);  // 摘要 starts at ascending, in code-page order
    EXPECT_EQ(column_texts(lines, 7), (Rows{"存现", "取现", "收款"}));
    // The detail grid sorts the same way.
    QTableView& detail = grid("ejundbgrid2");
    header_double_click(detail, 0);
    header_double_click(detail, 0);
    EXPECT_EQ(column_texts(detail, 0), (Rows{"10020201", "100202", "100201", "100201", "1002"}));
}

TEST_F(LedgerWindow, TheBreadcrumbFollowsThePages) {
    enter(1);
    auto& pgc1 = w<QTabWidget>("pgc1");
    struct Case {
        const char* page;
        const char* crumb;
    };
    for (const Case& c : {Case{"ts3", "全部凭证清单"}, Case{"ts4", "项目备忘录"}, Case{"ts2", "科目明细账"}}) {
        pgc1.setCurrentWidget(&w(c.page));
        EXPECT_EQ(text("lblTITLE2BZ"), c.crumb);
    }
    QLabel& crumb = w<QLabel>("lbl1");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), crumb.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&crumb, &release);
    EXPECT_EQ(visible_pages(), (Rows{"总    账  ", "项目备忘录"}));
    EXPECT_EQ(page("pgc1"), "总    账  ");
    EXPECT_EQ(text("lblTITLE1"), "");
    EXPECT_EQ(text("lblTITLE2BZ"), "");
}

TEST_F(LedgerWindow, TheMemoIsSavedAndReadBack) {
    const std::string memo = "第一行\n它的'引号\"和 %";
    w<QPlainTextEdit>("mmo1").setPlainText(QString::fromStdString(memo));
    w<QPushButton>("btn1").click();
    EXPECT_EQ(registry_values("select 项目备注 from 底稿单位 where xmid='0001'"), Rows{memo});
    EXPECT_EQ(registry_values("select 项目备注 from 底稿单位 where xmid='0002'"), Rows{"乙的备忘"});
    window.reset();
    open_window();
    EXPECT_EQ(w<QPlainTextEdit>("mmo1").toPlainText().toStdString(), memo);
}

TEST_F(LedgerWindow, ADoubleClickOnAWorkbookOpensItWithTheDesktop) {
    write_file(folder / "货币资金.xlsx", "x");
    window.reset();
    open_window();
    auto desktop = std::make_shared<os::RecordingDesktop>();
    os::DesktopScope scope(desktop);
    auto& files = w<QListWidget>("fllst1");
    files.setCurrentRow(0);
    emit files.itemDoubleClicked(files.item(0));
    ASSERT_EQ(desktop->requests().size(), 1u);
    EXPECT_EQ(desktop->requests()[0].kind, os::RecordingDesktop::Request::open);
    EXPECT_EQ(desktop->requests()[0].target, folder / "货币资金.xlsx");
}

}  // namespace
