/*
 * Tests QueryModel on a voucher table that the fixture fills with three rows for project 0001 and
 * one row for 0009. The fixture opens the model on a select with a :xmid parameter and names 凭证表
 * as the table that posts go back to. Each test then changes the columns, the sort order or the
 * editable fields. It reads the cells back as text, or checks what reached the database.
 */
#include "engine/query_model.h"
#include "forms_fixture.h"

#include <QHeaderView>
#include <QTableView>

namespace {

using namespace forms_test;
using engine::QueryModel;

// The rows are filtered by :xmid and ordered by id, so project 0001's three rows come back in
// insert order, with ids 1, 2 and 3.
constexpr const char* kLines = "select * from 凭证表 where xmid=:xmid order by id";

class QueryModelTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // The third row's 借方 is null, which tests empty amounts and null-first sorting. The 0009
        // row must never appear in the model and must never be written.
        sql(inserts("insert into 凭证表 (xmid, 科目编码, 摘要, 借方, 现金否)",
                    {"('0001', '1002', '存现', 1234.5, true)", "('0001', '1001', '取现', 50, false)",
                     "('0001', '1122', '收款', null, false)", "('0009', '1002', '别家', 1, false)"}));
        connection.open("Data Source=" + db().string() + ";");
        model.set_connection(connection);
        model.open(kLines, {{"xmid", "0001"}}, "凭证表");
    }

    // Gives each row's display text for one column, top row first, so a whole column can be
    // compared at once.
    Rows column_texts(int column) const {
        Rows out;
        for (int row = 0; row < model.rowCount(); ++row) out.push_back(model.index(row, column).data().toString().toStdString());
        return out;
    }

    jet::Connection connection;
    QueryModel model;
};

TEST_F(QueryModelTest, ColumnsFromAListWithWidthsHiddenColumnsAndAmounts) {
    // Blanks and tabs around the names are trimmed. The widths apply by position, and a width of 0
    // hides that column. The last list marks column 2 as an amount column.
    model.set_columns(" 科目编码 ,\t摘要, 借方, 现金否, id", {60, 0, 90}, {2});
    QTableView view;
    view.horizontalHeader()->setDefaultSectionSize(73);
    model.show_in(view);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "科目编码");
    // Row numbers count from 1, so row index 1 shows 2.
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toInt(), 2);
    EXPECT_EQ(view.columnWidth(0), 60);
    EXPECT_TRUE(view.isColumnHidden(1));
    // Column 3 has no width in the list, so it keeps the view's default section size of 73.
    EXPECT_EQ(view.columnWidth(3), 73);
    // Amounts show with thousands separators and two decimals, and the null 借方 shows as empty
    // text.
    EXPECT_EQ(column_texts(2), (Rows{"1,234.50", "50.00", ""}));
    EXPECT_EQ(column_texts(4), (Rows{"1", "2", "3"}));  // not an amount column
    // Numbers are aligned right; a text stays left even where amounts are formatted.
    model.set_columns("科目编码,摘要,借方", {}, {1, 2});
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(model.index(0, 1).data(Qt::TextAlignmentRole).isValid());
    model.set_columns(" 科目编码 ,\t摘要, 借方, 现金否, id", {60, 0, 90}, {2});
    // A yes/no field is a check box, not text.
    EXPECT_EQ(model.index(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(column_texts(3), (Rows{"", "", ""}));
    // A shorter set leaves the columns after it.
    model.set_columns("摘要");
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(column_texts(0), (Rows{"存现", "取现", "收款"}));
    model.set_row_numbers(false);
    EXPECT_FALSE(model.headerData(1, Qt::Vertical).isValid());
}

TEST_F(QueryModelTest, HeaderSortAlternatesPerColumnAndKeepsTheRowsStatement) {
    model.set_columns("科目编码,借方");
    // The first click sorts 借方 ascending with the null first: 1122 (null), then 1001 (50), then
    // 1002 (1234.5). The second click on the same column reverses the order.
    model.header_sort(1);
    EXPECT_EQ(column_texts(0), (Rows{"1122", "1001", "1002"}));  // empty first
    model.header_sort(1);
    EXPECT_EQ(column_texts(0), (Rows{"1002", "1001", "1122"}));
    model.header_sort(0);
    EXPECT_EQ(column_texts(0), (Rows{"1001", "1002", "1122"}));
    // requery goes back to the statement's own order by id and drops the header sort.
    model.requery();
    EXPECT_EQ(column_texts(0), (Rows{"1002", "1001", "1122"}));
}

TEST_F(QueryModelTest, PostsByIdAndTheGridEditsOnlyItsEditableFields) {
    model.set_columns("科目编码,摘要");
    // The second argument is the message the grid shows when one of its posts fails.
    model.set_editable({"摘要"}, "改不了");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), "9999"));
    EXPECT_TRUE(model.setData(model.index(1, 1), "改过"));
    // A post addresses a row by its index and a field by its name; row 2 is 1122. The write is
    // matched by the row's id.
    model.post(2, "借方", 7.0);
    EXPECT_EQ(values("select 摘要 from 凭证表 where 科目编码='1001'"), Rows{"改过"});
    EXPECT_EQ(values("select 借方 from 凭证表 where 科目编码='1122'"), Rows{"7"});
    EXPECT_EQ(model.value(2, "借方").as_float(), 7.0);
    // Nothing of the other project's same code changed.
    EXPECT_EQ(values("select 摘要 from 凭证表 where xmid='0009'"), Rows{"别家"});
    // Row 3 is past the three rows, and the field name does not exist; both throw.
    EXPECT_THROW(model.post(3, "摘要", "越界"), jet::Error);
    EXPECT_THROW(model.post(0, "没有的字段", "x"), jet::Error);
}

// The rows were read before the table was filled anew: a post that finds
// no row of its id writes nothing and fails, through the grid with the
// caller's message.
TEST_F(QueryModelTest, APostWhoseRowIsGoneFailsAndKeepsTheValue) {
    model.set_columns("科目编码,摘要");
    model.set_editable({"摘要"}, "修改未能保存");
    // Deleting and re-inserting 1001 gives it a new id, so the held row's id no longer matches any
    // row in the table.
    sql({"delete from 凭证表 where 科目编码='1001'",
         "insert into 凭证表 (xmid, 科目编码, 摘要) values ('0001', '1001', '新导入')"});
    EXPECT_THROW(model.post(1, "摘要", "改过"), jet::Error);
    // Through the grid the failure returns false and shows the caller's message in a plain box.
    // The held text stays 取现, and the table keeps 新导入.
    EXPECT_FALSE(model.setData(model.index(1, 1), "改过"));
    EXPECT_EQ(boxes(), Rows{"plain: 修改未能保存"});
    EXPECT_EQ(column_texts(1), (Rows{"存现", "取现", "收款"}));
    EXPECT_EQ(values("select 摘要 from 凭证表 where 科目编码='1001'"), Rows{"新导入"});
}

TEST_F(QueryModelTest, AFailingSelectLeavesTheRowsHeld) {
    model.set_columns("摘要");
    // The failed open throws, and the model keeps its rows and its target table.
    EXPECT_THROW(model.open("select * from 没有的表"), jet::Error);
    EXPECT_EQ(column_texts(0), (Rows{"存现", "取现", "收款"}));
    // Posts still go to the table the rows came from.
    model.post(0, "摘要", "仍可写");
    EXPECT_EQ(values("select 摘要 from 凭证表 where 科目编码='1002' and xmid='0001'"), Rows{"仍可写"});
}

}  // namespace
