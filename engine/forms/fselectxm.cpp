#include "engine/forms/fselectxm.h"

#include "ui_fselectxm.h"

namespace engine {

namespace {
constexpr int kLineHeight = 20;
constexpr int kFontPixels = 16;
}  // namespace

Tfmselectxm::Tfmselectxm(const std::vector<std::string>& items, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tfmselectxm>()) {
    ui_->setupUi(this);
    QFont font = ui_->chklst1->font();
    font.setPixelSize(kFontPixels);
    ui_->chklst1->setFont(font);
    for (const std::string& item : items) {
        auto* line = new QListWidgetItem(QString::fromStdString(item), ui_->chklst1);
        line->setSizeHint(QSize(0, kLineHeight));
    }
    connect(ui_->btn1, &QPushButton::clicked, this, &Tfmselectxm::btn1Click);
    connect(ui_->btn2, &QPushButton::clicked, this, &Tfmselectxm::btn2Click);
    connect(ui_->chklst1, &QListWidget::itemDoubleClicked, this, &Tfmselectxm::chklst1DblClick);
}

Tfmselectxm::~Tfmselectxm() = default;

void Tfmselectxm::btn1Click() {
    if (const QListWidgetItem* line = ui_->chklst1->currentItem()) chosen_ = line->text().toStdString();
    accept();
}

void Tfmselectxm::chklst1DblClick() { btn1Click(); }

void Tfmselectxm::btn2Click() {
    chosen_.clear();
    reject();
}

}  // namespace engine
