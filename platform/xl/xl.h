#pragma once
// The spreadsheet object model the system drives: Application, Workbooks,
// Workbook, Sheets, Worksheet, Range and PageSetup over .xlsx/.xlsm files.
//
// Objects live as long as their owner: a Worksheet& stays valid until its
// sheet is deleted or its workbook closed; a Workbook& until it is closed.
// A Range is a small value (a sheet and a block of cells) and may be copied
// freely while its sheet lives. Rows and columns are counted from 1.
// Colours are Excel colour numbers: 0xBBGGRR (red in the low byte).
// Every failure throws xl::Error with a message for the user.

#include "xl/address.h"
#include "xl/error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xl {

class Application;
class Workbook;
class Worksheet;
class Range;
class Calculation;
struct SheetData;
struct BookData;

// --- Values -----------------------------------------------------------------

enum class ValueKind { empty, number, text, boolean, date, error };

// What a cell holds, read or written. A date is an OLE date serial; an
// error is its text ("#N/A", "#REF!").
struct Value {
    ValueKind kind = ValueKind::empty;
    double number = 0;   // number, date serial, boolean 0/1
    std::string text;    // text, error text

    static Value of_number(double n) { return {ValueKind::number, n, {}}; }
    static Value of_text(std::string t) { return {ValueKind::text, 0, std::move(t)}; }
    static Value of_date(double serial) { return {ValueKind::date, serial, {}}; }
    static Value of_boolean(bool b) { return {ValueKind::boolean, b ? 1.0 : 0.0, {}}; }
    static Value of_error(std::string e) { return {ValueKind::error, 0, std::move(e)}; }

    bool empty() const { return kind == ValueKind::empty; }
    bool is_text() const { return kind == ValueKind::text; }
    bool is_numeric() const { return kind == ValueKind::number || kind == ValueKind::date; }
    // Text as the old runtime converts a Variant: numbers in general form,
    // dates "yyyy-mm-dd", booleans "True"/"False", empty "".
    std::string to_string() const;
    bool operator==(const Value&) const = default;
};

// A block of values, 1-based: at(1, 1) is the top-left cell.
class Block {
public:
    Block() = default;
    Block(int rows, int columns) : rows_(rows), columns_(columns), cells_(std::size_t(rows) * columns) {}
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    Value& at(int row, int column) { return cells_[index(row, column)]; }
    const Value& at(int row, int column) const { return cells_[index(row, column)]; }
    bool operator==(const Block&) const = default;

private:
    std::size_t index(int row, int column) const;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<Value> cells_;
};

// A value as the workbook stores it, its text a view into the workbook's own
// strings: valid while the workbook is open, whatever then happens to the
// cell. Reading a big block this way copies no text.
struct ValueView {
    ValueKind kind = ValueKind::empty;
    double number = 0;
    std::string_view text;

    Value value() const { return {kind, number, std::string(text)}; }
};

// A block of value views, 1-based like Block.
class BlockView {
public:
    BlockView() = default;
    BlockView(int rows, int columns) : rows_(rows), columns_(columns), cells_(std::size_t(rows) * columns) {}
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    ValueView& at(int row, int column) { return cells_[index(row, column)]; }
    const ValueView& at(int row, int column) const { return cells_[index(row, column)]; }

private:
    std::size_t index(int row, int column) const;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<ValueView> cells_;
};

// --- Formatting -------------------------------------------------------------

// Excel's constants for alignment.
enum class HAlign : int { general = 1, left = -4131, center = -4108, right = -4152, fill = 5, justify = -4130 };
enum class VAlign : int { top = -4160, center = -4108, bottom = -4107, justify = -4130 };

inline constexpr std::int32_t no_fill_color = 16777215;  // what a cell without fill reports
inline constexpr std::int32_t automatic_color = -4105;

struct Font {
    std::string name = "Calibri";
    double size = 11;
    bool bold = false;
    bool italic = false;
    std::int32_t color = 0;  // black
    bool operator==(const Font&) const = default;
};

// Cell borders. Edges carry Excel's XlBordersIndex numbers; an inside edge
// is the lines between the range's cells. A line is the file's own border
// style, which joins Excel's LineStyle and Weight: continuous lines are
// hair, thin, medium or thick by weight; xlDouble is double_line.
enum class BorderEdge : int { left = 7, top = 8, bottom = 9, right = 10, inside_vertical = 11, inside_horizontal = 12 };
enum class BorderLine {
    none,
    hair,
    thin,
    medium,
    thick,
    double_line,
    dotted,
    dashed,
    medium_dashed,
    dash_dot,
    medium_dash_dot,
    dash_dot_dot,
    medium_dash_dot_dot,
    slant_dash_dot
};

struct Border {
    BorderLine line = BorderLine::none;
    std::int32_t color = automatic_color;
    bool operator==(const Border&) const = default;
};

// Insert and delete directions.
enum class ShiftDirection { down = -4121, right = -4161, up = -4162, left = -4159 };
enum class LookAt { part = 2, whole = 1 };
enum class Visibility { visible = -1, hidden = 0, very_hidden = 2 };
enum class PasteType { all = -4104, values = -4163, formulas = -4123, formats = -4122 };
// Excel's XlDirection.
enum class Direction { up = -4162, down = -4121, left = -4159, right = -4161 };

// --- Ranges -----------------------------------------------------------------

class Range {
public:
    Range(Worksheet& sheet, const RangeRef& ref) : sheet_(&sheet), ref_(ref) {}

    Worksheet& worksheet() const { return *sheet_; }
    const RangeRef& ref() const { return ref_; }
    int row() const { return ref_.first.row; }
    int column() const { return ref_.first.column; }
    int last_row() const { return ref_.last.row; }
    int last_column() const { return ref_.last.column; }
    int row_count() const { return ref_.rows(); }
    int column_count() const { return ref_.columns(); }
    // "$A$1:$C$3" (absolute, as Excel's Address does by default).
    std::string address() const;
    bool operator==(const Range& other) const { return sheet_ == other.sheet_ && ref_ == other.ref_; }

    // A cell of this range, counted from its top-left (1, 1); may lie outside.
    Range cells(int row, int column) const;
    Range entire_row() const;
    // The rows or columns of this range, as whole rows (columns) of the sheet.
    Range rows(int index) const;
    Range columns(int index) const;

    // --- contents: reads use the top-left cell; writes go to every cell
    Value value() const;
    // Typed input, as a user types it: "=..." a formula; a number text a
    // number; "yyyy-mm-dd" or "yyyy/m/d" a date; "'..." text without the
    // apostrophe; TRUE/FALSE a boolean; anything else text. A cell under
    // the text format "@" keeps everything but a formula as text.
    void set_value(std::string_view input) const;
    void set_value(const char* input) const { set_value(std::string_view(input)); }
    // Stored exactly as that kind (a date also gets a date format when its
    // cell has none).
    void set_value(const Value& value) const;
    void set_value(double number) const { set_value(Value::of_number(number)); }
    void set_value(int number) const { set_value(Value::of_number(number)); }
    Block values() const;
    // The same without copying texts (see ValueView).
    BlockView value_views() const;
    // The block's top-left lands on this range's top-left; the block's own
    // size decides how many cells are written.
    void set_values(const Block& block) const;
    // The formula text ("=A1+1") or, for a cell without one, its value as
    // text (as Excel's Formula property reads).
    std::string formula() const;
    void set_formula(std::string_view formula) const;
    bool has_formula() const;
    // The displayed text under the cell's number format.
    std::string text() const;
    void clear_contents() const;
    // Contents and formats.
    void clear() const;

    // --- formats (read from the top-left cell)
    std::string number_format() const;
    void set_number_format(std::string_view code) const;
    std::string number_format_local() const { return number_format(); }
    void set_number_format_local(std::string_view code) const { set_number_format(code); }
    std::int32_t interior_color() const;
    void set_interior_color(std::int32_t color) const;
    // no_fill_color removes the fill.
    Font font() const;
    void set_font_name(std::string_view name) const;
    void set_font_size(double size) const;
    void set_bold(bool bold) const;
    void set_font_color(std::int32_t color) const;
    HAlign horizontal_alignment() const;
    void set_horizontal_alignment(HAlign align) const;
    VAlign vertical_alignment() const;
    void set_vertical_alignment(VAlign align) const;
    bool wrap_text() const;
    void set_wrap_text(bool wrap) const;
    // An edge as its cells store it: left and top of the top-left cell,
    // right of the top-right, bottom of the bottom-left; an inside edge
    // between the top-left cell and its neighbour (none for a single row
    // or column).
    Border border(BorderEdge edge) const;
    // The line between two cells is stored on both, as the program writes
    // it; removing an outer edge also removes the neighbour's facing side,
    // so the line is gone from the screen.
    void set_border(BorderEdge edge, BorderLine line, std::int32_t color = automatic_color) const;
    // The four outer edges (BorderAround).
    void border_around(BorderLine line = BorderLine::thin, std::int32_t color = automatic_color) const;
    // Every edge and inside line (Borders.LineStyle): a grid.
    void set_borders(BorderLine line, std::int32_t color = automatic_color) const;

    // --- rows and columns
    // Points; of the first row. 0 for a hidden row.
    double row_height() const;
    void set_row_height(double points) const;   // below 1 point hides the row
    // Characters of the standard font; of the first column. 0 when hidden.
    double column_width() const;
    void set_column_width(double width) const;  // 0 hides the column
    bool hidden() const;  // the first row (column for whole columns) is hidden
    void set_hidden(bool hidden) const;
    // Width and height of the whole range in points.
    double width() const;
    double height() const;
    // Column widths (whole columns or the columns of this range) or row
    // heights (whole rows) fitted to the text of the range's cells.
    void autofit() const;

    // --- structure
    // Whole rows or columns insert rows or columns; a block of cells shifts
    // the cells below (down) or to the right (right).
    void insert(ShiftDirection shift = ShiftDirection::down) const;
    void remove(ShiftDirection shift = ShiftDirection::up) const;
    void merge() const;
    void unmerge() const;
    bool merge_cells() const;  // the top-left cell is part of a merge
    // The merge that holds the top-left cell, or that cell alone.
    Range merge_area() const;
    // End: from the top-left cell to the edge of the data that way, as
    // Ctrl and an arrow key go: along a run of filled cells to its last
    // one, else to the next filled cell, else to the sheet's edge.
    Range end(Direction direction) const;

    // --- copy, find, replace
    // Values, formulas (relative references re-based), styles, merges and,
    // for whole columns, widths; into this or another workbook.
    void copy(const Range& destination) const;
    // Onto the application's clipboard (cut_copy_mode on).
    void copy() const;
    // The clipboard's range, pasted at this range's top-left.
    void paste_special(PasteType type = PasteType::all) const;
    // Every cell whose text contains (or equals) what; literal text.
    // True when something was replaced. Formulas are searched as formulas.
    bool replace(std::string_view what, std::string_view replacement, LookAt look_at = LookAt::part,
                 bool match_case = false) const;
    // The first cell, by rows, whose value text contains (or equals) what.
    std::optional<Range> find(std::string_view what, LookAt look_at = LookAt::part, bool match_case = false) const;

    // Selects the range; its top-left becomes the active cell.
    void select() const;
    // The top-left cell becomes the active cell, within the selection when
    // it lies there; otherwise it is selected alone.
    void activate() const;

private:
    Worksheet* sheet_;
    RangeRef ref_;
};

// --- Page set-up ----------------------------------------------------------

// Excel's values: paper 9 is A4; orientation 1 portrait, 2 landscape;
// print_comments -4142 none, 1 at the end, 16 in place; first_page_number
// -4105 automatic; order 1 down then over, 2 over then down. Margins in
// points. zoom nullopt means "fit to pages" (Zoom = False); a fit count of
// 0 means False (as many pages as needed).
struct PageSetup {
    int paper_size = 9;
    int orientation = 1;
    double left_margin = 50.4, right_margin = 50.4, top_margin = 54, bottom_margin = 54;
    double header_margin = 21.6, footer_margin = 21.6;
    bool print_headings = false;
    bool print_gridlines = false;
    int print_comments = -4142;
    bool black_and_white = false;
    bool center_horizontally = false;
    bool center_vertically = false;
    bool draft = false;
    int first_page_number = -4105;
    int order = 1;
    std::optional<int> zoom = 100;
    int fit_to_pages_wide = 1;
    int fit_to_pages_tall = 1;
    // "$1:$4", "$A:$B" or empty; kept as the sheet's Print_Titles name.
    std::string print_title_rows;
    std::string print_title_columns;
    bool operator==(const PageSetup&) const = default;
};

// --- Pages and printing -------------------------------------------------------

// A paper's size in points, portrait, by Excel paper number (A4 for a
// number we do not know).
struct PaperSize {
    double width = 0;
    double height = 0;
};
PaperSize paper_points(int paper_size);

// The body rows of one printed page (title rows come on top of each).
struct PageRows {
    int first_row = 0;
    int last_row = 0;
    bool operator==(const PageRows&) const = default;
};

// Rows title_rows+1 .. row_heights.size() (row_heights[0] is row 1) split
// into pages of at most page_height points, each page also carrying the
// title rows' height; a row taller than a page gets a page of its own.
std::vector<PageRows> paginate(const std::vector<double>& row_heights, double page_height, int title_rows);

// How a sheet falls onto paper under its page set-up: the printed extent
// (from A1 to the used range's last row and column), the printable area
// (paper less margins, in points), the scale (zoom, or the fit to pages
// wide and tall) and the pages. Sizes are in unscaled points; columns
// count in digits digit_pixels wide (the page's standard font, 7 as the
// model measures).
struct PrintLayout {
    std::vector<double> column_widths;  // column 1 first
    std::vector<double> row_heights;    // row 1 first
    double page_width = 0;
    double page_height = 0;
    double scale = 1;
    int title_rows = 0;                 // rows repeated at the top of every page
    std::vector<PageRows> pages;
};
PrintLayout print_layout(Worksheet& sheet, double digit_pixels = 7);

// What prints: the host installs one in the application. A job is one or
// more sheets, printed in order (preview: shown to the user instead).
class Printer {
public:
    virtual ~Printer() = default;
    virtual void print(const std::vector<Worksheet*>& sheets, bool preview) = 0;
};

// --- Worksheets ---------------------------------------------------------------

class Worksheet {
public:
    Worksheet(Workbook& book, std::unique_ptr<SheetData> data);
    ~Worksheet();
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    Workbook& workbook() const { return *book_; }
    // Position among the workbook's sheets, from 1.
    int index() const;
    const std::string& name() const;
    // Unique in the workbook without regard to case, 1..31 characters,
    // none of : \ / ? * [ ]; formulas and names that point here follow.
    void set_name(std::string_view name);
    // This sheet's formulas after sheets they name took new names that
    // set_name never saw (cells copied in from another workbook, whose
    // sheets have other names here): each reference qualified by an old
    // name (without ASCII case) names its new one, all pairs at once.
    void follow_sheet_renames(const std::vector<std::pair<std::string, std::string>>& renames);
    Visibility visible() const;
    void set_visible(Visibility visibility);
    // nullopt: no tab colour.
    std::optional<std::int32_t> tab_color() const;
    void set_tab_color(std::optional<std::int32_t> color);

    void activate();
    // Selects this sheet alone (or adds it to the selection).
    void select(bool replace = true);

    Range cells(int row, int column);
    // Every cell of the sheet.
    Range cells();
    Range range(std::string_view address);
    Range range(const Range& first, const Range& last);
    Range rows(int row);
    Range rows(int first_row, int last_row);
    Range columns(int column);
    Range columns(int first_column, int last_column);
    // From the first to the last row and column holding a value, formula or
    // format of its own (A1 alone on an empty sheet).
    Range used_range();

    // The clipboard's cells pasted at this sheet's active cell.
    void paste();
    // The selected block (the active cell alone when the block does not
    // hold it).
    Range selection();

    PageSetup page_setup() const;
    void set_page_setup(const PageSetup& setup);
    // Whether the window shows the automatic page breaks (not saved).
    bool display_automatic_page_breaks() const;
    void set_display_automatic_page_breaks(bool on);
    // HPageBreaks: the first row of every page after the first, as the
    // page set-up lays the sheet out.
    std::vector<int> horizontal_page_breaks();
    // PrintOut: one job of this sheet on the application's printer;
    // PrintPreview: the same shown on screen. Throw without a printer.
    void print_out();
    void print_preview();

    // A copy of this sheet placed before or after another of the same or
    // another workbook; the copy becomes active.
    Worksheet& copy_before(Worksheet& other);
    Worksheet& copy_after(Worksheet& other);
    void move_before(Worksheet& other);
    void move_after(Worksheet& other);
    // Deletes the sheet (refused for the last visible one). *this dies.
    void remove();

    SheetData& data() { return *data_; }
    const SheetData& data() const { return *data_; }

private:
    void move_next_to(Worksheet& other, int offset);
    Workbook* book_;
    std::unique_ptr<SheetData> data_;
};

// The ordered sheets of a workbook. Items are 1-based; names compare
// without regard to case and are not trimmed.
class Sheets {
public:
    explicit Sheets(Workbook& book) : book_(&book) {}
    int count() const;
    Worksheet& item(int index) const;
    Worksheet& item(std::string_view name) const;
    Worksheet* find(std::string_view name) const;
    Worksheet& operator[](int index) const { return item(index); }
    Worksheet& operator[](std::string_view name) const { return item(name); }
    // Sheets.Add: a new sheet before the active sheet; it becomes active.
    Worksheet& add();
    Worksheet& add_before(Worksheet& sheet);
    Worksheet& add_after(Worksheet& sheet);
    std::vector<Worksheet*> selected() const;

private:
    Worksheet& add_next_to(Worksheet& sheet, int offset);
    Workbook* book_;
};

// --- Workbooks ---------------------------------------------------------------

class Workbook {
public:
    Workbook(Application& app, std::unique_ptr<BookData> data);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    Application& application() const { return *app_; }
    // File name ("Book1" for a workbook never saved).
    std::string name() const;
    // Full path, or the name for a workbook never saved.
    std::string full_name() const;
    const std::filesystem::path& path() const;

    Sheets& sheets() { return sheets_; }
    Worksheet& active_sheet();
    // False after any change since the last open or save.
    bool saved() const;

    void save();
    // Keeps .xlsm as a macro-enabled workbook; every other name is written
    // as .xlsx content.
    void save_as(const std::filesystem::path& path);
    // Closes (saving first when asked). *this dies.
    void close(bool save_changes = false);

    BookData& data() { return *data_; }
    const BookData& data() const { return *data_; }
    // What keeps the formula values up to date (the layer's own).
    Calculation& calculation() { return *calculation_; }

private:
    friend class Sheets;
    Application* app_;
    std::unique_ptr<BookData> data_;
    Sheets sheets_;
    std::unique_ptr<Calculation> calculation_;
};

class Workbooks {
public:
    explicit Workbooks(Application& app) : app_(&app) {}
    ~Workbooks();
    int count() const { return int(books_.size()); }
    Workbook& item(int index) const;
    // By file name without regard to case ("book.xlsx").
    Workbook& item(std::string_view name) const;
    Workbook& operator[](int index) const { return item(index); }
    // Opens an .xlsx/.xlsm file; an .xls, a damaged zip or a file that is
    // not a workbook throws. Opening a file already open returns it.
    Workbook& open(const std::filesystem::path& path);
    // A new workbook with one sheet "Sheet1"; it becomes active.
    Workbook& add();
    // The open workbook of that file, if any (paths compared as files).
    Workbook* find(const std::filesystem::path& path) const;
    void close_all();

private:
    friend class Workbook;
    friend class Application;
    Application* app_;
    std::vector<std::unique_ptr<Workbook>> books_;
};

// --- Application ---------------------------------------------------------------

class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Workbooks& workbooks() { return workbooks_; }
    // Throw when no workbook is open.
    Workbook& active_workbook();
    Worksheet& active_sheet();
    Range active_cell();
    bool has_active_workbook() const;

    bool display_alerts = true;
    bool ask_to_update_links = true;
    std::string version_text = "16.0";  // what Version reports; a host may present another
    std::string version() const { return version_text; }
    bool cut_copy_mode() const { return clipboard_.has_value(); }
    void set_cut_copy_mode(bool on);  // false clears the clipboard
    const std::optional<Range>& clipboard() const { return clipboard_; }

    // The host's printer (not owned); nullptr: none installed.
    void set_printer(Printer* printer) { printer_ = printer; }
    Printer* printer() const { return printer_; }
    // The active window's selected sheets printed as one job (PrintOut
    // of the selection). Throws without a printer or workbook.
    void print_selected_sheets();

    // Bumped on every change to workbooks, sheets or cells: the host
    // compares it to redraw; observers run after each change.
    std::uint64_t revision() const { return revision_; }
    void on_change(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

    // Layer-internal notifications.
    void changed();
    void set_active(Workbook* book) { active_ = book; }
    Workbook* active() const { return active_; }
    void set_clipboard(std::optional<Range> range) { clipboard_ = std::move(range); }

private:
    Workbooks workbooks_;
    Workbook* active_ = nullptr;
    std::optional<Range> clipboard_;
    Printer* printer_ = nullptr;
    std::uint64_t revision_ = 0;
    std::vector<std::function<void()>> observers_;
};

// Switches DisplayAlerts off, and AskToUpdateLinks too when asked, for its
// life, and puts back what both were on every way out: no command leaves
// the application without its questions.
class AlertsOff {
public:
    enum class Links { kept, off };
    explicit AlertsOff(Application& excel, Links links = Links::kept)
        : excel_(excel), display_alerts_(excel.display_alerts), ask_to_update_links_(excel.ask_to_update_links) {
        excel_.display_alerts = false;
        if (links == Links::off) excel_.ask_to_update_links = false;
    }
    ~AlertsOff() {
        excel_.display_alerts = display_alerts_;
        excel_.ask_to_update_links = ask_to_update_links_;
    }
    AlertsOff(const AlertsOff&) = delete;
    AlertsOff& operator=(const AlertsOff&) = delete;

private:
    Application& excel_;
    bool display_alerts_;
    bool ask_to_update_links_;
};

}  // namespace xl
