#include "ui/qt_services.h"
#include "ui/translations.h"

#include "app.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ui::Icon;
using ui::Kind;

struct BoxCase {
    const char* name;
    ui::Message message;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

TEST(QtBoxes, EachKindGetsItsCaptionIconAndButtons) {
    test_app().setApplicationDisplayName(QStringLiteral("sheethost"));
    const BoxCase cases[] = {
        {"info", {Kind::info, Icon::information, "提示", "处理完毕！"}, "提示", QMessageBox::Information,
         QMessageBox::Ok},
        {"plain takes the application title", {Kind::plain, Icon::none, "", "ok"}, "sheethost",
         QMessageBox::NoIcon, QMessageBox::Ok},
        {"error", {Kind::error, Icon::stop, "ledgerscope", "failed"}, "ledgerscope", QMessageBox::Critical,
         QMessageBox::Ok},
        {"yes/no", {Kind::yes_no, Icon::question, "附注提示", "继续吗？"}, "附注提示", QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {"ok/cancel", {Kind::ok_cancel, Icon::information, "信息", "请确定！"}, "信息",
         QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel},
        {"save changes", {Kind::save_changes, Icon::question, "sheethost", "是否保存？"}, "sheethost",
         QMessageBox::Question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = ui::make_box(c.message);
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        EXPECT_EQ(box->text(), QString::fromStdString(c.message.text));
    }
}

TEST(QtBoxes, TheSaveQuestionNamesItsButtonsInChinese) {
    test_app();
    const auto box = ui::make_box({Kind::save_changes, Icon::question, "sheethost", "是否保存？"});
    EXPECT_EQ(box->button(QMessageBox::Save)->text(), QStringLiteral("保存"));
    EXPECT_EQ(box->button(QMessageBox::Discard)->text(), QStringLiteral("不保存"));
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST(QtBoxes, QtsOwnButtonsSpeakChineseOnceTheTranslationsAreLoaded) {
    test_app();
    ASSERT_TRUE(ui::load_qt_translations());
    const auto box = ui::make_box({Kind::ok_cancel, Icon::question, "确认", "继续吗？"});
    EXPECT_TRUE(box->button(QMessageBox::Cancel)->text().contains(QStringLiteral("取消")))
        << box->button(QMessageBox::Cancel)->text().toStdString();
}

TEST(QtBoxes, PickersAndFormsAreNoBoxes) {
    test_app();
    EXPECT_THROW(ui::make_box({Kind::open_file, Icon::none, "", "*.xlsx|*.xlsx"}), ui::Error);
    EXPECT_THROW(ui::make_box({Kind::form, Icon::none, "", "Tfmadddw"}), ui::Error);
}

TEST(QtBoxes, LineBreaksAreNormalisedForDisplayOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\n\rb", "a\nb"},
        {"a\r\nb", "a\nb"},
        {"a\rb\r\rc", "a\nb\n\nc"},
        {"使用提示：\n\r\n\r工作簿中无【凭证表】\n\r", "使用提示：\n\n工作簿中无【凭证表】\n"},
    };
    for (const auto& [given, shown] : cases) EXPECT_EQ(ui::display_text(given), QString::fromUtf8(shown)) << given;
    test_app();
    EXPECT_EQ(ui::make_box({Kind::plain, Icon::none, "t", "a\n\rb"})->text(), QStringLiteral("a\nb"));
}

TEST(QtBoxes, OldFiltersBecomeQtFilters) {
    const std::pair<const char*, const char*> cases[] = {
        {"*.xlsx|*.xlsx", "*.xlsx (*.xlsx)"},
        {"*.xlsx|*.xlsx;", "*.xlsx (*.xlsx)"},
        {"*.xls|*.xlsx;*.xls;*.xlsm", "*.xls (*.xlsx *.xls *.xlsm)"},
        {"Excel|*.xlsx|全部|*.*", "Excel (*.xlsx);;全部 (*.*)"},
        {"*.doc", "*.doc (*.doc)"},
        {"", ""},
    };
    for (const auto& [old, qt] : cases) EXPECT_EQ(ui::qt_filter(old), QString::fromUtf8(qt)) << old;
}

// Presses the button of the box that comes up next.
void press_when_shown(QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(button)->click();
    });
}

TEST(QtServices, QuestionsReportTheButtonPressed) {
    test_app();
    ui::QtServices qt;
    const ui::Message yes_no{Kind::yes_no, Icon::question, "附注提示", "继续吗？"};
    const ui::Message ok_cancel{Kind::ok_cancel, Icon::question, "确认", "继续吗？"};
    press_when_shown(QMessageBox::Yes);
    EXPECT_TRUE(qt.ask(yes_no));
    press_when_shown(QMessageBox::No);
    EXPECT_FALSE(qt.ask(yes_no));
    press_when_shown(QMessageBox::Ok);
    EXPECT_TRUE(qt.ask(ok_cancel));
    press_when_shown(QMessageBox::Cancel);
    EXPECT_FALSE(qt.ask(ok_cancel));
    press_when_shown(QMessageBox::Ok);
    qt.show({Kind::info, Icon::information, "提示", "处理完毕！"});
    const ui::Message save{Kind::save_changes, Icon::question, "sheethost", "是否保存？"};
    press_when_shown(QMessageBox::Save);
    EXPECT_EQ(qt.ask_save(save), ui::SaveReply::save);
    press_when_shown(QMessageBox::Discard);
    EXPECT_EQ(qt.ask_save(save), ui::SaveReply::discard);
    press_when_shown(QMessageBox::Cancel);
    EXPECT_EQ(qt.ask_save(save), ui::SaveReply::cancel);
}

TEST(QtServices, ABoxShownUnderTheBusyCursorTakesTheOrdinaryPointer) {
    test_app();
    ui::QtServices qt;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape inside = Qt::WaitCursor;
    QTimer::singleShot(0, [&] {
        inside = QApplication::overrideCursor()->shape();
        qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->button(QMessageBox::Ok)->click();
    });
    qt.show({Kind::info, Icon::information, "提示", "处理完毕！"});
    EXPECT_EQ(inside, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the command's cursor comes back";
    QApplication::restoreOverrideCursor();
}

TEST(QtServices, RunModalReturnsTheFormsResult) {
    test_app();
    ui::QtServices qt;
    QDialog form;
    QTimer::singleShot(0, &form, [&form] { form.done(7); });
    EXPECT_EQ(qt.run_modal(form), 7);
}

}  // namespace
