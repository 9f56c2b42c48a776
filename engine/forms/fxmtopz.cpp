#include "engine/forms/fxmtopz.h"

#include "engine/forms/form_handlers.h"
#include "engine/project_worker.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fxmtopz.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr std::string_view kYes = "yes";
constexpr std::string_view kNo = "no";
constexpr std::string_view kTwoTypes = "一个科目暂不能使用两个核算项目，科目是  >> ";
constexpr std::string_view kDone = "ok";

constexpr int kFixedColumnWidth = 10;
constexpr std::array<int, 4> kColumnWidths{140, 70, 120, 70};

// The choice column: a ticked box for "yes", an empty one for "no", nothing
// otherwise, centred on the window colour.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString choice = index.data().toString();
        painter->fillRect(option.rect, option.palette.base());
        if (choice != QLatin1String(kYes.data()) && choice != QLatin1String(kNo.data())) return;
        QStyleOptionButton box;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const QRect mark = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
        box.rect = QRect(option.rect.center() - mark.center(), mark.size());
        box.state = QStyle::State_Enabled | (choice == QLatin1String(kYes.data()) ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }
};

std::string cell(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void set_cell(QTableWidget& grid, int row, int column, std::string_view value) {
    grid.setItem(row, column, new QTableWidgetItem(QString::fromUtf8(value.data(), qsizetype(value.size()))));
}

}  // namespace

TForm9::TForm9(DgHandle& worker, QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm9>()), worker_(worker) {
    ui_->setupUi(this);
    handle(ui_->btn1, &QPushButton::clicked, this, &TForm9::btn1Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &TForm9::btn2Click);
    handle(ui_->btn3, &QPushButton::clicked, this, &TForm9::btn3Click);
    handle(ui_->advgrid1, &QTableWidget::cellDoubleClicked, this, &TForm9::advgrid1DblClick);
    handle(ui_->chklst1, &QListWidget::itemDoubleClicked, this, &TForm9::chklst1DblClick);
    FormCreate();
}

TForm9::~TForm9() = default;

void TForm9::FormCreate() { ui_->advgrid1->setItemDelegateForColumn(kChoice, new ChoiceDelegate(ui_->advgrid1)); }

void TForm9::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the desktop is no new showing.
    if (!event->spontaneous()) guarded([this] { FormShow(); });
}

void TForm9::FormShow() {
    if (!worker_.ok()) {
        // Closed once the modal loop runs: a dialog hidden while it is being
        // shown would leave its loop waiting.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    jet::Query qrytmp(worker_.Connection());
    qrytmp.add("select max(科目名称) as 科目名称,max(科目编号) as 编号,max(核算项目类型名称) as 项目类型   from dxnxmyeb");
    qrytmp.add("  group by 科目编号,核算项目类型名称 order by 科目编号,核算项目类型名称");
    qrytmp.open();
    QTableWidget& grid = *ui_->advgrid1;
    grid.setRowCount(0);
    std::set<std::string> types;
    std::string previous;
    for (; !qrytmp.eof(); qrytmp.next()) {
        const int row = grid.rowCount();
        grid.insertRow(row);
        const std::string name = qrytmp.as_string("科目名称");
        if (name != previous) set_cell(grid, row, kAccountName, name);
        previous = name;
        set_cell(grid, row, kAccountNumber, qrytmp.as_string("编号"));
        set_cell(grid, row, kTypeName, qrytmp.as_string("项目类型"));
        types.insert(text::trim(qrytmp.as_string("项目类型")));
    }
    grid.verticalHeader()->setFixedWidth(kFixedColumnWidth);
    for (int column = 0; column < int(kColumnWidths.size()); ++column)
        grid.setColumnWidth(column, kColumnWidths[std::size_t(column)]);
    ui_->chklst1->clear();
    for (const std::string& type : types) {
        auto* item = new QListWidgetItem(QString::fromStdString(type), ui_->chklst1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TForm9::advgrid1DblClick() {
    QTableWidget& grid = *ui_->advgrid1;
    const int row = grid.currentRow();
    if (row < 0 || grid.currentColumn() < kTypeName) return;
    set_cell(grid, row, kChoice, cell(grid, row, kChoice) == kYes ? kNo : kYes);
}

void TForm9::choose_all(const std::string& choice) {
    QTableWidget& grid = *ui_->advgrid1;
    for (int row = 0; row < grid.rowCount(); ++row)
        if (!text::trim(cell(grid, row, kTypeName)).empty()) set_cell(grid, row, kChoice, choice);
}

void TForm9::btn1Click() { choose_all(std::string(kYes)); }

void TForm9::btn2Click() { choose_all(std::string(kNo)); }

void TForm9::chklst1DblClick() {
    QListWidgetItem* item = ui_->chklst1->currentItem();
    if (!item) return;
    const bool ticked = item->checkState() != Qt::Checked;
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    const std::string type = text::trim(item->text().toStdString());
    QTableWidget& grid = *ui_->advgrid1;
    for (int row = 0; row < grid.rowCount(); ++row)
        if (text::trim(cell(grid, row, kTypeName)) == type) set_cell(grid, row, kChoice, ticked ? kYes : kNo);
    grid.viewport()->update();
}

void TForm9::btn3Click() {
    // Every choice is checked before tmp_xm is touched: a refused choice
    // leaves the earlier choices in force.
    QTableWidget& grid = *ui_->advgrid1;
    std::vector<std::pair<std::string, std::string>> chosen;  // type, account number
    std::set<std::string> accounts;
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (cell(grid, row, kChoice) != kYes) continue;
        const std::string number = cell(grid, row, kAccountNumber);
        if (!accounts.insert(number).second) {
            ui::show_plain(std::string(kTwoTypes) + number);
            return;
        }
        chosen.emplace_back(cell(grid, row, kTypeName), number);
    }
    const jet::Connection connection = worker_.Connection();
    jet::Transaction transaction(connection);
    jet::Query qrytmp(connection);
    for (const char* sql : {"drop table tmp_xm", "create table tmp_xm(核算项目类型名称 char(100),科目编号 char(30))"}) {
        qrytmp.clear();
        qrytmp.add(sql);
        try {
            qrytmp.exec_sql();
        } catch (const jet::Error&) {
            // A missing table to drop, or one that is there already.
        }
    }
    qrytmp.clear();
    qrytmp.add("insert into  tmp_xm(核算项目类型名称,科目编号) values(:mc,:bh)");
    for (const auto& [type, number] : chosen) {
        qrytmp.set_param("mc", type);
        qrytmp.set_param("bh", number);
        qrytmp.exec_sql();
    }
    transaction.commit();
    accept();
    ui::show_plain(kDone);
}

}  // namespace engine
