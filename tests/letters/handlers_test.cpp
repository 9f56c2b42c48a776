// The letter commands of the ribbon as the add-in runs them: the four lists
// opened with their hints, the letter command's preconditions and its two
// warnings, and a whole run on a saved list.

#include "../addin/addin_fixture.h"
#include "../addin/test_host.h"
#include "addin/addin_module.h"
#include "letters_fixture.h"

#include <fstream>

namespace {

using letters_test::LettersTest;
namespace fs = std::filesystem;

constexpr const char* kListHint =
    "按表头规定的内容填写列表，然后在菜单中选【函证第二步 生成WORD函证文件】来生成WORD版的函证！";
constexpr const char* kTradeHint =
    "按表头规定的内容填写列表，然后在菜单中选【第二步 列表生成相应的函证或信封】来生成WORD版的函证！";
constexpr const char* kCloseWord = "本程序会自动关闭全部WORD文档，因此操作前请您将需要保存的WORD文档进行保存";
constexpr const char* kCloseWordAgain = "按确定后会自动关闭所有WORD文档，您继续吗";
constexpr const char* kUnsaved = "当前文件未保存或无活动的工作簿文件！请检查。";
constexpr const char* kNoWorkbook = "无正在使用的EXCEL文件，请打开文件后继续";
// The handler of the letter command that several tests run.
constexpr const char* kLetters = "adxRibbonTab1Controls0Controls6Controls5Click";

// The host the add-in is connected to: the fixture's application and doubles.
class LetterCommands : public LettersTest {
protected:
    void SetUp() override {
        LettersTest::SetUp();
        addin_test::ensure_qt_app();
    }
    // The module is disconnected and finalized before the base fixture tears down the host's
    // doubles, and then released.
    void TearDown() override {
        if (module) {
            module->on_disconnection();
            module->on_finalize();
            module = {};
        }
        LettersTest::TearDown();
    }

    // Connects an add-in whose folder is addin_folder and runs a handler.
    void click(const std::string& handler, const fs::path& addin_folder) {
        // The module is created on the first click and reused after that, so every handler in a
        // test runs against the folder of the first click.
        if (!module) {
            module = com::make<addin::TAddInModule>(addin_folder);
            module->on_connection(host);
        }
        // invoke must report that it ran the handler.
        ASSERT_TRUE(module->invoke(handler)) << handler;
    }

    // A saved list and its template: what a whole run needs.
    xl::Workbook& saved_list() {
        // The sheet 存款 has a title row, the header 银行 / 账号 and one bank row. The leading
        // apostrophe keeps the account number as text, and the letter shows it as "1".
        xl::Workbook& book = write_list("list.xlsx", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
        // The template's table has a header, a placeholder row for 存款.账号 and an empty row. A whole
        // run fills in the placeholder.
        write_template("list.docx", [](doc::Builder& b) { b.table({{"账号"}, {"【存款.账号】"}, {}}); });
        return book;
    }

    addin_test::TestHost host{app, messages, desk};
    com::Ptr<addin::TAddInModule> module;
};

// Each handler opens its list from WPFORGE_ADDIN_DIR and shows one info box with its hint. The
// lists stay open, so four workbooks remain at the end.
TEST_F(LetterCommands, EachListOpensFromTheAddinFolderWithItsHint) {
    const struct {
        const char* handler;
        const char* file;
        const char* hint;
    } cases[] = {
        {"adxRibbonTab1Controls0Controls6Controls1Click", "银行函证.xlsx", kListHint},
        {"adxRibbonTab1Controls0Controls6Controls2Click", "往来询证函.xlsx", kListHint},
        {"adxRibbonTab1Controls2Controls2Controls3Click", "交易询证函.xlsx", kTradeHint},
        {"adxRibbonTab1Controls0Controls6Controls4Click", "信件封面.xlsx", kListHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        messages->clear_log();
        click(c.handler, WPFORGE_ADDIN_DIR);
        EXPECT_EQ(app.active_workbook().name(), c.file);
        ASSERT_EQ(messages->log().size(), 1u);
        EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
        EXPECT_EQ(messages->log()[0].caption, "提示");
        EXPECT_EQ(messages->log()[0].text, c.hint);
    }
    EXPECT_EQ(app.workbooks().count(), 4);
}

// The test's own folder is used, so the list is missing at first. Only the first line of each
// message is compared.
TEST_F(LetterCommands, AMissingOrDamagedListIsToldInsteadOfTheHint) {
    const fs::path list = folder / "银行函证.xlsx";
    const struct {
        const char* name;
        const char* bytes;  // the list's, none: missing
        std::string told;   // the message's first line
    } cases[] = {
        {"missing", nullptr, "没有找到函证列表文件，请检查插件文件夹：" + list.string()},
        {"damaged", "PK\x03\x04 cut short", "工作簿“" + list.string() + "”已损坏或不是 Excel 工作簿，无法打开。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear_log();
        // Only the damaged case writes bytes; the missing case runs first, before any file exists.
        if (c.bytes) std::ofstream(list, std::ios::binary) << c.bytes;
        click("adxRibbonTab1Controls0Controls6Controls1Click", folder);
        EXPECT_EQ(app.workbooks().count(), 0);
        ASSERT_EQ(messages->log().size(), 1u);
        EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
        const std::string& text = messages->log()[0].text;
        EXPECT_EQ(text.substr(0, text.find('\n')), c.told);
    }
}

// With no workbook open, neither warning about closing Word is asked.
TEST_F(LetterCommands, WithoutAWorkbookTheLetterCommandOnlySaysSo) {
    click(kLetters, folder);
    EXPECT_EQ(message_texts(), std::vector<std::string>{kNoWorkbook});
}

// The answers cancel at the first warning, or accept it and cancel at the second. The boxes shown
// are the warnings up to the cancelled one, nothing is written and the list stays saved. Closing
// it lets the next round start from a fresh list.
TEST_F(LetterCommands, CancellingEitherWarningWritesNothing) {
    for (const std::vector<bool>& answers : {std::vector<bool>{false}, std::vector<bool>{true, false}}) {
        SCOPED_TRACE(answers.size());
        xl::Workbook& book = saved_list();
        messages->clear_log();
        for (bool ok : answers) messages->answer_ok_cancel(ok);
        click(kLetters, folder);
        const std::vector<std::string> asked(
            {kCloseWord, kCloseWordAgain});
        EXPECT_EQ(message_texts(), std::vector<std::string>(asked.begin(), asked.begin() + answers.size()));
        for (const ui::Message& m : messages->log()) {
            EXPECT_EQ(m.kind, ui::Kind::ok_cancel);
            EXPECT_EQ(m.icon, ui::Icon::information);
        }
        EXPECT_FALSE(fs::exists(output()));
        EXPECT_EQ(book.sheets().find("总表"), nullptr);
        EXPECT_TRUE(book.saved());
        book.close();
    }
}

// Both warnings are accepted before the unsaved book is detected. No sheet is added and nothing is
// handed to the desktop to open.
TEST_F(LetterCommands, ANeverSavedWorkbookIsToldAndNothingIsWritten) {
    xl::Workbook& book = app.workbooks().add();
    book.sheets().item(1).range("A1").set_value("甲银行");
    messages->answer_ok_cancel(true);
    messages->answer_ok_cancel(true);
    click(kLetters, folder);
    EXPECT_EQ(message_texts(), (std::vector<std::string>{kCloseWord, kCloseWordAgain, kUnsaved}));
    EXPECT_EQ(messages->log()[2].kind, ui::Kind::info);
    EXPECT_EQ(book.sheets().count(), 1);
    EXPECT_TRUE(desk->requests().empty());
}

// The letters file is written with the account number from the list, and exactly one request asks
// the desktop to open it.
TEST_F(LetterCommands, BothWarningsAcceptedWriteTheLettersAndOpenThem) {
    saved_list();
    messages->answer_ok_cancel(true);
    messages->answer_ok_cancel(true);
    click(kLetters, folder);
    EXPECT_EQ(message_texts(), (std::vector<std::string>{kCloseWord, kCloseWordAgain, "函证的WORD文档生成完毕"}));
    ASSERT_TRUE(fs::exists(output()));
    EXPECT_EQ(letters_test::table_rows(doc::Document::open(output()).tables()[0]),
              (std::vector<std::string>{"账号", "1", ""}));
    ASSERT_EQ(desk->requests().size(), 1u);
    EXPECT_EQ(desk->requests()[0].target, output());
}

}  // namespace
