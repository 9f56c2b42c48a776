// Cells drawn on the grid and on a page: a number is shown whole, in
// General with fewer digits, or as "#"s, never cut; a column fitted to its figures shows them whole; a text
// running on over empty cells hides their gridlines.

#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "fixture.h"
#include "printing.h"
#include "sheet_model.h"
#include "sheet_view.h"
#include "text_recorder.h"
#include "xl/xl.h"

namespace {

using host_test::DrawnText;
using host_test::TextRecorder;

// What the grid draws for a sheet, in a window of 1000 by 500.
struct Drawn {
    std::vector<DrawnText> texts;
    std::vector<QLineF> lines;
    std::vector<QColor> line_colors;
};

Drawn grid_drawing(xl::Worksheet& sheet) {
    host::SheetModel model;
    model.set_sheet(&sheet);
    host::SheetView view(&model);
    view.resize(1000, 500);
    view.lay_out();
    view.show();
    QApplication::processEvents();
    TextRecorder recorder(1000, 500);
    view.viewport()->render(&recorder);
    return {recorder.texts(), recorder.lines(), recorder.line_colors()};
}

// What the sheet's first page draws.
Drawn page_drawing(xl::Worksheet& sheet) {
    TextRecorder recorder(4000, 4000, 300);
    {
        QPainter painter(&recorder);
        host::draw_page(painter, sheet, host::paper_layout(sheet), 0);
    }
    return {recorder.texts(), recorder.lines(), recorder.line_colors()};
}

const DrawnText* find(const std::vector<DrawnText>& texts, const QString& text) {
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == text; });
    return it == texts.end() ? nullptr : &*it;
}

bool all_hashes(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == '#'; });
}

struct Drawing {
    const char* name;
    Drawn (*draw)(xl::Worksheet&);
};
const Drawing drawings[] = {{"grid", grid_drawing}, {"page", page_drawing}};
void PrintTo(const Drawing& drawing, std::ostream* out) { *out << drawing.name; }

class CellDrawing : public testing::TestWithParam<Drawing> {
protected:
    void SetUp() override { host_test::ensure_qt_app(); }
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
};

// A figure too wide for its column shows "#"s across the cell (one at
// least, cut when the column is narrower), in any alignment; one that fits
// shows whole. A figure is never drawn cut.
TEST_P(CellDrawing, ANumberTooWideShowsHashesAndNeverACutFigure) {
    const struct {
        double column_width;
        xl::HAlign align;
        bool fits;
    } cases[] = {
        {5, xl::HAlign::general, false}, {5, xl::HAlign::left, false},   {5, xl::HAlign::center, false},
        {1, xl::HAlign::general, false}, {20, xl::HAlign::general, true}, {20, xl::HAlign::left, true},
    };
    int column = 1;
    for (const auto& c : cases) {
        const xl::Range cell = sheet.cells(1, column);
        cell.set_value(13347514.69);
        cell.set_number_format("#,##0.00");
        cell.set_horizontal_alignment(c.align);
        sheet.columns(column).set_column_width(c.column_width);
        ++column;
    }
    const std::vector<DrawnText> texts = GetParam().draw(sheet).texts;
    int figures = 0;
    int hashes = 0;
    for (const DrawnText& t : texts) {
        if (t.text == "13,347,514.69") {
            ++figures;
            EXPECT_TRUE(t.whole()) << "a figure is drawn whole";
        } else if (all_hashes(t.text)) {
            ++hashes;
        } else {
            ADD_FAILURE() << "drawn: " << t.text.toStdString();
        }
    }
    EXPECT_EQ(figures, 2);
    EXPECT_EQ(hashes, 4);
}

// A number in General too wide for its column shows as the spreadsheet
// program shows it: fewer decimals, then the scientific form, "#"s when not
// even that fits. What is drawn is drawn whole and reads as the value.
TEST_P(CellDrawing, ANumberInGeneralLosesDecimalsThenGoesScientificToFit) {
    enum class Shown { rounded, scientific, hashes };
    const struct {
        double value;
        double column_width;
        Shown shown;
    } cases[] = {
        {3.14159265358979, 5, Shown::rounded},      {-2.71828182845905, 6, Shown::rounded},
        {123456.789, 7, Shown::rounded},            {12345678901.0, 6, Shown::scientific},
        {-98765432109876.0, 9, Shown::scientific}, {3.14159265358979, 0.3, Shown::hashes},
    };
    int column = 1;
    for (const auto& c : cases) {
        sheet.cells(1, column).set_value(c.value);
        sheet.columns(column).set_column_width(c.column_width);
        ++column;
    }
    std::vector<DrawnText> texts = GetParam().draw(sheet).texts;
    ASSERT_EQ(texts.size(), std::size(cases));
    std::sort(texts.begin(), texts.end(), [](const DrawnText& a, const DrawnText& b) { return a.left < b.left; });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const QString shown = texts[i].text;
        SCOPED_TRACE(shown.toStdString());
        EXPECT_LT(shown.size(), QString::fromStdString(sheet.cells(1, int(i) + 1).text()).size());
        if (c.shown == Shown::hashes) {
            EXPECT_TRUE(all_hashes(shown));
            continue;
        }
        EXPECT_TRUE(texts[i].whole());
        EXPECT_EQ(shown.contains("E+"), c.shown == Shown::scientific);
        // Off by half a unit of the last digit shown at most.
        const QString mantissa = shown.section('E', 0, 0);
        const qsizetype point = mantissa.indexOf('.');
        const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
        const int exponent = shown.contains('E') ? shown.section('E', 1).toInt() : 0;
        EXPECT_NEAR(shown.toDouble(), c.value, 0.5 * std::pow(10.0, exponent - decimals) * 1.000001);
    }
}

// Figures in the papers' font, plain and bold, in a column fitted to them
// (the heading narrower): each is drawn whole.
TEST_P(CellDrawing, AnAutofittedColumnShowsItsFiguresWhole) {
    const double figures[] = {13347514.69, 13151226.69, 888888888.88, -4444444.44};
    sheet.cells(1, 2).set_value("期末数");
    for (int i = 0; i < 4; ++i) {
        const xl::Range cell = sheet.cells(i + 2, 2);
        cell.set_value(figures[i]);
        cell.set_number_format("#,##0.00");
        cell.set_font_name("宋体");
        cell.set_font_size(10);
        cell.set_bold(i % 2 == 1);
    }
    sheet.columns(2).autofit();
    const std::vector<DrawnText> texts = GetParam().draw(sheet).texts;
    for (int i = 0; i < 4; ++i) {
        const QString shown = QString::fromStdString(sheet.cells(i + 2, 2).text());
        const DrawnText* drawn = find(texts, shown);
        ASSERT_NE(drawn, nullptr) << shown.toStdString() << " is drawn";
        EXPECT_TRUE(drawn->whole()) << shown.toStdString();
    }
}

// The x of the vertical lines drawn from each row's top, rows top first.
std::vector<std::set<int>> vertical_lines_by_row(const std::vector<QLineF>& lines) {
    std::map<int, std::set<int>> rows;
    for (const QLineF& line : lines)
        if (line.x1() == line.x2() && line.y1() != line.y2())
            rows[int(std::lround(std::min(line.y1(), line.y2())))].insert(int(std::lround(line.x1())));
    std::vector<std::set<int>> result;
    for (const auto& [top, xs] : rows) result.push_back(xs);
    return result;
}

// A text running on over an empty cell hides the gridline between them;
// the gridline where it ends, and those of a row without text, show. (Rows
// 1 and 2 as the gridlines from their tops give them.)
TEST_P(CellDrawing, ATextRunningOnHidesTheGridlinesItCrosses) {
    xl::PageSetup setup = sheet.page_setup();
    setup.print_gridlines = true;
    sheet.set_page_setup(setup);
    sheet.cells(1, 1).set_value("被审计单位：演示");
    sheet.cells(2, 4).set_value(1);
    const std::vector<std::set<int>> rows = vertical_lines_by_row(GetParam().draw(sheet).lines);
    ASSERT_GE(rows.size(), 2u);
    std::set<int> hidden;
    std::set_difference(rows[1].begin(), rows[1].end(), rows[0].begin(), rows[0].end(),
                        std::inserter(hidden, hidden.end()));
    ASSERT_EQ(hidden.size(), 1u) << "one gridline is hidden";
    EXPECT_EQ(*hidden.begin(), *rows[1].upper_bound(0)) << "column A's right edge";
    EXPECT_TRUE(std::includes(rows[1].begin(), rows[1].end(), rows[0].begin(), rows[0].end()));
}

// A table ruled with thin lines shows each line once, one pixel on the
// grid as on paper: the line two cells share is drawn on one of them, not
// on both side by side.
TEST_P(CellDrawing, AThinBorderIsOneLineBetweenTwoCells) {
    sheet.range("B2:D4").set_borders(xl::BorderLine::thin);
    const Drawn drawn = GetParam().draw(sheet);
    std::vector<QLineF> black;
    for (std::size_t i = 0; i < drawn.lines.size(); ++i)
        if (drawn.line_colors[i] == QColor(Qt::black)) black.push_back(drawn.lines[i]);
    const std::vector<std::set<int>> rows = vertical_lines_by_row(black);
    ASSERT_EQ(rows.size(), 3u) << "the table's three rows";
    for (const std::set<int>& xs : rows) {
        EXPECT_EQ(xs.size(), 4u) << "a line left of B, between B, C and D, and right of D";
        for (auto x = xs.begin(); std::next(x) != xs.end(); ++x) EXPECT_GT(*std::next(x) - *x, 1) << "side by side";
    }
}

INSTANTIATE_TEST_SUITE_P(Host, CellDrawing, testing::ValuesIn(drawings),
                         [](const testing::TestParamInfo<Drawing>& info) { return std::string(info.param.name); });

}  // namespace
