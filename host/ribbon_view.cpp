#include "ribbon_view.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace host {
namespace {

constexpr int large_icon = 32;
constexpr int small_icon = 16;
constexpr int small_per_column = 3;

// Images of the commands, by caption without its blanks; names of the
// Tango theme (Debian's tango-icon-theme).
constexpr std::pair<std::string_view, const char*> command_icons[] = {
    {"新建", "document-new"},
    {"打开", "document-open"},
    {"保存", "document-save"},
    {"另存为", "document-save-as"},
    {"关闭", "process-stop"},
    {"打印", "document-print"},
    {"打印预览", "document-print-preview"},
    {"第一步建立或打开项目", "folder-open"},
    {"建立新项目", "folder-new"},
    {"打开项目", "folder-open"},
    {"第二步新建科目余额表模板", "x-office-spreadsheet-template"},
    {"建立七列科目余额表及凭证表", "x-office-spreadsheet"},
    {"建立九列科目余额表及凭证表", "x-office-spreadsheet"},
    {"第三步导入科目余额表到系统", "go-jump"},
    {"导入七列科目余额表及凭证表入数据库", "go-jump"},
    {"导入九列科目余额表及凭证表入数据库", "go-jump"},
    {"第四步建立科目与底稿对应关系", "edit-find-replace"},
    {"第五步抽凭", "system-search"},
    {"第六步生成审计底稿", "x-office-document"},
    {"生成全部科目的底稿", "x-office-document"},
    {"生成选定科目的底稿", "x-office-document"},
    {"报表及试算平衡表", "accessories-calculator"},
    {"试算平衡表", "accessories-calculator"},
    {"初次使用者指南", "help-browser"},
    {"工具箱", "applications-system"},
    {"第三步总账系统及抽凭", "system-search"},
    {"编制现金流量表", "x-office-spreadsheet"},
    {"打开项目文件夹", "folder-open"},
    {"批量打印审计底稿", "document-print"},
    {"预览当前表（自适应纸张大小）", "document-print-preview"},
    {"打印当前表（自适应纸张大小）", "document-print"},
    {"函证程序", "mail-message-new"},
    {"函证第二步生成WORD函证文档", "x-office-document"},
    {"Excel附注生成WORD附注工具下载", "x-office-document"},
};

QString without_blanks(std::string_view caption) {
    QString text = QString::fromUtf8(caption.data(), qsizetype(caption.size()));
    text.remove(QChar(' '));
    return text;
}

}  // namespace

QIcon command_icon(std::string_view caption) {
    const QString key = without_blanks(caption);
    for (const auto& [name, icon] : command_icons)
        if (key == without_blanks(name)) return QIcon::fromTheme(QString::fromLatin1(icon));
    return {};
}

void use_icon_theme() {
    // Without a desktop's platform theme Qt looks in its resources only.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(folder)) paths << folder;
    QIcon::setThemeSearchPaths(paths);
    const QString tango = QStringLiteral("Tango");
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(tango);
    else
        QIcon::setFallbackThemeName(tango);
}

QString two_lines(const QString& caption) {
    const QString text = caption.trimmed();
    const double middle = text.size() / 2.0;
    qsizetype best_start = -1;
    qsizetype best_end = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QChar(' ')) continue;
        qsizetype end = i;
        while (end < text.size() && text[end] == QChar(' ')) ++end;
        if (best_start < 0 || std::abs((i + end) / 2.0 - middle) < std::abs((best_start + best_end) / 2.0 - middle)) {
            best_start = i;
            best_end = end;
        }
        i = end;
    }
    if (best_start < 0) return text;
    return text.left(best_start) + QChar('\n') + text.mid(best_end);
}

RibbonGroupView::RibbonGroupView(const QString& id, const QString& label)
    : grid_(new QGridLayout), fold_(new QToolButton) {
    setObjectName(id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(0);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(1);
    column->addLayout(grid_, 1);
    auto* caption = new QLabel(label);
    caption->setObjectName(id + ".label");
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    fold_->setObjectName(id + ".fold");
    fold_->setText(two_lines(label));
    fold_->setAutoRaise(true);
    fold_->setPopupMode(QToolButton::InstantPopup);
    fold_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    fold_->setIconSize(QSize(large_icon, large_icon));
    fold_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    fold_->setMenu(new QMenu(fold_));
    fold_->hide();
}

void RibbonGroupView::add_button(QToolButton* button, const QString& caption, bool large) {
    button->setParent(this);
    button->setAutoRaise(true);
    entries_.push_back({button, nullptr, caption, large});
    if (fold_->icon().isNull()) fold_->setIcon(button->icon());
    place();
}

void RibbonGroupView::add_separator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    entries_.push_back({nullptr, line, {}, false});
    place();
}

void RibbonGroupView::set_size(Size size) {
    if (size == size_) return;
    size_ = size;
    place();
}

void RibbonGroupView::place() {
    while (QLayoutItem* item = grid_->takeAt(0)) delete item;
    const bool folded = size_ == Size::folded;
    fold_->setVisible(folded);
    if (folded) {
        build_fold_menu();
        grid_->addWidget(fold_, 0, 0, small_per_column, 1);
    }
    int column = 0;
    int row = 0;  // the next place in the current column of small buttons
    for (const Entry& e : entries_) {
        QWidget* widget = e.button ? static_cast<QWidget*>(e.button) : e.separator;
        widget->setVisible(!folded);
        if (folded) continue;
        const bool large = e.button && e.large && size_ == Size::large;
        if (!e.button || large || row == small_per_column) {
            if (row > 0) ++column;
            row = 0;
        }
        if (!e.button || large) {
            grid_->addWidget(widget, 0, column++, small_per_column, 1);
            if (large) {
                e.button->setText(two_lines(e.caption));
                e.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                e.button->setIconSize(QSize(large_icon, large_icon));
                e.button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            }
            continue;
        }
        e.button->setText(e.caption.simplified());
        e.button->setToolButtonStyle(e.button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        e.button->setIconSize(QSize(small_icon, small_icon));
        e.button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        grid_->addWidget(e.button, row++, column, Qt::AlignLeft);
    }
    grid_->invalidate();
    if (layout()) layout()->invalidate();
    updateGeometry();
}

void RibbonGroupView::build_fold_menu() {
    QMenu* menu = fold_->menu();
    menu->clear();
    for (const Entry& e : entries_) {
        if (!e.button) {
            menu->addSeparator();
        } else if (QMenu* items = e.button->menu()) {
            items->setTitle(e.caption.simplified());
            items->setIcon(e.button->icon());
            menu->addMenu(items);
        } else {
            QAction* action = menu->addAction(e.button->icon(), e.caption.simplified());
            connect(action, &QAction::triggered, e.button, &QToolButton::click);
        }
    }
}

RibbonPage::RibbonPage() : inner_(new QWidget), row_(new QHBoxLayout(inner_)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row_->setContentsMargins(4, 2, 4, 2);
    row_->addStretch(1);
    setWidget(inner_);
}

void RibbonPage::add_group(RibbonGroupView* group) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    // Before the stretch at the end.
    row_->insertWidget(row_->count() - 1, group);
    row_->insertWidget(row_->count() - 1, line);
    groups_.push_back(group);
}

void RibbonPage::fit() {
    const int width = viewport()->width();
    const auto fits = [&] {
        row_->invalidate();
        return row_->sizeHint().width() <= width;
    };
    using Size = RibbonGroupView::Size;
    for (RibbonGroupView* group : groups_) group->set_size(Size::large);
    for (const auto size : {Size::small, Size::folded})
        for (auto it = groups_.rbegin(); it != groups_.rend() && !fits(); ++it) (*it)->set_size(size);
    // What room is left goes back to the groups on the left, one size up.
    for (const auto& [from, to] : {std::pair{Size::folded, Size::small}, std::pair{Size::small, Size::large}})
        for (RibbonGroupView* group : groups_) {
            if (group->size() != from) continue;
            group->set_size(to);
            if (!fits()) group->set_size(from);
        }
}

QSize RibbonPage::minimumSizeHint() const {
    // Any width (the page scrolls); the height of large buttons and the
    // scroll bar.
    return {80, inner_->sizeHint().height() + horizontalScrollBar()->sizeHint().height()};
}

void RibbonPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) fit();
}

}  // namespace host
