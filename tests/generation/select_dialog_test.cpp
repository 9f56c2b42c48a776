// The paper selection dialog: the lines it is given, the ticks, and what it
// hands back for "确定" and for a close by the window button.

#include "app.h"
#include "engine/fselectdg.h"
#include "ui/scripted.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <functional>

namespace {

class SelectDialog : public ::testing::Test {
protected:
    void SetUp() override { test_app(); }

    // Shows the dialog with the lines, runs the user's actions on it and
    // returns what it hands back.
    std::vector<std::string> pick(const std::vector<std::string>& lines,
                                  const std::function<void(QListWidget&, QDialog&)>& act) {
        engine::Tfmselectdg form;
        form.setKmlist(lines);
        messages->on_form("fmselectdg", [&](QDialog& dialog) { act(*dialog.findChild<QListWidget*>("schecklistbox1"), dialog); });
        ui::run_modal(form);
        return form.kmlist();
    }

    static void press(QDialog& dialog, const char* button) { dialog.findChild<QPushButton*>(button)->click(); }

    // A left click on the item's tick box, as the user gives it.
    static void click_box(QListWidget& list, int row) {
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = list.visualItemRect(list.item(row));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QPointF at = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list).center();
        // A mouse of the test's own: the application's primary one would
        // outlive the test program's application at exit.
        const QPointingDevice mouse(QStringLiteral("test mouse"), 1, QInputDevice::DeviceType::Mouse,
                                    QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, &mouse);
            QApplication::sendEvent(list.viewport(), &event);
        }
    }

    const std::vector<std::string> lines = {"ZA货币资金.xlsx  >>借", "FD应付账款.xlsx  >>贷", "SA营业收入.xlsx  >>贷"};
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
};

TEST_F(SelectDialog, OkHandsBackTheTickedLinesInListOrder) {
    const auto picked = pick(lines, [](QListWidget& list, QDialog& dialog) {
        list.item(2)->setCheckState(Qt::Checked);
        list.item(0)->setCheckState(Qt::Checked);
        list.item(1)->setCheckState(Qt::PartiallyChecked);  // grey is not ticked
        press(dialog, "btn1");
    });
    EXPECT_EQ(picked, (std::vector<std::string>{lines[0], lines[2]}));
}

// One click ticks a paper and a second one unticks it: the box has no grey
// state that looks chosen and is not generated.
TEST_F(SelectDialog, OneClickOnABoxTicksItAndASecondUnticksIt) {
    std::vector<Qt::CheckState> seen;
    const auto picked = pick(lines, [&](QListWidget& list, QDialog& dialog) {
        click_box(list, 0);
        seen.push_back(list.item(0)->checkState());
        click_box(list, 2);
        click_box(list, 2);
        seen.push_back(list.item(2)->checkState());
        press(dialog, "btn1");
    });
    EXPECT_EQ(seen, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked}));
    EXPECT_EQ(picked, (std::vector<std::string>{lines[0]}));
}

TEST_F(SelectDialog, ClosingTheWindowHandsBackNothing) {
    const auto picked = pick(lines, [](QListWidget&, QDialog& dialog) {
        press(dialog, "btn2");
        dialog.close();
    });
    EXPECT_TRUE(picked.empty());
}

TEST_F(SelectDialog, TickAllClearAllAndDoubleClick) {
    EXPECT_EQ(pick(lines, [](QListWidget&, QDialog& dialog) {
                  press(dialog, "btn2");
                  press(dialog, "btn1");
              }), lines);
    EXPECT_TRUE(pick(lines, [](QListWidget&, QDialog& dialog) {
                    press(dialog, "btn2");
                    press(dialog, "btn3");
                    press(dialog, "btn1");
                }).empty());
    const auto toggled = pick(lines, [](QListWidget& list, QDialog& dialog) {
        list.setCurrentRow(1);
        emit list.itemDoubleClicked(list.item(1));
        list.setCurrentRow(2);
        emit list.itemDoubleClicked(list.item(2));
        emit list.itemDoubleClicked(list.item(2));
        press(dialog, "btn1");
    });
    EXPECT_EQ(toggled, (std::vector<std::string>{lines[1]}));
}

TEST_F(SelectDialog, LinesWrittenTwiceAreListedTwiceUnticked) {
    engine::Tfmselectdg form;
    form.setKmlist({"a  >>借"});
    form.setKmlist({"a  >>借", "b  >>贷"});
    const auto* list = form.findChild<QListWidget*>("schecklistbox1");
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.windowTitle().toStdString(), "选择您要生成的底稿名称");
    EXPECT_EQ(form.findChild<QPushButton*>("btn2")->text().toStdString(), "全选 ");
}

}  // namespace
