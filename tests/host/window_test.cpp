#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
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
    // A key pressed where the window's focus is: the grid, or the editor
    // it opened.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) const {
        QWidget* focus = window->focusWidget();
        QWidget* target = focus && focus->isVisible() ? focus : window->grid();
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &up);
        // The modifiers let go of: the application takes the modifiers held
        // from the last key pressed (a mouse click reads them).
        if (modifiers != Qt::NoModifier) {
            QKeyEvent none(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
            QApplication::sendEvent(target, &none);
        }
        QApplication::processEvents();
    }
    // The left button pressed at one point of a widget, moved to another and
    // released there.
    static void drag(QWidget* widget, QPoint from, QPoint to) {
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    QPoint centre(int row, int column) const {
        const QTableView* grid = window->grid();
        return grid->visualRect(grid->model()->index(row - 1, column - 1)).center();
    }
    std::string selection() const { return session->selection().address(); }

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

// The grid as a user drives it: a drag selects a block, Ctrl+C copies it,
// Ctrl+V in another workbook pastes the cells as they were (a text code
// keeps its zeros, a formula its shift), Delete clears, Ctrl+Z and Ctrl+Y
// (or Ctrl+Shift+Z) undo and redo; Backspace edits a cell afresh, Enter
// commits and moves down, Tab right, Escape cancels; Shift and Ctrl with
// the arrows, a header and Ctrl+A select.
TEST_F(HostWindow, TheGridsKeysSelectCopyPasteClearUndoAndEdit) {
    find<QToolButton>("host.new")->click();
    QApplication::processEvents();
    xl::Worksheet& first = session->application().active_sheet();
    first.range("A1").set_value(xl::Value::of_text("1122.0010"));
    first.range("B1").set_value(12.5);
    first.range("A2").set_value("现金");
    first.range("B2").set_formula("=B1*2");
    QApplication::processEvents();
    window->grid()->setFocus();

    drag(window->grid()->viewport(), centre(1, 1), centre(2, 2));
    EXPECT_EQ(selection(), "$A$1:$B$2");
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1122.0010\t12.5\n现金\t25\n");

    find<QToolButton>("host.new")->click();
    QApplication::processEvents();
    xl::Worksheet& second = session->application().active_sheet();
    ASSERT_NE(&second, &first);
    window->grid()->setCurrentIndex(window->grid()->model()->index(2, 2));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.range("C3").value(), xl::Value::of_text("1122.0010"));
    EXPECT_EQ(cell_text(3, 3), "1122.0010");
    EXPECT_EQ(second.range("D4").formula(), "=D3*2");
    EXPECT_EQ(cell_text(4, 4), "25");
    EXPECT_EQ(selection(), "$C$3:$D$4") << "the pasted block is selected";

    press(Qt::Key_Delete);
    EXPECT_EQ(cell_text(3, 3), "");
    EXPECT_EQ(cell_text(4, 4), "");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell_text(3, 3), "1122.0010");
    EXPECT_EQ(cell_text(4, 4), "25");
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cell_text(4, 4), "");
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(cell_text(4, 4), "");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell_text(4, 4), "25");

    // Backspace edits the cell afresh; Enter commits it and moves down.
    window->grid()->setCurrentIndex(window->grid()->model()->index(2, 3));
    press(Qt::Key_Backspace);
    press(Qt::Key_7, Qt::NoModifier, "7");
    press(Qt::Key_Return);
    EXPECT_EQ(second.range("D3").value(), xl::Value::of_number(7));
    EXPECT_EQ(cell_text(4, 4), "14");
    EXPECT_EQ(session->application().active_cell().address(), "$D$4");
    // Escape leaves the cell as it was; Tab commits and moves right.
    press(Qt::Key_Backspace);
    press(Qt::Key_9, Qt::NoModifier, "9");
    press(Qt::Key_Escape);
    EXPECT_EQ(second.range("D4").formula(), "=D3*2");
    press(Qt::Key_Backspace);
    press(Qt::Key_8, Qt::NoModifier, "8");
    press(Qt::Key_Tab);
    EXPECT_EQ(second.range("D4").value(), xl::Value::of_number(8));
    EXPECT_EQ(session->application().active_cell().address(), "$E$4");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second.range("D4").formula(), "=D3*2") << "a typed edit is undone too";

    // Shift and Ctrl with the arrows.
    QWidget* cells = window->grid()->viewport();
    drag(cells, centre(3, 3), centre(3, 3));
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$C$3:$D$4");
    drag(cells, centre(3, 3), centre(3, 3));
    press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$C$3:$D$3") << "to the data's edge";
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(session->application().active_cell().address(), "$C$4") << "from the active cell, still C3";
    // A column's header selects the column; Ctrl+A the sheet.
    QHeaderView* header = window->grid()->horizontalHeader();
    drag(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, 5),
         QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(selection(), "$B$1:$B$1048576");
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(), "$A$1:$XFD$1048576");

    // An add-in's command leaves nothing to undo.
    find<QToolButton>("m1")->menu()->actions().at(0)->trigger();
    QApplication::processEvents();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second.range("C3").value(), xl::Value::of_text("1122.0010"));
}

// The active cell stays where the block began, as in a spreadsheet: while
// a drag, Shift+click, a header drag or Shift with the arrows moves the
// block's other corner, the frame, the name box, the formula bar and
// typing stay with it; a plain arrow moves it and leaves it alone, and a
// paste lands at the block's top-left.
TEST_F(HostWindow, TheActiveCellStaysWhereTheBlockBegan) {
    find<QToolButton>("host.new")->click();
    QApplication::processEvents();
    xl::Worksheet& sheet = session->application().active_sheet();
    sheet.range("A3").set_value("起点");
    sheet.range("C6").set_value("终点");
    for (const char* filled : {"B6", "B7", "B8"}) sheet.range(filled).set_value(1);
    QApplication::processEvents();
    host::SheetView* grid = window->grid();
    QWidget* cells = grid->viewport();
    grid->setFocus();
    auto active = [&] { return session->application().active_cell().address(); };
    auto click = [&](int row, int column) { drag(cells, centre(row, column), centre(row, column)); };

    drag(cells, centre(3, 1), centre(6, 3));
    EXPECT_EQ(selection(), "$A$3:$C$6");
    EXPECT_EQ(active(), "$A$3");
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(2, 0)) << "the frame is drawn there";
    EXPECT_EQ(find<QLabel>("name_box")->text(), "A3");
    EXPECT_EQ(window->formula_bar()->text(), "起点");
    press(Qt::Key_5, Qt::NoModifier, "5");
    press(Qt::Key_Return);
    EXPECT_EQ(sheet.range("A3").value(), xl::Value::of_number(5)) << "typing edits the active cell";
    EXPECT_EQ(sheet.range("C6").value(), xl::Value::of_text("终点"));

    // Shift with an arrow moves the other corner: it extends the block and
    // shrinks it back, and past the active cell turns it the other way.
    click(2, 2);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$B$2:$B$4");
    EXPECT_EQ(active(), "$B$2");
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$B$2:$B$3");
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$B$1:$B$2");
    EXPECT_EQ(active(), "$B$2");
    EXPECT_EQ(find<QLabel>("name_box")->text(), "B2");
    // Ctrl+Shift from the moved corner to the data's edge, then on.
    click(5, 2);
    press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$B$5:$B$6");
    press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selection(), "$B$5:$B$8");
    EXPECT_EQ(active(), "$B$5");
    // A plain arrow moves from the active cell, which is then alone.
    press(Qt::Key_Right);
    EXPECT_EQ(selection(), "$C$5");
    EXPECT_EQ(active(), "$C$5");

    // Shift+click extends from the active cell.
    click(2, 4);
    const QPoint to = centre(4, 2);
    QMouseEvent shift_press(QEvent::MouseButtonPress, to, cells->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton,
                            Qt::ShiftModifier);
    QApplication::sendEvent(cells, &shift_press);
    QMouseEvent release(QEvent::MouseButtonRelease, to, cells->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QApplication::sendEvent(cells, &release);
    EXPECT_EQ(selection(), "$B$2:$D$4");
    EXPECT_EQ(active(), "$D$2");
    // A drag over the column headers selects whole columns from the first.
    QHeaderView* header = grid->horizontalHeader();
    drag(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, 5),
         QPoint(header->sectionViewportPosition(3) + 5, 5));
    EXPECT_EQ(selection(), "$B$1:$D$1048576");
    EXPECT_EQ(session->application().active_cell().column(), 2);

    // Dragged up and left, the block is still pasted at its top-left.
    drag(cells, centre(6, 3), centre(3, 1));
    EXPECT_EQ(active(), "$C$6");
    QApplication::clipboard()->setText("贴\n");
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(sheet.range("A3").value(), xl::Value::of_text("贴"));
    EXPECT_EQ(sheet.range("C6").value(), xl::Value::of_text("终点"));
}

// The frozen rows and columns stay in place whatever cell becomes active,
// and a drag from a frozen cell into the rest keeps its active cell too.
TEST_F(HostWindow, FrozenPanesStayInPlaceAndADragFromThemKeepsItsActiveCell) {
    find<QToolButton>("host.new")->click();
    xl::Worksheet& sheet = session->application().active_sheet();
    sheet.data().frozen_rows = 1;
    sheet.data().frozen_columns = 1;
    sheet.range("A1:D60").set_value("数");
    QApplication::processEvents();
    host::SheetView* grid = window->grid();
    grid->verticalScrollBar()->setValue(30);
    grid->horizontalScrollBar()->setValue(1);
    QTableView* left = nullptr;
    auto frozen_shown = [&] {
        for (QTableView* pane : grid->findChildren<QTableView*>()) {
            if (!pane->isVisible()) continue;
            const QModelIndex shown = pane->indexAt(QPoint(1, 1));
            if (pane->height() < grid->height() / 2) {
                EXPECT_EQ(shown.row(), 0) << "the frozen row";
            }
            if (pane->width() < grid->width() / 2) {
                EXPECT_EQ(shown.column(), 0) << "the frozen column";
                if (pane->height() >= grid->height() / 2) left = pane;
            }
        }
    };
    drag(grid->viewport(), centre(40, 4), centre(40, 4));
    frozen_shown();
    ASSERT_NE(left, nullptr);
    QWidget* cells = left->viewport();
    const QPoint from = left->visualRect(grid->model()->index(39, 0)).center();
    drag(cells, from, cells->mapFromGlobal(grid->viewport()->mapToGlobal(centre(42, 3))));
    EXPECT_EQ(selection(), "$A$40:$C$42");
    EXPECT_EQ(session->application().active_cell().address(), "$A$40");
    frozen_shown();
}

// The selection as a spreadsheet draws it: a frame around the active cell
// (a merged title framed, not filled), the rest of the block tinted.
TEST_F(HostWindow, TheSelectionIsAFramedActiveCellInATintedBlock) {
    find<QToolButton>("host.new")->click();
    QApplication::processEvents();
    xl::Worksheet& sheet = session->application().active_sheet();
    sheet.range("A1").set_value("标题");
    sheet.range("A1:D1").merge();
    sheet.range("A2:C4").select();
    sheet.range("A2").activate();
    QApplication::processEvents();
    QTableView* grid = window->grid();
    auto pixel = [&](int row, int column, QPoint offset) {
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(grid->visualRect(grid->model()->index(row - 1, column - 1)).center() + offset);
    };
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    const QColor white(Qt::white);
    EXPECT_EQ(pixel(2, 1, {}), white) << "the active cell keeps its own fill";
    const QRect active = grid->visualRect(grid->model()->index(1, 0));
    EXPECT_EQ(grid->viewport()->grab().toImage().pixelColor(active.left() + 1, active.center().y()), highlight)
        << "framed";
    const QColor tinted = pixel(3, 2, {});
    EXPECT_NE(tinted, white);
    EXPECT_NE(tinted, highlight) << "tinted, not filled";
    EXPECT_EQ(pixel(5, 2, {}), white) << "outside the block";

    sheet.range("A1").select();
    QApplication::processEvents();
    EXPECT_EQ(pixel(1, 1, QPoint(40, 0)), white) << "a merged title is framed, not filled";
}

// Each sheet shows at its own scroll position when the user comes back to it.
TEST_F(HostWindow, ASheetSwitchShowsEachSheetWhereItWasScrolled) {
    find<QToolButton>("host.new")->click();
    xl::Workbook& book = session->application().active_workbook();
    xl::Worksheet& first = book.active_sheet();
    first.range("A300").set_value("底部");
    xl::Worksheet& second = book.sheets().add_after(first);
    second.range("A300").set_value("底部");
    first.activate();
    QApplication::processEvents();
    QTableView* grid = window->grid();
    grid->verticalScrollBar()->setValue(120);
    second.activate();
    QApplication::processEvents();
    EXPECT_EQ(grid->rowAt(0), 0);
    grid->verticalScrollBar()->setValue(40);
    first.activate();
    QApplication::processEvents();
    EXPECT_EQ(grid->rowAt(0), 120);
    second.activate();
    QApplication::processEvents();
    EXPECT_EQ(grid->rowAt(0), 40);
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
