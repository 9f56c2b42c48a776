// The print commands and the sheet tools as the ribbon runs them: the
// add-in module connected to a small host whose printer records each job.

#include "addin/addin_module.h"
#include "addin_fixture.h"
#include "test_host.h"
#include "engine/project_info.h"
#include "os/os.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <QComboBox>
#include <QDialog>

namespace {

using addin_test::AddinFolderTest;

// Turns each print call into one string: the job kind, then the sheet names, the first after a
// blank and the rest after a comma. A test can then check the order and grouping of every job
// against one vector.
class RecordingPrinter final : public xl::Printer {
public:
    // One line per job: "print 一, 三" or "preview 三".
    void print(const std::vector<xl::Worksheet*>& sheets, bool preview) override {
        std::string job = preview ? "preview" : "print";
        // Only the first name follows a plain blank; after it the separator becomes ", ", so
        // printing 一 and 三 together records "print 一, 三".
        const char* separator = " ";
        for (xl::Worksheet* sheet : sheets) {
            job += separator + sheet->name();
            separator = ", ";
        }
        jobs.push_back(job);
    }
    std::vector<std::string> jobs;
};

// Handler names that module->invoke dispatches on. click asserts that invoke returns true, so a
// name the module does not resolve fails the test at the click.
constexpr const char* kPreview = "adxRibbonTab1Controls0Controls5Controls0Click";
constexpr const char* kPrint = "adxRibbonTab1Controls0Controls5Controls1Click";
constexpr const char* kPrintVisible = "adxRibbonTab1Controls0Controls5Controls3Click";
constexpr const char* kTidy = "adxRibbonTab1Controls0Controls1Controls5Click";
constexpr const char* kCopyTo = "adxRibbonTab1Controls0Controls1Controls6Click";
constexpr const char* kMark = "adxRibbonTab1Controls0Controls1Controls7Click";

class SheetCommands : public AddinFolderTest {
protected:
    // The order matters: the module connects to the host, the ribbon is parsed from the module's
    // own custom UI, and only then does start-up complete. The log is cleared afterwards so
    // start-up messages never reach shown(). curxminfo is reset first so that project state from
    // another test is not seen.
    void SetUp() override {
        AddinFolderTest::SetUp();
        engine::curxminfo = {};
        module = com::make<addin::TAddInModule>(folder);
        module->on_connection(host);
        host.ribbon_ = com::Ribbon::parse(module->custom_ui());
        module->on_startup_complete();
        host.messages->clear_log();
        host.app.set_printer(&printer);
    }
    // The module is disconnected, finalized and released before the global curxminfo and apppath
    // are reset, so the next test starts without them.
    void TearDown() override {
        module->on_disconnection();
        module->on_finalize();
        module = {};
        engine::curxminfo = {};
        engine::apppath.clear();
        AddinFolderTest::TearDown();
    }

    // A failed ASSERT inside this void helper ends only the helper, so the calling test goes on to
    // its later expectations.
    void click(const char* handler) { ASSERT_TRUE(module->invoke(handler)); }

    // Keeps only the message texts and drops their kinds, so expectations compare plain strings.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const ui::Message& m : host.messages->log()) out.push_back(m.text);
        return out;
    }

    // 一, 二 (hidden) and 三, with 三 active.
    xl::Workbook& three_sheets() {
        // A new workbook has a sheet 1, which is renamed; each add_after goes behind the sheet
        // just made, giving the order 一, 二, 三. Filling A1 on all three puts every sheet in use.
        // Selecting B2 on 三 makes 三 the active sheet that the checks expect.
        xl::Workbook& book = host.app.workbooks().add();
        book.sheets()[1].set_name("一");
        book.sheets().add_after(book.sheets()[1]).set_name("二");
        book.sheets().add_after(book.sheets()[2]).set_name("三");
        for (int i = 1; i <= 3; ++i) book.sheets()[i].cells(1, 1).set_value("表" + std::to_string(i));
        book.sheets()["二"].set_visible(xl::Visibility::hidden);
        book.sheets()["三"].cells(2, 2).select();
        return book;
    }

    addin_test::TestHost host;
    RecordingPrinter printer;
    com::Ptr<addin::TAddInModule> module;
};

// The jobs show 一 and 三 printed one at a time and then together, with the hidden 二 in none of
// them. Only 一's black-and-white flag is set, which shows that fitting runs on visible sheets
// only. 三 ends as the single selected, active sheet.
TEST_F(SheetCommands, PrintingTheVisibleSheetsLeavesTheHiddenOneAloneAndTheActiveOneActive) {
    xl::Workbook& book = three_sheets();
    click(kPrintVisible);
    EXPECT_EQ(printer.jobs, (std::vector<std::string>{"print 一", "print 三", "print 一, 三"}));
    EXPECT_EQ(host.app.active_sheet().name(), "三");
    std::vector<std::string> selected;
    for (xl::Worksheet* sheet : book.sheets().selected()) selected.push_back(sheet->name());
    EXPECT_EQ(selected, (std::vector<std::string>{"三"}));
    EXPECT_FALSE(book.sheets()["二"].page_setup().black_and_white) << "the hidden sheet is not fitted";
    EXPECT_TRUE(book.sheets()["一"].page_setup().black_and_white);
    EXPECT_TRUE(shown().empty());
}

// Both commands act on the sheet of the active cell. The cleared zoom shows that the sheet was
// fitted before the job went out.
TEST_F(SheetCommands, PreviewAndPrintTakeTheActiveCellsSheetFitted) {
    xl::Workbook& book = three_sheets();
    click(kPreview);
    click(kPrint);
    EXPECT_EQ(printer.jobs, (std::vector<std::string>{"preview 三", "print 三"}));
    EXPECT_FALSE(book.sheets()["三"].page_setup().zoom.has_value());
}

// With no workbook open, each of the three commands shows the same message once and sends no job.
TEST_F(SheetCommands, ThePrintCommandsWithoutAWorkbookSayWhatIsMissing) {
    for (const char* handler : {kPreview, kPrint, kPrintVisible}) click(handler);
    EXPECT_EQ(shown(), std::vector<std::string>(3, "无正在使用的EXCEL文件，请打开文件后继续"));
    EXPECT_TRUE(printer.jobs.empty());
}

// A sheet named 凭证表 counts as a copy target itself, so the command stops with a message and adds
// no template sheets: the count stays 1.
TEST_F(SheetCommands, CopyingATemplateSheetIsRefusedAndNothingElseHappens) {
    xl::Workbook& book = host.app.workbooks().add();
    book.sheets()[1].set_name("凭证表");
    click(kCopyTo);
    EXPECT_EQ(shown(), (std::vector<std::string>{"当前表是我们欲复制到的目标表，请另外选定原始表"}));
    EXPECT_EQ(book.sheets().count(), 1);
}

// The on_form hook runs while fmtotarget is shown. It captures the active sheet and the combo
// items at that moment, which proves the templates exist before the form opens and that 原始表 stays
// active.
TEST_F(SheetCommands, CopyingAnotherSheetMakesTheTemplatesAndOpensTheFormOnIt) {
    xl::Workbook& book = host.app.workbooks().add();
    book.sheets()[1].set_name("原始表");
    book.sheets()[1].cells(1, 1).set_value("科目代码");
    std::string active_when_shown;
    std::vector<std::string> offered;
    host.messages->on_form("fmtotarget", [&](QDialog& form) {
        active_when_shown = host.app.active_sheet().name();
        auto* combo = form.findChild<QComboBox*>("ComboBox1");
        for (int i = 0; i < combo->count(); ++i) offered.push_back(combo->itemText(i).toStdString());
    });
    click(kCopyTo);
    for (const char* name : {"凭证表", "科目表样7列", "科目表样9列"}) EXPECT_NE(book.sheets().find(name), nullptr) << name;
    EXPECT_EQ(active_when_shown, "原始表");
    EXPECT_EQ(offered, (std::vector<std::string>{"科目表样7列", "科目表样9列", "凭证表"}));
}

// 标题 on row 1 is removed by tidying, so 单位：元 moves up to A1 and the 1001 line lands on row 3,
// where marking writes 借. shown() also proves the order: the tidy question, the tidy message, then
// the mark message.
TEST_F(SheetCommands, TheTidyAndMarkCommandsWorkOnTheActiveCellsSheet) {
    xl::Workbook& book = host.app.workbooks().add();
    xl::Worksheet& sheet = book.sheets()[1];
    sheet.range("A1").set_value("标题");
    sheet.range("A2").set_value("单位：元");
    for (const char* c : {"A3", "B3", "C3"}) sheet.range(c).set_value("表头");
    sheet.range("A4").set_value("'1001");
    sheet.range("B4").set_value("库存现金");
    sheet.range("C4").set_value("空");
    click(kTidy);
    EXPECT_EQ(sheet.cells(1, 1).text(), "单位：元");
    click(kMark);
    EXPECT_EQ(sheet.cells(3, 3).text(), "借");
    EXPECT_EQ(shown(), (std::vector<std::string>{"是否要删除本期发生数的列？\r\n", "格式已整理完毕", "处理完毕！"}));
}

}  // namespace
