// A second, independent reader and writer: openpyxl.

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(XlSecondReader, OpenpyxlReadsWhatWeWrite) {
    auto dir = xltest::scratch_dir("we_write");
    auto path = dir / "ours.xlsx";
    {
        xl::Application app;
        auto& book = app.workbooks().add();
        auto& ws = book.sheets()[1];
        ws.set_name("凭证");
        ws.cells(1, 1).set_value("摘要");
        ws.cells(1, 2).set_value(12.5);
        ws.cells(2, 1).set_value("2024-01-31");
        ws.cells(2, 2).set_formula("=B1*2");
        ws.cells(3, 1).set_value(xl::Value::of_boolean(false));
        ws.range("C1:D2").merge();
        ws.rows(4).set_row_height(0);
        auto setup = ws.page_setup();
        setup.orientation = 2;
        setup.zoom = std::nullopt;
        setup.fit_to_pages_wide = 1;
        setup.fit_to_pages_tall = 0;
        setup.left_margin = 56.7;
        setup.center_horizontally = true;
        setup.black_and_white = true;
        setup.print_title_rows = "$1:$3";
        ws.set_page_setup(setup);
        auto& hidden = book.sheets().add_after(ws);
        hidden.set_name("Hidden");
        hidden.set_visible(xl::Visibility::hidden);
        book.save_as(path);
    }
    EXPECT_EQ(xltest::openpyxl("dump " + path.string()),
              "sheet\t凭证\tvisible\n"
              "cell\tA1\tstr\t摘要\n"
              "cell\tB1\tnum\t12.5\n"
              "cell\tA2\tdate\t2024-01-31\n"
              "cell\tB2\tformula\t=B1*2\n"
              "cell\tA3\tbool\tFalse\n"
              "merge\tC1:D2\n"
              "hidden_row\t4\n"
              "page\tpaper=9 orientation=landscape fit=True wide=1 tall=0 left=0.7875 centred=True bw=True "
              "titles=$1:$3\n"
              "sheet\tHidden\thidden\n");
}

TEST(XlSecondReader, WeReadWhatOpenpyxlWrites) {
    auto dir = xltest::scratch_dir("they_write");
    auto path = dir / "theirs.xlsx";
    xltest::openpyxl("make " + path.string());
    xl::Application app;
    auto& book = app.workbooks().open(path);
    ASSERT_EQ(book.sheets().count(), 3);
    auto& ws = book.sheets()[1];
    EXPECT_EQ(ws.name(), "科目余额表");
    EXPECT_EQ(ws.cells(1, 1).value(), xl::Value::of_text("科目编码"));
    EXPECT_EQ(ws.cells(2, 1).value(), xl::Value::of_text("1001"));
    EXPECT_EQ(ws.cells(2, 3).value(), xl::Value::of_number(1500.25));
    EXPECT_EQ(ws.cells(2, 4).value().kind, xl::ValueKind::date);
    EXPECT_EQ(ws.cells(2, 4).text(), "2024-01-31");
    EXPECT_EQ(ws.cells(3, 3).formula(), "=SUM(C1:C2)");
    EXPECT_EQ(ws.cells(4, 1).merge_area().address(), "$A$4:$B$5");
    EXPECT_EQ(ws.rows(6).row_height(), 0);
    EXPECT_EQ(ws.cells(7, 1).interior_color(), 0x0000FF);  // red fill
    EXPECT_TRUE(ws.cells(7, 1).font().bold);
    EXPECT_EQ(book.sheets()[2].visible(), xl::Visibility::hidden);
    EXPECT_EQ(book.sheets()[3].visible(), xl::Visibility::very_hidden);
    EXPECT_EQ(ws.used_range().address(), "$A$1:$D$7");

    // Cells copied into a workbook of ours keep their look.
    auto& ours = app.workbooks().add();
    ws.range("A1:D7").copy(ours.sheets()[1].range("B2"));
    auto& copy = ours.sheets()[1];
    EXPECT_EQ(copy.cells(8, 2).interior_color(), 0x0000FF);
    EXPECT_TRUE(copy.cells(8, 2).font().bold);
    EXPECT_EQ(copy.cells(4, 4).formula(), "=SUM(D2:D3)");
    EXPECT_EQ(copy.cells(3, 5).text(), "2024-01-31");
    EXPECT_EQ(copy.cells(5, 2).merge_area().address(), "$B$5:$C$6");
}

}  // namespace
