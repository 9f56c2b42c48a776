// A tiny workbook that repeats a range-carrying element 100,000 times
// (column ranges, merges, conditional formatting, hyperlinks, validations,
// defined names, print areas; or attributes of one tag) opens or is
// refused in time that grows with the file, not with copies times the width
// of the sheet (or times each other). The open runs in a child under a
// processor limit: a reader that walks a range column by column per copy
// (some twenty seconds per 30,000 copies) fails the case.

#include "fixtures.h"
#include "package_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace xltest::package;

constexpr int kCopies = 100000;

std::string repeated(const std::string& text) {
    std::string out;
    out.reserve(text.size() * kCopies);
    for (int i = 0; i < kCopies; ++i) out += text;
    return out;
}

const std::string kData = R"(<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><f>A1*2</f><v>2</v></c></row></sheetData>)";

// A workbook whose sheet holds before + the data + after, and whose
// workbook part holds names (in <definedNames>).
std::vector<Entry> book(const std::string& before, const std::string& after, const std::string& names = "") {
    auto entries = sheet_xml(before + kData + after);
    if (!names.empty()) {
        entries[2] = plain("xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRels +
                                                  "\"><sheets><sheet name=\"凭证表\" sheetId=\"1\" r:id=\"s\"/></sheets>"
                                                  "<definedNames>" + names + "</definedNames></workbook>");
    }
    return entries;
}

TEST(XlHostileRanges, EachRepeatedAHundredThousandTimesOpensOrIsRefusedWithoutWalkingTheRanges) {
    const auto dir = xltest::scratch_dir("hostile_ranges");
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        double column_a_width;   // when it opens: what column A shows (0: the default)
    };
    const std::vector<Case> cases = {
        {"whole_width_columns", book("<cols>" + repeated(R"(<col min="1" max="16384" width="20.7109375" customWidth="1"/>)") + "</cols>", ""),
         20},
        {"overlapping_columns",
         book("<cols>" + repeated(R"(<col min="2" max="16384" width="30.7109375" customWidth="1"/><col min="1" max="16383" width="10.7109375" customWidth="1"/>)") +
                  "</cols>",
              ""),
         10},
        {"merges", book("", "<mergeCells>" + repeated(R"(<mergeCell ref="A1:XFD1048576"/>)") + "</mergeCells>"), 0},
        {"conditional_formats",
         book("", repeated(R"(<conditionalFormatting sqref="A1:XFD1048576"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>0</formula></cfRule></conditionalFormatting>)")),
         0},
        {"hyperlinks", book("", "<hyperlinks>" + repeated(R"(<hyperlink ref="A1:XFD1048576" location="凭证表!A1"/>)") + "</hyperlinks>"), 0},
        {"data_validations",
         book("", "<dataValidations>" + repeated(R"(<dataValidation type="whole" sqref="A1:XFD1048576"><formula1>1</formula1></dataValidation>)") +
                      "</dataValidations>"),
         0},
        {"defined_names", book("", "", repeated(R"(<definedName name="全表">凭证表!$A$1:$XFD$1048576</definedName>)")), 0},
        {"attributes_of_one_tag", book("<sheetFormatPr defaultRowHeight=\"15\"" + [] {
             std::string attributes;
             for (int i = 0; i < kCopies; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
             return attributes;
         }() + "/>", ""),
         0},
        {"print_areas",
         book("", "", repeated(R"(<definedName name="_xlnm.Print_Area" localSheetId="0">凭证表!$A$1:$XFD$1048576</definedName>)")), 0},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string(c.name) + ".xlsx");
        write_zip(path, c.entries);
        const Outcome outcome = open_in_child(path);
        EXPECT_EQ(outcome.signal, 0) << c.name << " ended by signal " << outcome.signal;
        EXPECT_TRUE(outcome.opened || outcome.message.starts_with("damaged:")) << c.name << ": " << outcome.message;
        if (!outcome.opened) continue;
        xl::Application app;
        auto& sheet = app.workbooks().open(path).sheets()[1];
        EXPECT_EQ(sheet.cells(1, 2).value(), xl::Value::of_number(2)) << c.name;
        if (c.column_a_width > 0) {
            EXPECT_EQ(sheet.columns(1).column_width(), c.column_a_width) << c.name;
        }
        if (c.column_a_width == 10) {
            EXPECT_EQ(sheet.columns(16384).column_width(), 30) << c.name;
        }
    }
}

}  // namespace
