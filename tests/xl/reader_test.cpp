// Reading sheets as other programs write them, and damaged or hostile
// workbooks: each of those is refused with a message that says what is
// wrong, within bounded memory and processor time (the open runs in a child
// process under limits, so a hang or a runaway allocation fails the case
// instead of the machine).

#include "fixtures.h"
#include "package_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace xltest::package;

// A sheet part that expands to `pieces` MiB of blanks (a well-formed start
// of a sheet, then spaces) from a few kilobytes, declaring the given size.
Entry expanding_sheet(std::uint32_t pieces, std::uint32_t declared_size) {
    const std::string mib(1 << 20, ' ');
    const std::string piece = deflated(mib, false);
    std::string stored;
    for (std::uint32_t i = 0; i < pieces; ++i) stored += piece;
    stored += deflated("", true);
    std::uint32_t crc = 0;
    const auto mib_crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(mib.data()), uInt(mib.size())));
    for (std::uint32_t i = 0; i < pieces; ++i) crc = std::uint32_t(crc32_combine(crc, mib_crc, 1 << 20));
    return {"xl/worksheets/sheet1.xml", stored, true, declared_size, crc};
}

TEST(XlDamaged, RefusedWithAMessageInBoundedTimeAndMemory) {
    const auto dir = xltest::scratch_dir("damaged");
    std::string sixteen_thousand_cells;
    for (int c = 0; c <= 16384; ++c) sixteen_thousand_cells += "<c><v>1</v></c>";
    auto bad_crc = plain("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMain + "\"><sheetData/></worksheet>");
    bad_crc.crc ^= 1;
    auto cut = expanding_sheet(4, 4 << 20);
    cut.stored.resize(cut.stored.size() / 2);
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"col_min_negative", sheet_xml("<cols><col min=\"-2000000000\" max=\"3\" width=\"20\" customWidth=\"1\"/></cols><sheetData/>"),
         "列号 -2000000000 超出 1..16384"},
        {"col_max_beyond", sheet_xml("<cols><col min=\"1\" max=\"16385\" width=\"20\" customWidth=\"1\"/></cols><sheetData/>"),
         "列号 16385 超出 1..16384"},
        {"row_zero", rows("<row r=\"0\"><c r=\"A0\"><v>1</v></c></row>"), "行号 0 超出 1..1048576"},
        {"row_int_max", rows("<row r=\"2147483647\"><c r=\"A2147483647\"><v>1</v></c></row>"),
         "行号 2147483647 超出 1..1048576"},
        {"row_beyond_long", rows("<row r=\"99999999999999999999\"><c><v>1</v></c></row>"), "行号"},
        {"row_after_last", rows("<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row><row><c><v>2</v></c></row>"),
         "行号 1048577 超出 1..1048576"},
        {"cell_column_beyond", rows("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), "列号 16385 超出 1..16384"},
        {"cells_past_last_column", rows("<row r=\"1\">" + sixteen_thousand_cells + "</row>"), "列号 16385 超出 1..16384"},
        {"zip_bomb", workbook_with(expanding_sheet(2000, 2000u << 20)), "压缩比超过 200 倍"},
        {"zip_bomb_declared_small", workbook_with(expanding_sheet(2000, 1 << 20)), "比包中所记的大小更大"},
        {"part_beyond_limit",
         workbook_with({"xl/worksheets/sheet1.xml", std::string(16 << 20, 'x'), false, 3000u << 20, 0}),
         "超过每个部件 2048 MB 的上限"},
        {"checksum", workbook_with(bad_crc), "校验和"},
        {"cut_short", workbook_with(cut), "数据不完整"},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string(c.name) + ".xlsx");
        write_zip(path, c.entries);
        const Outcome outcome = open_in_child(path);
        EXPECT_EQ(outcome.signal, 0) << c.name << " ended by signal " << outcome.signal;
        EXPECT_TRUE(outcome.message.starts_with("damaged:")) << c.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(path.string()), std::string::npos) << c.name << ": " << outcome.message;
    }
}

// Rows and cells in the reverse of their order, as a careless writer might
// leave them: read in their places, each cell of a column the last written,
// without a move of the whole sheet per row (the child's processor limit
// stands for "in bounded time").
TEST(XlDamaged, RowsAndCellsOutOfOrderAreReadInBoundedTime) {
    const auto dir = xltest::scratch_dir("damaged_order");
    const auto path = dir / "reversed.xlsx";
    constexpr int reversed_rows = 300000, wide_rows = 40;
    std::string xml;
    for (int r = wide_rows; r >= 1; --r) {
        const auto n = std::to_string(r);
        xml += "<row r=\"" + n + "\">";
        for (int c = xl::max_columns; c >= 1; --c)
            xml += "<c r=\"" + xl::column_letters(c) + n + "\"><v>" + std::to_string(c) + "</v></c>";
        xml += "<c r=\"A" + n + "\"><v>-1</v></c></row>";  // column A again: the later one holds
    }
    for (int r = wide_rows + reversed_rows; r > wide_rows; --r) {
        const auto n = std::to_string(r);
        xml += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>" + n + "</v></c></row>";
    }
    xml += "<row r=\"7\" hidden=\"1\"><c r=\"C7\"><v>77</v></c></row>";  // row 7 again, later in the file
    write_zip(path, rows(xml));
    const Outcome outcome = open_in_child(path);
    ASSERT_TRUE(outcome.opened) << outcome.message << " signal " << outcome.signal;

    xl::Application app;
    auto& sheet = app.workbooks().open(path).sheets()[1];
    EXPECT_EQ(sheet.cells(1, 1).value(), xl::Value::of_number(-1));
    EXPECT_EQ(sheet.cells(1, 2).value(), xl::Value::of_number(2));
    EXPECT_EQ(sheet.cells(wide_rows, xl::max_columns).value(), xl::Value::of_number(xl::max_columns));
    EXPECT_EQ(sheet.cells(7, 3).value(), xl::Value::of_number(77));
    EXPECT_EQ(sheet.cells(7, 4).value(), xl::Value::of_number(4));
    EXPECT_TRUE(sheet.rows(7).hidden());
    for (int r : {wide_rows + 1, wide_rows + 2, 150000, wide_rows + reversed_rows})
        EXPECT_EQ(sheet.cells(r, 2).value(), xl::Value::of_number(r)) << r;
    EXPECT_EQ(sheet.used_range().row_count(), wide_rows + reversed_rows);
}

// The last row and column themselves are read: the refusals above come from
// what each case changes.
TEST(XlDamaged, TheSheetsLastRowAndColumnAreRead) {
    const auto dir = xltest::scratch_dir("damaged_edges");
    const auto path = dir / "edges.xlsx";
    write_zip(path, sheet_xml("<cols><col min=\"2\" max=\"16384\" width=\"20\" customWidth=\"1\"/></cols>"
                              "<sheetData><row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row></sheetData>"));
    xl::Application app;
    auto& sheet = app.workbooks().open(path).sheets()["凭证表"];
    EXPECT_EQ(sheet.cells(1048576, 16384).value(), xl::Value::of_number(7));
    EXPECT_EQ(sheet.columns(16384).column_width(), sheet.columns(2).column_width());
    EXPECT_NE(sheet.columns(16384).column_width(), sheet.columns(1).column_width());
}

// Rows of every shape, many enough to be read in several batches on worker
// threads: each comes out as written, in order, whichever way it was read.
TEST(XlReader, RowsOfEveryShapeInABigSheet) {
    const auto dir = xltest::scratch_dir("reader_shapes");
    const auto path = dir / "shapes.xlsx";
    constexpr int rows_count = 70000;  // past 4 MiB: expanded ahead on a thread
    std::string xml;
    for (int i = 1; i <= rows_count; ++i) {
        const auto n = std::to_string(i);
        switch (i % 7) {
        case 0: xml += "<row r='" + n + "' ht=\"30\" customHeight=\"1\"><c><v>" + n + "</v></c><c t='s'><v>0</v></c></row>"; break;
        case 1: xml += "<row r=\"" + n + "\" hidden=\"1\"><c r=\"C" + n + "\" t=\"b\"><v>1</v></c></row>"; break;
        case 2:
            xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\">" +
                   (i == 2 ? "<f t=\"shared\" ref=\"B2:B30000\" si=\"0\">A2*2</f>" : "<f t=\"shared\" si=\"0\"/>") +
                   "<v>0</v></c></row>";
            break;
        case 3: xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>内联" + n + "</t></is></c></row>"; break;
        case 4: xml += "<row>\n  <c r=\"A" + n + "\"><v>" + n + "</v></c>\n</row>"; break;
        case 5: xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"e\"><v>#N/A</v></c><c r=\"B" + n + "\" t=\"s\"><v>1</v></c></row>"; break;
        case 6: xml += "<row r=\"" + n + "\"/>"; break;
        }
    }
    auto entries = rows(xml);
    entries.push_back(plain("xl/sharedStrings.xml", "<sst xmlns=\"" + kMain + "\"><si><t>共享</t></si><si><t>a&amp;b</t></si></sst>"));
    entries[3] = plain("xl/_rels/workbook.xml.rels",
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                       R"(<Relationship Id="s" Type=")" + kRels + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
                       R"(<Relationship Id="t" Type=")" + kRels + R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
    write_zip(path, entries);

    xl::Application app;
    auto& sheet = app.workbooks().open(path).sheets()[1];
    const xl::Block values = sheet.range(sheet.cells(1, 1), sheet.cells(rows_count, 3)).values();
    for (int i = 1; i <= rows_count; ++i) {
        const auto n = std::to_string(i);
        const auto number = xl::Value::of_number(i);
        std::vector<xl::Value> expected(3);
        switch (i % 7) {
        case 0: expected = {number, xl::Value::of_text("共享"), {}}; break;
        case 1: expected = {{}, {}, xl::Value::of_boolean(true)}; break;
        case 2: expected = {number, xl::Value::of_number(2.0 * i), {}}; break;  // computed, not the stored 0
        case 3: expected = {xl::Value::of_text("内联" + n), {}, {}}; break;
        case 4: expected = {number, {}, {}}; break;
        case 5: expected = {xl::Value::of_error("#N/A"), xl::Value::of_text("a&b"), {}}; break;
        }
        for (int c = 1; c <= 3; ++c) ASSERT_EQ(values.at(i, c), expected[std::size_t(c - 1)]) << "row " << i << " column " << c;
        if (i % 7 == 2) {
            ASSERT_EQ(sheet.cells(i, 2).formula(), "=A" + n + "*2") << "row " << i;
        }
        ASSERT_EQ(sheet.rows(i).hidden(), i % 7 == 1) << "row " << i;
        if (i % 7 == 0) {
            ASSERT_EQ(sheet.rows(i).row_height(), 30) << "row " << i;
        }
    }
}

}  // namespace
