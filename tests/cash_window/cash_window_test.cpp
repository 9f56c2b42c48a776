// The cash-flow window driven through its widgets on a small project: eight
// vouchers (seven of them cash vouchers) whose lines are marked, paired and
// given their items by the first step, the views of the voucher page, the
// manual assignment, the statement of the second step and the export into
// the project's 试算平衡表.xlsm.

#include "addin/fcash.h"
#include "addin/fcash_statement.h"
#include "engine/project_registry.h"
#include "fixtures.h"
#include "forms_fixture.h"
#include "text/text.h"
#include "xl/xl.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace {

using namespace forms_test;

// The box that closes a completed first step; the tests expect it once per click of Button1, and
// it is absent when a statement fails partway.
constexpr const char* kInitialised = "plain: 记账凭证初始化完毕，可以进行后续现金流量分析！";
// Statement captions exactly as the shipped lines store them, four leading blanks included. The
// mapping items, the marks in 凭证表 and amount() compare them with those blanks, so trimming them
// would break the matches.
constexpr const char* kSales = "    销售商品、提供劳务收到的现金";
constexpr const char* kOtherIn = "    收到的其他与经营活动有关的现金";
constexpr const char* kOtherOut = "    支付的其他与经营活动有关的现金";
constexpr const char* kPurchase = "    购买商品、接受劳务支付的现金";
constexpr const char* kInterest = "    分配股利、利润和偿付利息所支付的现金";

// One voucher line: voucher, account code, first-level code and name,
// account name, debit, credit.
struct Line {
    const char* voucher;
    // An empty code makes add_lines write null for both 科目编码 and 一级编码. Otherwise its first four
    // characters are taken as the first-level code, so "100201" files under 1002.
    const char* code;
    // Written to 科目名称. It also serves as the first-level name when no entry of kAccounts has the
    // line's four-character code.
    const char* name;
    double debit;
    double credit;
};

// First-level accounts of the lines and the mapping's items (debit, credit).
struct Account {
    const char* code;
    const char* name;
    // Written to the mapping's 借方现金流量. An empty string leaves that side without an item, as on
    // 6001's debit side.
    const char* debit_item;
    // Written to 贷方现金流量. The cash accounts carry "XX" on both sides, and that "XX" is the item
    // their lines get from the first step.
    const char* credit_item;
};

// Ten first-level accounts. Each is written to 项目对应关系 with 借贷方向 '借'. Only 1001 and 1002 are later
// flagged IS现金 in DG7.
const std::vector<Account> kAccounts{
    {"1001", "库存现金", "XX", "XX"},         {"1002", "银行存款", "XX", "XX"},
    {"1122", "应收账款", kPurchase, kSales},  {"6001", "主营业务收入", "", kSales},
    {"1221", "其他应收款", kOtherOut, kOtherIn}, {"6602", "管理费用", kOtherOut, ""},
    {"6603", "财务费用", kInterest, ""},       {"2202", "应付账款", kPurchase, ""},
    {"1123", "预付账款", "", kPurchase},       {"2241", "其他应付款", "", kOtherIn},
};

// In table order. 记-1 to 记-3 are settled by whole-voucher classification,
// 记-4 to 记-7 by the line matching, 记-8 moves no cash.
const std::vector<Line> kLines{
    {"记-1", "100201", "工行", 100, 0},       {"记-1", "1122", "应收账款", 0, 100},
    {"记-2", "1002", "银行存款", 50, 0},      {"记-2", "1002", "银行存款", 50, 0},
    {"记-2", "6001", "主营业务收入", 0, 100},  {"记-3", "1001", "库存现金", 200, 0},
    {"记-3", "1002", "银行存款", 0, 200},     {"记-4", "1002", "银行存款", 100, 0},
    {"记-4", "6603", "财务费用", 5, 0},       {"记-4", "1122", "应收账款", 0, 100.004},
    {"记-4", "1221", "其他应收款", 0, 5},     {"记-5", "6602", "管理费用", 30, 0},
    {"记-5", "1002", "银行存款", 70, 0},      {"记-5", "1221", "其他应收款", 0, 100},
    {"记-6", "2202", "应付账款", 30, 0},      {"记-6", "1221", "其他应收款", 40, 0},
    {"记-6", "6602", "管理费用", 60, 0},      {"记-6", "1002", "银行存款", 0, 100},
    {"记-6", "1123", "预付账款", 0, 30},      {"记-7", "1001", "库存现金", 500, 0},
    {"记-7", "6602", "管理费用", 20, 0},      {"记-7", "1002", "银行存款", 0, 500},
    {"记-7", "2241", "其他应付款", 0, 20},    {"记-7", "", "待查", 7, 0},
    {"记-8", "6602", "管理费用", 10, 0},      {"记-8", "2241", "其他应付款", 0, 10},
};

// Quotes the text as it stands for a SQL literal, or gives null for a null pointer. It is used for
// short names and sign letters that may be absent.
std::string sql_text(const char* text) { return text ? "'" + std::string(text) + "'" : "null"; }

// Each test gets a project with the shipped statement lines, the kAccounts mapping, two cash
// accounts with their balances and the kLines vouchers. The registry is installed last, so the
// mapping dialog can find the current project.
class CashWindow : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // The shipped statement lines in place of the fixture's two.
        Rows statement{"delete from 现金流量表项目"};
        // Reads the shipped seed script and keeps only the lines that begin with INSERT. Each is
        // cut at its last ';' so it runs as a single statement. A line without ';' is kept whole,
        // because rfind then gives npos.
        std::istringstream seed(engine_test::read_file(fs::path(WPFORGE_SOURCE_DIR) /
                                                       "resources/db/seed/project/30-cashflow-lines.sql"));
        for (std::string line; std::getline(seed, line);)
            if (line.rfind("INSERT", 0) == 0) statement.push_back(line.substr(0, line.rfind(';')));
        sql(statement);
        // The shipped mapping is replaced by exactly the kAccounts rows, so the first step sees no
        // other items.
        Rows mapping{"delete from 项目对应关系"};
        for (const Account& a : kAccounts)
            mapping.push_back(std::string("insert into 项目对应关系 (xmid, 代码, 科目名称, 借贷方向, 借方现金流量, 贷方现金流量) "
                                          "values ('0001', '") +
                              a.code + "', '" + a.name + "', '借', '" + a.debit_item + "', '" + a.credit_item + "')");
        sql(mapping);
        // Opening cash is 1000 + 5000 = 6000 and closing cash is 1700 + 4570 = 6270. That is 6000
        // plus the 270 net inflow of kLines, so the statement's check line comes to 0.
        sql({"update DG7 set IS现金=true, 期初=1000, 期末=1700 where 代码='1001'",
             "update DG7 set IS现金=true, 期初=5000, 期末=4570 where 代码='1002'"});
        // The voucher lines go in before the registry moves out of the fixture. Their ids follow
        // kLines order, which marks() relies on.
        add_lines(kLines);
        // Ownership passes to the global registry. TearDown resets it, so no later test sees this
        // project as current.
        engine::dgsysobj = std::move(registry);
    }

    void TearDown() override {
        // Reset before the base teardown so the global does not outlive the project folder it
        // points at.
        engine::dgsysobj.reset();
        FormsTest::TearDown();
    }

    void add_lines(const std::vector<Line>& lines) const {
        Rows inserts;
        for (const Line& l : lines) {
            // Copied into a std::string because substr is needed and the pointer may name an empty
            // text.
            const std::string code = l.code;
            // For "100201" this gives "1002". For an empty code it gives "", which matches no
            // account and leaves first_name as the line's own name.
            const std::string first = code.substr(0, 4);
            std::string first_name = l.name;
            // The codes in kAccounts are unique, so at most one entry matches. For 100201 that
            // entry is 银行存款, which becomes the first-level name of the 工行 line.
            for (const Account& a : kAccounts)
                if (a.code == first) first_name = a.name;
            // One insert per line, with 摘要 set to "摘要" followed by the voucher. The amounts go
            // through text::float_to_str, so 100.004 reaches the table with its fraction of a
            // cent.
            inserts.push_back(
                "insert into 凭证表 (xmid, 全凭证号, 科目编码, 科目名称, 一级编码, 一级名称, 借方, 贷方, 摘要) values ('0001', '" +
                std::string(l.voucher) + "', " + (code.empty() ? "null" : sql_text(l.code)) + ", '" + l.name + "', " +
                (code.empty() ? "null" : "'" + first + "'") + ", '" + first_name + "', " + text::float_to_str(l.debit) +
                ", " + text::float_to_str(l.credit) + ", '摘要" + l.voucher + "')");
        }
        // All inserts run in a single sql call, in list order, so a line's id reflects its
        // position in the list.
        sql(inserts);
    }

    // Runs the window; the script acts on it while it is shown.
    int run(const std::function<void(addin::Tfmcash&)>& script) {
        // The hook fires when the window named fmcash is shown modally. The script therefore runs
        // while run_modal is waiting, and whatever it clicks decides the result returned below.
        messages->on_form("fmcash", [&](QDialog& form) { script(dynamic_cast<addin::Tfmcash&>(form)); });
        // The window is built on the fixture's application. ok() turns false when the project
        // database is missing, as the test without a database shows.
        addin::Tfmcash form(app);
        EXPECT_TRUE(form.ok());
        // Returns the dialog result: Rejected when the script leaves the window open, Accepted
        // after a successful export.
        return ui::run_modal(form);
    }

    // Finds the button by object name and clicks it. The handler runs before click() returns.
    static void click(addin::Tfmcash& form, const char* button) { child<QPushButton>(form, button).click(); }
    static QTableView& grid(addin::Tfmcash& form, const char* name) { return child<QTableView>(form, name); }
    // The lines a voucher view shows, "全凭证号|科目名称|fitnum" each.
    static Rows shown(addin::Tfmcash& form, const char* name = "ejunpzall") {
        // Columns 0, 3 and 8 are 全凭证号, 科目名称 and fitnum, in the order the header test lists. A
        // separator row therefore shows as "记-5||".
        QTableView& view = grid(form, name);
        const Rows vouchers = column_texts(view, 0);
        const Rows names = column_texts(view, 3);
        const Rows marks = column_texts(view, 8);
        Rows out;
        for (std::size_t i = 0; i < vouchers.size(); ++i) out.push_back(vouchers[i] + "|" + names[i] + "|" + marks[i]);
        return out;
    }
    // The row of the voucher view holding the line.
    static int row_of(addin::Tfmcash& form, const std::string& voucher, const std::string& name) {
        // Matches on the "voucher|name|" prefix, so the mark does not matter. The first match
        // wins, so for 记-2 with two 银行存款 lines this is the earlier one. The result is -1 when the
        // line is not shown.
        const Rows rows = shown(form);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rfind(voucher + "|" + name + "|", 0) == 0) return int(i);
        return -1;
    }
    static void press_enter(QLineEdit& edit) {
        // The key press is sent straight to the edit rather than through the window. The search
        // test checks that it starts a search and does not act as the dialog's default button.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
    }
    // The buttons and item-list commands act on the current index, so this is how a test picks the
    // line they apply to.
    static void select(QTableView& view, int row, int column = 0) { view.setCurrentIndex(view.model()->index(row, column)); }

    // "全凭证号|科目名称|fitnum|现金流量" of every voucher line, in table order.
    Rows marks() const {
        // Joins the fields with the database's & operator. A null fitnum or item comes out empty,
        // as in "记-7|待查||". Separator rows have no 科目名称 and are left out.
        return values("select 全凭证号 & '|' & 科目名称 & '|' & fitnum & '|' & 现金流量 from 凭证表 where 科目名称 is not null "
                      "order by id");
    }
    double amount(const std::string& caption) const {
        // Looks up the line by its full caption, leading blanks and all.
        const Rows amounts = values("select 金额 from 现金流量表项目 where 现金流量项目='" + caption + "'");
        // NaN for a missing caption or a non-numeric amount, so EXPECT_NEAR fails instead of
        // agreeing with 0.
        return amounts.empty() ? NAN : text::str_to_float_def(amounts.front(), NAN);
    }

    xl::Application app;
};

// --- The window ----------------------------------------------------------------------

TEST_F(CashWindow, OpensMaximisedWithItsPagesStepsAndGridLayouts) {
    // The script only inspects the window. Nothing closes it with a result, so it ends Rejected.
    const int result = run([&](addin::Tfmcash& form) {
        EXPECT_EQ(form.windowTitle().toStdString(), "现金流量表生成工具");
        EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(child<QFrame>(form, "pnl1").maximumWidth(), 81);
        EXPECT_EQ(child<QPushButton>(form, "Button1").text().toStdString(), "初始化\n记账凭证");
        EXPECT_EQ(child<QPushButton>(form, "btn4").text().toStdString(), "导出\n现金流量");
        const QTabWidget& pages = child<QTabWidget>(form, "pgc1");
        // Exactly three pages; the indices 0 to 2 are used by the later tests to switch pages.
        ASSERT_EQ(pages.count(), 3);
        EXPECT_EQ(pages.tabText(0).toStdString(), "货币资金处理");
        EXPECT_EQ(pages.tabText(1).toStdString(), "现金流量表");
        EXPECT_EQ(pages.tabText(2).toStdString(), "科目余額表");
        EXPECT_EQ(pages.currentIndex(), 0);

        QTableView& vouchers = grid(form, "ejunpzall");
        Rows titles;
        // Header titles come from the model, and they are the same twelve titles the export writes
        // to row 1 of 现金凭证.
        for (int c = 0; c < vouchers.model()->columnCount(); ++c)
            titles.push_back(vouchers.model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(titles, (Rows{"全凭证号", "科目编码", "一级名称", "科目名称", "现金流量", "经营其他", "借方", "贷方", "fitnum",
                                "摘要", "id", "现金否"}));
        // Widths of the ten visible columns. Columns 10 and 11, id and 现金否, are hidden.
        const std::vector<int> widths{100, 90, 90, 90, 160, 100, 90, 90, 50, 180};
        for (int c = 0; c < 10; ++c) EXPECT_EQ(vouchers.columnWidth(c), widths[std::size_t(c)]) << c;
        EXPECT_TRUE(vouchers.isColumnHidden(10));
        EXPECT_TRUE(vouchers.isColumnHidden(11));
        // Before the first step no line belongs to a cash voucher.
        EXPECT_EQ(vouchers.model()->rowCount(), 0);

        // The item list: the statement lines that have a short name.
        QTableView& items = grid(form, "ejndbgrd1");
        EXPECT_EQ(items.columnWidth(0), 250);
        // Of the 39 shipped statement lines, 23 have a short name and can be given to voucher
        // lines. The first of them is the sales line.
        EXPECT_EQ(items.model()->rowCount(), 23);
        EXPECT_EQ(column_texts(items, 0).front(), kSales);

        // The trial balance: first-level rows by the shortest voucher code.
        QTableView& balance = grid(form, "ejunkmyeb");
        EXPECT_EQ(column_texts(balance, 0), (Rows{"1001", "1002", "1122", "2202"}));
        // Shown with a thousands separator and two decimals; only the two cash accounts show an
        // opening balance.
        EXPECT_EQ(column_texts(balance, 3), (Rows{"1,000.00", "5,000.00", "", ""}));
        EXPECT_TRUE(balance.isColumnHidden(7));
        EXPECT_EQ(balance.columnWidth(1), 150);

        QTableView& statement = grid(form, "ejuncashsheet");
        // Every statement line is listed, including headings and totals. Columns 2 to 4 hold data
        // that is not shown.
        EXPECT_EQ(statement.model()->rowCount(), 39);
        EXPECT_EQ(statement.columnWidth(0), 370);
        EXPECT_EQ(statement.columnWidth(1), 180);
        EXPECT_TRUE(statement.isColumnHidden(2) && statement.isColumnHidden(3) && statement.isColumnHidden(4));
        // Headings and totals (no short name) in the 3D-light colour.
        const QPalette palette = QApplication::palette();
        EXPECT_EQ(statement.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), palette.color(QPalette::Midlight));
        EXPECT_EQ(statement.model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), palette.color(QPalette::Base));
    });
    // No script action closed the window, so the dialog reports Rejected.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CashWindow, AProjectWithoutItsDatabaseIsToldAndTheWindowDoesNotOpen) {
    // Removes the project database before the window is built. The constructor then reports the
    // problem itself, and run_modal is never reached.
    fs::remove(db());
    addin::Tfmcash form(app);
    EXPECT_FALSE(form.ok());
    // The missing database is the only box, and no window is shown.
    EXPECT_EQ(boxes(), (Rows{"plain: 对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！"}));
}

// --- The first step ------------------------------------------------------------------

TEST_F(CashWindow, InitialisationMarksPairsAndGivesEveryLineItsItem) {
    run([&](addin::Tfmcash& form) {
        // Button1 is the first step. It marks the cash lines, adds separators, pairs the lines and
        // gives each line its item.
        click(form, "Button1");
        // The view of every cash-voucher line, separators included.
        EXPECT_EQ(grid(form, "ejunpzall").model()->rowCount(), 31);
    });
    // Worked cases. 记-4: the cash debit of 100 pairs with the credit of 100.004, which rounds to
    // 100.00. 记-5: 30 + 70 debits meet the 100 credit without a pair. 记-6: counting back from the
    // 100 cash credit, 60 + 40 is reached and 应付账款's 30 is skipped. 记-7: the 500 cash debit pairs
    // with the 500 cash credit.
    EXPECT_EQ(marks(), (Rows{
                           "记-1|工行|OKall|XX",
                           "记-1|应收账款|OKall|" + std::string(kSales),
                           "记-2|银行存款|OKall|XX",
                           "记-2|银行存款|OKall|XX",
                           "记-2|主营业务收入|OKall|" + std::string(kSales),
                           "记-3|库存现金|OKall|XX",
                           "记-3|银行存款|OKall|XX",
                           // The cash line pairs with the credit equal to the cent.
                           "记-4|银行存款|OK1|XX",
                           "记-4|财务费用|NOXJ|#N/A",
                           "记-4|应收账款|OK1|" + std::string(kSales),
                           "记-4|其他应收款|NOXJ|#N/A",
                           // No pair: the voucher is balanced.
                           "记-5|管理费用|OK挤平数据|" + std::string(kOtherOut),
                           "记-5|银行存款|OK挤平数据|XX",
                           "记-5|其他应收款|OK挤平数据|" + std::string(kOtherIn),
                           // The backward run from the cash credit.
                           "记-6|应付账款|NOXJ|#N/A",
                           "记-6|其他应收款|OK4|" + std::string(kOtherOut),
                           "记-6|管理费用|OK4|" + std::string(kOtherOut),
                           "记-6|银行存款|OK4|XX",
                           "记-6|预付账款|NOXJ|#N/A",
                           // Two cash lines pair with each other; a line without a code stays unmarked.
                           "记-7|库存现金|OK1|XX",
                           "记-7|管理费用|NOXJ|#N/A",
                           "记-7|银行存款|OK1|XX",
                           "记-7|其他应付款|NOXJ|#N/A",
                           "记-7|待查||",
                           // Not a cash voucher: items all the same.
                           "记-8|管理费用|ALLNO|" + std::string(kOtherOut),
                           "记-8|其他应付款|ALLNO|" + std::string(kOtherIn),
                       }));
    // Separators have no 科目名称: one per cash voucher with xjpz set and an empty fitnum. 记-8 moves
    // no cash and gets none.
    EXPECT_EQ(values("select 全凭证号 & '|' & xjpz & '|' & fitnum from 凭证表 where 科目名称 is null order by 全凭证号"),
              (Rows{"记-1|1|", "记-2|1|", "记-3|1|", "记-4|1|", "记-5|1|", "记-6|1|", "记-7|1|"}));
    // The cash lines are 记-1 1, 记-2 2, 记-3 2, 记-4 1, 记-5 1, 记-6 1 and 记-7 2, which makes 10. The
    // 100201 line counts under 1002.
    EXPECT_EQ(values("select count(*) from 凭证表 where 现金否"), (Rows{"10"}));
    // 判断依据 is 0 for every line of the vouchers settled as a whole, and for the non-cash 记-8.
    EXPECT_EQ(values("select distinct 判断依据 from 凭证表 where 全凭证号 in ('记-1','记-2','记-3','记-8') and 科目名称 is not null"), (Rows{"0"}));
    EXPECT_EQ(boxes(), (Rows{kInitialised}));
    // The mapping dialog ran first.
    ASSERT_GE(messages->log().size(), 2u);
    // The second logged entry is a form other than fmcash. It is the mapping dialog, shown after
    // the window opened and before the marks were written.
    EXPECT_EQ(messages->log()[1].kind, ui::Kind::form);
    EXPECT_NE(messages->log()[1].text, "fmcash");
}

TEST_F(CashWindow, AMappingDialogWithoutItsDatabaseIsNotShownAndEndsTheInitialisation) {
    // The registry's current project, which the mapping dialog takes, has
    // no database; the window holds its own connection.
    const fs::path empty = home / "项目文件夹" / "无库项目";
    fs::create_directories(empty);
    // Only the registry's record is pointed at that folder. The window keeps its own open
    // connection to the real project, so it opens normally.
    engine::dgsysobj->record.path = empty.string();
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        // The step stops after its box, and the window stays open.
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(grid(form, "ejunpzall").model()->rowCount(), 0);
    });
    EXPECT_EQ(boxes(), (Rows{"plain: 对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！"}));
    Rows forms;
    for (const ui::Message& m : messages->log())
        if (m.kind == ui::Kind::form) forms.push_back(m.text);
    // The mapping dialog never appears; the only form in the log is the window itself.
    EXPECT_EQ(forms, (Rows{"fmcash"})) << "no mapping dialog without its database";
    // Nothing was marked, flagged or paired: the step ended before any update.
    EXPECT_EQ(values("select count(*) from 凭证表 where 现金否 or xjpz or fitnum is not null"), (Rows{"0"}));
}

TEST_F(CashWindow, AFailingStatementEndsTheInitialisationWhereItStands) {
    // Dropping xjcount makes a statement of the first step fail after the cash lines are already
    // flagged.
    sql({"drop table xjcount"});
    run([&](addin::Tfmcash& form) { click(form, "Button1"); });
    const Rows told = boxes();
    ASSERT_EQ(told.size(), 1u) << "the error, and no completion message";
    // The box carries the database error, which names the missing table.
    EXPECT_NE(told.front().find("xjcount"), std::string::npos) << told.front();
    // The cash lines were marked before the failing statement; no mark came after it.
    EXPECT_EQ(values("select count(*) from 凭证表 where 现金否"), (Rows{"10"}));
    // The failure came before pairing, so no line has a mark.
    EXPECT_EQ(values("select count(*) from 凭证表 where fitnum<>''"), (Rows{"0"}));
}

TEST_F(CashWindow, ALineMarkedNotApplicableStaysOutOfTheFirstView) {
    run([&](addin::Tfmcash& form) { click(form, "Button1"); });
    // A mark set by hand after a first run.
    sql({"update 凭证表 set fitnum='不适用' where 全凭证号='记-4' and 科目名称='财务费用'"});
    run([&](addin::Tfmcash& form) {
        // The view of the next window holds 31 rows less the one '不适用' line. Its voucher's other
        // lines still show.
        EXPECT_EQ(grid(form, "ejunpzall").model()->rowCount(), 30);
        EXPECT_EQ(row_of(form, "记-4", "财务费用"), -1);
        EXPECT_NE(row_of(form, "记-4", "应收账款"), -1);
    });
}

TEST_F(CashWindow, RunningTheInitialisationTwiceGivesTheSameMarksAndOneSeparatorPerVoucher) {
    run([&](addin::Tfmcash& form) { click(form, "Button1"); });
    // Marks captured after the first run, to compare with a repeat on the same data.
    const Rows first = marks();
    run([&](addin::Tfmcash& form) { click(form, "Button1"); });
    EXPECT_EQ(marks(), first);
    // Still one separator per cash voucher, 7 and not 14, so a second run does not add separators
    // again.
    EXPECT_EQ(values("select count(*) from 凭证表 where 科目名称 is null"), (Rows{"7"}));
    EXPECT_EQ(boxes(), (Rows{kInitialised, kInitialised}));
}

TEST_F(CashWindow, AVoucherOfMoreThanFiveHundredLinesIsToldAndItsLastLineIsNotMatched) {
    // 500 lines before a cash receipt that only the 501st credit would pair.
    std::vector<Line> big;
    // 记-9 holds 1 + 499 + 1 = 501 lines; only the last, the 123 credit, could pair with the 123
    // cash debit.
    big.push_back({"记-9", "1002", "银行存款", 123, 0});
    for (int i = 0; i < 499; ++i) big.push_back({"记-9", "6602", "管理费用", 1, 0});
    big.push_back({"记-9", "1122", "应收账款", 0, 123});
    add_lines(big);
    run([&](addin::Tfmcash& form) { click(form, "Button1"); });
    // The over-long voucher is reported and the step goes on to the end, so the completion box
    // still follows.
    EXPECT_EQ(boxes(), (Rows{"plain: ERR:单笔凭证超500行，不能处理！", kInitialised}));
    EXPECT_EQ(values("select fitnum from 凭证表 where 全凭证号='记-9' and 科目名称='应收账款'"), (Rows{"NOXJ"}));
    // Every other line of 记-9, the cash line included, gets the balancing mark.
    EXPECT_EQ(values("select distinct fitnum from 凭证表 where 全凭证号='记-9' and 科目名称<>'应收账款'"),
              (Rows{"OK挤平数据"}));
}

// --- Views ---------------------------------------------------------------------------

TEST_F(CashWindow, ViewsShowTheLinesOfTheirSelection) {
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        // Button4 shows only the lines marked OK挤平数据, with the separator of their voucher.
        click(form, "Button4");
        // Lines of one voucher and one mark come in no set order.
        Rows balancing = shown(form);
        std::sort(balancing.begin(), balancing.end());
        EXPECT_EQ(balancing, (Rows{"记-5||", "记-5|其他应收款|OK挤平数据", "记-5|管理费用|OK挤平数据",
                                   "记-5|银行存款|OK挤平数据"}));

        // Button5 returns to every cash-voucher line: the same 31 rows the first step showed.
        click(form, "Button5");
        EXPECT_EQ(grid(form, "ejunpzall").model()->rowCount(), 31);
        select(grid(form, "ejunpzall"), row_of(form, "记-6", "管理费用"));
        // btn2 shows the current line's voucher: 记-6's five lines and its separator.
        click(form, "btn2");
        EXPECT_EQ(shown(form).size(), 6u);  // the voucher and its separator

        select(grid(form, "ejunpzall"), row_of(form, "记-6", "管理费用"));
        // btn3 shows the current line's account across the cash vouchers. 记-8's 管理费用 line is not
        // listed, since 记-8 is not a cash voucher.
        click(form, "btn3");
        EXPECT_EQ(shown(form), (Rows{"记-5|管理费用|OK挤平数据", "记-6|管理费用|OK4", "记-7|管理费用|NOXJ"}));

        // Search: every line whose account name holds the text, cash or not.
        child<QLineEdit>(form, "edt1").setText(" 应付 ");
        press_enter(child<QLineEdit>(form, "edt1"));
        EXPECT_EQ(shown(form), (Rows{"记-6|应付账款|NOXJ", "记-7|其他应付款|NOXJ", "记-8|其他应付款|ALLNO"}));
        EXPECT_TRUE(form.isVisible()) << "Enter searches, it does not close the window";

        // A trial-balance row: the lines of the account and its sub-accounts.
        QTableView& balance = grid(form, "ejunkmyeb");
        child<QTabWidget>(form, "pgc1").setCurrentIndex(2);
        // Row 1 of the trial balance is 1002. Its lines are 记-1's 100201, the two of 记-2 and one
        // each in 记-3 to 记-7, which makes 8.
        double_click(balance, 1, 0);
        EXPECT_EQ(child<QTabWidget>(form, "pgc1").currentIndex(), 0);
        EXPECT_EQ(grid(form, "ejunpzall").model()->rowCount(), 8);
        EXPECT_NE(row_of(form, "记-1", "工行"), -1);
    });
}

TEST_F(CashWindow, SearchTextIsMatchedAsItStands) {
    // An account name holding a percent sign, a double quote and SQL words, on a line with no
    // fitnum.
    sql({"insert into 凭证表 (xmid, 全凭证号, 科目编码, 科目名称) values ('0001', '记-10', '6602', '费用 100%\" or 1=1')"});
    run([&](addin::Tfmcash& form) {
        // The quote and the percent sign are matched literally; the text does not change the
        // query.
        child<QLineEdit>(form, "edt1").setText("100%\" or");
        press_enter(child<QLineEdit>(form, "edt1"));
        EXPECT_EQ(shown(form), (Rows{"记-10|费用 100%\" or 1=1|"}));
        // % is not a wildcard here: "0%" finds only the line whose name contains those two
        // characters.
        child<QLineEdit>(form, "edt1").setText("0%");
        press_enter(child<QLineEdit>(form, "edt1"));
        EXPECT_EQ(shown(form).size(), 1u);
        // _ is not a wildcard either: no name contains it, so the view is empty.
        child<QLineEdit>(form, "edt1").setText("_");
        press_enter(child<QLineEdit>(form, "edt1"));
        EXPECT_TRUE(shown(form).empty());
    });
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CashWindow, OneVoucherShowsBelowAndCashLinesAreShaded) {
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        QTableView& vouchers = grid(form, "ejunpzall");
        // Double-clicking any line fills the lower grid with that line's whole voucher.
        double_click(vouchers, row_of(form, "记-6", "银行存款"), 0);
        QTableView& one = grid(form, "ejunpzone");
        // The lower grid lists the voucher's five lines in table order, without a separator.
        EXPECT_EQ(column_texts(one, 3), (Rows{"应付账款", "其他应收款", "管理费用", "银行存款", "预付账款"}));
        EXPECT_EQ(column_texts(one, 6), (Rows{"30.00", "40.00", "60.00", "0.00", "0.00"}));
        EXPECT_EQ(child<QFrame>(form, "pnl7").maximumHeight(), 180);
        const QPalette palette = QApplication::palette();
        // Row 3 is the cash line 银行存款, shaded in the 3D-light colour. The other lines keep the
        // base colour.
        EXPECT_EQ(one.model()->index(3, 0).data(Qt::BackgroundRole).value<QColor>(), palette.color(QPalette::Midlight));
        EXPECT_EQ(one.model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), palette.color(QPalette::Base));
    });
}

// --- Manual assignment ----------------------------------------------------------------

TEST_F(CashWindow, ItemsAreChangedByTypingByTheItemListAndForAWholeAccount) {
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        QTableView& vouchers = grid(form, "ejunpzall");
        QAbstractItemModel& model = *vouchers.model();

        // Only the two item columns take typing.
        const int fee = row_of(form, "记-4", "财务费用");
        // Columns 4 and 5, 现金流量 and 经营其他, are the only editable ones.
        EXPECT_TRUE(model.flags(model.index(fee, 4)) & Qt::ItemIsEditable);
        EXPECT_TRUE(model.flags(model.index(fee, 5)) & Qt::ItemIsEditable);
        EXPECT_FALSE(model.flags(model.index(fee, 6)) & Qt::ItemIsEditable);
        // The debit column refuses a write; the check at the end shows 5 is still stored.
        EXPECT_FALSE(model.setData(model.index(fee, 6), "999"));
        EXPECT_TRUE(model.setData(model.index(fee, 5), "手工其他"));

        // The item list's current row onto the current line.
        select(vouchers, fee);
        QTableView& items = grid(form, "ejndbgrd1");
        // Double-clicking an item row writes its caption, leading blanks included, into column 4
        // of the current voucher line.
        double_click(items, 4, 0);  // 支付给职工以及为职工支付的现金
        EXPECT_EQ(model.index(fee, 4).data().toString().toStdString(), "    支付给职工以及为职工支付的现金");

        // The item onto every line of the current line's account.
        select(vouchers, row_of(form, "记-5", "管理费用"));
        select(items, 5);  // 支付的各项税费
        // btn1 gives the selected item to every line of the current line's account, across all
        // vouchers.
        click(form, "btn1");
        // The current row still points at a 管理费用 line after the update.
        EXPECT_EQ(model.index(addin::current_row(vouchers), 3).data().toString().toStdString(), "管理费用");
    });
    EXPECT_EQ(values("select 现金流量 & '|' & 经营其他 from 凭证表 where 全凭证号='记-4' and 科目名称='财务费用'"),
              (Rows{"    支付给职工以及为职工支付的现金|手工其他"}));
    // The single distinct value shows that every 管理费用 line took the item, 记-8's non-cash line
    // included.
    EXPECT_EQ(values("select distinct 现金流量 from 凭证表 where 科目名称='管理费用'"), (Rows{"    支付的各项税费"}));
    EXPECT_EQ(values("select 借方 from 凭证表 where 全凭证号='记-4' and 科目名称='财务费用'"), (Rows{"5"}));
}

// The vouchers were imported anew while the window was open: typing into a
// line or giving it an item writes nothing, keeps the cell, and says so.
TEST_F(CashWindow, AnEditOfALineNoLongerInTheTableIsToldAndWritesNothing) {
    // The count of boxes before the edits, so only the boxes they raise are checked.
    std::size_t boxes_before = 0;
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        QTableView& vouchers = grid(form, "ejunpzall");
        QAbstractItemModel& model = *vouchers.model();
        const int fee = row_of(form, "记-4", "财务费用");
        const std::string item = model.index(fee, 4).data().toString().toStdString();
        // Shifting every id means the lines the view holds no longer match any row by id.
        sql({"update 凭证表 set id=id+1000"});
        boxes_before = boxes().size();
        // Typing is refused and nothing is written.
        EXPECT_FALSE(model.setData(model.index(fee, 5), "手工其他"));
        select(vouchers, fee);
        double_click(grid(form, "ejndbgrd1"), 4, 0);
        // The refused value is not kept in the cell; it stays as it was before the edit.
        EXPECT_EQ(model.index(fee, 5).data().toString().toStdString(), "");
        // The item-list double-click also left the cell unchanged.
        EXPECT_EQ(model.index(fee, 4).data().toString().toStdString(), item);
    });
    const Rows shown = boxes();
    // One box for the typing and one for the item list, both after the recorded count.
    ASSERT_GE(shown.size(), boxes_before + 2);
    for (std::size_t i = boxes_before; i < boxes_before + 2; ++i)
        EXPECT_EQ(shown[i], "plain: 修改未能保存：数据库中已没有这一行凭证（凭证可能已重新导入），请关闭本窗口后重新打开再试！");
    EXPECT_EQ(values("select count(*) from 凭证表 where 经营其他='手工其他'"), (Rows{"0"}));
}

// --- The statement --------------------------------------------------------------------

TEST_F(CashWindow, TheStatementSumsTheItemsOfCashVouchersAndChecksAgainstTheTrialBalance) {
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        // Button2 builds the statement from the marked vouchers and switches to page 1.
        click(form, "Button2");
        EXPECT_EQ(child<QTabWidget>(form, "pgc1").currentIndex(), 1);
        QTableView& statement = grid(form, "ejuncashsheet");
        // Row 1 is the sales line, shown to the cent.
        EXPECT_EQ(statement.model()->index(1, 1).data().toString().toStdString(), "300.00");
    });
    struct Case {
        const char* caption;
        double amount;
    };
    // Worked sums. Sales: 100 from 记-1, 100 from 记-2 and 100.004 from 记-4 make 300. Other
    // receipts: 记-5's 100. Other payments: 记-5's 30 plus 记-6's 40 and 60 make 130. 400 − 130 =
    // 270. Opening cash 6000 plus 270 gives 6270, so the check line is 0.
    for (const Case& c : {
             // The fraction of a cent in 记-4 is not shown: amounts are to the cent.
             Case{kSales, 300},
             Case{"    收到的其他与经营活动有关的现金", 100},
             Case{"    经营活动现金流入小计", 400},
             Case{kPurchase, 0},
             Case{"    支付的其他与经营活动有关的现金", 130},
             Case{"    经营活动现金流出小计", 130},
             Case{"    经营活动产生的现金流量净额", 270},
             Case{"    投资活动产生的现金流量净额", 0},
             Case{"五、现金及现金等价物净增加额", 270},
             Case{"加:期初现金及现金等价物余额", 6000},
             Case{"六、期末现金及现金等价物余额", 6270},
             Case{"■■■核对：净增加额加期初余额减期末余额（应为零）", 0},
         }) {
        SCOPED_TRACE(c.caption);
        EXPECT_NEAR(amount(c.caption), c.amount, 1e-9);
    }
    // After the statement, a second box points to the mapping step and to editing or exporting the
    // cash vouchers.
    EXPECT_EQ(boxes(), (Rows{kInitialised,
                             "plain: 如果现金流量表不正确，您可以进入【第四步 建立科目与底稿的对应关系】进行重新配置，\r"
                             "或者在现金凭证中进行单独修改。\r\r也可以将现金凭证导出到EXCEL表对现金流量进行透视。"}));
}

TEST_F(CashWindow, SubtotalsFollowTheirSectionsAndTheNetIncreaseTakesExchangeRates) {
    // Investing and financing amounts and an exchange-rate effect, set on
    // vouchers by hand.
    add_lines({{"记-11", "1002", "银行存款", 0, 80}, {"记-11", "1601", "固定资产", 80, 0},
               {"记-12", "1002", "银行存款", 500, 0}, {"记-12", "2001", "短期借款", 0, 500},
               {"记-13", "1002", "银行存款", 3, 0}, {"记-13", "6603", "汇兑损益", 0, 3}});
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        // Only the non-cash lines of the new vouchers get their items, set after the first step so
        // it cannot overwrite them.
        sql({"update 凭证表 set 现金流量='购建固定资产、无形资产和其他长期资产所支付的现金' where 全凭证号='记-11' and not 现金否",
             "update 凭证表 set 现金流量='取得借款所收到的现金' where 全凭证号='记-12' and not 现金否",
             "update 凭证表 set 现金流量='四、汇率变动对现金及现金等价物的影响' where 全凭证号='记-13' and not 现金否"});
        click(form, "Button2");
    });
    struct Case {
        const char* caption;
        double amount;
    };
    // Investing is 0 in and 80 out, a net of −80. Financing is 500 in. The 3 from exchange rates
    // goes straight into the net increase: 270 − 80 + 500 + 3 = 693.
    for (const Case& c : {
             Case{"    投资活动现金流入小计", 0},
             Case{"    投资活动现金流出小计", 80},
             Case{"    投资活动产生的现金流量净额", -80},
             Case{"    筹资活动现金流入小计", 500},
             Case{"    筹资活动产生的现金流量净额", 500},
             Case{"四、汇率变动对现金及现金等价物的影响", 3},
             Case{"五、现金及现金等价物净增加额", 270 - 80 + 500 + 3},
         }) {
        SCOPED_TRACE(c.caption);
        EXPECT_NEAR(amount(c.caption), c.amount, 1e-9);
    }
}

TEST_F(CashWindow, SignLettersDecideTheDirectionAndTheNotApplicableLinesStayOut) {
    // A small statement: an operating section, the exchange-rate line and
    // the totals, driven by their captions alone.
    struct Item {
        const char* caption;
        const char* short_name;
        const char* letter;
    };
    // Clears the statement and the vouchers and unflags every DG7 cash row, so only the rows below
    // count.
    Rows rows{"delete from 现金流量表项目", "delete from 凭证表", "update DG7 set IS现金=false, 期初=0, 期末=0"};
    // Every line is seeded with 99, so a line that still read 99 would show it was never
    // rewritten.
    for (const Item& i : {Item{"一、经营活动产生的现金流量：", nullptr, nullptr}, Item{"  收甲", "收甲", "A"},
                          Item{"  收乙", "收乙", "C"}, Item{"  现金流入小计", nullptr, nullptr}, Item{"  付丙", "付丙", "B"},
                          Item{"  付丁", "付丁", "D"}, Item{"  付戊", "付戊", "X"}, Item{"  付己", "付己", nullptr},
                          Item{"  现金流出小计", nullptr, nullptr}, Item{"  经营活动产生的现金流量净额", nullptr, nullptr},
                          Item{"四、汇率变动对现金的影响", "汇率", "A"}, Item{"五、现金及现金等价物净增加额", nullptr, nullptr},
                          Item{"加:期初现金及现金等价物余额", nullptr, nullptr},
                          Item{"六、期末现金及现金等价物余额", nullptr, nullptr}, Item{"■■■核对", nullptr, nullptr}})
        rows.push_back("insert into 现金流量表项目 (现金流量项目, 金额, 现金流量简称, 标识) values ('" + std::string(i.caption) +
                       "', 99, " + sql_text(i.short_name) + ", " + sql_text(i.letter) + ")");
    // Item, debit, credit, cash voucher, mark.
    struct Voucher {
        const char* item;
        double debit;
        double credit;
        bool cash_voucher;
        const char* mark;
    };
    // " 收乙 " is stored with blanks around it, yet still counts toward 收乙. The 999 line marked 不适用
    // and the 5000 line outside the cash vouchers are left out.
    for (const Voucher& v : {Voucher{"收甲", 0, 1000, true, "OK1"}, Voucher{" 收乙 ", 0, 200, true, "OKall"},
                             Voucher{"收乙", 0, 999, true, "不适用"}, Voucher{"收甲", 0, 5000, false, "ALLNO"},
                             Voucher{"付丙", 300, 0, true, "OK1"}, Voucher{"付丁", 450, 50, true, "NOXJ"},
                             Voucher{"付戊", 50, 0, true, "OK1"}, Voucher{"付己", 60, 0, true, "OK1"},
                             Voucher{"汇率", 0, 30, true, "OK1"}})
        rows.push_back("insert into 凭证表 (xmid, 全凭证号, 现金流量, 借方, 贷方, xjpz, fitnum) values ('0001', '记-1', '" +
                       std::string(v.item) + "', " + text::float_to_str(v.debit) + ", " + text::float_to_str(v.credit) +
                       ", " + (v.cash_voucher ? "true" : "false") + ", '" + v.mark + "')");
    // Opening cash is 200 + 300 = 500 and closing cash is 300 + 500 = 800.
    rows.push_back("update DG7 set IS现金=true, 期初=200, 期末=300 where 代码='1001'");
    rows.push_back("update DG7 set IS现金=true, 期初=300, 期末=500 where 代码='1002'");
    sql(rows);

    // A connection of the test's own, so the statement is computed without opening the window.
    jet::Connection connection;
    connection.open("Data Source=" + db().string() + ";");
    // Receipts: 收甲 1000 and 收乙 200 give 1200. Payments: 300 and 450 − 50 give 700. The net is 500,
    // plus 30 of exchange gives 530. The check comes to 500 + 530 − 800 = 230.
    addin::cashsheet::OPENCASHSHEET(connection);
    struct Case {
        const char* caption;
        double amount;
    };
    for (const Case& c : {
             Case{"  收甲", 1000},  // money received: minus the net debit
             Case{"  收乙", 200},   // the "不适用" line and the non-cash voucher left out
             Case{"  现金流入小计", 1200},
             Case{"  付丙", 300},  // money paid: the net debit
             Case{"  付丁", 400},
             Case{"  付戊", 0},  // another letter
             Case{"  付己", 0},  // no letter
             Case{"  现金流出小计", 700},
             Case{"  经营活动产生的现金流量净额", 500},
             Case{"四、汇率变动对现金的影响", 30},
             Case{"五、现金及现金等价物净增加额", 530},
             Case{"加:期初现金及现金等价物余额", 500},
             Case{"六、期末现金及现金等价物余额", 800},
             Case{"■■■核对", 500 + 530 - 800},
             Case{"一、经营活动产生的现金流量：", 0},
         }) {
        SCOPED_TRACE(c.caption);
        EXPECT_NEAR(amount(c.caption), c.amount, 1e-9);
    }
}

TEST_F(CashWindow, AStatementLineListsItsVouchersAndTheCheckLineTheUnexplainedOnes) {
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        click(form, "Button2");
        QTableView& statement = grid(form, "ejuncashsheet");
        // Row 3 is the other receipts line; double-clicking it lists the voucher lines carrying
        // its item on page 0.
        double_click(statement, 3, 0);  // 收到的其他与经营活动有关的现金
        EXPECT_EQ(child<QTabWidget>(form, "pgc1").currentIndex(), 0);
        EXPECT_EQ(shown(form), (Rows{"记-5|其他应收款|OK挤平数据"}));

        // Lines whose item is "N/A" or empty; "#N/A" and no item at all are
        // not among them.
        sql({"update 凭证表 set 现金流量='' where 科目名称='待查'",
             "update 凭证表 set 现金流量=' N/A ' where 全凭证号='记-6' and 科目名称='应付账款'"});
        child<QTabWidget>(form, "pgc1").setCurrentIndex(1);
        // Row 38 is the check line. Its list holds the lines whose item is N/A or empty.
        double_click(statement, 38, 0);  // ■■■核对
        EXPECT_EQ(shown(form), (Rows{"记-6|应付账款|NOXJ", "记-7|待查|"}));
    });
}

// --- The export -------------------------------------------------------------------------

class CashExport : public CashWindow {
protected:
    void SetUp() override {
        CashWindow::SetUp();
        // The trial-balance template: its own sheet and a statement sheet
        // with an old statement and a note beside it.
        fs::create_directories(home / "模板");
        // A separate application builds the template, so the one the window uses starts without it
        // open.
        xl::Application maker;
        xl::Workbook& book = maker.workbooks().add();
        book.active_sheet().set_name("试算平衡表");
        xl::Worksheet& statement = book.sheets().add_after(book.active_sheet());
        statement.set_name("现金流量表底稿");
        // An old amount at C3. The export is expected to overwrite it with the sales total.
        statement.cells(3, 3).set_value(999.0);
        // A note in column E, beside the statement's four columns.
        statement.cells(3, 5).set_value("备注");
        // An old row below the 39 lines the statement writes.
        statement.cells(45, 2).set_value("旧行");
        book.save_as(home / "模板" / "3-试算平衡表.xlsm");
        book.close();
    }

    fs::path workbook() const { return folder / "试算平衡表.xlsm"; }

    // The row of the voucher sheet holding a line of a voucher.
    static int sheet_row(xl::Worksheet& sheet, const std::string& voucher, const std::string& name) {
        // Searches from row 2 to the last used row, comparing column A with the voucher and column
        // D with the account name. Returns -1 when no row matches.
        for (int row = 2; row <= sheet.used_range().last_row(); ++row)
            if (sheet.cells(row, 1).value().to_string() == voucher && sheet.cells(row, 4).value().to_string() == name)
                return row;
        return -1;
    }
};

TEST_F(CashExport, TheCashVouchersAndTheStatementLandInTheTrialBalanceWorkbook) {
    const int result = run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        click(form, "btn4");
    });
    // A successful export closes the window with Accepted.
    EXPECT_EQ(result, QDialog::Accepted) << "the export closes the window";
    EXPECT_EQ(boxes().back(), "info: 导出成功!");
    // Left open in the application, saved, with the voucher sheet active.
    ASSERT_TRUE(app.has_active_workbook());
    EXPECT_EQ(app.active_sheet().name(), "现金凭证");
    EXPECT_TRUE(app.active_workbook().saved());
    // The grid's temporary export is closed again; only the trial-balance workbook stays open.
    EXPECT_EQ(app.workbooks().count(), 1) << "the grid's export is closed";
    // Exactly one tmp*.xlsx file is left in the home folder.
    int temporary = 0;
    for (const auto& entry : fs::directory_iterator(home))
        if (entry.path().filename().string().rfind("tmp", 0) == 0 && entry.path().extension() == ".xlsx") ++temporary;
    EXPECT_EQ(temporary, 1);

    xl::Application reader;
    xl::Workbook& book = reader.workbooks().open(workbook());
    Rows names;
    for (int i = 1; i <= book.sheets().count(); ++i) names.push_back(book.sheets()[i].name());
    // The voucher sheet is placed between the template's first sheet and the statement sheet.
    EXPECT_EQ(names, (Rows{"试算平衡表", "现金凭证", "现金流量表底稿"}));

    xl::Worksheet& vouchers = book.sheets()["现金凭证"];
    Rows header;
    for (int c = 1; c <= 12; ++c) header.push_back(vouchers.cells(1, c).value().to_string());
    EXPECT_EQ(header, (Rows{"全凭证号", "科目编码", "一级名称", "科目名称", "现金流量", "经营其他", "借方", "贷方", "fitnum",
                            "摘要", "id", "现金否"}));
    // The header plus 31 lines, the same rows the first view showed, separators included.
    EXPECT_EQ(vouchers.used_range().row_count(), 32);  // the header and 31 lines
    EXPECT_EQ(vouchers.cells(2, 1).value().to_string(), "记-1");
    const int receipt = sheet_row(vouchers, "记-1", "应收账款");
    ASSERT_NE(receipt, -1);
    EXPECT_EQ(vouchers.cells(receipt, 5).value().to_string(), kSales);
    EXPECT_EQ(vouchers.cells(receipt, 8).value(), xl::Value::of_number(100));
    EXPECT_EQ(vouchers.cells(receipt, 9).value().to_string(), "OKall");

    xl::Worksheet& statement = book.sheets()["现金流量表底稿"];
    EXPECT_EQ(statement.cells(1, 1).value().to_string(), "顺序号");
    EXPECT_EQ(statement.cells(1, 2).value().to_string(), "项目名称");
    EXPECT_EQ(statement.cells(1, 4).value().to_string(), "凭证表汇总金额");
    // Column A: the line's ID as stored (the fixture's own lines came first).
    const Rows first_id = values("select min(ID) from 现金流量表项目");
    // The first shipped line's ID depends on the fixture lines deleted in SetUp.
    ASSERT_EQ(first_id, Rows{"4"});
    EXPECT_EQ(statement.cells(2, 1).value(), xl::Value::of_number(4));
    // The 39 lines take rows 2 to 40, and their IDs run from 4 to 42.
    EXPECT_EQ(statement.cells(40, 1).value(), xl::Value::of_number(42));
    EXPECT_EQ(statement.cells(3, 2).value().to_string(), kSales);
    EXPECT_EQ(statement.cells(3, 3).value().number, 300);  // 300.004 to the cent
    // Per line, the voucher sheet's credit (H) minus its debit (G) for the caption in column B. It
    // restates the line's amount from the exported vouchers.
    EXPECT_EQ(statement.cells(3, 4).formula(), "=SUMIF(现金凭证!E:E,B3,现金凭证!H:H)-SUMIF(现金凭证!E:E,B3,现金凭证!G:G)");
    EXPECT_FALSE(statement.cells(2, 4).has_formula()) << "a heading has no check formula";
    // 6000 + 270 − 6270 to the cent.
    EXPECT_EQ(statement.cells(40, 3).value().number, 0);  // the check line, to the cent
    // What the statement does not cover stays.
    EXPECT_EQ(statement.cells(3, 5).value().to_string(), "备注");
    // Row 45 lies beyond the 40 rows written and keeps its old text.
    EXPECT_EQ(statement.cells(45, 2).value().to_string(), "旧行");
    EXPECT_EQ(statement.cells(5, 2).font().name, "Times New Roman");
    EXPECT_EQ(statement.cells(5, 2).font().size, 10);
    EXPECT_EQ(statement.columns(1).column_width(), 5);
    EXPECT_EQ(statement.columns(2).column_width(), 40);
    EXPECT_EQ(statement.columns(3).column_width(), 15);
    EXPECT_EQ(statement.columns(4).column_width(), 15);
    EXPECT_EQ(statement.cells(3, 3).number_format(), "#,##0.00_ ");
    EXPECT_EQ(statement.cells(3, 4).number_format(), "#,##0.00_ ");

    // Another reader finds the same sheets and cells.
    const std::string dump = xltest::openpyxl("dump '" + workbook().string() + "'");
    for (const std::string& line : Rows{"sheet\t现金凭证\tvisible", "cell\tA1\tstr\t全凭证号", "cell\tB3\tstr\t" + std::string(kSales),
                             "cell\tD3\tformula\t=SUMIF(现金凭证!E:E,B3,现金凭证!H:H)-SUMIF(现金凭证!E:E,B3,现金凭证!G:G)",
                             "cell\tA2\tnum\t4"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
}

TEST_F(CashExport, ASecondExportReplacesTheVoucherSheetAndRewritesTheStatement) {
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        click(form, "btn4");
    });
    // Closing lets the second export open the saved workbook again.
    app.workbooks().close_all();
    // Moves 记-1's 100 receipt from sales to another item: sales drop to 200 and that line shows
    // 100.
    sql({"update 凭证表 set 现金流量='收到的税费返还' where 全凭证号='记-1' and 科目名称='应收账款'"});
    run([&](addin::Tfmcash& form) { click(form, "btn4"); });
    xl::Application reader;
    xl::Workbook& book = reader.workbooks().open(workbook());
    // Still three sheets: the voucher sheet is replaced, not added a second time.
    EXPECT_EQ(book.sheets().count(), 3);
    xl::Worksheet& vouchers = book.sheets()["现金凭证"];
    EXPECT_EQ(vouchers.cells(sheet_row(vouchers, "记-1", "应收账款"), 5).value().to_string(), "收到的税费返还");
    EXPECT_EQ(book.sheets()["现金流量表底稿"].cells(3, 3).value().number, 200);  // 200.004 to the cent
    EXPECT_NEAR(book.sheets()["现金流量表底稿"].cells(4, 3).value().number, 100, 1e-9);
}

TEST_F(CashExport, TheShippedTrialBalanceWorkbookTakesTheExport) {
    const fs::path shipped = fs::path(WPFORGE_ADDIN_DIR) / "模板" / "3-试算平衡表.xlsm";
    // Without the add-in folder's templates there is nothing to copy, so the test is skipped.
    if (!fs::exists(shipped)) GTEST_SKIP() << "the add-in folder's templates are not part of this build";
    fs::copy_file(shipped, home / "模板" / "3-试算平衡表.xlsm", fs::copy_options::overwrite_existing);
    run([&](addin::Tfmcash& form) {
        click(form, "Button1");
        click(form, "btn4");
    });
    EXPECT_EQ(boxes().back(), "info: 导出成功!");
    xl::Application reader;
    xl::Workbook& book = reader.workbooks().open(workbook());
    Rows names;
    for (int i = 1; i <= book.sheets().count(); ++i) names.push_back(book.sheets()[i].name());
    // The shipped workbook's own first sheet is 平衡表. The voucher sheet goes before its statement
    // sheet.
    EXPECT_EQ(names, (Rows{"平衡表", "现金凭证", "现金流量表底稿"}));
    xl::Worksheet& statement = book.sheets()["现金流量表底稿"];
    EXPECT_EQ(statement.cells(3, 2).value().to_string(), kSales);
    EXPECT_EQ(statement.cells(3, 3).value().number, 300);  // 300.004 to the cent
    EXPECT_EQ(statement.cells(3, 4).formula(), "=SUMIF(现金凭证!E:E,B3,现金凭证!H:H)-SUMIF(现金凭证!E:E,B3,现金凭证!G:G)");
    EXPECT_EQ(book.sheets()["现金凭证"].used_range().row_count(), 32);
}

TEST_F(CashExport, AWorkbookWithoutAStatementSheetGetsOneBeforeItsLastSheet) {
    xl::Workbook& book = app.workbooks().add();
    book.active_sheet().set_name("甲");
    book.sheets().add_after(book.active_sheet()).set_name("乙");
    jet::Connection connection;
    connection.open("Data Source=" + db().string() + ";");
    // Writes only the statement, on a workbook with no 现金流量表底稿 sheet.
    addin::cashsheet::write_statement(book, connection);
    Rows names;
    for (int i = 1; i <= book.sheets().count(); ++i) names.push_back(book.sheets()[i].name());
    // The new sheet goes before the last one, 乙, and not at the end.
    EXPECT_EQ(names, (Rows{"甲", "现金流量表底稿", "乙"}));
    // Row 40 holds the 39th line, the check line, so the full statement is written into the new
    // sheet.
    EXPECT_EQ(book.sheets()["现金流量表底稿"].cells(40, 2).value().to_string(), "■■■核对：净增加额加期初余额减期末余额（应为零）");
}

}  // namespace
