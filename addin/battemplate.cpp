#include "addin/battemplate.h"

#include "engine/forms/form_handlers.h"
#include "text/text.h"
#include "xl/xl.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace addin {

namespace {

constexpr int kLineHeight = 22;
constexpr int kFontPixels = 16;

template <class Widget>
Widget* part(const QWidget& window, const char* name) {
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

}  // namespace

// --- SheetList ---------------------------------------------------------------

SheetList::SheetList(QListWidget& list) : list_(list) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kFontPixels);
    list_.setFont(font);
    list_.setUniformItemSizes(true);
    QObject::connect(&list_, &QListWidget::itemDoubleClicked, &list_,
                     [](QListWidgetItem* item) { item->setCheckState(Qt::Checked); });
}

void SheetList::fill(xl::Application& excel) {
    list_.clear();
    try {
        xl::Sheets& sheets = excel.active_workbook().sheets();
        for (int p = 1; p <= sheets.count(); ++p) {
            auto* item = new QListWidgetItem(QString::fromStdString(sheets[p].name()), &list_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setSizeHint(QSize(0, kLineHeight));
        }
    } catch (const xl::Error&) {
        // The names so far stay listed.
    }
}

int SheetList::count() const { return list_.count(); }

std::string SheetList::name(int index) const { return list_.item(index)->text().toStdString(); }

bool SheetList::ticked(int index) const {
    const QListWidgetItem* item = list_.item(index);
    return item && item->checkState() == Qt::Checked;
}

void SheetList::set_all(bool ticked) {
    for (int i = 0; i < count(); ++i) list_.item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void SheetList::tick_all() { set_all(true); }

void SheetList::tick_none() { set_all(false); }

void SheetList::invert() {
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* item = list_.item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void SheetList::tick_matching(std::string_view keyword) {
    const std::string key = text::trim(keyword);
    for (int i = 0; i < count(); ++i) {
        const bool match = !key.empty() && name(i).find(key) != std::string::npos;
        list_.item(i)->setCheckState(match ? Qt::Checked : Qt::Unchecked);
    }
}

void SheetList::tick_coloured(xl::Application& excel) {
    xl::Sheets& sheets = excel.active_workbook().sheets();
    for (int p = 1; p <= count(); ++p)
        if (sheets[p].tab_color()) list_.item(p - 1)->setCheckState(Qt::Checked);
}

ChosenBook::ChosenBook(xl::Application& excel, const std::filesystem::path& file)
    : opened_here_(!excel.workbooks().find(file)), book_(excel.workbooks().open(file)) {}

void ChosenBook::close() {
    if (opened_here_) book_.close(false);
}

std::filesystem::path with_workbook_extension(const std::filesystem::path& chosen) {
    if (chosen.filename().string().find('.') != std::string::npos) return chosen;
    std::filesystem::path named = chosen;
    return named += ".xlsx";
}

void no_default_buttons(QDialog& window) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// --- Tfmbatmb ------------------------------------------------------------------

Tfmbatmb::Tfmbatmb(QWidget* parent) : QDialog(parent) {}

Tfmbatmb::~Tfmbatmb() = default;

void Tfmbatmb::bind() {
    list_ = std::make_unique<SheetList>(*part<QListWidget>(*this, "CheckListBox1"));
    edt1_ = part<QLineEdit>(*this, "edt1");
    no_default_buttons(*this);
    using engine::handle;
    handle(part<QPushButton>(*this, "btn1"), &QPushButton::clicked, this, &Tfmbatmb::btn1Click);
    handle(part<QPushButton>(*this, "btn3"), &QPushButton::clicked, this, &Tfmbatmb::btn3Click);
    handle(part<QPushButton>(*this, "btn7"), &QPushButton::clicked, this, &Tfmbatmb::btn7Click);
    handle(part<QPushButton>(*this, "btn2"), &QPushButton::clicked, this, &Tfmbatmb::btn2Click);
    handle(edt1_, &QLineEdit::returnPressed, this, &Tfmbatmb::edt1KeyPress);
    FormCreate();
}

void Tfmbatmb::setbook(xl::Application& excel) {
    xlsapp_ = &excel;
    // A window bound again gives back the setting it found first.
    alerts_.reset();
    alerts_ = std::make_unique<xl::AlertsOff>(excel);
}

xl::Application& Tfmbatmb::xlsapp() const {
    if (!xlsapp_) throw xl::Error("窗口未连接到 Excel");
    return *xlsapp_;
}

void Tfmbatmb::setlist() {
    if (xlsapp().workbooks().count() > 0) list_->fill(xlsapp());
}

void Tfmbatmb::FormCreate() { edt1_->clear(); }

void Tfmbatmb::FormActivate() { setlist(); }

void Tfmbatmb::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    engine::guarded([this] { FormActivate(); });
}

void Tfmbatmb::btn1Click() { list_->tick_all(); }

void Tfmbatmb::btn3Click() { list_->tick_none(); }

void Tfmbatmb::btn7Click() { list_->invert(); }

void Tfmbatmb::btn2Click() {
    xl::AlertsOff alerts(xlsapp());
    list_->tick_coloured(xlsapp());
}

void Tfmbatmb::edt1KeyPress() { list_->tick_matching(edt1_->text().toStdString()); }

}  // namespace addin
