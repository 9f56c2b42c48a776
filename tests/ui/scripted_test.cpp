/*
 * Checks ui::ScriptedServices while it is installed through ui::ServicesScope. Each message box,
 * question, file or folder picker and modal form is recorded as a Message of kind, icon, caption
 * and text. Questions and pickers take answers from one queue whose front must match the kind
 * being asked. Forms run the script registered under their object name. The fixture installs a new
 * script for each test, and the scope puts the previous services back when the test ends; form
 * tests call test_app() before building any widget.
 */
#include "ui/scripted.h"

#include "app.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using ui::Icon;
using ui::Kind;
using ui::Message;

// Compares only kind, icon, caption and text, so each expected message in a test is written with
// just those four fields.
bool same(const Message& a, const Message& b) {
    return a.kind == b.kind && a.icon == b.icon && a.caption == b.caption && a.text == b.text;
}

// ASSERT_EQ returns from the helper when the counts differ, so the loop never indexes past either
// vector. Each mismatched entry reports its index, its kind as a number, its caption and its text.
void expect_log(const std::vector<Message>& got, const std::vector<Message>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(same(got[i], want[i]))
            << "message " << i << ": got kind " << static_cast<int>(got[i].kind) << " caption \"" << got[i].caption
            << "\" text \"" << got[i].text << "\"";
    }
}

// script is declared before scope, so the scope is built from it and destroyed first, restoring
// the previous services before the script itself goes.
class Scripted : public ::testing::Test {
protected:
    std::shared_ptr<ui::ScriptedServices> script = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{script};
};

TEST_F(Scripted, RecordsEveryBoxInOrderWithKindCaptionAndText) {
    // Answers are taken in the order queued and must match the kind of the question asked: two
    // yes/no answers first, then two ok/cancel answers, matching the four questions below.
    script->answer_yes_no(true);
    script->answer_yes_no(false);
    script->answer_ok_cancel(true);
    script->answer_ok_cancel(false);

    ui::ShowInfo("处理完毕！");
    ui::show_plain("用时约： 1分钟15秒");
    ui::show_plain("如果现金流量表不正确，\n\r或者在现金凭证中进行单独修改。");
    ui::show_error("no such table", "ledgerscope");
    EXPECT_TRUE(ui::ask_yes_no("附注提示", "您确认将数据导入账套 [0001 甲]，您继续吗？"));
    EXPECT_FALSE(ui::ask_yes_no("附注提示", "本操作将删除项目的原有数据，您继续吗？"));
    EXPECT_TRUE(ui::ask_ok_cancel(ui::Ask::information, "将要删除该项目及其相应的底稿，请确定！"));
    EXPECT_FALSE(ui::ask_ok_cancel(ui::Ask::confirmation, "是否要删除本期发生数的列？\r\n"));

    // ShowInfo adds the caption 提示 and the information icon. show_plain has neither. show_error
    // takes the text first, then the caption, with the stop icon. Ask::information becomes 信息 with
    // the information icon, and Ask::confirmation becomes 确认 with the question icon. Texts,
    // including \n\r and a trailing \r\n, are logged unchanged.
    expect_log(script->log(), {
        {Kind::info, Icon::information, "提示", "处理完毕！"},
        {Kind::plain, Icon::none, "", "用时约： 1分钟15秒"},
        {Kind::plain, Icon::none, "", "如果现金流量表不正确，\n\r或者在现金凭证中进行单独修改。"},
        {Kind::error, Icon::stop, "ledgerscope", "no such table"},
        {Kind::yes_no, Icon::question, "附注提示", "您确认将数据导入账套 [0001 甲]，您继续吗？"},
        {Kind::yes_no, Icon::question, "附注提示", "本操作将删除项目的原有数据，您继续吗？"},
        {Kind::ok_cancel, Icon::information, "信息", "将要删除该项目及其相应的底稿，请确定！"},
        {Kind::ok_cancel, Icon::question, "确认", "是否要删除本期发生数的列？\r\n"},
    });
    // Every queued answer was taken; a leftover count would mean a question was never asked.
    EXPECT_EQ(script->pending_answers(), 0u);
}

// With an empty queue, every question returns false and every picker returns nullopt or an empty
// list, and each call is still logged. Pickers log their filter or start folder as the text, with
// no caption or icon.
TEST_F(Scripted, UnansweredQuestionsAndPickersAreDeclined) {
    EXPECT_FALSE(ui::ask_yes_no("附注提示", "q"));
    EXPECT_FALSE(ui::ask_ok_cancel(ui::Ask::information, "q"));
    EXPECT_EQ(ui::open_file("*.xlsx|*.xlsx"), std::nullopt);
    EXPECT_TRUE(ui::open_files("*.xls|*.xlsx;*.xls;*.xlsm").empty());
    EXPECT_EQ(ui::save_file("*.xlsx|*.xlsx"), std::nullopt);
    EXPECT_EQ(ui::pick_folder("/home/a/项目文件夹"), std::nullopt);
    expect_log(script->log(), {
        {Kind::yes_no, Icon::question, "附注提示", "q"},
        {Kind::ok_cancel, Icon::information, "信息", "q"},
        {Kind::open_file, Icon::none, "", "*.xlsx|*.xlsx"},
        {Kind::open_files, Icon::none, "", "*.xls|*.xlsx;*.xls;*.xlsm"},
        {Kind::save_file, Icon::none, "", "*.xlsx|*.xlsx"},
        {Kind::pick_folder, Icon::none, "", "/home/a/项目文件夹"},
    });
}

TEST_F(Scripted, PickersAnswerFromTheQueueInOrder) {
    // Path answers carry the kind of picker they are for, while open_files takes a whole list
    // through answer_files.
    script->answer_path(Kind::open_file, "/data/科目余额表.xlsx");
    script->answer_files({"/data/a.xlsx", "/data/b.xls"});
    script->answer_path(Kind::save_file, "/out/合并");
    script->answer_path(Kind::pick_folder, "/home/a/项目文件夹/甲");
    script->answer_path(Kind::save_file, "");  // cancelled

    EXPECT_EQ(ui::open_file("*.xlsx|*.xlsx"), std::filesystem::path("/data/科目余额表.xlsx"));
    EXPECT_EQ(ui::open_files("*.xls|*.xls"),
              (std::vector<std::filesystem::path>{"/data/a.xlsx", "/data/b.xls"}));
    EXPECT_EQ(ui::save_file("*.xlsx|*.xlsx"), std::filesystem::path("/out/合并"));
    EXPECT_EQ(ui::pick_folder(), std::filesystem::path("/home/a/项目文件夹/甲"));
    // The empty path queued last reads back as nullopt, as a cancelled dialog would; pick_folder
    // above is called with no start folder.
    EXPECT_EQ(ui::save_file("*.xlsx|*.xlsx"), std::nullopt);
    EXPECT_EQ(script->pending_answers(), 0u);
}

TEST_F(Scripted, AnAnswerOfAnotherKindIsAScriptError) {
    // The front answer is for ok/cancel, so both a yes/no question and a file picker throw
    // ui::Error and leave it queued (pending stays 1). The matching ok/cancel question then takes
    // it and returns true.
    script->answer_ok_cancel(true);
    EXPECT_THROW(ui::ask_yes_no("附注提示", "q"), ui::Error);
    EXPECT_THROW(ui::open_file("*.xlsx|*.xlsx"), ui::Error);
    EXPECT_EQ(script->pending_answers(), 1u);
    EXPECT_TRUE(ui::ask_ok_cancel(ui::Ask::confirmation, "q"));
}

// The save question takes yes (保存), no (不保存) or cancel (取消); an empty
// queue is a cancel, as when the box is closed.
TEST_F(Scripted, TheSaveQuestionTakesYesNoOrCancel) {
    // Yes maps to save, no to discard and ok/cancel false to cancel; the fourth call finds the
    // queue empty and also gets cancel.
    script->answer_yes_no(true);
    script->answer_yes_no(false);
    script->answer_ok_cancel(false);
    EXPECT_EQ(ui::ask_save_changes("sheethost", "q"), ui::SaveReply::save);
    EXPECT_EQ(ui::ask_save_changes("sheethost", "q"), ui::SaveReply::discard);
    EXPECT_EQ(ui::ask_save_changes("sheethost", "q"), ui::SaveReply::cancel);
    EXPECT_EQ(ui::ask_save_changes("sheethost", "q"), ui::SaveReply::cancel);
    script->answer_ok_cancel(true);
    // An ok/cancel answer of true has no meaning here and throws. The log holds five entries, so
    // the throwing call was recorded as well.
    EXPECT_THROW(ui::ask_save_changes("sheethost", "q"), ui::Error);
    EXPECT_EQ(script->log().size(), 5u);
    EXPECT_EQ(script->log().front().kind, Kind::save_changes);
}

TEST_F(Scripted, ListenerSeesEachMessageAsItIsShown) {
    std::vector<std::string> seen;
    // The listener runs as each message is recorded, so seen fills in call order.
    script->on_record([&](const Message& m) { seen.push_back(m.text); });
    ui::ShowInfo("one");
    ui::show_plain("two");
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
}

// A small form: an edit, an OK button that accepts, and what it saw on
// accepting.
struct NameForm : QDialog {
    QLineEdit* edit = new QLineEdit(this);
    QPushButton* ok = new QPushButton(QStringLiteral("确定"), this);
    QString accepted_text;
    // Counts showEvent calls so a test can check that the form was shown exactly once.
    int shown = 0;

    NameForm() {
        // The object name is the key on_form looks up, and the window title becomes the caption
        // logged for the form.
        setObjectName(QStringLiteral("Tfmadddw"));
        setWindowTitle(QStringLiteral("建立新审计项目"));
        // The child object names are what a form script finds with findChild.
        edit->setObjectName(QStringLiteral("edtxm"));
        ok->setObjectName(QStringLiteral("btn1"));
        // Keeps the edit's text before accept() so the test can read what was accepted after the
        // dialog has closed.
        connect(ok, &QPushButton::clicked, this, [this] {
            accepted_text = edit->text();
            accept();
        });
    }
    void showEvent(QShowEvent* e) override {
        ++shown;
        QDialog::showEvent(e);
    }
};

// The script fills the edit and clicks OK, so run_modal returns Accepted, and the form has been
// shown once and is hidden afterwards. The log entry has kind form, the window title as caption
// and the object name as text.
TEST_F(Scripted, FormScriptFillsWidgetsAndPressesButtons) {
    test_app();
    script->on_form("Tfmadddw", [](QDialog& form) {
        form.findChild<QLineEdit*>(QStringLiteral("edtxm"))->setText(QStringLiteral("甲公司2013年审计"));
        form.findChild<QPushButton*>(QStringLiteral("btn1"))->click();
    });
    NameForm form;
    EXPECT_EQ(ui::run_modal(form), QDialog::Accepted);
    EXPECT_EQ(form.accepted_text, QStringLiteral("甲公司2013年审计"));
    EXPECT_EQ(form.shown, 1);
    EXPECT_FALSE(form.isVisible());
    expect_log(script->log(), {{Kind::form, Icon::none, "建立新审计项目", "Tfmadddw"}});
}

// With no script, or with a script that leaves the form open, run_modal still returns Rejected
// after showing the form once, as if the user had closed it. Nothing is accepted, and both runs
// are logged.
TEST_F(Scripted, FormWithoutScriptOrLeftOpenIsClosedAsByTheUser) {
    test_app();
    NameForm unscripted;
    EXPECT_EQ(ui::run_modal(unscripted), QDialog::Rejected);
    EXPECT_EQ(unscripted.shown, 1);

    script->on_form("Tfmadddw", [](QDialog& form) {
        form.findChild<QLineEdit*>(QStringLiteral("edtxm"))->setText(QStringLiteral("x"));
    });
    NameForm left_open;
    EXPECT_EQ(ui::run_modal(left_open), QDialog::Rejected);
    EXPECT_TRUE(left_open.accepted_text.isEmpty());
    EXPECT_EQ(script->log().size(), 2u);
}

// A message shown inside the script is logged after the form entry, at index 1. The exception
// thrown by the script leaves run_modal with the form already hidden.
TEST_F(Scripted, MessagesShownFromAFormAreRecordedAndFailuresReachTheCaller) {
    test_app();
    script->on_form("Tfmadddw", [](QDialog& form) {
        ui::ShowInfo("数据没有输入完整，请检查！");
        (void)form;
        throw std::runtime_error("handler failed");
    });
    NameForm form;
    EXPECT_THROW(ui::run_modal(form), std::runtime_error);
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(script->log().size(), 2u);
    EXPECT_EQ(script->log()[1].text, "数据没有输入完整，请检查！");
}

// Uses plain TEST so it controls the services itself. The inner scope routes to second and
// restores first on exit, and the last set_services puts the original back while returning first.
TEST(Services, SetServicesReturnsThePreviousAndTheScopeRestoresIt) {
    auto first = std::make_shared<ui::ScriptedServices>();
    auto second = std::make_shared<ui::ScriptedServices>();
    const auto original = ui::set_services(first);
    {
        ui::ServicesScope scope(second);
        ui::ShowInfo("inner");
    }
    ui::ShowInfo("outer");
    EXPECT_EQ(ui::set_services(original), first);
    ASSERT_EQ(second->log().size(), 1u);
    EXPECT_EQ(second->log()[0].text, "inner");
    ASSERT_EQ(first->log().size(), 1u);
    EXPECT_EQ(first->log()[0].text, "outer");
}

}  // namespace
