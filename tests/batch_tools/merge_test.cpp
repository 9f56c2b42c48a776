// The merge tools: several workbook files into one workbook (from the merge
// window and from the batch window) and several sheets stacked into one,
// read back from the files they save.

#include "addin/fbatsheethb.h"
#include "addin/fbatxlshb.h"
#include "addin/fmanysheet.h"
#include "batch_fixture.h"
#include "fixtures.h"

#include <cctype>


namespace {

using namespace batch_test;

// Tests the merge tools end to end by writing workbooks to the fixture folder, scripting the file
// and save dialogs through the message double, pressing the window's buttons and reopening the
// saved result in a separate Application. Two pure functions, merged_sheet_name and stacked_path,
// are checked on their own first. FileMerge covers several files merged into one workbook from
// Tfmbatxlshb and from Tfmmanysheet with cztype 2. SheetStack covers sheets stacked into one from
// Tfmbatsheethb and from Tfmmanysheet with cztype 4. The constants are the exact "kind: text"
// lines that boxes() yields for each dialog and completion box.
constexpr const char* kMerged = "info: 多文件已合并为一个文件，完毕！";
constexpr const char* kStacked = "info: 表格合并完毕！";
constexpr const char* kMergeOpen = "open_files: *.xlsx;*.xls;*.xlsm|*.xlsx;*.xls;*.xlsm";
constexpr const char* kBatchOpen = "open_files: *.xls|*.xlsx;*.xls;*.xlsm";
constexpr const char* kMergeSave = "save_file: *.xlsx|*.xlsx;";

// The text follows the pattern, where each "#" stands for one digit.
bool like(const std::string& text, const std::string& pattern) {
    // Lengths are compared in bytes, so each Chinese character in UTF-8 must match byte for byte.
    // For example, like("a12", "a##") is true and like("a1x", "a##") is false.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i]) return false;
    return true;
}

// Column A and B of a sheet, row by row, as "a|b", up to the last used row.
Names two_columns(xl::Worksheet& sheet) {
    Names out;
    // Rows are counted from 1 whatever row the used range begins at. An empty sheet still gives
    // one row, "|".
    for (int r = 1; r <= sheet.used_range().last_row(); ++r)
        out.push_back(sheet.cells(r, 1).value().to_string() + "|" + sheet.cells(r, 2).value().to_string());
    return out;
}

TEST(MergedSheetName, BookNameWithoutExtensionAndPunctuationThenSixCharactersOfTheSheet) {
    struct Case {
        const char* book;
        const char* sheet;
        const char* name;
    };
    // The extension is cut first, then punctuation, then "_" and the trimmed sheet name cut to six
    // characters. For example, "a.b：c，d。e:f.xlsm" loses ".xls" and becomes "a.b：c，d。e:fm", then
    // its dots and marks go, giving "abcdefm". "ABCDEFGH" keeps "ABCDEF".
    const Case cases[] = {
        {"2023年报表.xlsx", "资产负债表明细", "2023年报表_资产负债表明"},
        {"甲.xls", " Sheet1 ", "甲_Sheet1"},
        {"a.b：c，d。e:f.xlsm", "x", "abcdefm_x"},  // ".xls" goes out of ".xlsm" too
        // 16 bytes of code page 936: eight Chinese characters.
        {"一二三四五六七八九十.xlsx", "表", "一二三四五六七八_表"},
        // The 16th byte would be the first half of 五: the half character is dropped.
        {"A一二三四五六七八.xlsx", "表", "A一二三四五六七_表"},
        {"  空格  .xlsx", "ABCDEFGH", "空格_ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        EXPECT_EQ(addin::merged_sheet_name(c.book, c.sheet), c.name);
    }
}

TEST(StackedPath, TheFullNameUpToTheFirstDotOfItsFileNameThenTheSuffix) {
    struct Case {
        const char* full_name;
        const char* output;
    };
    // The file name is cut at its first dot and "_合并.xlsx" is appended. Backslashes come out as
    // forward slashes, and dots in folder names are ignored.
    const Case cases[] = {
        {"D:\\审计\\年报.xlsx", "D:/审计/年报_合并.xlsx"},
        {"D:\\2023.12\\年报.xlsx", "D:/2023.12/年报_合并.xlsx"},
        {"/home/审计/年报.v2.xlsx", "/home/审计/年报_合并.xlsx"},
        {"/home/审计.2023/年报", "/home/审计.2023/_合并.xlsx"},  // no dot in the file name: its folder stays
        {"Book1", "_合并.xlsx"},  // never saved: Excel's current folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full_name);
        EXPECT_EQ(addin::stacked_path(c.full_name).string(), c.output);
    }
}

class FileMerge : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        // 一.xlsx gets a hidden 乙 and a 丙 carrying a formula, a fill and a column width, so the
        // copy can be checked for each. It is edited through its own Application, so the fixture's
        // excel opens nothing.
        first = saved_book("一.xlsx", {"甲", "乙", "丙"});
        xl::Application writer;
        xl::Workbook& book = writer.workbooks().open(first);
        book.sheets()["乙"].set_visible(xl::Visibility::hidden);
        book.sheets()["丙"].cells(2, 2).set_formula("=A1&\"!\"");
        book.sheets()["丙"].cells(2, 2).set_interior_color(0x00FFFF);
        book.sheets()["丙"].columns(2).set_column_width(30);
        book.save();
        second = saved_book("二.xlsx", {"子"});
    }

    // Runs the merge window with keep-name as given; whether it stayed open.
    bool merge(bool keep_names) {
        // The window is bound to the fixture's excel. The return value is whether it is still
        // visible after btn4: false means it closed after a completed merge.
        addin::Tfmbatxlshb window;
        window.setbook(excel);
        bool open = false;
        run(window, [&](QDialog& form) {
            widget<QCheckBox>(form, "chk1").setChecked(keep_names);
            press(form, "btn4");
            open = form.isVisible();
        });
        return open;
    }

    // Changes a saved workbook and saves it again.
    static void edit(const fs::path& file, const std::function<void(xl::Workbook&)>& change) {
        // A separate Application does the editing, so the fixture's excel keeps no workbook open.
        xl::Application writer;
        xl::Workbook& book = writer.workbooks().open(file);
        change(book);
        book.save();
    }

    fs::path first, second;
};

TEST_F(FileMerge, TheWindowAsLaidOut) {
    addin::Tfmbatxlshb window;
    EXPECT_EQ(window.objectName(), "fmbatxlshb");
    EXPECT_EQ(window.windowTitle(), "批量EXCEL文件合并");
    EXPECT_EQ(window.size(), QSize(517, 202));
    EXPECT_EQ(widget<QPushButton>(window, "btn4").text(), "多个EXCEL文件合并至一个EXCEL文件");
    EXPECT_EQ(widget<QCheckBox>(window, "chk1").text(), "保留原名");
    EXPECT_FALSE(widget<QCheckBox>(window, "chk1").isChecked());
    // These list and filter widgets exist in the window but stay hidden in this merge.
    for (const char* hidden : {"CheckListBox1", "lbl1", "edt1", "btn1", "btn3", "btn2"})
        EXPECT_TRUE(widget<QWidget>(window, hidden).isHidden()) << hidden;
    EXPECT_FALSE(widget<QPushButton>(window, "btn7").isHidden());
}

TEST_F(FileMerge, EveryVisibleSheetOfEachFileBecomesOneSheetOfTheSavedWorkbook) {
    // The answers are taken in the order the dialogs come: the file list for the open dialog, then
    // the path for the save dialog.
    messages->answer_files({first, second});
    messages->answer_path(ui::Kind::save_file, folder / "合并结果.xlsx");
    EXPECT_FALSE(merge(false));
    EXPECT_EQ(boxes(), (Names{kMergeOpen, kMergeSave, kMerged}));
    EXPECT_EQ(excel.workbooks().count(), 1) << "the sources are closed, the merged workbook stays open";
    EXPECT_TRUE(excel.display_alerts) << "given back when the window goes";
    xl::Application reader;
    xl::Workbook& merged = reader.workbooks().open(folder / "合并结果.xlsx");
    // Sheet1 is the new workbook's own sheet. The hidden 乙 is left out, and every copy is named by
    // book and sheet.
    EXPECT_EQ(sheet_names(merged), (Names{"Sheet1", "一_甲", "一_丙", "二_子"}));
    EXPECT_EQ(merged.sheets()["一_甲"].cells(1, 1).value().text, "甲");
    xl::Worksheet& copied = merged.sheets()["一_丙"];
    EXPECT_EQ(copied.cells(2, 2).formula(), "=A1&\"!\"");
    EXPECT_EQ(copied.cells(2, 2).interior_color(), 0x00FFFF);
    EXPECT_EQ(copied.columns(2).column_width(), 30);
    EXPECT_EQ(merged.sheets()["二_子"].cells(1, 1).value().text, "子");
}

TEST_F(FileMerge, KeepingTheNamesRenamesAnOlderSheetOfTheSameNameAside) {
    // 再.xlsx also has a 甲, whose B1 is set so the two copies can be told apart.
    const fs::path again = saved_book("再.xlsx", {"甲", "新"});
    edit(again, [](xl::Workbook& book) {
        book.sheets()["甲"].cells(1, 2).set_value("第二份");
    });
    messages->answer_files({first, again});
    messages->answer_path(ui::Kind::save_file, folder / "留名.xlsx");
    merge(true);
    xl::Application reader;
    xl::Workbook& merged = reader.workbooks().open(folder / "留名.xlsx");
    const Names names = sheet_names(merged);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "Sheet1");
    // The older 甲 is moved aside under 甲 followed by ten digits. Its B1 is empty, while the newer
    // 甲 holds "第二份".
    EXPECT_TRUE(like(names[1], "甲##########")) << names[1];
    EXPECT_EQ(Names(names.begin() + 2, names.end()), (Names{"丙", "甲", "新"}));
    EXPECT_EQ(merged.sheets()[names[1]].cells(1, 2).value().text, "");
    EXPECT_EQ(merged.sheets()["甲"].cells(1, 2).value().text, "第二份");
}

// A formula naming another sheet of its file names that sheet's copy, under
// its new name (quoted where the name needs it); a sheet the merge leaves
// out (hidden) keeps its name in the formula.
TEST_F(FileMerge, FormulasNamingAnotherSheetFollowItsRenamedCopy) {
    // The space in "成本 明细" forces quotes in the formula. 备用 is hidden, so it is not copied.
    const fs::path third = saved_book("三.xlsx", {"收入", "成本 明细", "备用"});
    edit(third, [](xl::Workbook& book) {
        book.sheets()["收入"].cells(2, 1).set_formula("='成本 明细'!A1&收入!A1");
        book.sheets()["成本 明细"].cells(2, 1).set_formula("=SUM(收入!B1:B3)+备用!A1");
        book.sheets()["备用"].set_visible(xl::Visibility::hidden);
    });
    messages->answer_files({third});
    messages->answer_path(ui::Kind::save_file, folder / "公式.xlsx");
    merge(false);
    xl::Application reader;
    xl::Workbook& merged = reader.workbooks().open(folder / "公式.xlsx");
    EXPECT_EQ(sheet_names(merged), (Names{"Sheet1", "三_收入", "三_成本 明细"}));
    EXPECT_EQ(merged.sheets()["三_收入"].cells(2, 1).formula(), "='三_成本 明细'!A1&三_收入!A1");
    // 备用 was left out, so its reference keeps the old name.
    EXPECT_EQ(merged.sheets()["三_成本 明细"].cells(2, 1).formula(), "=SUM(三_收入!B1:B3)+备用!A1");
}

// Keeping the names: a sheet that takes the name of an older one named
// aside gets the formulas of its own file, and the older one keeps those
// that named it before.
TEST_F(FileMerge, KeptNamesLeaveEachFormulaWithTheSheetOfItsOwnFile) {
    edit(first, [](xl::Workbook& book) {
        // 丙's formula points at its own file's 甲, which is later renamed aside.
        book.sheets()["丙"].cells(3, 3).set_formula("=甲!A1");
    });
    const fs::path again = saved_book("再.xlsx", {"新", "甲"});
    edit(again, [](xl::Workbook& book) {
        book.sheets()["新"].cells(2, 2).set_formula("=甲!A1");
    });
    messages->answer_files({first, again});
    messages->answer_path(ui::Kind::save_file, folder / "留名公式.xlsx");
    merge(true);
    xl::Application reader;
    xl::Workbook& merged = reader.workbooks().open(folder / "留名公式.xlsx");
    const Names names = sheet_names(merged);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_TRUE(like(names[1], "甲##########")) << names[1];
    // After the merge, 丙 follows the renamed 甲, while 新 keeps pointing at the 甲 of its own file.
    EXPECT_EQ(merged.sheets()["丙"].cells(3, 3).formula(), "=" + names[1] + "!A1");
    EXPECT_EQ(merged.sheets()["新"].cells(2, 2).formula(), "=甲!A1");
}

TEST_F(FileMerge, ATakenNameLeavesTheCopyWithExcelsOwnName) {
    // Two files named 甲 with a Sheet1 each.
    const fs::path xlsx = saved_book("甲.xlsx", {"Sheet1"});
    const fs::path xls = folder / "甲.xls";
    // The copy gives a second file whose base name is also 甲, with a Sheet1. Its copy cannot take
    // 甲_Sheet1 again.
    fs::copy_file(saved_book("乙.xlsx", {"Sheet1"}), xls);
    messages->answer_files({xlsx, xls});
    messages->answer_path(ui::Kind::save_file, folder / "同名.xlsx");
    merge(false);
    xl::Application reader;
    xl::Workbook& merged = reader.workbooks().open(folder / "同名.xlsx");
    const Names names = sheet_names(merged);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], "甲_Sheet1");
    EXPECT_NE(names[2], "甲_Sheet1");
    // The third sheet's A1 reads "Sheet1", so it is the second file's sheet under whatever name
    // Excel chose.
    EXPECT_EQ(merged.sheets()[3].cells(1, 1).value().text, "Sheet1");
    EXPECT_EQ(boxes().back(), kMerged);
}

TEST_F(FileMerge, ASaveNameWithoutExtensionGetsXlsxEvenInAFolderWithADot) {
    fs::create_directories(folder / "年报.2023");
    messages->answer_files({second});
    // The answered save path has no extension, and its folder name contains a dot.
    messages->answer_path(ui::Kind::save_file, folder / "年报.2023" / "结果");
    merge(false);
    // No file without an extension is written. The workbook is saved as 结果.xlsx and stays active.
    EXPECT_FALSE(fs::exists(folder / "年报.2023" / "结果"));
    EXPECT_EQ(excel.active_workbook().full_name(), (folder / "年报.2023" / "结果.xlsx").string());
    xl::Application reader;
    EXPECT_EQ(sheet_names(reader.workbooks().open(folder / "年报.2023" / "结果.xlsx")), (Names{"Sheet1", "二_子"}));
}

TEST_F(FileMerge, AFileTheUserHasOpenIsMergedAsItStandsAndStaysOpen) {
    xl::Workbook& open = excel.workbooks().open(second);
    // This change is never saved to disk. The merge copies the workbook as it is in memory.
    open.sheets()["子"].cells(1, 2).set_value("未保存");
    messages->answer_files({second});
    messages->answer_path(ui::Kind::save_file, folder / "已开.xlsx");
    merge(false);
    ASSERT_NE(excel.workbooks().find(second), nullptr);
    EXPECT_EQ(open.sheets()["子"].cells(1, 2).value().text, "未保存");
    // The user's workbook stays open, and it is still unsaved.
    EXPECT_FALSE(open.saved());
    xl::Application reader;
    EXPECT_EQ(reader.workbooks().open(folder / "已开.xlsx").sheets()["二_子"].cells(1, 2).value().text, "未保存");
}

TEST_F(FileMerge, ACancelledOpenDialogLeavesOneNewEmptyWorkbookAndSaysNothing) {
    // With no files answered, the open dialog counts as cancelled. The window stays open, and only
    // the new one-sheet workbook remains.
    EXPECT_TRUE(merge(false));
    EXPECT_EQ(boxes(), Names{kMergeOpen});
    ASSERT_EQ(excel.workbooks().count(), 1);
    EXPECT_EQ(sheet_names(excel.active_workbook()), Names{"Sheet1"});
}

TEST_F(FileMerge, ACancelledSaveKeepsTheMergedWorkbookOpenUnsaved) {
    // With no save path answered, the save is cancelled. The completion box still shows, and the
    // merged workbook stays open with no path.
    messages->answer_files({second});
    EXPECT_FALSE(merge(false));
    EXPECT_EQ(boxes(), (Names{kMergeOpen, kMergeSave, kMerged}));
    ASSERT_EQ(excel.workbooks().count(), 1);
    EXPECT_EQ(sheet_names(excel.active_workbook()), (Names{"Sheet1", "二_子"}));
    EXPECT_TRUE(excel.active_workbook().path().empty());
}

TEST_F(FileMerge, AFileThatIsNoWorkbookEndsTheMergeWithItsError) {
    std::ofstream(folder / "坏.xlsx") << "not a workbook";
    // The bad file sits between the two good ones. 一's sheets are merged, the error ends the run,
    // and 二 is never reached.
    messages->answer_files({first, folder / "坏.xlsx", second});
    EXPECT_TRUE(merge(false));
    const Names shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].rfind("error: ", 0), 0u);
    // The open-file and error boxes are the only two shown, so no save dialog comes.
    ASSERT_EQ(excel.workbooks().count(), 1) << "the merged workbook stays open";
    EXPECT_EQ(sheet_names(excel.workbooks()[1]), (Names{"Sheet1", "一_甲", "一_丙"}));
    EXPECT_TRUE(excel.display_alerts);
}

// The batch window's merge ends on the error too: the alerts are back at
// once, while the window is still open.
TEST_F(FileMerge, TheBatchWindowGivesTheAlertsBackWhenTheMergeFails) {
    std::ofstream(folder / "坏.xlsx") << "not a workbook";
    messages->answer_files({folder / "坏.xlsx"});
    addin::Tfmmanysheet window;
    // With cztype 2, Button6 of the batch window runs the file merge.
    window.set_aworkbook(excel);
    window.set_cztype(2);
    bool alerts = false;
    run(window, [&](QDialog& form) {
        press(form, "Button6");
        // Read right after the press, while the window is still open.
        alerts = excel.display_alerts;
    });
    EXPECT_EQ(boxes().back().rfind("error: ", 0), 0u);
    EXPECT_TRUE(alerts);
}

TEST_F(FileMerge, TheBatchWindowMergesUnderBookAndSheetNamesAndSwitchesAlertsOn) {
    struct Case {
        std::vector<fs::path> files;
        Names sheets;
    };
    const Case cases[] = {
        {{first, second}, {"Sheet1", "一_甲", "一_丙", "二_子"}},
        {{}, {"Sheet1"}},  // nothing chosen: the empty workbook is still saved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size());
        messages->clear_log();
        // Every workbook is closed and the output removed, so each case starts from nothing.
        excel.workbooks().close_all();
        fs::remove(folder / "批量.xlsx");
        messages->answer_files(c.files);
        messages->answer_path(ui::Kind::save_file, folder / "批量.xlsx");
        addin::Tfmmanysheet window;
        window.set_aworkbook(excel);
        window.set_cztype(2);
        bool open = true;
        // Button6 closes the window after the save in both cases.
        run(window, [&](QDialog& form) {
            press(form, "Button6");
            open = form.isVisible();
        });
        EXPECT_FALSE(open);
        EXPECT_TRUE(excel.display_alerts);
        EXPECT_EQ(boxes(), (Names{kBatchOpen, kMergeSave, kMerged}));
        xl::Application reader;
        EXPECT_EQ(sheet_names(reader.workbooks().open(folder / "批量.xlsx")), c.sheets);
    }
}

class SheetStack : public BatchTest {
protected:
    // A saved source workbook, open: sheets 甲, 乙, 丙 whose used ranges end
    // at rows 10, 5 and 20 (丙's begins at C5), and 丁.
    xl::Workbook& source() {
        // A1 of 丙 is cleared so its used range begins at C5. The merged C6:D6 is there to be
        // unmerged by the stacking.
        const fs::path file = saved_book("源.xlsx", {"甲", "乙", "丙", "丁"});
        xl::Workbook& book = excel.workbooks().open(file);
        book.sheets()["甲"].cells(10, 3).set_value("甲末");
        book.sheets()["乙"].cells(5, 1).set_value("乙末");
        xl::Worksheet& c = book.sheets()["丙"];
        c.cells(1, 1).clear();
        c.cells(5, 3).set_value("丙始");
        c.cells(20, 4).set_formula("=C5");
        c.range("C6:D6").merge();
        return book;
    }

    // Ticks the sheets in the window's list and stacks them.
    bool stack(const Names& ticked, bool batch_window = false) {
        std::unique_ptr<QDialog> window;
        // The same stack runs from either window: Tfmmanysheet with cztype 4 and Button5, or
        // Tfmbatsheethb with btn4.
        if (batch_window) {
            auto made = std::make_unique<addin::Tfmmanysheet>();
            made->set_aworkbook(excel);
            made->set_cztype(4);
            window = std::move(made);
        } else {
            auto made = std::make_unique<addin::Tfmbatsheethb>();
            made->setbook(excel);
            window = std::move(made);
        }
        bool open = true;
        run(*window, [&](QDialog& form) {
            tick(form, ticked);
            press(form, batch_window ? "Button5" : "btn4");
            open = form.isVisible();
        });
        return open;
    }

    // Following stacked_path, 源.xlsx gives 源_合并.xlsx in the same folder.
    fs::path output() const { return folder / "源_合并.xlsx"; }
};

TEST_F(SheetStack, TheWindowAsLaidOut) {
    addin::Tfmbatsheethb window;
    EXPECT_EQ(window.objectName(), "fmbatsheethb");
    EXPECT_EQ(window.windowTitle(), "选定多个表(sheets)  合并为一个表");
    EXPECT_EQ(window.size(), QSize(825, 434));
    EXPECT_EQ(widget<QPushButton>(window, "btn4").text(), "批量合并多个表（sheet)");
    EXPECT_EQ(widget<QPushButton>(window, "btn7").text(), "反选");
    EXPECT_EQ(widget<QLabel>(window, "lbl1").text(), "关键字筛选");
}

TEST_F(SheetStack, TickedSheetsStackOneBelowTheOtherMarkedWithTheirNames) {
    for (const bool batch_window : {false, true}) {
        SCOPED_TRACE(batch_window ? "batch window" : "sheet stack");
        messages->clear_log();
        excel.workbooks().close_all();
        fs::remove(output());
        xl::Workbook& book = source();
        // 丁 is hidden. It is ticked but still left out.
        book.sheets()["丁"].set_visible(xl::Visibility::hidden);
        EXPECT_FALSE(stack({"甲", "乙", "丙", "丁"}, batch_window));
        EXPECT_EQ(boxes(), Names{kStacked});
        EXPECT_FALSE(book.sheets()["丙"].range("C6").merge_cells()) << "unmerged in the source";
        xl::Application reader;
        xl::Worksheet& stacked = reader.workbooks().open(output()).sheets()[1];
        // 甲 takes rows 1–10, 乙 rows 11–15 and 丙 rows 16–35, since 丙's block counts from A1
        // although its data begins at C5. Each block moves one column right: 丙's C5 lands at D20
        // (16 + 4), and its formula cell D20 lands at E35, now reading =D20.
        EXPECT_EQ(stacked.used_range().last_row(), 35);
        Names column_a;
        for (const int r : {1, 10, 11, 15, 16, 35}) column_a.push_back(stacked.cells(r, 1).value().text);
        EXPECT_EQ(column_a, (Names{"甲", "甲", "乙", "乙", "丙", "丙"}));
        // Source column A lands in column B; each block from its sheet's A1.
        EXPECT_EQ(stacked.cells(1, 2).value().text, "甲");
        EXPECT_EQ(stacked.cells(10, 4).value().text, "甲末");
        EXPECT_EQ(stacked.cells(11, 2).value().text, "乙");
        EXPECT_EQ(stacked.cells(15, 2).value().text, "乙末");
        EXPECT_EQ(stacked.cells(16, 2).value().text, "");
        EXPECT_EQ(stacked.cells(20, 4).value().text, "丙始");
        EXPECT_EQ(stacked.cells(35, 5).formula(), "=D20");
    }
}

TEST_F(SheetStack, OnlyTickedVisibleSheetsAreStacked) {
    xl::Workbook& book = source();
    book.sheets()["甲"].set_visible(xl::Visibility::hidden);
    stack({"甲", "乙"});
    xl::Application reader;
    EXPECT_EQ(two_columns(reader.workbooks().open(output()).sheets()[1]),
              (Names{"乙|乙", "乙|", "乙|", "乙|", "乙|乙末"}));
}

TEST_F(SheetStack, NothingTickedSavesAnEmptyWorkbook) {
    source();
    // With nothing ticked, the window still closes and saves an output with one empty Sheet1.
    EXPECT_FALSE(stack({}));
    EXPECT_EQ(boxes(), Names{kStacked});
    xl::Application reader;
    xl::Workbook& saved = reader.workbooks().open(output());
    EXPECT_EQ(sheet_names(saved), Names{"Sheet1"});
    EXPECT_EQ(two_columns(saved.sheets()[1]), Names{"|"});
}

TEST_F(SheetStack, AnOlderOutputIsMovedAsideUnderTheTime) {
    source();
    // The first run writes 源_合并.xlsx holding 乙. The second run moves it aside before writing the
    // new output with 甲.
    stack({"乙"});
    excel.workbooks().close_all();
    source();
    stack({"甲"});
    Names files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    // In byte order '.' sorts before any digit, so the current output comes before the aside copy
    // with eight digits, "_" and six digits.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "源.xlsx");
    EXPECT_EQ(files[1], "源_合并.xlsx");
    EXPECT_TRUE(like(files[2], "源_合并########_######.xlsx")) << files[2];
    xl::Application reader;
    EXPECT_EQ(reader.workbooks().open(folder / files[2]).sheets()[1].cells(1, 1).value().text, "乙");
    EXPECT_EQ(reader.workbooks().open(output()).sheets()[1].cells(1, 1).value().text, "甲");
}

TEST_F(SheetStack, AWorkbookNeverSavedStacksIntoTheCurrentFolder) {
    const fs::path was = fs::current_path();
    // A never-saved workbook has no folder, so its output "_合并.xlsx" is relative. The current
    // folder is switched to the test folder and put back afterwards.
    fs::current_path(folder);
    book({"甲"});
    stack({"甲"});
    fs::current_path(was);
    xl::Application reader;
    EXPECT_EQ(two_columns(reader.workbooks().open(folder / "_合并.xlsx").sheets()[1]), Names{"甲|甲"});
}

// Formulas naming other sheets: a stacked sheet's cells are found in its
// block, a sheet left out gives its figure. Read back by openpyxl, which
// shows the saved values, as a program that does not calculate would.
TEST_F(SheetStack, FormulasNamingOtherSheetsKeepTheirFigures) {
    const fs::path file = saved_book("源.xlsx", {"甲", "乙", "丙"});
    xl::Workbook& book = excel.workbooks().open(file);
    xl::Worksheet& a = book.sheets()["甲"];
    a.cells(1, 2).set_formula("=乙!B2*2");
    a.cells(2, 2).set_formula("=SUM(乙!B2:B3)");
    a.cells(3, 2).set_formula("=丙!B2+1");
    a.cells(4, 2).set_formula("=B1+$B$2");
    a.cells(5, 2).set_formula("=SUM(乙!B:B)");
    xl::Worksheet& b = book.sheets()["乙"];
    b.cells(2, 2).set_value(10);
    b.cells(3, 2).set_value(5);
    book.sheets()["丙"].cells(2, 2).set_value(7);
    stack({"甲", "乙"});

    // 甲 fills rows 1 to 5, 乙 rows 6 to 8, each one column to the right.
    xl::Application reader;
    xl::Worksheet& stacked = reader.workbooks().open(output()).sheets()[1];
    Names formulas;
    for (int r = 1; r <= 5; ++r) formulas.push_back(stacked.cells(r, 3).formula());
    // References into stacked sheets move to their block: 乙!B2 sits in 乙's block from row 6, one
    // column right, so it becomes C7. 丙 is not stacked, so 丙!B2+1 is stored as 8. The whole-column
    // SUM is stored as its figure, 15.
    EXPECT_EQ(formulas, (Names{"=C7*2", "=SUM(C7:C8)", "8", "=C1+$C$2", "15"}));
    const std::string values = xltest::openpyxl("values '" + output().string() + "'");
    // The saved values: C1 = 10*2 = 20, C2 = 10+5 = 15, C4 = 20+15 = 35, and C7 holds 乙's 10.
    for (const char* line : {"cell\tC1\tnum\t20\n", "cell\tC2\tnum\t15\n", "cell\tC3\tnum\t8\n",
                             "cell\tC4\tnum\t35\n", "cell\tC5\tnum\t15\n", "cell\tC7\tnum\t10\n"})
        EXPECT_NE(values.find(line), std::string::npos) << line << values;
    // No "#" anywhere means no cell was saved with an error value.
    EXPECT_EQ(values.find("#"), std::string::npos) << values;
}

// A name the source workbook defines is not in the stacked one: the
// formula that uses it keeps its figure.
TEST_F(SheetStack, AFormulaOnANameOfTheSourceKeepsItsFigure) {
    // The openpyxl helper writes 源.xlsx before the fixture's excel opens it.
    xltest::openpyxl("named '" + (folder / "源.xlsx").string() + "'");
    excel.workbooks().open(folder / "源.xlsx");
    stack({"甲", "乙"});
    xl::Application reader;
    xl::Worksheet& stacked = reader.workbooks().open(output()).sheets()[1];
    // The formula using the source's name is stored as its figure, 13.
    EXPECT_EQ(stacked.cells(1, 2).formula(), "13");
    EXPECT_EQ(stacked.cells(2, 2).value().number, 0.13);
}

}  // namespace
