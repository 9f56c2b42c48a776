// The column copy driven through its widgets: the pairing shown, a hand
// correction, the copy under the target's own headers and the refusals.

#include "engine/forms/ftotarget.h"
#include "sheet_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

using namespace sheet_tools_test;

// Finds a child widget by object name and throws if there is none, so a renamed widget fails the
// test with its name instead of dereferencing null.
template <class Widget>
Widget& child(const QObject& form, const char* name) {
    auto* widget = form.findChild<Widget*>(QString::fromUtf8(name));
    if (!widget) throw std::runtime_error(std::string("no widget ") + name);
    return *widget;
}

// A cell without an item reads as "", so every row of the column has an entry.
Row column_texts(const QTableWidget& grid, int column) {
    Row texts;
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QTableWidgetItem* item = grid.item(row, column);
        texts.push_back(item ? item->text().toStdString() : "");
    }
    return texts;
}

class ColumnCopy : public SheetTest {
protected:
    // 目标 is added after the first sheet, with four headers over a row of 旧. The first sheet
    // becomes 原始表, whose headers differ in order and wording. Selecting A1 there makes 原始表 the
    // current sheet. The form gets no application until a test calls setfxlsapp.
    void SetUp() override {
        SheetTest::SetUp();
        target = &book->sheets().add_after(sheet());
        target->set_name("目标");
        fill(*target, {{"代码", "科目名称", "期初借方", "摘要"}, {"旧", "旧", "旧", "旧"}});
        source = &sheet();
        source->set_name("原始表");
        fill(*source, {{"科目代码", "期初余额借方", "备注", "科目名称"},
                       {"'1001", "10", "甲", "库存现金"},
                       {"'1002", "20", "乙", "银行存款"}});
        source->cells(1, 1).select();
        form_ = std::make_unique<engine::Tfmtotarget>();
    }

    // ejungrid1 lists the target's headers in column 1 and the source header paired with each in
    // column 2. ejungrid2 lists the current sheet's headers in column 1.
    QTableWidget& left() { return child<QTableWidget>(form(), "ejungrid1"); }
    QTableWidget& right() { return child<QTableWidget>(form(), "ejungrid2"); }
    void press(const char* button) { child<QPushButton>(form(), button).click(); }

    engine::Tfmtotarget& form() { return *form_; }
    std::unique_ptr<engine::Tfmtotarget> form_;
    xl::Worksheet* target = nullptr;
    xl::Worksheet* source = nullptr;
};

// The combo offers the workbook's two sheets. The current sheet's headers appear as soon as the
// application is set, and the pairing appears only once a target is named. 摘要 gets no partner.
TEST_F(ColumnCopy, TheTargetsHeadersArePairedWithTheCurrentSheets) {
    form().setfxlsapp(app);
    EXPECT_EQ(child<QComboBox>(form(), "ComboBox1").count(), 2);
    EXPECT_EQ(column_texts(right(), 1), (Row{"科目代码", "期初余额借方", "备注", "科目名称"}));
    form().setTargetSheetName("目标");
    EXPECT_EQ(column_texts(left(), 1), (Row{"代码", "科目名称", "期初借方", "摘要"}));
    EXPECT_EQ(column_texts(left(), 2), (Row{"科目代码", "科目名称", "期初余额借方", ""}));
    const std::vector<std::string> trace = trace_lines();
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 3),
              (std::vector<std::string>{"test:", "ASHEET.name原始表", "ASHEET.name原始表"}));
    EXPECT_EQ(trace.back(), "长度  ： 8");
}

// Row 3 of the left grid (摘要) is chosen, then 备注 in the right grid is double-clicked, which sets
// 备注 as 摘要's partner. The copy writes the values under the target's own headers, drops the leading
// apostrophe from the shown codes, makes 目标 active at A1, accepts the dialog and leaves the source
// untouched.
TEST_F(ColumnCopy, APairingCorrectedByHandIsCopiedUnderTheTargetsHeaders) {
    form().setfxlsapp(app);
    form().setTargetSheetName("目标");
    left().setCurrentCell(3, 2);
    right().setCurrentCell(2, 1);
    emit right().cellDoubleClicked(2, 1);
    EXPECT_EQ(column_texts(left(), 2)[3], "备注");
    press("Button1");
    EXPECT_EQ(texts(*target), (Rows{{"代码", "科目名称", "期初借方", "摘要"},
                                    {"1001", "库存现金", "10", "甲"},
                                    {"1002", "银行存款", "20", "乙"}}));
    EXPECT_EQ(&app.active_sheet(), target);
    EXPECT_EQ(app.active_cell().address(), "$A$1");
    EXPECT_EQ(form().result(), QDialog::Accepted);
    EXPECT_EQ(shown(), (std::vector<std::string>{"info: copy over !"}));
    EXPECT_EQ(texts(*source)[1], (Row{"1001", "10", "甲", "库存现金"}));
}

// Header 2 becomes "期初借方 " with a trailing blank, and header 3 a second 科目名称. The blank header
// still pairs with 期初借方, yet its column is left empty on copy. Of the twin 科目名称 columns, the first
// one, holding 甲 and 乙, is the one copied.
TEST_F(ColumnCopy, AHeaderWithBlanksAroundItIsPairedButNotCopiedAndTwinsGiveTheFirst) {
    source->cells(1, 2).set_value("'期初借方 ");
    source->cells(1, 3).set_value("科目名称");
    form().setfxlsapp(app);
    form().setTargetSheetName("目标");
    EXPECT_EQ(column_texts(left(), 2)[2], "期初借方 ");
    press("Button1");
    EXPECT_EQ(texts(*target), (Rows{{"代码", "科目名称", "期初借方", "摘要"},
                                    {"1001", "甲", "", ""},
                                    {"1002", "乙", "", ""}}));
}

// Copying before any application is set, and applying a blank target name, each only show a
// message; the target's 旧 row stays.
TEST_F(ColumnCopy, NothingLoadedOrNoTargetNameIsToldAndChangesNothing) {
    press("Button1");
    form().setfxlsapp(app);
    child<QComboBox>(form(), "ComboBox1").setEditText("  ");
    press("Button2");
    EXPECT_EQ(shown(), (std::vector<std::string>{"plain: 无目标数据列，不能进行复制",
                                                 "plain: 没有选定要匹配的目标表，请重新选择！"}));
    EXPECT_EQ(texts(*target)[1], (Row{"旧", "旧", "旧", "旧"}));
}

// Button2 takes the combo's text as the target name and pairs it as setTargetSheetName does. btn2
// then reports over!
TEST_F(ColumnCopy, TheComboChoosesTheTargetAndAutoMatchSaysOver) {
    form().setfxlsapp(app);
    child<QComboBox>(form(), "ComboBox1").setEditText("目标");
    press("Button2");
    EXPECT_EQ(column_texts(left(), 2), (Row{"科目代码", "科目名称", "期初余额借方", ""}));
    press("btn2");
    EXPECT_EQ(shown(), (std::vector<std::string>{"info: over!"}));
}

// Naming the current sheet as its own target is refused at copy time; the source data stays and
// the dialog is not accepted.
TEST_F(ColumnCopy, TheCurrentSheetAsItsOwnTargetIsRefusedAndKeepsItsData) {
    form().setfxlsapp(app);
    child<QComboBox>(form(), "ComboBox1").setEditText("原始表");
    press("Button2");
    press("Button1");
    EXPECT_EQ(shown(), (std::vector<std::string>{"info: 当前表是我们欲复制到的目标表，请另外选定原始表"}));
    EXPECT_EQ(texts(*source)[1], (Row{"1001", "10", "甲", "库存现金"}));
    EXPECT_NE(form().result(), QDialog::Accepted);
}

// An unknown name throws before anything changes, so the target and its pairing stay as they were,
// and Button1 still copies into 目标.
TEST_F(ColumnCopy, ANameThatIsNoSheetLeavesTheLastTargetWhole) {
    form().setfxlsapp(app);
    form().setTargetSheetName("目标");
    EXPECT_THROW(form().setTargetSheetName("没有这张表"), xl::Error);
    EXPECT_EQ(form().TargetSheetName(), "目标");
    press("Button1");
    EXPECT_EQ(texts(*target)[0], (Row{"代码", "科目名称", "期初借方", "摘要"}));
    EXPECT_EQ(texts(*target)[1][0], "1001");
}

}  // namespace
