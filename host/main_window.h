#pragma once
// The host's window: the ribbon (the host's file commands and every
// add-in's tabs), the add-ins' command bars as toolbars, the open workbooks
// with their sheet tabs, the formula bar and the grid over the active
// sheet, drawn as it prints. Every action goes through the Session, as in
// batch mode; while a command runs the window shows a busy cursor and the
// command's caption in the status bar.

#include <QMainWindow>

#include <chrono>
#include <vector>

#include "printing.h"
#include "sheet_view.h"
#include "xl/address.h"

class QLabel;
class QLineEdit;
class QTabBar;
class QTabWidget;
class QTableView;
class QToolBar;
class QWidget;

namespace com {
class Addin;
class Ribbon;
struct RibbonControl;
struct RibbonGroup;
struct BarControl;
}  // namespace com

namespace host {

class RibbonGroupView;
class Session;
class SheetModel;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Session& session);
    ~MainWindow() override;

    QTabWidget* ribbon() const { return ribbon_; }
    SheetView* grid() const { return grid_; }
    QLineEdit* formula_bar() const { return formula_bar_; }

    // The grid's clipboard and edits, as its keys run them: copy and cut
    // put the selection on the system clipboard (as text for other
    // programs); paste takes the host's own copy as cells, anything else
    // as tab-separated text; clear empties the selection (Delete).
    void copy();
    void cut();
    void paste();
    void clear();
    void undo();
    void redo();
    void print_sheet(bool preview);
    // How often a long command lets the window repaint (200 ms unless set).
    void set_repaint_interval(std::chrono::milliseconds interval);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Rebuilds run from the event loop: a click may change the controls
    // whose signal is still being delivered.
    void schedule_controls();
    void schedule_sheets();
    void rebuild_ribbon();
    void rebuild_bars();
    void refresh_books();
    void add_tabs(const com::Addin* owner, const com::Ribbon& ribbon);
    RibbonGroupView* group_widget(const com::Addin* owner, const com::RibbonGroup& group);
    // The grid's selection and current cell to the sheet's selection and
    // active cell, and back.
    void follow_selection();
    void show_selection();
    // The grid's selection as a block of the sheet: reaching the grid's
    // last row (column) means the whole column (row), as a header click
    // selects it.
    xl::RangeRef selected_block() const;
    void put_on_clipboard(bool cut);
    void show_formula();
    void enter_formula();
    // A command started by a control, under its caption.
    void run_command(const std::string& caption, const com::Addin* owner, const std::string& handler);
    // Keeps the window painted while a command changes workbooks or ticks
    // (os/os.h) in long work (never lets the user start another one
    // meanwhile).
    void keep_painted();

    Session& session_;
    QTabWidget* ribbon_;
    std::vector<QToolBar*> bars_;
    QTabBar* books_;
    QTabBar* sheets_;
    QLabel* name_box_;
    QLineEdit* formula_bar_;
    SheetModel* model_;
    SheetView* grid_;
    WindowPrinter printer_{this};  // what the add-ins' print calls reach
    bool controls_pending_ = false;
    bool sheets_pending_ = false;
    bool syncing_ = false;
    bool busy_ = false;  // a command runs: rebuilds wait for its end
    qint64 painted_at_ = 0;
    std::chrono::milliseconds repaint_interval_{200};
};

}  // namespace host
