#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "fixture.h"
#include "main_window.h"
#include "session.h"
#include "ui/scripted.h"

namespace {

class HostWindow : public host_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        session = std::make_unique<host::Session>(messages, nullptr);
        session->load_addins(com::Registry::load(registry_file));
        session->startup_complete();
        window = std::make_unique<host::MainWindow>(*session);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        session.reset();
    }

    template <class W>
    W* find(const char* name) const {
        return window->findChild<W*>(name);
    }
    QString cell_text(int row, int column) const {
        return window->grid()->model()->index(row - 1, column - 1).data().toString();
    }

    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    std::unique_ptr<host::Session> session;
    std::unique_ptr<host::MainWindow> window;
};

TEST_F(HostWindow, ShowsTheHostTabAndTheAddinTabWithItsControls) {
    QTabWidget* ribbon = window->ribbon();
    ASSERT_EQ(ribbon->count(), 2);
    EXPECT_EQ(ribbon->tabText(0), "文件");
    EXPECT_EQ(ribbon->tabText(1), "测试");
    ASSERT_NE(find<QToolButton>("m1"), nullptr);
    EXPECT_EQ(find<QToolButton>("m1")->text(), "菜单  一 ");
    EXPECT_EQ(find<QToolButton>("b3"), nullptr) << "hidden controls are not shown";
    QMenu* menu = find<QToolButton>("m1")->menu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"甲", "-", "乙"}));
    // The command bar was made visible at start-up.
    QToolBar* bar = find<QToolBar>("Custom 1");
    ASSERT_NE(bar, nullptr);
}

TEST_F(HostWindow, ClicksReachTheAddinAndACaptionChangeShowsAtOnce) {
    find<QToolButton>("m1")->menu()->actions().at(0)->trigger();
    ASSERT_EQ(messages->log().size(), 3u);
    EXPECT_EQ(messages->log()[2].text, "你好");

    find<QToolButton>("b4")->click();
    QApplication::processEvents();
    ASSERT_NE(find<QLabel>("g1.label"), nullptr);
    EXPECT_EQ(find<QLabel>("g1.label")->text(), "  新名字  ");
    // An unknown handler does nothing.
    find<QToolButton>("b5")->click();
    QApplication::processEvents();
    EXPECT_EQ(messages->log().size(), 3u);
}

TEST_F(HostWindow, TheGridEditsShowsFormulasPastesAndFollowsTheActiveCell) {
    find<QToolButton>("host.new")->click();
    QApplication::processEvents();
    EXPECT_EQ(find<QTabBar>("workbooks")->count(), 1);
    EXPECT_EQ(find<QTabBar>("sheets")->tabText(0), "Sheet1");

    QAbstractItemModel* model = window->grid()->model();
    EXPECT_TRUE(model->setData(model->index(0, 0), "=1+2", Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(0, 1), "12.5", Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(cell_text(1, 1), "=1+2");
    EXPECT_EQ(cell_text(1, 2), "12.5");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "B");

    window->grid()->setCurrentIndex(model->index(2, 1));
    EXPECT_EQ(session->application().active_cell().address(), "$B$3");
    QApplication::clipboard()->setText("a\tb\n=A1\t2\n");
    window->paste();
    QApplication::processEvents();
    EXPECT_EQ(cell_text(3, 2), "a");
    EXPECT_EQ(cell_text(3, 3), "b");
    EXPECT_EQ(cell_text(4, 2), "=A1");
    EXPECT_EQ(session->application().active_sheet().range("C4").value(), xl::Value::of_number(2));
}

}  // namespace
