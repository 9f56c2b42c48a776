#include "engine/project_dialogs.h"

#include "engine/forms/form_handlers.h"

#include "engine/communit.h"
#include "engine/project_registry.h"
#include "engine/jet_table_model.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fnewdw.h"
#include "ui_fopendw.h"

#include <QDate>
#include <QKeyEvent>
#include <QHeaderView>
#include <QTableView>

#include <exception>
#include <initializer_list>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view kIncomplete = "数据没有输入完整，请检查！";
constexpr std::string_view kCreated = "项目建立成功！";
constexpr std::string_view kDeleteFirst = "将要删除该项目及其相应的底稿，请确定！";
constexpr std::string_view kDeleteSecond = "按确定后将会开始删除并无法恢复，您继续吗？";

// The project list's columns in the open dialog, titled with their names.
const std::vector<JetColumn> kProjectColumns{
    {"xmid", {}, 50, true, {}},
    {"xmmc", {}, 163, true, {}},
    {"dwmc", {}, 273, true, {}},
};

std::string text_of(const QString& s) { return s.toStdString(); }

// Enter, either key.
bool is_enter(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

double serial_of(const QDate& d) { return text::encode_date(d.year(), d.month(), d.day()).value_or(0); }

}  // namespace

// --- Tfmadddw ------------------------------------------------------------------

Tfmadddw::Tfmadddw(DgSys& registry, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tfmadddw>()), registry_(registry) {
    ui_->setupUi(this);
    handle(ui_->btn1, &QPushButton::clicked, this, &Tfmadddw::btn1Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfmadddw::btn2Click);
    handle(ui_->btn3, &QPushButton::clicked, this, &Tfmadddw::btn3Click);
    for (QWidget* field : std::initializer_list<QWidget*>{ui_->edtxm, ui_->edtdw, ui_->sDateEdit2, ui_->sDateEdit1,
                                                          ui_->cbb1, ui_->edtpath})
        field->installEventFilter(this);
    FormCreate();
}

Tfmadddw::~Tfmadddw() = default;

void Tfmadddw::FormCreate() {
    ui_->edtxm->clear();
    ui_->edtdw->clear();
    ui_->edtpath->setText(QString::fromStdString(projects_folder(apppath).string()));
    ui_->cbb1->clear();
    // The year before today: the audit period most projects cover.
    const int year = text::decode_date(text::today()).year - 1;
    ui_->sDateEdit1->setDate(QDate(year, 12, 31));
    ui_->sDateEdit2->setDate(QDate(year, 1, 1));
}

void Tfmadddw::Setconnection(const jet::Connection& connection) {
    jet::Query qry1(connection);
    qry1.add("select * from mb");
    qry1.open();
    for (; !qry1.eof(); qry1.next())
        ui_->cbb1->addItem(QString::fromStdString(text::trim(qry1.as_string("mbid")) + " " +
                                                  text::trim(qry1.as_string("mbname"))));
}

void Tfmadddw::btn3Click() {
    const std::filesystem::path folder = projects_folder(apppath);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const auto picked = ui::pick_folder(folder);
    ui_->edtpath->setText(picked ? QString::fromStdString(picked->string()) : QString());
}

void Tfmadddw::btn1Click() {
    const std::string name = text_of(ui_->edtxm->text());
    const std::string item = text_of(ui_->cbb1->currentText());
    const std::string folder = text_of(ui_->edtpath->text());
    for (const std::string& input : {name, text_of(ui_->edtdw->text()), text_of(ui_->sDateEdit1->text()),
                                     text_of(ui_->sDateEdit2->text()), item, folder}) {
        if (text::trim(input).empty()) {
            communit::ShowInfo(kIncomplete);
            return;
        }
    }
    xminfo project = curxminfo;
    project.xmmc = name;
    project.dwmc = text_of(ui_->edtdw->text());
    project.startrq = serial_of(ui_->sDateEdit2->date());
    project.endrq = serial_of(ui_->sDateEdit1->date());
    project.xmid = registry_.NewXmid();
    project.path = text::join_path(folder, text::trim(name)).string();
    project.mbid = item.substr(0, 3);
    project.mbNAME = text::trim(item.size() > 3 ? item.substr(3) : std::string());
    // A refused or failed creation has told the user why; the form stays
    // open so the name can be corrected.
    created_ = registry_.CreateProject(project);
    if (!created_) return;
    // The registry's record names where the project really lies.
    curxminfo = registry_.record;
    communit::ShowInfo(kCreated);
    accept();
}

void Tfmadddw::btn2Click() { reject(); }

bool Tfmadddw::eventFilter(QObject* watched, QEvent* event) {
    if (!is_enter(*event)) return QDialog::eventFilter(watched, event);
    guarded([this] { btn1Click(); });
    return true;
}

// --- Tfmopendw ------------------------------------------------------------------

Tfmopendw::Tfmopendw(DgSys& registry, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tfmopendw>()), registry_(registry), qry1_(new JetTableModel(this)) {
    ui_->setupUi(this);
    qry1_->set_columns(kProjectColumns);
    handle(ui_->btn1, &QPushButton::clicked, this, &Tfmopendw::XMopen);
    handle(ui_->dbgrid2, &QTableView::doubleClicked, this, &Tfmopendw::XMopen);
    handle(ui_->btn4, &QPushButton::clicked, this, &Tfmopendw::btn4Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfmopendw::btn2Click);
    ui_->dbgrid2->installEventFilter(this);
}

Tfmopendw::~Tfmopendw() = default;

void Tfmopendw::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

bool Tfmopendw::eventFilter(QObject* watched, QEvent* event) {
    if (!is_enter(*event)) return QDialog::eventFilter(watched, event);
    guarded([this] { XMopen(); });
    return true;
}

void Tfmopendw::FormShow() {
    qry1_->open(registry_.Connection(), "底稿单位");
    qry1_->show_in(*ui_->dbgrid2);
    if (qry1_->rowCount() > 0) ui_->dbgrid2->setCurrentIndex(qry1_->index(0, 0));
}

std::string Tfmopendw::selected(std::string_view field) const {
    return qry1_->value(ui_->dbgrid2->currentIndex().row(), field).as_string();
}

void Tfmopendw::XMopen() {
    hide();
    chosen_ = selected("xmmc");
    if (registry_.OpenProject(selected("xmid"))) {
        curxminfo = registry_.record;
        outcome_ = Outcome::opened;
    } else {
        // A row gone meanwhile (deleted by the ledger program): the current
        // project stays what it was.
        outcome_ = Outcome::failed;
    }
    accept();
}

void Tfmopendw::btn4Click() {
    if (qry1_->rowCount() == 0) return;
    const std::string id = selected("xmid");
    if (!ui::ask_ok_cancel(ui::Ask::information, kDeleteFirst)) return;
    if (!ui::ask_ok_cancel(ui::Ask::information, kDeleteSecond)) return;
    jet::Query qrytmp(registry_.Connection());
    qrytmp.add("delete from 底稿单位 where xmid=:xmid");
    qrytmp.set_param("xmid", id);
    qrytmp.exec_sql();
    qry1_->reopen();
    if (qry1_->rowCount() > 0) ui_->dbgrid2->setCurrentIndex(qry1_->index(0, 0));
}

void Tfmopendw::btn2Click() { reject(); }

}  // namespace engine
