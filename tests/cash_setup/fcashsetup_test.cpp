// The cash-flow mapping dialog driven offscreen through its widgets: the
// working copy 现金流对应关系 it builds from the project's mapping with the
// default items, and its buttons and grids.

#include "addin/fcashsetup.h"
#include "engine/forms/mapping_grids.h"
#include "forms_fixture.h"
#include "ui/ui.h"

#include <QColor>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

using namespace forms_test;
using addin::Tfmcashsetup;

// Drives the Tfmcashsetup dialog offscreen against a fixture project database to check the working
// table 现金流对应关系 that it builds. When the dialog is constructed, it copies the project's 项目对应关系
// rows into that table, adds sub-accounts from DG7 and fills in default cash-flow items picked by
// sub-account name. The fixture's run() registers a script for the form name, then shows the
// dialog modally, and the script clicks buttons, edits cells or double-clicks while the dialog is
// open. Assertions afterwards read the database back through values() and the message boxes
// through boxes(). The k constants carry the four leading spaces that SetUp also adds to every
// name in 现金流量表项目, so that the item strings match exactly.
constexpr const char* kBuy = "    购买商品、接受劳务支付的现金";
constexpr const char* kSell = "    销售商品、提供劳务收到的现金";
constexpr const char* kStaff = "    支付给职工以及为职工支付的现金";
constexpr const char* kOtherIn = "    收到的其他与经营活动有关的现金";
constexpr const char* kInterest = "    分配股利、利润和偿付利息所支付的现金";
constexpr const char* kTaxes = "    支付的各项税费";
constexpr const char* kOtherOut = "    支付的其他与经营活动有关的现金";

class CashSetup : public FormsTest {
protected:
    // Each test starts from the base fixture plus these account and mapping rows, and the dialog
    // builds its working copy from them.
    void SetUp() override {
        FormsTest::SetUp();
        // Tax, bad-debt and expense accounts with their sub-accounts; an
        // amortised-expense account whose sub-accounts are not added.
        sql(inserts("insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码, 一级科目名称)",
                    {"('0001', '2221', '应交税费', '贷', '2221', '应交税费')",
                     "('0001', '222101', '进项税额', '贷', '2221', '应交税费')",
                     "('0001', '222102', '销项税额', '贷', '2221', '应交税费')",
                     "('0001', '222103', '应交个人所得税', '贷', '2221', '应交税费')",
                     "('0001', '1231', '坏账准备', '贷', '1231', '坏账准备')",
                     "('0001', '123101', '应收账款坏账', '贷', '1231', '坏账准备')",
                     "('0001', '6602', '管理费用', '借', '6602', '管理费用')",
                     "('0001', '660201', '工资', '借', '6602', '管理费用')",
                     "('0001', '660202', '办公费', '借', '6602', '管理费用')",
                     "('0001', '6603', '财务费用', '借', '6603', '财务费用')",
                     "('0001', '660301', '利息收入', '借', '6603', '财务费用')",
                     "('0001', '660302', '利息支出', '借', '6603', '财务费用')",
                     "('0001', '1801', '长期待摊费用', '借', '1801', '长期待摊费用')",
                     "('0001', '180101', '装修费', '借', '1801', '长期待摊费用')"}));
        // 1231 and 1801 have null items, so their sub-accounts show which defaults apply when the
        // parent has nothing to copy.
        sql(inserts("insert into 项目对应关系 (xmid, 代码, 科目名称, 借贷方向, 底稿名称, 借方现金流量, 贷方现金流量, 借方流量其他, "
                    "贷方流量其他)",
                    {std::string("('0001', '2221', '应交税费', '贷', '应交税费', '") + kTaxes + "', '" + kTaxes + "', '税', '税')",
                     "('0001', '1231', '坏账准备', '贷', '应收账款', null, null, null, null)",
                     std::string("('0001', '6602', '管理费用', '借', '管理费用', '") + kOtherOut + "', '" + kOtherIn +
                         "', '办公', '退回')",
                     std::string("('0001', '6603', '财务费用', '借', '财务费用', '") + kOtherOut + "', '" + kOtherIn + "', '', '')",
                     "('0001', '1801', '长期待摊费用', '借', '长期待摊费用', null, null, null, null)"}));
        // In this Access SQL dialect & joins strings. Every item name gets four leading spaces,
        // which the k constants above repeat.
        sql({"update 现金流量表项目 set 现金流量项目='    ' & 现金流量项目"});
    }

    // Runs the dialog on the registry's project; the script acts on it
    // while it is shown.
    int run(const std::function<void(Tfmcashsetup&)>& script) {
        // The handler must be registered before the form exists, because it fires only once the
        // dialog is shown inside run_modal.
        messages->on_form("fmcashsetup", [&](QDialog& form) { script(dynamic_cast<Tfmcashsetup&>(form)); });
        Tfmcashsetup form(*registry);
        // ok() is false when construction could not build the working copy, as the last test
        // shows.
        EXPECT_TRUE(form.ok());
        return ui::run_modal(form);
    }

    static QTableView& left(Tfmcashsetup& form) { return child<QTableView>(form, "EjunDBGrid1"); }
    static QTableView& right(Tfmcashsetup& form) { return child<QTableView>(form, "EjunDBGrid2"); }
    static void click(Tfmcashsetup& form, const char* button) { child<QPushButton>(form, button).click(); }
    // The left row of an account (first-level code, detail code or "").
    int row_of(Tfmcashsetup& form, const std::string& code, const std::string& detail = "") const {
        const Rows codes = column_texts(left(form), 0);
        for (int row = 0; row < int(codes.size()); ++row)
            if (codes[std::size_t(row)] == code &&
                left(form).model()->index(row, 2).data().toString().toStdString() ==
                    (detail.empty() ? "" : values("select 科目名称 from DG7 where 代码='" + detail + "'").front()))
                return row;
        ADD_FAILURE() << "no row " << code << "/" << detail;
        return -1;
    }

    // "代码|明细代码|明细名称|借方现金流量|贷方现金流量|借方流量其他|贷方流量其他" of
    // every row of the working copy.
    Rows working_copy() const {
        // The & operator treats null as an empty string, so a row whose fields are null still
        // reads as "1001||||||", as the first test expects.
        return values(
            "select 代码 & '|' & 明细代码 & '|' & 明细名称 & '|' & 借方现金流量 & '|' & 贷方现金流量 & '|' & 借方流量其他 & '|' & "
            "贷方流量其他 from 现金流对应关系 order by 代码, 明细代码");
    }
};

TEST_F(CashSetup, CreationCopiesTheMappingAddsSubAccountsAndAppliesTheDefaultItems) {
    // The working copy is already built after construction, without showing the dialog.
    Tfmcashsetup form(*registry);
    ASSERT_TRUE(form.ok());
    const std::string taxes = std::string(kTaxes) + "|" + kTaxes + "|税|税";
    const std::string cash_paid = std::string("|") + kBuy + "|" + kBuy + "||";
    // Where a sub-account's name fits a default rule (进项税额, 销项税额, 应交个人所得税, 工资, 利息收入, 利息支出), the
    // row gets that item on both sides and empty other fields. 办公费 fits no rule, so it copies its
    // parent's four fields. The sub-accounts of 坏账准备 get nothing, and those of 长期待摊费用 are not
    // added at all.
    EXPECT_EQ(working_copy(), (Rows{
                                  "1001||||||",
                                  "1002||||||",
                                  "1122||||||",
                                  "1231||||||",
                                  "1231|123101|应收账款坏账||||",
                                  "1801||||||",  // 摊: no sub-accounts
                                  "2202||||||",
                                  "2221|||" + taxes,
                                  "2221|222101|进项税额" + cash_paid,
                                  std::string("2221|222102|销项税额|") + kSell + "|" + kSell + "||",
                                  std::string("2221|222103|应交个人所得税|") + kStaff + "|" + kStaff + "||",
                                  std::string("6602|||") + kOtherOut + "|" + kOtherIn + "|办公|退回",
                                  std::string("6602|660201|工资|") + kStaff + "|" + kStaff + "||",
                                  std::string("6602|660202|办公费|") + kOtherOut + "|" + kOtherIn + "|办公|退回",
                                  std::string("6603|||") + kOtherOut + "|" + kOtherIn + "||",
                                  std::string("6603|660301|利息收入|") + kOtherIn + "|" + kOtherIn + "||",
                                  std::string("6603|660302|利息支出|") + kInterest + "|" + kInterest + "||",
                              }));
    // The first-level rows without a paper are the candidates for new
    // template ties.
    EXPECT_EQ(values("select 代码 from 现金流对应关系 where is增加 order by 代码"), (Rows{"1122", "2202"}));
    EXPECT_EQ(child<QLabel>(form, "lblxmname").text().toStdString(), "测试项目(新准则)");
    EXPECT_EQ(form.windowTitle().toStdString(), "现金流量对应关系");
    // Building the working copy shows no message box.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CashSetup, AnExpandedTaxAccountSkipsEveryDefaultRule) {
    // The project mapping already holds a detail row for 2221.
    sql({"insert into 项目对应关系 (xmid, 代码, 明细代码, 科目名称, 明细名称) values ('0001', '2221', '222101', '应交税费', "
         "'进项税额')"});
    run([&](Tfmcashsetup& form) {
        // The people lists and both grid layouts are still set.
        EXPECT_EQ(child<QComboBox>(form, "cbbbzr").itemText(0).toStdString(), "张三");
        EXPECT_EQ(child<QComboBox>(form, "cbbfhr").itemText(0).toStdString(), "李四");
        EXPECT_EQ(left(form).model()->headerData(6, Qt::Horizontal).toString().toStdString(), "借方流量明细");
        EXPECT_TRUE(left(form).isColumnHidden(3));
        EXPECT_EQ(right(form).model()->columnCount(), 6);
        click(form, "button3");
    });
    // Only that existing detail row is present: no sub-accounts were added and no default item was
    // written.
    EXPECT_EQ(values("select count(*) from 现金流对应关系 where not (明细代码 is null)"), Rows{"1"});
    EXPECT_EQ(values("select 借方现金流量 from 现金流对应关系 where 明细代码='222101'"), Rows{""});
    // The is增加 marking is unaffected.
    EXPECT_EQ(values("select 代码 from 现金流对应关系 where is增加 order by 代码"), (Rows{"1122", "2202"}));
}

TEST_F(CashSetup, TheGridShowsTheProjectsRowsByCodeWithTheItemColumns) {
    run([&](Tfmcashsetup& form) {
        const Rows codes = column_texts(left(form), 0);
        // These are the 17 rows of the working copy checked in the first test.
        EXPECT_EQ(codes.size(), 17u);
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
        Rows titles;
        for (int c = 0; c < left(form).model()->columnCount(); ++c)
            if (!left(form).isColumnHidden(c))
                titles.push_back(left(form).model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(titles, (Rows{"代码", "科目名称", "明细名称", "借方现金流量", "贷方现金流量", "借方流量明细", "贷方流量明细"}));
        // The account columns are not to be changed.
        EXPECT_FALSE(left(form).model()->flags(left(form).model()->index(0, 0)) & Qt::ItemIsEditable);
        // Column 4, 借方现金流量, can be edited, unlike the account code.
        EXPECT_TRUE(left(form).model()->flags(left(form).model()->index(0, 4)) & Qt::ItemIsEditable);
        // Only the project's template set.
        EXPECT_EQ(right(form).model()->rowCount(), 5);
    });
}

TEST_F(CashSetup, BothGridsAreLaidOutColumnByColumn) {
    struct Column {
        const char* title;
        // A width of 0 marks a hidden column, and check() then skips the width comparison for it.
        int width;  // 0: hidden
        bool fixed;  // sky blue and not to be changed
    };
    const Column mapping[] = {
        {"代码", 60, true},           {"科目名称", 100, true},      {"明细名称", 80, true},
        {"底稿名称", 0, false},       {"借方现金流量", 100, false}, {"贷方现金流量", 110, false},
        {"借方流量明细", 80, false},  {"贷方流量明细", 80, false},  {"报表代码", 0, false},
        {"报表项目", 0, false},
    };
    const Column templates[] = {
        {"科目名称", 90, true},      {"底稿名称", 90, true},      {"报表代码", 70, true},
        {"报表项目", 120, true},     {"借方现金流量", 120, true}, {"贷方现金流量", 120, true},
    };
    const auto check = [](QTableView& grid, const Column* columns, int count, bool blue) {
        ASSERT_EQ(grid.model()->columnCount(), count);
        for (int i = 0; i < count; ++i) {
            const Column& c = columns[i];
            SCOPED_TRACE(c.title);
            EXPECT_EQ(grid.model()->headerData(i, Qt::Horizontal).toString().toStdString(), c.title);
            EXPECT_EQ(grid.isColumnHidden(i), c.width == 0);
            if (c.width > 0) {
                EXPECT_EQ(grid.columnWidth(i), c.width);
            }
            const QModelIndex cell = grid.model()->index(0, i);
            // Only the left grid paints its fixed columns sky blue; the right grid's columns are
            // all fixed but not coloured.
            EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>() == QColor(0xA6, 0xCA, 0xF0), blue && c.fixed);
            EXPECT_EQ(bool(grid.model()->flags(cell) & Qt::ItemIsEditable), !c.fixed);
        }
    };
    run([&](Tfmcashsetup& form) {
        EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(child<QWidget>(form, "pnl1").isHidden());
        EXPECT_EQ(child<QWidget>(form, "pnl3").width(), 414);
        // The splitter moves it.
        QSplitter& splitter = child<QSplitter>(form, "spl1");
        const QList<int> sizes = splitter.sizes();
        // Giving the second pane 440 pixels should make pnl3 exactly that wide.
        splitter.setSizes({sizes[0] + sizes[1] - 440, 440});
        EXPECT_EQ(child<QWidget>(form, "pnl3").width(), 440);
        check(left(form), mapping, int(std::size(mapping)), true);
        check(right(form), templates, int(std::size(templates)), false);
    });
}

TEST_F(CashSetup, ATypedOtherItemIsWrittenAtOnce) {
    run([&](Tfmcashsetup& form) {
        // The k column constants count from 1, so 1 is subtracted for the model's 0-based column
        // index.
        const QModelIndex cell = left(form).model()->index(row_of(form, "2202"), Tfmcashsetup::k贷方流量其他 - 1);
        EXPECT_TRUE(left(form).model()->setData(cell, QString("预付退回")));
    });
    // The value is in the database even though the dialog closes without the confirm button.
    EXPECT_EQ(values("select 贷方流量其他 from 现金流对应关系 where 代码='2202'"), Rows{"预付退回"});
}

TEST_F(CashSetup, EveryItemGivenIsALineOfTheShippedStatement) {
    // Read from a copy: the shipped database stays as it was built.
    fs::copy_file(fs::path(WPFORGE_ADDIN_DIR) / "MB.DAT", home / "shipped.mdb");
    // Only statement lines with a non-blank short name are collected; the list is sorted for
    // binary_search below.
    Rows lines = column(home / "shipped.mdb", "select 现金流量项目 from 现金流量表项目 where trim(现金流量简称)<>''");
    std::sort(lines.begin(), lines.end());
    Tfmcashsetup form(*registry);
    const Rows items = values(
        "select 借方现金流量 from 现金流对应关系 where 借方现金流量<>'' union select 贷方现金流量 from 现金流对应关系 "
        "where 贷方现金流量<>''");
    // The six default items and the fixture's own.
    EXPECT_EQ(items.size(), 7u);
    for (const std::string& item : items) EXPECT_TRUE(std::binary_search(lines.begin(), lines.end(), item)) << item;
}

TEST(TemplateLookUp, SearchesForTheFirstThreeCharactersOfTheName) {
    const struct {
        const char* name;
        const char* filter;
    } cases[] = {
        {"应收", "(科目名称 like '%应%') or (科目名称 like '%收%')"},
        {"应收账款坏账", "(科目名称 like '%应%') or (科目名称 like '%收%') or (科目名称 like '%账%')"},
        {"cash", "(科目名称 like '%ca%') or (科目名称 like '%sh%')"},
        {"5%税", "(科目名称 like '%5[%]%') or (科目名称 like '%税%')"},
    };
    // In these cases each Chinese character makes one piece, ASCII characters pair into
    // two-character pieces, and at most three pieces are used. The pieces are joined with or. A %
    // is written as [%] so that LIKE matches it literally.
    for (const auto& c : cases) EXPECT_EQ(engine::name_likeness_filter(c.name), c.filter) << c.name;
}

TEST_F(CashSetup, ConfirmingSaysSoAndCloses) {
    // The confirm button ends run_modal with Accepted.
    EXPECT_EQ(run([&](Tfmcashsetup& form) { click(form, "button3"); }), int(QDialog::Accepted));
    EXPECT_EQ(boxes(), Rows{"info: 基本信息保存成功！"});
}

TEST_F(CashSetup, ExpandingAddsTheSubAccountsOnceAndStandsOnTheAccount) {
    // Only 10020201 is marked isxm, yet expanding 1002 adds 100201 and 100202, as the check below
    // shows, and never 10020201.
    sql({"update DG7 set isxm=false", "update DG7 set isxm=true where 代码='10020201'"});
    run([&](Tfmcashsetup& form) {
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "1002"), 0));
        click(form, "Button1");
        // Adding rows shifts row numbers, but the selection stays on the 1002 row.
        EXPECT_EQ(left(form).currentIndex().row(), row_of(form, "1002"));
        // Expanded already: told, nothing added.
        click(form, "Button1");
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "2221"), 0));
        click(form, "Button1");
    });
    EXPECT_EQ(values("select 明细代码 from 现金流对应关系 where 代码='1002' order by 明细代码"), (Rows{"", "100201", "100202"}));
    EXPECT_EQ(boxes(), (Rows{"info: 该一级科目已经展开，不能多次展开！", "info: 该一级科目已经展开，不能多次展开！"}));
}

TEST_F(CashSetup, ExpandingLeavesTheFirstLevelRowOutWhateverTheCodeLength) {
    // Three-character first-level codes: only the longer codes are
    // sub-accounts.
    run_sql(home / "dginfo.mdb", {"update 底稿单位 set kmlen=3"});
    // The project is reloaded so that the new first-level code length of 3 takes effect.
    ASSERT_TRUE(registry->LoadProject("0001"));
    sql({"update DG7 set isxm=false"});
    sql(inserts("insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码, 一级科目名称, isxm)",
                {"('0001', '101', '现金', '借', '101', '现金', false)",
                 "('0001', '10101', '人民币', '借', '101', '现金', false)"}));
    sql({"insert into 项目对应关系 (xmid, 代码, 科目名称) values ('0001', '101', '现金')"});
    run([&](Tfmcashsetup& form) {
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "101"), 0));
        click(form, "Button1");
    });
    // The first-level row stays as the empty detail code, and only the five-character code 10101
    // is added.
    EXPECT_EQ(values("select 明细代码 from 现金流对应关系 where 代码='101' order by 明细代码"), (Rows{"", "10101"}));
}

TEST_F(CashSetup, ItemColumnsTakeTheChosenItem) {
    const struct {
        int column;
        const char* button;  // the chooser's button
        const char* field;
        const char* item;  // what the row then holds
    } cases[] = {
        {5, "btn1", "借方现金流量", kBuy},
        {6, "btn1", "贷方现金流量", kBuy},
        {5, "btn2", "借方现金流量", ""},  // 取消: the cell keeps its item
        {7, "btn1", "借方流量其他", ""},  // typed in: no chooser
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        bool offered = false;
        // The chooser form appears on a double-click in an item column and is driven by the same
        // script mechanism.
        messages->on_form("fmselectxm", [&](QDialog& chooser) {
            offered = true;
            QListWidget& lines = child<QListWidget>(chooser, "chklst1");
            // Items without a short name are not offered.
            EXPECT_EQ(lines.count(), 2);
            lines.setCurrentRow(1);
            child<QPushButton>(chooser, c.button).click();
        });
        // c.column is 1-based, so 1 is subtracted for the grid's column index.
        run([&](Tfmcashsetup& form) { double_click(left(form), row_of(form, "2202"), c.column - 1); });
        // Column 7 is the typed 借方流量其他 column, so no chooser is expected there.
        EXPECT_EQ(offered, c.column != 7);
        EXPECT_EQ(values(std::string("select ") + c.field + " from 现金流对应关系 where 代码='2202'"), Rows{c.item});
    }
}

TEST_F(CashSetup, TemplateRowsAreFoundByNameAndCopiedIntoTheAccount) {
    run([&](Tfmcashsetup& form) {
        // 应收账款坏账: pieces 应, 收 and 账 find 应收账款 and both 坏账 rows.
        double_click(left(form), row_of(form, "1231", "123101"), 2);
        EXPECT_EQ(column_texts(right(form), 0), (Rows{"坏账%准备", "坏账准备计提", "应收账款"}));
        right(form).setCurrentIndex(right(form).model()->index(2, 0));
        left(form).setCurrentIndex(left(form).model()->index(row_of(form, "2202"), 0));
        // Double-clicking a template row copies its fields into the current left row, 2202; the
        // expected values after the dialog closes come from that template row.
        emit right(form).doubleClicked(right(form).currentIndex());
        // The name filter of the template grid.
        child<QLineEdit>(form, "edtfilter").setText("银行");
        // Here btn2 is the dialog's own filter button, not the chooser's button with the same
        // name.
        click(form, "btn2");
        EXPECT_EQ(column_texts(right(form), 0), Rows{"银行存款"});
        // Enter in the filter box filters too; the dialog stays open.
        child<QLineEdit>(form, "edtfilter").setText("现金");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter in the filter box must filter without accepting the dialog, so the form stays
        // visible.
        QApplication::sendEvent(&child<QLineEdit>(form, "edtfilter"), &enter);
        EXPECT_EQ(column_texts(right(form), 0), Rows{"库存现金"});
        EXPECT_TRUE(form.isVisible());
    });
    EXPECT_EQ(values("select 底稿名称 & '|' & 报表代码 & '|' & 报表项目 & '|' & 借方现金流量 & '|' & 贷方现金流量 & '|' & "
                     "借方流量其他 & '|' & 贷方流量其他 from 现金流对应关系 where 代码='2202'"),
              Rows{"应收账款|A04|应收账款|销售收到|退回支付|其他收到|其他支付"});
    // The other set's rows stay in the database.
    EXPECT_EQ(values("select count(*) from 科目底稿对应表 where mbid='002'"), Rows{"1"});
}

TEST_F(CashSetup, ResettingRemapsTheProjectsMappingNotTheWorkingCopy) {
    run([&](Tfmcashsetup& form) {
        // btn1 rebuilds the project's 项目对应关系, while the working copy keeps its empty 底稿名称 for
        // 1122.
        click(form, "btn1");
        EXPECT_EQ(column_texts(left(form), 3)[std::size_t(row_of(form, "1122"))], "");
    });
    EXPECT_EQ(boxes(), Rows{"plain: 项目的科目底稿对应关系已重新设置！"});
    EXPECT_EQ(values("select 底稿名称 from 项目对应关系 where 代码='1122'"), Rows{"应收账款"});
    EXPECT_EQ(values("select 底稿名称 from 现金流对应关系 where 代码='1122'"), Rows{""});
}

TEST_F(CashSetup, WithoutTheProjectDatabaseNothingIsRebuilt) {
    // With the project database gone, construction fails and shows exactly one message box.
    fs::remove(db());
    Tfmcashsetup form(*registry);
    EXPECT_FALSE(form.ok());
    ASSERT_EQ(boxes().size(), 1u);
}

}  // namespace
