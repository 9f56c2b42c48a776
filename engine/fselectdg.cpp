/*
 * Shows paper lines as checkable list items and hands back the ticked ones. setKmlist fills the
 * list before the dialog is shown; the buttons and a double click change ticks, and btn1 accepts.
 * kmlist reads the ticks only when result() is Accepted, so any other close returns nothing. The
 * window is a fixed-size dialog centred on the primary screen.
 */
#include "engine/fselectdg.h"

#include "ui_fselectdg.h"

#include <QGuiApplication>
#include <QScreen>

namespace engine {

namespace {
// Each item's row height, set through its size hint; width 0 leaves the width to the list.
constexpr int kItemHeight = 16;
}  // namespace

Tfmselectdg::Tfmselectdg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::Tfmselectdg>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // With no primary screen the dialog keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    connect(ui_->btn1, &QPushButton::clicked, this, &Tfmselectdg::btn1Click);
    connect(ui_->btn2, &QPushButton::clicked, this, &Tfmselectdg::btn2Click);
    connect(ui_->btn3, &QPushButton::clicked, this, &Tfmselectdg::btn3Click);
    connect(ui_->schecklistbox1, &QListWidget::itemDoubleClicked, this, &Tfmselectdg::schecklistbox1DblClick);
}

Tfmselectdg::~Tfmselectdg() = default;

void Tfmselectdg::setKmlist(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line), ui_->schecklistbox1);
        // Two states: a click ticks or unticks; a grey box would look chosen
        // and not be generated.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(0, kItemHeight));
    }
}

std::vector<std::string> Tfmselectdg::kmlist() const {
    std::vector<std::string> lines;
    // Only btn1's accept() sets Accepted; a closed or rejected dialog gives an empty vector even
    // with ticked items.
    if (result() != QDialog::Accepted) return lines;
    const QListWidget& list = *ui_->schecklistbox1;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked) lines.push_back(list.item(i)->text().toStdString());
    return lines;
}

void Tfmselectdg::btn1Click() { accept(); }

void Tfmselectdg::btn2Click() { TickAll(true); }

void Tfmselectdg::btn3Click() { TickAll(false); }

void Tfmselectdg::schecklistbox1DblClick() {
    // The slot ignores the clicked item and uses the current one; null when the list has none.
    QListWidgetItem* item = ui_->schecklistbox1->currentItem();
    if (!item) return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void Tfmselectdg::TickAll(bool ticked) {
    QListWidget& list = *ui_->schecklistbox1;
    for (int i = 0; i < list.count(); ++i) list.item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace engine
