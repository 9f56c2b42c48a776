// Cell borders: which sides of which cells an edge lands on, what a saved
// workbook holds (read back by us and by openpyxl), and borders read from
// another program's file.

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using xl::BorderEdge;
using xl::BorderLine;

// The order in which drawn_sides lists the sides of each cell: left, top, right, bottom.
constexpr std::pair<BorderEdge, const char*> sides[] = {
    {BorderEdge::left, "left"}, {BorderEdge::top, "top"}, {BorderEdge::right, "right"}, {BorderEdge::bottom, "bottom"}};

// Every cell side of A1:E5 with a line, one "B2 left" a line, by rows.
std::string drawn_sides(xl::Worksheet& ws) {
    std::string out;
    // Only A1:E5 is scanned, so lines outside that square are never reported.
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            for (auto [side, name] : sides)
                if (ws.cells(r, c).border(side).line != BorderLine::none)
                    out += std::string(1, char('A' + c - 1)) + std::to_string(r) + " " + name + "\n";
    return out;
}

// An outer edge lands only on the cells along it. An inside edge lands on both facing sides of
// each neighbouring pair; inside_vertical, for example, gives B2 right and C2 left. Reading the
// edge back from the range yields the thin line with automatic colour.
TEST(XlBorders, EachEdgeLandsOnTheSidesExcelGivesIt) {
    struct Case {
        BorderEdge edge;
        const char* sides;
    };
    const Case cases[] = {
        {BorderEdge::left, "B2 left\nB3 left\n"},
        {BorderEdge::top, "B2 top\nC2 top\n"},
        {BorderEdge::right, "C2 right\nC3 right\n"},
        {BorderEdge::bottom, "B3 bottom\nC3 bottom\n"},
        {BorderEdge::inside_vertical, "B2 right\nC2 left\nB3 right\nC3 left\n"},
        {BorderEdge::inside_horizontal, "B2 bottom\nC2 bottom\nB3 top\nC3 top\n"},
    };
    for (const auto& c : cases) {
        // A new application for each case, so lines drawn by an earlier case cannot show up in a
        // later one.
        xl::Application app;
        // Sheets are numbered from 1; openpyxl lists this one as Sheet1.
        auto& ws = app.workbooks().add().sheets()[1];
        ws.range("B2:C3").set_border(c.edge, BorderLine::thin);
        EXPECT_EQ(drawn_sides(ws), c.sides) << int(c.edge);
        EXPECT_EQ(ws.range("B2:C3").border(c.edge), (xl::Border{BorderLine::thin, xl::automatic_color})) << int(c.edge);
    }
}

// B2:D2 is a single row, so it has no inside horizontal edge, but its three columns do have inside
// vertical edges. A single cell has neither.
TEST(XlBorders, InsideEdgesOfASingleRowOrColumnAreNone) {
    xl::Application app;
    auto& ws = app.workbooks().add().sheets()[1];
    ws.range("B2:D2").set_borders(BorderLine::thin);
    EXPECT_EQ(ws.range("B2:D2").border(BorderEdge::inside_horizontal).line, BorderLine::none);
    EXPECT_EQ(ws.range("B2:D2").border(BorderEdge::inside_vertical).line, BorderLine::thin);
    EXPECT_EQ(ws.range("B2").border(BorderEdge::inside_vertical).line, BorderLine::none);
}

TEST(XlBorders, RemovingAnEdgeRemovesTheLineFromBothCells) {
    xl::Application app;
    auto& ws = app.workbooks().add().sheets()[1];
    ws.range("A1:C1").set_borders(BorderLine::thin);
    // B1's left side is the line it shares with A1's right side, so clearing it removes A1's right
    // too.
    ws.range("B1").set_border(BorderEdge::left, BorderLine::none);
    EXPECT_EQ(drawn_sides(ws), "A1 left\nA1 top\nA1 bottom\n"
                               "B1 top\nB1 right\nB1 bottom\n"
                               "C1 left\nC1 top\nC1 right\nC1 bottom\n");
    // Cells left without a line or anything else are not kept.
    ws.range("A1:C1").set_borders(BorderLine::none);
    EXPECT_EQ(drawn_sides(ws), "");
    // With nothing left to keep, used_range falls back to $A$1.
    EXPECT_EQ(ws.used_range().address(), "$A$1");
}

// Lines set on rows 3:4 and on column G reach cells far out, such as column 200 and row 5000,
// while the used range stays within four rows. Rows 3:4 also get the inside edges between and
// across their cells. Column G's dotted line shows at the bottom of any of its cells, but not in
// column H.
TEST(XlBorders, WholeRowsAndColumnsTakeLinesWithoutACellPerRow) {
    xl::Application app;
    auto& ws = app.workbooks().add().sheets()[1];
    ws.rows(3, 4).set_borders(BorderLine::thin);
    ws.columns(7).set_border(BorderEdge::inside_horizontal, BorderLine::dotted);
    EXPECT_EQ(ws.cells(3, 200).border(BorderEdge::bottom).line, BorderLine::thin);
    EXPECT_EQ(ws.cells(4, 200).border(BorderEdge::top).line, BorderLine::thin);
    EXPECT_EQ(ws.cells(3, 200).border(BorderEdge::right).line, BorderLine::thin);
    EXPECT_EQ(ws.cells(3, 1).border(BorderEdge::left).line, BorderLine::thin);
    EXPECT_EQ(ws.cells(5000, 7).border(BorderEdge::bottom).line, BorderLine::dotted);
    EXPECT_EQ(ws.cells(5000, 8).border(BorderEdge::bottom).line, BorderLine::none);
    EXPECT_LE(ws.used_range().row_count(), 4);
}

TEST(XlBorders, AGridWithAnOutlineSurvivesSavingAndReadsTheSameInOpenpyxl) {
    auto path = xltest::scratch_dir("borders") / "grid.xlsx";
    {
        xl::Application app;
        auto& book = app.workbooks().add();
        auto& ws = book.sheets()[1];
        ws.cells(2, 2).set_bold(true);
        auto block = ws.range("B2:C3");
        // The thick outline is drawn over the thin grid, so the outer sides become thick while the
        // inside edges stay thin. Bold on B2 checks that a cell's font survives next to its
        // borders.
        block.set_borders(BorderLine::thin);
        block.border_around(BorderLine::thick, 0x0000FF);  // red
        ws.range("E5").set_border(BorderEdge::bottom, BorderLine::double_line, 0xFF0000);  // blue
        book.save_as(path);
    }
    xl::Application app;
    auto& ws = app.workbooks().open(path).sheets()[1];
    auto block = ws.range("B2:C3");
    const xl::Border thick_red{BorderLine::thick, 0x0000FF}, thin{BorderLine::thin, xl::automatic_color};
    for (auto edge : {BorderEdge::left, BorderEdge::top, BorderEdge::right, BorderEdge::bottom})
        EXPECT_EQ(block.border(edge), thick_red) << int(edge);
    EXPECT_EQ(block.border(BorderEdge::inside_vertical), thin);
    EXPECT_EQ(block.border(BorderEdge::inside_horizontal), thin);
    EXPECT_EQ(ws.range("E5").border(BorderEdge::bottom), (xl::Border{BorderLine::double_line, 0xFF0000}));
    EXPECT_TRUE(ws.cells(2, 2).font().bold);

    // openpyxl prints colours as ARGB hex, so 0x0000FF reads FFFF0000 and 0xFF0000 reads FF0000FF;
    // automatic colour reads auto.
    EXPECT_EQ(xltest::openpyxl("borders " + path.string()),
              "Sheet1!B2\tleft=thick:FFFF0000 top=thick:FFFF0000 right=thin:auto bottom=thin:auto\n"
              "Sheet1!C2\tleft=thin:auto top=thick:FFFF0000 right=thick:FFFF0000 bottom=thin:auto\n"
              "Sheet1!B3\tleft=thick:FFFF0000 top=thin:auto right=thin:auto bottom=thick:FFFF0000\n"
              "Sheet1!C3\tleft=thin:auto top=thin:auto right=thick:FFFF0000 bottom=thick:FFFF0000\n"
              "Sheet1!E5\tbottom=double:FF0000FF\n");
}

TEST(XlBorders, BordersOfAnotherProgramAreReadAndKept) {
    auto dir = xltest::scratch_dir("their_borders");
    // openpyxl writes this workbook itself, giving A7 a medium dashed left side in a set colour
    // and a double bottom in automatic colour.
    xltest::openpyxl("make " + (dir / "theirs.xlsx").string());
    xl::Application app;
    auto& book = app.workbooks().open(dir / "theirs.xlsx");
    auto& ws = book.sheets()[1];
    auto a7 = ws.range("A7");
    EXPECT_EQ(a7.border(BorderEdge::left), (xl::Border{BorderLine::medium_dashed, 0x50B000}));
    EXPECT_EQ(a7.border(BorderEdge::bottom), (xl::Border{BorderLine::double_line, xl::automatic_color}));
    EXPECT_EQ(a7.border(BorderEdge::top).line, BorderLine::none);
    // Another side added keeps the ones read.
    a7.set_border(BorderEdge::right, BorderLine::hair);
    book.save_as(dir / "ours.xlsx");
    auto listed = xltest::openpyxl("borders " + (dir / "ours.xlsx").string());
    // Only the sides with lines are listed, so top is absent, and the sheet name is the one
    // openpyxl gave the sheet.
    EXPECT_EQ(listed, "科目余额表!A7\tleft=mediumDashed:FF00B050 right=hair:auto bottom=double:auto\n");
}

}  // namespace
