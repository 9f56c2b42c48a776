// Text that is not XML, or not what a part's grammar allows where it
// stands, is refused as damaged with a message naming the file and the
// part: never read as other figures. XML as other programs legitimately
// write it still opens.

#include "../support/nesting.h"
#include "fixtures.h"
#include "package_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::nested;

using namespace xltest::package;

const std::string kSheetPart = "xl/worksheets/sheet1.xml";
const std::string kStringsPart = "xl/sharedStrings.xml";

// A good sheet: A1 the shared string 乙, B1 7, A2 2.
const std::string kRows = R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1"><v>7</v></c></row>)"
                          R"(<row r="2"><c r="A2"><v>2</v></c></row>)";
const std::string kItems = "<si><t>甲</t></si><si><t>乙</t></si>";

struct Parts {
    std::string sheet = "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + kRows + "</sheetData></worksheet>";
    std::string strings = "<sst xmlns=\"" + kMain + "\">" + kItems + "</sst>";
    std::string workbook = "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRels +
                           "\"><sheets><sheet name=\"凭证表\" sheetId=\"1\" r:id=\"s\"/></sheets></workbook>";
    std::string styles;  // none when empty
    std::string types = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                        R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";
};

std::vector<Entry> package(const Parts& parts) {
    std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                       R"(<Relationship Id="s" Type=")" + kRels + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
                       R"(<Relationship Id="t" Type=")" + kRels + R"(/sharedStrings" Target="sharedStrings.xml"/>)";
    if (!parts.styles.empty()) rels += R"(<Relationship Id="u" Type=")" + kRels + R"(/styles" Target="styles.xml"/>)";
    rels += "</Relationships>";
    std::vector<Entry> entries = {
        plain("[Content_Types].xml", parts.types),
        plain("_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                             R"(<Relationship Id="r1" Type=")" + kRels +
                                 R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"),
        plain("xl/workbook.xml", parts.workbook),
        plain("xl/_rels/workbook.xml.rels", rels),
        plain(kSheetPart, parts.sheet),
        plain(kStringsPart, parts.strings)};
    if (!parts.styles.empty()) entries.push_back(plain("xl/styles.xml", parts.styles));
    return entries;
}

// The good package with `from` replaced by `to` in the sheet.
Parts sheet_with(const std::string& from, const std::string& to) {
    Parts parts;
    auto at = parts.sheet.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) parts.sheet.replace(at, from.size(), to);
    return parts;
}

Parts strings_with(const std::string& items) {
    Parts parts;
    parts.strings = "<sst xmlns=\"" + kMain + "\">" + items + "</sst>";
    return parts;
}

Parts sheet_inside(const std::string& inside) {
    Parts parts;
    parts.sheet = "<worksheet xmlns=\"" + kMain + "\">" + inside + "</worksheet>";
    return parts;
}


TEST(XlWellFormed, TheGoodPackageOfTheseCasesOpens) {
    const auto dir = xltest::scratch_dir("wellformed_good");
    write_zip(dir / "good.xlsx", package(Parts{}));
    xl::Application app;
    auto& sheet = app.workbooks().open(dir / "good.xlsx").sheets()[1];
    EXPECT_EQ(sheet.cells(1, 1).value(), xl::Value::of_text("乙"));
    EXPECT_EQ(sheet.cells(1, 2).value(), xl::Value::of_number(7));
    EXPECT_EQ(sheet.cells(2, 1).value(), xl::Value::of_number(2));
}

TEST(XlWellFormed, APartThatIsNotWellFormedOrBreaksItsGrammarIsRefusedNamingFileAndPart) {
    const auto dir = xltest::scratch_dir("wellformed_refused");
    struct Case {
        const char* name;
        Parts parts;
        std::string part;  // named in the message
    };
    Parts bad_workbook, bad_types, bad_styles, two_roots;
    bad_workbook.workbook.insert(bad_workbook.workbook.find("<sheets>"), "<bookViews><workbookView activeTab=1/></bookViews>");
    two_roots.workbook += "<workbook/>";
    bad_types.types.pop_back();  // the root's ">" cut off
    bad_styles.styles = "<styleSheet xmlns=\"" + kMain + "\"><cellXfs count=\"1\"><xf numFmtId=\"0\"></cellXfs></styleSheet>";
    const std::vector<Case> cases = {
        {"end_tag_without_its_lt", sheet_with("</row><row r=\"2\">", "/row><row r=\"2\">"), kSheetPart},
        {"end_tag_without_its_gt", sheet_with("<v>7</v></c>", "<v>7</v></c"), kSheetPart},
        {"control_byte_in_a_tag", sheet_with(" t=\"s\"", " \x01t=\"s\""), kSheetPart},
        {"string_index_beyond_32_bits", sheet_with("<v>1</v>", "<v>4294967296</v>"), kSheetPart},
        {"string_index_not_a_number", sheet_with("<v>1</v>", "<v>abc</v>"), kSheetPart},
        {"number_with_a_tail", sheet_with("<v>7</v>", "<v>7x</v>"), kSheetPart},
        {"number_not_finite", sheet_with("<v>7</v>", "<v>1e999</v>"), kSheetPart},
        {"attribute_without_quotes", sheet_with("r=\"B1\"", "r=B1"), kSheetPart},
        {"attributes_without_blank", sheet_with("r=\"A1\" t=\"s\"", "r=\"A1\"t=\"s\""), kSheetPart},
        {"attribute_twice", sheet_with("t=\"s\"", "t=\"s\" t=\"n\""), kSheetPart},
        {"lt_in_an_attribute", sheet_with("r=\"B1\"", "r=\"B<1\""), kSheetPart},
        {"end_tags_crossed", sheet_with("<v>7</v></c>", "<v>7</c></v>"), kSheetPart},
        {"text_in_a_row", sheet_with("<row r=\"2\">", "<row r=\"2\">2"), kSheetPart},
        {"element_in_a_value", sheet_with("<v>7</v>", "<v>7<b/></v>"), kSheetPart},
        {"element_a_row_cannot_hold", sheet_with("<row r=\"2\">", "<row r=\"2\"><f>1</f>"), kSheetPart},
        {"cell_of_another_row", sheet_with("r=\"B1\"", "r=\"B2\""), kSheetPart},
        {"cell_reference_digits_first", sheet_with("r=\"B1\"", "r=\"1B\""), kSheetPart},
        {"cell_type_unknown", sheet_with("r=\"B1\"", "r=\"B1\" t=\"x\""), kSheetPart},
        {"flag_not_a_flag", sheet_with("<row r=\"2\">", "<row r=\"2\" hidden=\"yes\">"), kSheetPart},
        {"style_not_an_index", sheet_with("r=\"B1\"", "r=\"B1\" s=\"-1\""), kSheetPart},
        {"date_not_a_date", sheet_with("r=\"B1\"><v>7</v>", "r=\"B1\" t=\"d\"><v>2024-13-45</v>"), kSheetPart},
        {"row_inside_cols", sheet_inside("<cols><col min=\"1\" max=\"1\" width=\"9\"/><row r=\"9\"><c r=\"A9\"><v>5</v></c></row></cols>"
                                         "<sheetData>" + kRows + "</sheetData>"),
         kSheetPart},
        {"stray_element_after_the_rows", sheet_with("</sheetData>", "<x/></sheetData>"), kSheetPart},
        {"column_width_not_a_number", sheet_inside("<cols><col min=\"1\" max=\"2\" width=\"abc\"/></cols><sheetData>" + kRows + "</sheetData>"),
         kSheetPart},
        {"document_type", sheet_with("<sheetData>", "<!DOCTYPE x [<!ENTITY a \"1\">]><sheetData>"), kSheetPart},
        {"encoding_not_utf8", [] {
             Parts p;
             p.sheet = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + p.sheet;
             return p;
         }(),
         kSheetPart},
        {"declaration_value_unquoted", [] {
             Parts p;
             p.sheet = "<?xml version=1.0?>" + p.sheet;
             return p;
         }(),
         kSheetPart},
        {"nested_deeper_than_any_sheet", sheet_with("<sheetData>", nested("<extLst>", "</extLst>", 300, "") + "<sheetData>"),
         kSheetPart},
        {"double_dash_in_a_comment", sheet_with("<sheetData>", "<!-- a -- b --><sheetData>"), kSheetPart},
        {"unknown_entity", strings_with("<si><t>&nbsp;</t></si><si><t>乙</t></si>"), kStringsPart},
        {"reference_to_a_control_character", strings_with("<si><t>&#1;</t></si><si><t>乙</t></si>"), kStringsPart},
        {"byte_that_is_not_utf8", strings_with("<si><t>\xff</t></si><si><t>乙</t></si>"), kStringsPart},
        {"cdata_end_in_text", strings_with("<si><t>a]]>b</t></si><si><t>乙</t></si>"), kStringsPart},
        {"text_outside_t", strings_with("<si>甲</si><si><t>乙</t></si>"), kStringsPart},
        {"strings_cut_short", [] {
             Parts p;
             p.strings.resize(p.strings.size() - 6);
             return p;
         }(),
         kStringsPart},
        {"string_items_nested_deep", strings_with("<si>" + nested("<r>", "</r>", 100000, "<t>甲</t>") + "</si><si><t>乙</t></si>"),
         kStringsPart},
        {"workbook_attribute_unquoted", bad_workbook, "xl/workbook.xml"},
        {"workbook_with_two_roots", two_roots, "xl/workbook.xml"},
        {"content_types_cut_short", bad_types, "[Content_Types].xml"},
        {"styles_tags_crossed", bad_styles, "xl/styles.xml"},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string(c.name) + ".xlsx");
        write_zip(path, package(c.parts));
        const Outcome outcome = open_in_child(path);
        EXPECT_EQ(outcome.signal, 0) << c.name << " ended by signal " << outcome.signal;
        EXPECT_TRUE(outcome.message.starts_with("damaged:")) << c.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(path.string()), std::string::npos) << c.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(c.part), std::string::npos) << c.name << ": " << outcome.message;
    }
}

// What the format allows, written as other programs may write it: other
// quotes, blanks, references, comments, a byte-order mark, CDATA.
TEST(XlWellFormed, XmlInEveryShapeTheFormatAllowsIsRead) {
    const auto dir = xltest::scratch_dir("wellformed_shapes");
    Parts parts;
    parts.sheet = "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n<!-- written by hand -->\n"
                  "<worksheet xmlns=\"" + kMain + "\"><sheetData>\n"
                  "<row r = '1' spans=\"1:2\" ><c r='A1' t = \"s\" ><v> 1 </v></c>"
                  "<c r=\"B1\"><v>+7</v><extLst><ext uri=\"x\"/></extLst></c>\n</row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>a&amp;b</v></c>"
                  "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> &#x4E2D;&#25991; </t></is></c>"
                  "<c r=\"C2\" t=\"b\"><v>true</v></c><c r=\"D2\" t=\"d\"><v>2024-01-31T12:00:00.5Z</v></c>"
                  "<c r=\"E2\" t=\"e\"><v>#N/A</v></c></row>"
                  "</sheetData></worksheet>";
    parts.strings = "<?xml version=\"1.0\"?><sst xmlns=\"" + kMain + "\"><si><t>甲</t></si>\n"
                    "<si><r><rPr><b/></rPr><t>乙</t></r><r><t><![CDATA[<丙>]]></t></r>"
                    "<rPh sb=\"0\" eb=\"1\"><t>yi</t></rPh><?app note?></si></sst>";
    write_zip(dir / "shapes.xlsx", package(parts));
    xl::Application app;
    auto& sheet = app.workbooks().open(dir / "shapes.xlsx").sheets()[1];
    EXPECT_EQ(sheet.cells(1, 1).value(), xl::Value::of_text("乙<丙>"));
    EXPECT_EQ(sheet.cells(1, 2).value(), xl::Value::of_number(7));
    EXPECT_EQ(sheet.cells(2, 1).formula(), "=\"a\"&\"b\"");
    EXPECT_EQ(sheet.cells(2, 2).value(), xl::Value::of_text(" 中文 "));
    EXPECT_EQ(sheet.cells(2, 3).value(), xl::Value::of_boolean(true));
    EXPECT_EQ(sheet.cells(2, 4).value(), xl::Value::of_number(45322.5));  // 2024-01-31 noon
    EXPECT_EQ(sheet.cells(2, 5).value(), xl::Value::of_error("#N/A"));
}

// Whatever a cell holds, the saved package is one the reader takes back:
// characters XML cannot carry are escaped, bytes that are not UTF-8 become
// U+FFFD, and a sheet's own rows stay inside its <sheetData>.
TEST(XlWellFormed, ASaveNeverWritesWhatTheReaderRefuses) {
    const auto dir = xltest::scratch_dir("wellformed_save");
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"控制\x01字符\x1f", "控制\x01字符\x1f"},
        {"坏\xff字节", "坏\xEF\xBF\xBD字节"},
        {"非字符\xEF\xBF\xBE", "非字符\xEF\xBF\xBE"},
        {"结束]]>标记", "结束]]>标记"},
        {"_x0041_ 与 &amp;", "_x0041_ 与 &amp;"},
    };
    {
        xl::Application app;
        auto& book = app.workbooks().add();
        auto& sheet = book.sheets()[1];
        sheet.set_name("表\x02一");
        for (std::size_t i = 0; i < texts.size(); ++i) sheet.cells(int(i) + 1, 1).set_value(xl::Value::of_text(texts[i].first));
        sheet.cells(1, 2).set_formula("=\"\x03\"&A1");
        book.save_as(dir / "saved.xlsx");
    }
    const Outcome outcome = open_in_child(dir / "saved.xlsx");
    ASSERT_TRUE(outcome.opened) << outcome.message;
    xl::Application app;
    auto& sheet = app.workbooks().open(dir / "saved.xlsx").sheets()[1];
    EXPECT_EQ(sheet.name(), "表一");  // XML cannot hold a control character in a name
    EXPECT_EQ(sheet.cells(1, 2).formula(), "=\"\x03\"&A1");
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(sheet.cells(int(i) + 1, 1).value(), xl::Value::of_text(texts[i].second)) << i;
}

}  // namespace
