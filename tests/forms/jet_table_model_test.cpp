/*
 * Drives JetTableModel directly on dg.mdb's 项目对应关系: declared columns, sorting, filtering and
 * writing edits back. SetUp opens a jet connection, declares three columns and a sort key, then
 * opens the table; the columns and sort are set before the open. Each committed cell is posted to
 * its database row at once. The tests then check the model's rows, flags and roles, the database's
 * rows and the message boxes.
 */
#include "engine/jet_table_model.h"
#include "forms_fixture.h"

#include <QPersistentModelIndex>

namespace {

using namespace forms_test;
using engine::JetColumn;
using engine::JetTableModel;

class TableModel : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        connection.open("Data Source=" + db().string() + ";");
        // Each column gives its field, title, width, read-only flag and background colour. is增加
        // has an empty title.
        model.set_columns({{"代码", "代码", 80, true, QColor(Qt::cyan)}, {"底稿名称", "底稿", 140, false, {}}, {"is增加", "", 0, false, {}}});
        model.set_sort("代码");
        model.open(connection, "项目对应关系");
    }

    // at() reads cells of the declared columns, so column 0 is always 代码.
    QModelIndex at(int row, int column) const { return model.index(row, column); }
    // The first column's texts, top to bottom.
    Rows texts() const {
        Rows out;
        for (int row = 0; row < model.rowCount(); ++row) out.push_back(at(row, 0).data().toString().toStdString());
        return out;
    }

    jet::Connection connection;
    JetTableModel model;
};

TEST_F(TableModel, ShowsTheDeclaredColumnsWithTitlesColoursAndWhatMayBeEdited) {
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString().toStdString(), "底稿");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString().toStdString(), "is增加");  // no title: the field
    EXPECT_EQ(texts(), (Rows{"1001", "1002", "1122", "2202"}));
    EXPECT_EQ(at(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::cyan));
    EXPECT_FALSE(model.flags(at(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(at(0, 1)) & Qt::ItemIsEditable);
    // A yes/no field is a check box, not text.
    EXPECT_TRUE(model.flags(at(0, 2)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(at(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model.setData(at(0, 0), "9999"));
}

// Each setData posts its row at once. Checking the yes/no column through CheckStateRole stores
// true.
TEST_F(TableModel, EachCommittedCellPostsItsRow) {
    EXPECT_TRUE(model.setData(at(2, 1), "应收账款"));
    EXPECT_TRUE(model.setData(at(2, 2), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(values("select 底稿名称 from 项目对应关系 where 代码='1122' and is增加"), Rows{"应收账款"});
    // A cleared cell holds no value.
    EXPECT_TRUE(model.setData(at(0, 1), ""));
    EXPECT_EQ(values("select count(*) from 项目对应关系 where 代码='1001' and 底稿名称 is null"), Rows{"1"});
}

// A single editable code column is declared. Writing 3001 moves the first row past 2202 in the
// sort.
TEST_F(TableModel, AnEditedRowThatMovesInTheSortKeepsTheViewsPlace) {
    model.set_columns({{"代码", "", 0, false, {}}});
    const QPersistentModelIndex current(at(0, 0));
    EXPECT_TRUE(model.setData(at(0, 0), "3001"));
    EXPECT_EQ(texts(), (Rows{"1002", "1122", "2202", "3001"}));
    // The persistent index follows the moved row to its new place, the last row.
    EXPECT_EQ(current.row(), 3);
}

// The table was filled anew after the grid read it: an edit of a row that
// is gone writes nothing, is told, and the row leaves the grid.
TEST_F(TableModel, AnEditOfARowNoLongerInTheTableFailsAndIsTold) {
    // The row is deleted from the database behind the model, which still shows 1122 at row 2.
    sql({"delete from 项目对应关系 where 代码='1122'"});
    // post_row throws jet::Error, and the model drops the vanished row.
    EXPECT_THROW(model.post_row(2, {{"底稿名称", jet::Value("新底稿甲")}}), jet::Error);
    EXPECT_EQ(texts(), (Rows{"1001", "1002", "2202"}));
    sql({"delete from 项目对应关系 where 代码='1002'"});
    // Through setData the same failure returns false and shows a plain box instead of throwing.
    // Row 1 is the deleted 1002.
    EXPECT_FALSE(model.setData(at(1, 1), "新底稿乙"));
    EXPECT_EQ(boxes(), Rows{"plain: 数据库中已没有这一行，修改未保存。"});
    EXPECT_EQ(values("select count(*) from 项目对应关系 where 底稿名称 in ('新底稿甲', '新底稿乙')"), Rows{"0"});
}

TEST_F(TableModel, FiltersKeepTheirTextAcrossAReopen) {
    // The escaped and quoted pattern matches codes containing "2": 1002, 1122 and 2202.
    model.set_filter("代码 like " + jet::quoted_literal("%" + jet::like_literal("2") + "%"));
    model.set_filtered(true);
    EXPECT_EQ(texts(), (Rows{"1002", "1122", "2202"}));
    sql({"insert into 项目对应关系 (xmid, 代码) values ('0001', '5201')"});
    // The reopen keeps the filter, so the newly inserted 5201 appears among the matches.
    model.reopen();
    EXPECT_EQ(texts(), (Rows{"1002", "1122", "2202", "5201"}));
    model.set_filtered(false);
    EXPECT_EQ(model.rowCount(), 5);
}

// Quotes and the characters _ % * ? [ ] in a keyword are matched literally. 9002's name would
// match the "_", "%*" and "[x]" keywords if those characters acted as wildcards, so only 9001 may
// appear.
TEST_F(TableModel, OutsideTextInAFilterIsTakenAsItStands) {
    sql({"insert into 项目对应关系 (xmid, 代码, 科目名称) values ('0001', '9001', 'O''Neil_%*?[x]')",
         "insert into 项目对应关系 (xmid, 代码, 科目名称) values ('0001', '9002', 'O''NeilAx')"});
    model.reopen();
    for (const char* name : {"O'Neil_%*?[x]", "_", "%*", "[x]"}) {
        model.set_filter("科目名称 like " + jet::quoted_literal("%" + jet::like_literal(name) + "%"));
        model.set_filtered(true);
        EXPECT_EQ(texts(), Rows{"9001"}) << name;
    }
}

}  // namespace
