#pragma once
// The sheet lists of the batch and merge windows. Each lists the worksheets
// of the active workbook by position (item i is sheet i + 1); a tick chooses
// the sheet. Every such window offers the same tools: tick all, tick none,
// a keyword box whose Enter ticks the names holding the keyword (and only
// those), a pick of the sheets with a coloured tab, and a double click that
// ticks. `SheetList` is that behaviour; `Tfmbatmb` is the base window of the
// merge tools built on it.

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QLineEdit;
class QListWidget;

namespace xl {
class AlertsOff;
class Application;
class Workbook;
}  // namespace xl

namespace addin {

class SheetList {
public:
    // Lays the list out (fixed 22-pixel lines, 16-pixel font) and makes a
    // double click tick the item under the cursor.
    explicit SheetList(QListWidget& list);

    // Clears the list and adds the name of every worksheet of the active
    // workbook in order, all unticked; an error ends the listing with the
    // names gathered so far.
    void fill(xl::Application& excel);

    int count() const;
    std::string name(int index) const;
    // False for an index past the end.
    bool ticked(int index) const;

    void tick_all();
    void tick_none();
    void invert();
    // Ticks every item whose name holds the trimmed keyword (a plain,
    // case-sensitive substring test) and unticks the rest; an empty keyword
    // unticks all.
    void tick_matching(std::string_view keyword);
    // Ticks item p - 1 when sheet p of the active workbook has a tab colour;
    // never unticks.
    void tick_coloured(xl::Application& excel);

private:
    void set_all(bool ticked);
    QListWidget& list_;
};

// A workbook file chosen for a batch step. It is closed unsaved when the
// step is done, unless the user had it open already: then it stays open
// with its unsaved changes.
class ChosenBook {
public:
    ChosenBook(xl::Application& excel, const std::filesystem::path& file);
    ChosenBook(const ChosenBook&) = delete;
    ChosenBook& operator=(const ChosenBook&) = delete;
    xl::Workbook& book() const { return book_; }
    void close();

private:
    bool opened_here_;
    xl::Workbook& book_;
};

// A name chosen in a save dialog, with ".xlsx" added when its file name has
// no extension (Excel adds one there too); a dot in a folder does not count.
std::filesystem::path with_workbook_extension(const std::filesystem::path& chosen);

// Keeps Enter in a keyword box from pressing a dialog's default button:
// no button of the window is a default one.
void no_default_buttons(QDialog& window);

// The base window of the merge tools: CheckListBox1 with "全选" (btn1),
// "全不选" (btn3), "反选" (btn7), "选彩色标签的表" (btn2) and the keyword box
// edt1. A derived window sets up its own Designer form holding these
// components, then calls bind().
class Tfmbatmb : public QDialog {
public:
    ~Tfmbatmb() override;

    // The aworkbook setter: every later Excel call goes to that instance;
    // Excel's alert messages are off while the window lives and come back
    // as they were when it goes.
    void setbook(xl::Application& excel);
    // Lists the sheets when Excel has an open workbook.
    void setlist();

    void FormCreate();
    void FormActivate();
    void btn1Click();
    void btn3Click();
    void btn7Click();
    // Ticks the sheets with a coloured tab, alerts off meanwhile.
    void btn2Click();
    void edt1KeyPress();

protected:
    explicit Tfmbatmb(QWidget* parent);
    // Connects the inherited components of the derived form.
    void bind();
    // The bound Excel; throws when the window was never bound.
    xl::Application& xlsapp() const;
    const SheetList& list() const { return *list_; }
    // The list is filled when the window comes up.
    void showEvent(QShowEvent* event) override;

private:
    xl::Application* xlsapp_ = nullptr;
    std::unique_ptr<xl::AlertsOff> alerts_;
    QLineEdit* edt1_ = nullptr;
    std::unique_ptr<SheetList> list_;
};

}  // namespace addin
