#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "fixture.h"
#include "main_window.h"
#include "ribbon_view.h"
#include "xl/book_data.h"
#include "session.h"
#include "ui/scripted.h"

namespace {

namespace fs = std::filesystem;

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
    // A large button's caption wraps at its blanks.
    EXPECT_EQ(find<QToolButton>("m1")->text(), "菜单\n一");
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
    // The cell shows its value; the formula is what an edit starts from.
    EXPECT_NE(cell_text(1, 1), "=1+2");
    EXPECT_EQ(model->index(0, 0).data(Qt::EditRole).toString(), "=1+2");
    EXPECT_EQ(cell_text(1, 2), "12.5");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "B");

    window->grid()->setCurrentIndex(model->index(2, 1));
    EXPECT_EQ(session->application().active_cell().address(), "$B$3");
    QApplication::clipboard()->setText("a\tb\n=A1\t2\n");
    window->paste();
    QApplication::processEvents();
    EXPECT_EQ(cell_text(3, 2), "a");
    EXPECT_EQ(cell_text(3, 3), "b");
    EXPECT_EQ(model->index(3, 1).data(Qt::EditRole).toString(), "=A1");
    EXPECT_EQ(session->application().active_sheet().range("C4").value(), xl::Value::of_number(2));
}

TEST_F(HostWindow, ACommandRunsUnderABusyCursorWithItsCaptionInTheStatusBar) {
    QString shown;
    bool busy = false;
    messages->on_record([&](const ui::Message&) {
        shown = window->statusBar()->currentMessage();
        busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    find<QToolButton>("m1")->menu()->actions().at(0)->trigger();
    EXPECT_EQ(shown, "甲");
    EXPECT_TRUE(busy);
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    messages->on_record(nullptr);
}

// Counts the paints of a widget while a condition holds.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* widget, std::function<bool()> counting) : counting_(std::move(counting)) {
        widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && counting_()) ++paints;
        return false;
    }

private:
    std::function<bool()> counting_;
};

// Reading a big workbook changes no cell until it is open: the reader's
// ticks let the window run its timers and paint before the workbook is
// there, under the command's caption (every tick repaints here, so no
// timing matters).
TEST_F(HostWindow, OpeningABigWorkbookKeepsTheWindowPainted) {
    const fs::path file = dir / "ledger.xlsx";
    {
        xl::Application app;
        xl::Workbook& book = app.workbooks().add();
        xl::Block rows(20000, 6);
        for (int r = 1; r <= rows.rows(); ++r) {
            rows.at(r, 1) = xl::Value::of_text("摘要 " + std::to_string(r));
            for (int c = 2; c <= rows.columns(); ++c) rows.at(r, c) = xl::Value::of_number(r * 100.0 + c);
        }
        book.sheets().item(1).range("A1:F20000").set_values(rows);
        book.save_as(file);
    }
    window->set_repaint_interval(std::chrono::milliseconds(0));
    QStatusBar* status = window->statusBar();
    const auto reading = [&] { return session->application().workbooks().count() == 0; };
    QStringList captions_seen;
    bool asked = false;
    QTimer::singleShot(0, window.get(), [&] {
        if (reading()) captions_seen << status->currentMessage();
        asked = true;
        status->update();
    });
    PaintCounter counter(status, [&] { return asked && reading(); });
    messages->answer_path(ui::Kind::open_file, file);
    find<QToolButton>("host.open")->click();
    EXPECT_EQ(captions_seen, QStringList{"打开"});
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(session->application().active_workbook().name(), "ledger.xlsx");
    EXPECT_EQ(session->application().active_sheet().range("A20000").value(), xl::Value::of_text("摘要 20000"));
}

// Closing the window asks for the changed workbook; a cancel keeps the
// window open, 不保存 lets it close.
TEST_F(HostWindow, ClosingTheWindowAsksForAChangedWorkbook) {
    find<QToolButton>("host.new")->click();
    session->application().active_sheet().range("A1").set_value("改动");
    session->application().display_alerts = false;
    messages->answer_ok_cancel(false);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(session->application().workbooks().count(), 1);
    EXPECT_EQ(messages->log().back().kind, ui::Kind::save_changes);
    messages->answer_yes_no(false);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(session->application().workbooks().count(), 0);
}

TEST_F(HostWindow, TheFormulaBarShowsTheActiveCellsFormulaAndAnEditThereSetsTheCell) {
    find<QToolButton>("host.new")->click();
    QApplication::processEvents();
    xl::Worksheet& sheet = session->application().active_sheet();
    sheet.range("B2").set_value(4);
    sheet.range("C2").set_formula("=B2*2");
    QApplication::processEvents();
    QAbstractItemModel* model = window->grid()->model();
    window->grid()->setCurrentIndex(model->index(1, 2));
    EXPECT_EQ(window->formula_bar()->text(), "=B2*2");
    EXPECT_EQ(find<QLabel>("name_box")->text(), "C2");

    window->formula_bar()->setText("=B2+1");
    emit window->formula_bar()->returnPressed();
    QApplication::processEvents();
    EXPECT_EQ(sheet.range("C2").formula(), "=B2+1");
    EXPECT_EQ(model->index(1, 2).data(Qt::EditRole).toString(), "=B2+1");
    EXPECT_EQ(model->index(1, 2).data().toString(), QString::fromStdString(sheet.range("C2").text()));

    // Typed into the cell, a value replaces the formula and the bar follows.
    EXPECT_TRUE(model->setData(model->index(1, 2), "7", Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(window->formula_bar()->text(), "7");
    EXPECT_EQ(sheet.range("C2").value(), xl::Value::of_number(7));
    EXPECT_FALSE(session->application().active_workbook().saved());
    EXPECT_TRUE(window->windowTitle().startsWith("Book1"));
}

// A paper as it prints: number formats, hidden rows and columns, sizes,
// merges and fonts.
TEST_F(HostWindow, TheGridDrawsASheetAsItPrints) {
    const fs::path file = dir / "paper.xlsx";
    {
        xl::Application app;
        xl::Workbook& book = app.workbooks().add();
        xl::Worksheet& sheet = book.sheets().item(1);
        sheet.range("A1").set_value("应收账款审定表");
        sheet.range("A1:D1").merge();
        sheet.range("A1").set_bold(true);
        sheet.range("A1").set_font_size(16);
        sheet.range("A1").set_horizontal_alignment(xl::HAlign::center);
        sheet.range("A2").set_value("##KEYWORDS##");
        sheet.rows(2).set_hidden(true);
        sheet.range("B3").set_value(1234567.891);
        sheet.range("B3").set_number_format("#,##0.00");
        sheet.range("C3").set_value(0.125);
        sheet.range("C3").set_number_format("0.0%");
        sheet.range("D3").set_value(xl::Value::of_date(45322));
        sheet.range("D3").set_number_format("yyyy-mm-dd");
        sheet.range("B3").set_interior_color(0x00FFFF);
        sheet.range("B3").border_around(xl::BorderLine::thin);
        sheet.columns(5).set_hidden(true);
        sheet.columns(2).set_column_width(20);
        sheet.rows(3).set_row_height(30);
        // Frozen below row 3 and right of column A, as the program writes it.
        auto view = sheet.data().xml.child("worksheet").child("sheetViews").child("sheetView");
        ASSERT_TRUE(view);
        auto pane = view.prepend_child("pane");
        pane.append_attribute("xSplit") = 1;
        pane.append_attribute("ySplit") = 3;
        pane.append_attribute("topLeftCell") = "B4";
        pane.append_attribute("state") = "frozen";
        book.save_as(file);
    }
    session->run_action([&] { session->open(file); });
    QApplication::processEvents();
    QTableView* grid = window->grid();
    QAbstractItemModel* model = grid->model();
    EXPECT_EQ(cell_text(3, 2), "1,234,567.89");
    EXPECT_EQ(cell_text(3, 3), "12.5%");
    EXPECT_EQ(cell_text(3, 4), "2024-01-31");
    EXPECT_TRUE(grid->isRowHidden(1)) << "the keyword row stays hidden";
    EXPECT_FALSE(grid->isRowHidden(2));
    EXPECT_TRUE(grid->isColumnHidden(4));
    EXPECT_EQ(grid->columnSpan(0, 0), 4);
    EXPECT_EQ(grid->rowHeight(2), grid->logicalDpiY() * 30 / 72);
    EXPECT_GT(grid->columnWidth(1), 2 * grid->columnWidth(0));
    const QFont title = model->index(0, 0).data(Qt::FontRole).value<QFont>();
    EXPECT_TRUE(title.bold());
    EXPECT_EQ(title.pointSizeF(), 16);
    EXPECT_TRUE(model->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHCenter);
    EXPECT_TRUE(model->index(2, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight)
        << "numbers stand right";
    EXPECT_EQ(model->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_TRUE(window->windowTitle().startsWith("paper.xlsx"));

    // The frozen rows and column stay in place while the grid scrolls.
    EXPECT_EQ(window->grid()->frozen_rows(), 3);
    EXPECT_EQ(window->grid()->frozen_columns(), 1);
    int panes = 0;
    for (auto* pane : grid->findChildren<QTableView*>())
        if (pane->isVisible()) {
            ++panes;
            EXPECT_EQ(pane->model(), model);
            EXPECT_EQ(pane->columnWidth(1), grid->columnWidth(1));
        }
    EXPECT_EQ(panes, 3);
}

#ifdef WPFORGE_LIBRARY
// On a 1366 px screen the add-in's ribbon fits: groups shrink or fold, the
// window stays as wide as it is put, and every control can still be reached.
TEST_F(HostWindow, TheRibbonFitsA1366PixelScreenWithEveryControlReachable) {
    window.reset();
    session.reset();
    com::Library(WPFORGE_LIBRARY).register_server();
    session = std::make_unique<host::Session>(messages, nullptr);
    session->load_addins(com::Registry::load(registry_file));
    window = std::make_unique<host::MainWindow>(*session);
    window->resize(1366, 740);
    window->show();
    QApplication::processEvents();
    EXPECT_LE(window->minimumSizeHint().width(), 1366);
    EXPECT_EQ(window->width(), 1366);

    QTabWidget* ribbon = window->ribbon();
    int groups = 0;
    for (int t = 0; t < ribbon->count(); ++t) {
        ribbon->setCurrentIndex(t);
        QApplication::processEvents();
        for (auto* group : ribbon->widget(t)->findChildren<host::RibbonGroupView*>()) {
            ++groups;
            // Every control of the group is shown, or listed in its fold.
            for (auto* button : group->findChildren<QToolButton*>()) {
                if (button == group->fold_button()) continue;
                if (group->size() != host::RibbonGroupView::Size::folded) {
                    EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
                    continue;
                }
                EXPECT_TRUE(group->fold_button()->isVisible());
                bool listed = false;
                for (QAction* a : group->fold_button()->menu()->actions())
                    listed = listed || a->text() == button->text().simplified() ||
                             (button->menu() && a->menu() == button->menu());
                EXPECT_TRUE(listed) << button->objectName().toStdString();
            }
        }
    }
    EXPECT_GT(groups, 4);

    // A caption change does not resize the window.
    ribbon->setCurrentIndex(1);
    find<QToolButton>("b4")->click();
    QApplication::processEvents();
    EXPECT_EQ(window->width(), 1366);
}
#endif

}  // namespace
