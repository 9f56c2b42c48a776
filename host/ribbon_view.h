#pragma once
// The ribbon's tab pages drawn as office ribbons draw them on a narrow
// screen: each group shows its controls as large buttons (image over a
// caption on two lines), shrinks to small buttons three to a column, and at
// last folds into one drop-down that lists its controls; the groups at the
// right shrink first, and a page still too wide scrolls. The window's width
// never depends on the ribbon's.

#include <QIcon>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QToolButton;

namespace host {

// The image of a command, by its caption, from the icon theme; a null icon
// when the table or the theme has none.
QIcon command_icon(std::string_view caption);
// Installs the icon theme the images come from (as a fallback where a
// desktop has a theme of its own).
void use_icon_theme();

// A large button's caption on two lines: broken at the run of blanks
// nearest its middle (the captions pad words with blanks for this), each
// line trimmed; a caption without blanks stays one line.
QString two_lines(const QString& caption);

class RibbonGroupView final : public QWidget {
    Q_OBJECT
public:
    enum class Size { large, small, folded };
    RibbonGroupView(const QString& id, const QString& label);

    // The button of a control; its text is the caption given here (the
    // group sets it per size). A button with a menu folds as a sub-menu.
    void add_button(QToolButton* button, const QString& caption, bool large);
    void add_separator();
    void set_size(Size size);
    Size size() const { return size_; }
    QToolButton* fold_button() const { return fold_; }

private:
    struct Entry {
        QToolButton* button = nullptr;  // nullptr: a separator
        QFrame* separator = nullptr;
        QString caption;
        bool large = false;
    };
    void place();
    void build_fold_menu();

    std::vector<Entry> entries_;
    QGridLayout* grid_;
    QToolButton* fold_;
    Size size_ = Size::large;
};

class RibbonPage final : public QScrollArea {
    Q_OBJECT
public:
    RibbonPage();
    void add_group(RibbonGroupView* group);
    // Chooses the groups' sizes for the page's width.
    void fit();
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* inner_;
    QHBoxLayout* row_;
    std::vector<RibbonGroupView*> groups_;
};

}  // namespace host
