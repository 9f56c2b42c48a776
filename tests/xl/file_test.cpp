// Saving and opening: round trips, unmodelled parts, bad files.

#include "fixtures.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>

namespace {

std::string zip_entry(const std::filesystem::path& file, const std::string& name) {
    int error = 0;
    auto* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive) return "";
    std::string data;
    if (auto* entry = zip_fopen(archive, name.c_str(), 0)) {
        char buffer[4096];
        zip_int64_t n;
        while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) data.append(buffer, std::size_t(n));
        zip_fclose(entry);
    }
    zip_close(archive);
    return data;
}

void add_entry(const std::filesystem::path& file, const std::string& name, const std::string& data) {
    int error = 0;
    auto* archive = zip_open(file.c_str(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    auto* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(XlFile, RoundTripKeepsEveryModelledProperty) {
    auto dir = xltest::scratch_dir("round_trip");
    auto path = dir / "book.xlsx";
    {
        xl::Application app;
        auto& book = app.workbooks().add();
        auto& ws = book.sheets()[1];
        ws.set_name("审定表");
        ws.cells(1, 1).set_value("科目名称");
        ws.cells(1, 2).set_value(1234.5);
        ws.cells(1, 3).set_value(xl::Value::of_date(45322));
        ws.cells(1, 4).set_value(xl::Value::of_boolean(true));
        ws.cells(1, 5).set_formula("=B1*2");
        ws.cells(1, 6).set_value(xl::Value::of_text("  带空格 "));
        ws.cells(1, 7).set_value(xl::Value::of_text("a<b>&\"c\"\n第二行"));
        ws.cells(1, 8).set_value(xl::Value::of_error("#N/A"));
        ws.cells(2, 2).set_number_format("#,##0.00");
        ws.cells(2, 2).set_value(-5.25);
        ws.range("A3:C4").merge();
        ws.rows(5).set_row_height(0);
        ws.rows(6).set_row_height(30);
        ws.columns(2).set_column_width(25);
        ws.columns(3).set_column_width(0);
        ws.cells(7, 1).set_interior_color(15769326);
        ws.cells(7, 1).set_bold(true);
        ws.cells(7, 1).set_font_size(9);
        ws.cells(7, 1).set_horizontal_alignment(xl::HAlign::center);
        ws.cells(7, 1).set_wrap_text(true);
        ws.set_tab_color(255);
        auto setup = ws.page_setup();
        setup.orientation = 2;
        setup.zoom = std::nullopt;
        setup.fit_to_pages_tall = 0;
        setup.print_title_rows = "$1:$2";
        setup.left_margin = 56.7;
        ws.set_page_setup(setup);
        auto& hidden = book.sheets().add_after(ws);
        hidden.set_name("隐藏");
        hidden.set_visible(xl::Visibility::very_hidden);
        book.save_as(path);
        EXPECT_TRUE(book.saved());
        EXPECT_EQ(book.name(), "book.xlsx");
    }
    xl::Application app;
    auto& book = app.workbooks().open(path);
    ASSERT_EQ(book.sheets().count(), 2);
    auto& ws = book.sheets()[1];
    EXPECT_EQ(ws.name(), "审定表");
    EXPECT_EQ(ws.cells(1, 1).value(), xl::Value::of_text("科目名称"));
    EXPECT_EQ(ws.cells(1, 2).value(), xl::Value::of_number(1234.5));
    EXPECT_EQ(ws.cells(1, 3).value(), xl::Value::of_date(45322));
    EXPECT_EQ(ws.cells(1, 4).value(), xl::Value::of_boolean(true));
    EXPECT_EQ(ws.cells(1, 5).formula(), "=B1*2");
    EXPECT_EQ(ws.cells(1, 6).value().text, "  带空格 ");
    EXPECT_EQ(ws.cells(1, 7).value().text, "a<b>&\"c\"\n第二行");
    EXPECT_EQ(ws.cells(1, 8).value(), xl::Value::of_error("#N/A"));
    EXPECT_EQ(ws.cells(2, 2).text(), "-5.25");
    EXPECT_EQ(ws.cells(2, 2).number_format(), "#,##0.00");
    EXPECT_EQ(ws.cells(4, 2).merge_area().address(), "$A$3:$C$4");
    EXPECT_EQ(ws.rows(5).row_height(), 0);
    EXPECT_EQ(ws.rows(6).row_height(), 30);
    EXPECT_EQ(ws.columns(2).column_width(), 25);
    EXPECT_EQ(ws.columns(3).column_width(), 0);
    EXPECT_EQ(ws.cells(7, 1).interior_color(), 15769326);
    EXPECT_TRUE(ws.cells(7, 1).font().bold);
    EXPECT_EQ(ws.cells(7, 1).font().size, 9);
    EXPECT_EQ(ws.cells(7, 1).horizontal_alignment(), xl::HAlign::center);
    EXPECT_TRUE(ws.cells(7, 1).wrap_text());
    EXPECT_EQ(ws.tab_color(), 255);
    auto setup = ws.page_setup();
    EXPECT_EQ(setup.orientation, 2);
    EXPECT_FALSE(setup.zoom.has_value());
    EXPECT_EQ(setup.fit_to_pages_tall, 0);
    EXPECT_EQ(setup.print_title_rows, "$1:$2");
    EXPECT_NEAR(setup.left_margin, 56.7, 1e-9);
    EXPECT_EQ(book.sheets()[2].visible(), xl::Visibility::very_hidden);
    EXPECT_NE(zip_entry(path, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
}

TEST(XlFile, UnmodelledPartsSurviveASave) {
    auto dir = xltest::scratch_dir("carried");
    auto path = dir / "book.xlsx";
    {
        xl::Application app;
        auto& book = app.workbooks().add();
        book.sheets()[1].cells(1, 1).set_value("x");
        book.save_as(path);
    }
    add_entry(path, "customXml/item1.xml", "<root>keep me</root>");
    add_entry(path, "xl/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8));
    {
        xl::Application app;
        auto& book = app.workbooks().open(path);
        book.sheets()[1].cells(2, 1).set_value("y");
        book.save();
    }
    EXPECT_EQ(zip_entry(path, "customXml/item1.xml"), "<root>keep me</root>");
    EXPECT_EQ(zip_entry(path, "xl/media/image1.png"), std::string("\x89PNG\r\n\x1a\n", 8));
    xl::Application app;
    EXPECT_EQ(app.workbooks().open(path).sheets()[1].cells(2, 1).value().text, "y");
}

// A package written by hand: shared formulas, inline and rich strings,
// cells without references, a drawing relationship.
TEST(XlFile, ReadsWhatOtherWritersProduce) {
    auto dir = xltest::scratch_dir("hand_made");
    auto path = dir / "hand.xlsx";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    add_entry(path, "[Content_Types].xml",
              R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
              R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
              R"(<Default Extension="xml" ContentType="application/xml"/>)"
              R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
              R"(<Override PartName="/xl/worksheets/s.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
              R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
              R"(<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>)"
              R"(</Types>)");
    add_entry(path, "_rels/.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="r1" Type=")" + rels + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    add_entry(path, "xl/workbook.xml",
              "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rels +
                  "\"><sheets><sheet name=\"数据\" sheetId=\"7\" r:id=\"a\"/></sheets>"
                  "<definedNames><definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">数据!$1:$2</definedName>"
                  "</definedNames></workbook>");
    add_entry(path, "xl/_rels/workbook.xml.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="a" Type=")" + rels + R"(/worksheet" Target="worksheets/s.xml"/>)"
              R"(<Relationship Id="b" Type=")" + rels + R"(/sharedStrings" Target="/xl/sharedStrings.xml"/>)"
              R"(</Relationships>)");
    add_entry(path, "xl/sharedStrings.xml",
              "<sst xmlns=\"" + main +
                  "\"><si><t>plain</t></si><si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r>"
                  "<rPh sb=\"0\" eb=\"1\"><t>フ</t></rPh></si><si><t>a_x000D_b</t></si></sst>");
    add_entry(path, "xl/worksheets/s.xml",
              "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rels +
                  "\"><sheetData>"
                  "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><t>内联</t></is></c>"
                  "<c r=\"E1\" t=\"s\"><v>2</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><f t=\"shared\" ref=\"B2:B4\" si=\"0\">A2*2</f><v>2</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
                  "<row r=\"4\" ht=\"0.5\" customHeight=\"1\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/></c>"
                  "<c r=\"C4\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c></row>"
                  "</sheetData><drawing r:id=\"d1\"/></worksheet>");
    add_entry(path, "xl/worksheets/_rels/s.xml.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="d1" Type=")" + rels + R"(/drawing" Target="../drawings/drawing1.xml"/></Relationships>)");
    add_entry(path, "xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"urn:drawing\"/>");

    xl::Application app;
    auto& book = app.workbooks().open(path);
    auto& ws = book.sheets()["数据"];
    EXPECT_EQ(ws.cells(1, 1).value().text, "plain");
    EXPECT_EQ(ws.cells(1, 2).value().text, "富 文本");
    EXPECT_EQ(ws.cells(1, 3).value().text, "内联");
    EXPECT_EQ(ws.cells(1, 5).value().text, "a\rb");
    EXPECT_EQ(ws.cells(3, 2).formula(), "=A3*2");
    EXPECT_EQ(ws.cells(4, 2).formula(), "=A4*2");
    EXPECT_EQ(ws.cells(3, 2).value(), xl::Value::of_number(4));
    EXPECT_EQ(ws.cells(4, 3).value().text, "xy");
    EXPECT_EQ(ws.cells(4, 3).formula(), "=\"x\"&\"y\"");
    EXPECT_LT(ws.rows(4).row_height(), 1);
    EXPECT_EQ(ws.page_setup().print_title_rows, "$1:$2");

    ws.rows(1).insert();
    book.save();
    EXPECT_EQ(zip_entry(path, "xl/drawings/drawing1.xml"), "<xdr:wsDr xmlns:xdr=\"urn:drawing\"/>");
    EXPECT_NE(zip_entry(path, "xl/worksheets/_rels/s.xml.rels").find("drawing1.xml"), std::string::npos);
    EXPECT_NE(zip_entry(path, "xl/worksheets/s.xml").find("<drawing r:id=\"d1\"/>"), std::string::npos);
    EXPECT_EQ(xltest::openpyxl("dump " + path.string()),
              "sheet\t数据\tvisible\n"
              "cell\tA2\tstr\tplain\n"
              "cell\tB2\tstr\t富 文本\n"
              "cell\tC2\tstr\t内联\n"
              "cell\tE2\tstr\ta\rb\n"
              "cell\tA3\tnum\t1\n"
              "cell\tB3\tformula\t=A3*2\n"
              "cell\tA4\tnum\t2\n"
              "cell\tB4\tformula\t=A4*2\n"
              "cell\tB5\tformula\t=A5*2\n"
              "cell\tC5\tformula\t=\"x\"&\"y\"\n");
    xl::Application again;
    EXPECT_EQ(again.workbooks().open(path).sheets()[1].page_setup().print_title_rows, "$2:$3");
}

TEST(XlFile, MacroEnabledNameKeepsItsKind) {
    auto dir = xltest::scratch_dir("xlsm");
    xl::Application app;
    auto& book = app.workbooks().add();
    book.save_as(dir / "宏.xlsm");
    EXPECT_NE(zip_entry(dir / "宏.xlsm", "[Content_Types].xml").find("macroEnabled"), std::string::npos);
    book.save_as(dir / "plain.xlsx");
    EXPECT_EQ(zip_entry(dir / "plain.xlsx", "[Content_Types].xml").find("macroEnabled"), std::string::npos);
}

TEST(XlFile, BadFilesGiveAClearErrorAndChangeNothing) {
    auto dir = xltest::scratch_dir("bad");
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), ".xls"},
        {"broken.xlsx", "PK\x03\x04 this is not really a zip", "已损坏"},
        {"notes.xlsx", "just some text", "不是 Excel 工作簿"},
    };
    for (auto& c : cases) {
        auto path = dir / c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        xl::Application app;
        try {
            app.workbooks().open(path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const xl::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_EQ(app.workbooks().count(), 0);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
    // A zip without a workbook inside.
    auto empty_zip = dir / "other.xlsx";
    add_entry(empty_zip, "readme.txt", "hello");
    xl::Application app;
    EXPECT_THROW(app.workbooks().open(empty_zip), xl::Error);
    EXPECT_THROW(app.workbooks().open(dir / "missing.xlsx"), xl::Error);
}

TEST(XlFile, OpeningAnOpenFileReturnsIt) {
    auto dir = xltest::scratch_dir("open_twice");
    xl::Application app;
    auto& book = app.workbooks().add();
    book.save_as(dir / "a.xlsx");
    EXPECT_EQ(app.workbooks().find(dir / "." / "a.xlsx"), &book);
    EXPECT_EQ(&app.workbooks().open(dir / "a.xlsx"), &book);
    EXPECT_EQ(app.workbooks().count(), 1);
    auto& other = app.workbooks().add();
    EXPECT_THROW(other.save_as(dir / "a.xlsx"), xl::Error);
}

TEST(XlFile, NamesAndClosingWithOrWithoutSaving) {
    auto dir = xltest::scratch_dir("close");
    const auto path = dir / "底稿.xlsx";
    {
        xl::Application app;
        auto& book = app.workbooks().add();
        EXPECT_EQ(book.name(), book.full_name());
        book.sheets()[1].cells(1, 1).set_value("第一次");
        book.save_as(path);
        EXPECT_EQ(book.name(), "底稿.xlsx");
        EXPECT_EQ(book.full_name(), path.string());
        EXPECT_EQ(&app.workbooks().item("底稿.XLSX"), &book);

        book.sheets()[1].cells(1, 1).set_value("不保存");
        book.close(false);
        EXPECT_EQ(app.workbooks().count(), 0);
        auto& again = app.workbooks().open(path);
        EXPECT_EQ(again.sheets()[1].cells(1, 1).value().text, "第一次");

        again.sheets()[1].cells(1, 1).set_value("保存");
        again.close(true);
        EXPECT_EQ(app.workbooks().count(), 0);
    }
    xl::Application app;
    EXPECT_EQ(app.workbooks().open(path).sheets()[1].cells(1, 1).value().text, "保存");
}

TEST(XlFile, FailedSaveLeavesTheOldFile) {
    auto dir = xltest::scratch_dir("failed_save");
    xl::Application app;
    auto& book = app.workbooks().add();
    EXPECT_THROW(book.save(), xl::Error);
    EXPECT_THROW(book.save_as(dir / "no-such-folder" / "a.xlsx"), xl::Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

}  // namespace

namespace {

// Big sheets are compressed in pieces on worker threads: the pieces must
// join into one valid entry.
TEST(XlFile, BigSheetRoundTrip) {
    auto dir = xltest::scratch_dir("big");
    auto path = dir / "big.xlsx";
    constexpr int rows = 120000;
    {
        xl::Application app;
        auto& ws = app.workbooks().add().sheets()[1];
        xl::Block block(rows, 3);
        for (int r = 1; r <= rows; ++r) {
            block.at(r, 1) = xl::Value::of_number(r);
            block.at(r, 2) = xl::Value::of_text("摘要" + std::to_string(r % 1000));
            block.at(r, 3) = xl::Value::of_date(45000 + r % 400);
        }
        ws.cells(1, 1).set_values(block);
        ws.workbook().save_as(path);
    }
    EXPECT_GT(zip_entry(path, "xl/worksheets/sheet1.xml").size(), std::size_t(8 << 20));
    xl::Application app;
    auto& ws = app.workbooks().open(path).sheets()[1];
    EXPECT_EQ(ws.used_range().address(), "$A$1:$C$120000");
    auto values = ws.range("A1:C120000").values();
    for (int r : {1, 4096, 65536, rows}) {
        EXPECT_EQ(values.at(r, 1), xl::Value::of_number(r));
        EXPECT_EQ(values.at(r, 2).text, "摘要" + std::to_string(r % 1000));
        EXPECT_EQ(values.at(r, 3), xl::Value::of_date(45000 + r % 400));
    }
}

}  // namespace
