#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "copied_cells.h"
#include "printing.h"
#include "ribbon_view.h"
#include "session.h"
#include "sheet_model.h"
#include "sheet_view.h"
#include "os/os.h"
#include "ui/ui.h"
#include "xl/book_data.h"
#include "xl/clipboard.h"

namespace host {
namespace {

// "&" in a caption is a mnemonic marker to Qt; captions show it as typed.
QString caption(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }

// Whether the sheet is still one of an open workbook's.
bool is_open(xl::Application& app, const xl::Worksheet* sheet) {
    xl::Workbooks& books = app.workbooks();
    for (int b = 1; b <= books.count(); ++b) {
        xl::Sheets& sheets = books.item(b).sheets();
        for (int i = 1; i <= sheets.count(); ++i)
            if (&sheets.item(i) == sheet) return true;
    }
    return false;
}

}  // namespace

MainWindow::MainWindow(Session& session)
    : session_(session),
      ribbon_(new QTabWidget),
      books_(new QTabBar),
      sheets_(new QTabBar),
      name_box_(new QLabel),
      formula_bar_(new QLineEdit),
      model_(new SheetModel(this)),
      grid_(new SheetView(model_)) {
    use_icon_theme();
    setWindowTitle("sheethost");
    // Never taller or wider than a laptop's screen.
    resize(QSize(1200, 800).boundedTo(screen()->availableGeometry().size()));
    ribbon_->setObjectName("ribbon");
    ribbon_->setUsesScrollButtons(true);
    ribbon_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    books_->setObjectName("workbooks");
    books_->setDocumentMode(true);
    books_->setExpanding(false);
    sheets_->setObjectName("sheets");
    sheets_->setShape(QTabBar::RoundedSouth);
    sheets_->setExpanding(false);
    grid_->setObjectName("grid");
    name_box_->setObjectName("name_box");
    name_box_->setMinimumWidth(80);
    formula_bar_->setObjectName("formula_bar");
    auto* formula_row = new QHBoxLayout;
    formula_row->setContentsMargins(2, 2, 2, 2);
    formula_row->addWidget(name_box_);
    formula_row->addWidget(formula_bar_, 1);
    statusBar()->setObjectName("status");

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon_);
    layout->addWidget(books_);
    layout->addLayout(formula_row);
    layout->addWidget(grid_, 1);
    layout->addWidget(sheets_);
    setCentralWidget(central);

    connect(grid_, &SheetView::command, this, [this](SheetView::Command command) {
        if (!model_->sheet()) return;
        switch (command) {
        case SheetView::Command::copy: return copy();
        case SheetView::Command::cut: return cut();
        case SheetView::Command::paste: return paste();
        case SheetView::Command::clear: return clear();
        case SheetView::Command::undo: return undo();
        case SheetView::Command::redo: return redo();
        }
    });
    connect(model_, &SheetModel::typed, this, [this](const QModelIndex& index, const QString& input) {
        const xl::Range cell = model_->cell(index);
        session_.run_action([&] { session_.type(cell, input.toStdString()); });
    });

    connect(books_, &QTabBar::tabBarClicked, this, [this](int index) {
        xl::Workbooks& books = session_.application().workbooks();
        if (index < 0 || index >= books.count()) return;
        session_.application().set_active(&books.item(index + 1));
        refresh_books();
    });
    connect(sheets_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || !session_.application().has_active_workbook()) return;
        const int position = sheets_->tabData(index).toInt();
        session_.run_action([&] { session_.application().active_workbook().sheets().item(position).activate(); });
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::follow_selection);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::follow_selection);
    connect(formula_bar_, &QLineEdit::returnPressed, this, &MainWindow::enter_formula);

    // The session and its application may outlive the window (add-ins still
    // act while they shut down): the observers check that it is still there.
    const QPointer<MainWindow> self(this);
    session_.on_controls_change([self] {
        if (self) self->schedule_controls();
    });
    session_.application().on_change([self] {
        if (!self) return;
        self->schedule_sheets();
        self->keep_painted();
    });
    set_repaint_interval(repaint_interval_);
    session_.application().set_printer(&printer_);
    session_.set_printer([self](bool preview) {
        if (self) self->print_sheet(preview);
    });
    rebuild_ribbon();
    rebuild_bars();
    refresh_books();
}

MainWindow::~MainWindow() {
    os::clear_busy_observer();
    if (session_.application().printer() == &printer_) session_.application().set_printer(nullptr);
}

void MainWindow::copy() { put_on_clipboard(false); }

void MainWindow::cut() { put_on_clipboard(true); }

void MainWindow::put_on_clipboard(bool cut) {
    std::string text;
    bool copied = false;
    session_.run_action([&] {
        text = cut ? session_.cut() : session_.copy();
        copied = true;
    });
    if (!copied) return;
    // The HTML of the cells still on the host's clipboard, when another
    // program asks for it (the window may be gone by then).
    const QPointer<MainWindow> self(this);
    QApplication::clipboard()->setMimeData(new CopiedCells(text, [self]() -> std::string {
        if (!self) return {};
        const auto& source = self->session_.application().clipboard();
        return source ? xl::block_html(*source) : std::string();
    }));
}

void MainWindow::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    if (CopiedCells::is_own(*data) && session_.application().cut_copy_mode()) {
        session_.run_action([&] { session_.paste(); });
        // A cut pastes once.
        if (!session_.application().cut_copy_mode()) QApplication::clipboard()->clear();
        return;
    }
    const std::string text = data->text().toStdString();
    session_.run_action([&] { session_.paste_tsv(text); });
}

void MainWindow::clear() {
    session_.run_action([&] { session_.clear(); });
}

void MainWindow::undo() {
    session_.run_action([&] { session_.undo(); });
}

void MainWindow::redo() {
    session_.run_action([&] { session_.redo(); });
}

void MainWindow::print_sheet(bool preview) {
    if (!session_.application().has_active_workbook()) return;
    print_worksheet(session_.application().active_sheet(), preview, this);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy_ || !session_.close_all()) {
        event->ignore();
        return;
    }
    session_.shutdown();
    event->accept();
}

void MainWindow::schedule_controls() {
    if (std::exchange(controls_pending_, true)) return;
    QTimer::singleShot(0, this, [this] {
        // A command still running rebuilds when it ends.
        if (busy_) return;
        controls_pending_ = false;
        rebuild_ribbon();
        rebuild_bars();
    });
}

void MainWindow::schedule_sheets() {
    if (std::exchange(sheets_pending_, true)) return;
    QTimer::singleShot(0, this, [this] {
        if (busy_) return;
        sheets_pending_ = false;
        refresh_books();
    });
}

void MainWindow::run_command(const std::string& text, const com::Addin* owner, const std::string& handler) {
    if (busy_) return;
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage(caption(text).replace("&&", "&").simplified());
    statusBar()->repaint();
    painted_at_ = QDateTime::currentMSecsSinceEpoch();
    session_.run(owner, handler);
    QApplication::restoreOverrideCursor();
    statusBar()->clearMessage();
    busy_ = false;
    if (std::exchange(controls_pending_, false)) {
        rebuild_ribbon();
        rebuild_bars();
    }
    if (std::exchange(sheets_pending_, false)) refresh_books();
}

void MainWindow::set_repaint_interval(std::chrono::milliseconds interval) {
    repaint_interval_ = interval;
    // Long work that changes no cell ticks instead (reading, importing).
    const QPointer<MainWindow> self(this);
    os::set_busy_observer(
        [self] {
            if (self) self->keep_painted();
        },
        interval);
}

void MainWindow::keep_painted() {
    if (!busy_) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - painted_at_ < repaint_interval_.count()) return;
    painted_at_ = now;
    // The command may have deleted the sheet on show, or closed its workbook.
    if (model_->sheet() && !is_open(session_.application(), model_->sheet())) model_->set_sheet(nullptr);
    // Paint and timers only: a click waits until the command has ended.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::rebuild_ribbon() {
    const int current = ribbon_->currentIndex();
    while (ribbon_->count() > 0) {
        QWidget* page = ribbon_->widget(0);
        ribbon_->removeTab(0);
        page->deleteLater();
    }
    add_tabs(nullptr, session_.own_ribbon());
    for (const auto& addin : session_.addins()) add_tabs(addin.get(), addin->ribbon());
    ribbon_->setCurrentIndex(std::max(0, std::min(current, ribbon_->count() - 1)));
}

void MainWindow::add_tabs(const com::Addin* owner, const com::Ribbon& ribbon) {
    for (const com::RibbonTab& tab : ribbon.tabs()) {
        if (!tab.visible) continue;
        auto* page = new RibbonPage;
        for (const com::RibbonGroup& group : tab.groups)
            if (group.visible) page->add_group(group_widget(owner, group));
        ribbon_->addTab(page, caption(tab.label));
    }
}

RibbonGroupView* MainWindow::group_widget(const com::Addin* owner, const com::RibbonGroup& group) {
    auto* box = new RibbonGroupView(QString::fromStdString(group.id), QString::fromStdString(group.label));
    for (const com::RibbonControl& c : group.controls) {
        if (!c.visible) continue;
        if (c.kind == com::ControlKind::separator) {
            box->add_separator();
            continue;
        }
        auto* button = new QToolButton;
        button->setObjectName(QString::fromStdString(c.id));
        button->setIcon(command_icon(c.label));
        if (c.kind == com::ControlKind::menu) {
            auto* menu = new QMenu(button);
            for (const com::RibbonControl& item : c.items) {
                if (!item.visible) continue;
                if (item.kind == com::ControlKind::separator) {
                    menu->addSeparator();
                    continue;
                }
                QAction* action = menu->addAction(command_icon(item.label), caption(item.label));
                connect(action, &QAction::triggered, this, [this, owner, text = item.label, handler = item.on_action] {
                    run_command(text, owner, handler);
                });
            }
            button->setMenu(menu);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            connect(button, &QToolButton::clicked, this,
                    [this, owner, text = c.label, handler = c.on_action] { run_command(text, owner, handler); });
        }
        box->add_button(button, caption(c.label), c.large);
    }
    return box;
}

void MainWindow::rebuild_bars() {
    for (QToolBar* bar : bars_) {
        removeToolBar(bar);
        bar->deleteLater();
    }
    bars_.clear();
    for (const auto& addin : session_.addins()) {
        const com::Addin* owner = addin.get();
        for (const com::CommandBar& bar : addin->command_bars().bars()) {
            if (!bar.visible || !bar.for_host(com::kHostApp)) continue;
            auto* toolbar = new QToolBar(QString::fromStdString(bar.name), this);
            toolbar->setObjectName(QString::fromStdString(bar.name));
            toolbar->setMovable(false);
            for (const com::BarControl& control : bar.controls) {
                if (!control.visible) continue;
                if (control.popup) {
                    auto* button = new QToolButton;
                    button->setText(caption(control.caption));
                    button->setPopupMode(QToolButton::InstantPopup);
                    auto* menu = new QMenu(button);
                    for (const com::BarControl& item : control.controls) {
                        if (!item.visible) continue;
                        QAction* action = menu->addAction(caption(item.caption));
                        connect(action, &QAction::triggered, this,
                                [this, owner, text = item.caption, handler = item.handler] {
                                    run_command(text, owner, handler);
                                });
                    }
                    button->setMenu(menu);
                    toolbar->addWidget(button);
                } else {
                    QAction* action = toolbar->addAction(caption(control.caption));
                    connect(action, &QAction::triggered, this,
                            [this, owner, text = control.caption, handler = control.handler] {
                                run_command(text, owner, handler);
                            });
                }
            }
            addToolBar(Qt::TopToolBarArea, toolbar);
            bars_.push_back(toolbar);
        }
    }
}

void MainWindow::refresh_books() {
    const QSignalBlocker block_books(books_);
    const QSignalBlocker block_sheets(sheets_);
    xl::Application& app = session_.application();
    xl::Workbooks& books = app.workbooks();
    while (books_->count() > books.count()) books_->removeTab(books_->count() - 1);
    for (int i = 1; i <= books.count(); ++i) {
        const QString name = QString::fromStdString(books.item(i).name());
        if (i > books_->count())
            books_->addTab(name);
        else
            books_->setTabText(i - 1, name);
        if (&books.item(i) == app.active()) books_->setCurrentIndex(i - 1);
    }
    xl::Worksheet* active_sheet = nullptr;
    while (sheets_->count() > 0) sheets_->removeTab(0);
    if (app.has_active_workbook()) {
        xl::Sheets& sheets = app.active_workbook().sheets();
        active_sheet = &app.active_workbook().active_sheet();
        for (int i = 1; i <= sheets.count(); ++i) {
            if (sheets.item(i).visible() != xl::Visibility::visible) continue;
            const int tab = sheets_->addTab(QString::fromStdString(sheets.item(i).name()));
            sheets_->setTabData(tab, i);
            if (&sheets.item(i) == active_sheet) sheets_->setCurrentIndex(sheets_->count() - 1);
        }
    }
    setWindowTitle(app.has_active_workbook()
                       ? QString::fromStdString(app.active_workbook().name()) + QStringLiteral(" - sheethost")
                       : QStringLiteral("sheethost"));
    syncing_ = true;
    // Each sheet keeps where it was scrolled to.
    xl::Worksheet* shown = model_->sheet();
    if (shown != active_sheet && shown && is_open(app, shown)) {
        const QPoint top_left = grid_->top_left();
        shown->data().top_left = xl::CellRef{top_left.y() + 1, top_left.x() + 1};
    }
    model_->set_sheet(active_sheet);
    grid_->lay_out();
    if (active_sheet) {
        show_selection();
        if (shown != active_sheet) {
            const xl::CellRef& top_left = active_sheet->data().top_left;
            grid_->show_from(QPoint(top_left.column - 1, top_left.row - 1));
        }
    }
    syncing_ = false;
    show_formula();
}

xl::RangeRef MainWindow::selected_block() const {
    const QRect block = grid_->selected_block();
    const bool whole_columns = block.top() == 0 && block.bottom() == model_->rowCount() - 1;
    const bool whole_rows = block.left() == 0 && block.right() == model_->columnCount() - 1;
    return xl::cell_range(block.top() + 1, block.left() + 1, whole_columns ? xl::max_rows : block.bottom() + 1,
                          whole_rows ? xl::max_columns : block.right() + 1);
}

void MainWindow::follow_selection() {
    if (syncing_ || !model_->sheet()) return;
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    xl::Worksheet& sheet = *model_->sheet();
    syncing_ = true;
    xl::Range(sheet, selected_block()).select();
    sheet.cells(current.row() + 1, current.column() + 1).activate();
    syncing_ = false;
    show_formula();
}

void MainWindow::show_selection() {
    xl::Worksheet& sheet = *model_->sheet();
    const int rows = model_->rowCount(), columns = model_->columnCount();
    auto index = [&](int row, int column) {
        return model_->index(std::min(row, rows) - 1, std::min(column, columns) - 1);
    };
    const xl::CellRef& active = sheet.data().active_cell;
    const QModelIndex current = index(active.row, active.column);
    if (grid_->currentIndex() != current) grid_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    const xl::Range block = sheet.selection();
    const xl::RangeRef shown = selected_block();
    if (shown.first.row == block.row() && shown.first.column == block.column() && shown.last.row == block.last_row() &&
        shown.last.column == block.last_column() && grid_->selectionModel()->isSelected(current))
        return;
    grid_->selectionModel()->select(QItemSelection(index(block.row(), block.column()),
                                                   index(block.last_row(), block.last_column())),
                                    QItemSelectionModel::ClearAndSelect);
}

void MainWindow::show_formula() {
    const QModelIndex current = grid_->currentIndex();
    if (!model_->sheet() || !current.isValid()) {
        name_box_->clear();
        formula_bar_->clear();
        formula_bar_->setEnabled(false);
        return;
    }
    const xl::Range cell = model_->cell(current);
    name_box_->setText(QString::fromStdString(cell.address()).remove('$'));
    formula_bar_->setEnabled(true);
    formula_bar_->setText(QString::fromStdString(cell.formula()));
}

void MainWindow::enter_formula() {
    const QModelIndex current = grid_->currentIndex();
    if (!model_->sheet() || !current.isValid()) return;
    const xl::Range cell = model_->cell(current);
    const std::string text = formula_bar_->text().toStdString();
    session_.run_action([&] { session_.type(cell, text); });
    grid_->setFocus();
}

}  // namespace host
