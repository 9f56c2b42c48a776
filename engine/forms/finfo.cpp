#include "engine/forms/finfo.h"

#include "engine/communit.h"
#include "engine/forms/form_handlers.h"
#include "engine/forms/fxmtopz.h"
#include "engine/forms/mapping_grids.h"
#include "engine/jet_table_model.h"
#include "engine/mapping.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "engine/project_worker.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_finfo.h"

#include <QHeaderView>
#include <QShowEvent>

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr std::string_view kNoUnit = "单位名称不能为空，保存失败！";
constexpr std::string_view kNoPreparer = "保存失败：  编制人不能为空，保存失败！";
constexpr std::string_view kBadDate = "保存失败：  编制日期输入不正确，正确格式 为1999-12-30";
constexpr std::string_view kNoReviewer = "保存失败：  复核人不能为空，保存失败！";
constexpr std::string_view kSaved = "基本信息保存成功！";
constexpr std::string_view kRemapped = "项目的科目底稿对应关系已重新设置！";
constexpr std::string_view kNoKeyword = "无指定关键字，无法筛选！";
constexpr std::string_view kExpanded = "该一级科目已经展开，不能多次展开！";

// As the data grids did after opening: the cursor stands on the first row.
void first_row(QTableView& grid) {
    if (grid.model()->rowCount() > 0) grid.setCurrentIndex(grid.model()->index(0, 0));
}

}  // namespace

std::optional<double> parse_edit_date(std::string_view text) {
    std::array<int, 3> parts{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t end = i + 1 < parts.size() ? text.find('/', at) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const std::string part = text::trim(text.substr(at, end - at));
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        parts[i] = int(text::str_to_int_def(part, 0));
        at = end + 1;
    }
    return text::encode_date(parts[0], parts[1], parts[2]);
}

std::string edit_date_text(double serial) {
    const text::DateTime d = text::decode_date(serial);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year, d.month, d.day);
    return buffer;
}

Tfminfo::Tfminfo(DgSys& registry, QWidget* parent)
    : Tfm_mb(Derived{}, parent),
      ui_(std::make_unique<Ui::Tfminfo>()),
      registry_(registry),
      ADOTable1_(new JetTableModel(this)),
      ADOTable2_(new JetTableModel(this)) {
    ui_->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    handle(ui_->btn10, &QPushButton::clicked, this, &Tfminfo::btn10Click);
    handle(ui_->btn1, &QPushButton::clicked, this, &Tfminfo::btn1Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfminfo::btn2Click);
    handle(ui_->btn7, &QPushButton::clicked, this, &Tfminfo::btn7Click);
    handle(ui_->btn9, &QPushButton::clicked, this, &Tfminfo::btn9Click);
    handle(ui_->Button1, &QPushButton::clicked, this, &Tfminfo::Button1Click);
    handle(ui_->Button2, &QPushButton::clicked, this, &Tfminfo::Button2Click);
    handle(ui_->edtfilter, &QLineEdit::returnPressed, this, &Tfminfo::edtfilterKeyPress);
    connect(ui_->EjunDBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { guarded([&] { EjunDBGrid1DblClick(index.column() + 1); }); });
    connect(ui_->EjunDBGrid1->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        ui_->EjunDBGrid1->setCurrentIndex(ADOTable1_->index(row, 0));
        guarded([this] { EjunDBGrid1DblClick(kIndicator); });
    });
    handle(ui_->EjunDBGrid2, &QTableView::doubleClicked, this, &Tfminfo::EjunDBGrid2DblClick);
    FormCreate();
}

Tfminfo::~Tfminfo() = default;

bool Tfminfo::ok() const { return worker_ && worker_->ok(); }

void Tfminfo::clearheader() { clear_header({ui_->edtkhname, ui_->cbbbzr, ui_->cbbfhr, ui_->edtbzrq, ui_->edtfhrq}); }

void Tfminfo::FormCreate() {
    clearheader();
    worker_ = std::make_unique<DgHandle>(curxminfo);
    if (!worker_->ok()) return;
    worker_->SetProject(curxminfo);
    ui_->lblxmname->setText(QString::fromStdString(curxminfo.xmmc + "(" + curxminfo.mbNAME + ")"));
    loadpeople();
    gridcolumns2();
    gridcolumns1();
    // The candidates for new template ties: the first-level rows that have
    // no working paper when the dialog opens.
    jet::Query qrydg(worker_->Connection());
    qrydg.add(" update 项目对应关系  set is增加=false");
    qrydg.exec_sql();
    qrydg.clear();
    qrydg.add(" update 项目对应关系 set is增加=true");
    qrydg.add(" where (明细代码 is null) and  (底稿名称 is null) and  xmid=:xmid");
    qrydg.set_param("xmid", text::trim(curxminfo.xmid));
    qrydg.exec_sql();
}

void Tfminfo::showEvent(QShowEvent* event) {
    Tfm_mb::showEvent(event);
    // A window restored by the desktop is no new showing.
    if (ok() && !event->spontaneous()) guarded([this] { FormShow(); });
}

void Tfminfo::FormShow() {
    ADOTable1_->set_filter("xmid=" + jet::quoted_literal(curxminfo.xmid));
    ADOTable1_->set_filtered(true);
    ADOTable1_->set_sort("代码");
    ADOTable1_->open(worker_->Connection(), "项目对应关系");
    ADOTable2_->set_filter(template_set_filter());
    ADOTable2_->set_filtered(true);
    ADOTable2_->set_sort("底稿名称");
    ADOTable2_->open(worker_->Connection(), "科目底稿对应表");
    ADOTable1_->show_in(*ui_->EjunDBGrid1);
    ADOTable2_->show_in(*ui_->EjunDBGrid2);
    first_row(*ui_->EjunDBGrid1);
    first_row(*ui_->EjunDBGrid2);
    loadpeople();
}

void Tfminfo::gridcolumns1() {
    const auto fixed = [](const char* field, int width) { return JetColumn{field, field, width, true, kSkyBlue}; };
    const auto typed = [](const char* field, int width) { return JetColumn{field, field, width, false, {}}; };
    ADOTable1_->set_columns({fixed("代码", 80), fixed("科目名称", 140), fixed("明细名称", 80), typed("底稿名称", 140),
                             typed("报表代码", 60), typed("报表项目", 140)});
}

void Tfminfo::gridcolumns2() { ADOTable2_->set_columns(template_columns()); }

void Tfminfo::loadpeople() {
    load_people({ui_->edtkhname, ui_->cbbbzr, ui_->cbbfhr, ui_->edtbzrq, ui_->edtfhrq}, registry_.Connection());
}

bool Tfminfo::checkandsave() {
    // Every field is checked before anything changes: a refused save
    // leaves the current project and the project list as they were.
    xminfo header = curxminfo;
    header.dwmc = ui_->edtkhname->text().toStdString();
    header.编制人 = ui_->cbbbzr->currentText().toStdString();
    header.审核人 = ui_->cbbfhr->currentText().toStdString();
    const std::optional<double> prepared = parse_edit_date(ui_->edtbzrq->text().toStdString());
    const std::optional<double> reviewed = parse_edit_date(ui_->edtfhrq->text().toStdString());
    const std::array<std::pair<bool, std::string_view>, 5> checks{{
        {text::trim(header.dwmc).empty(), kNoUnit},
        {text::trim(header.编制人).empty(), kNoPreparer},
        {!prepared, kBadDate},
        {text::trim(header.审核人).empty(), kNoReviewer},
        {!reviewed, kBadDate},
    }};
    for (const auto& [refused, message] : checks)
        if (refused) {
            communit::ShowInfo(message);
            return false;
        }
    header.编制日期 = *prepared;
    header.审核日期 = *reviewed;
    curxminfo = header;
    registry_.SetProject(curxminfo);
    registry_.UpdateHeader();
    savepeople();
    return true;
}

void Tfminfo::savepeople() {
    for (const auto& [name, kind] : {std::pair{text::trim(curxminfo.编制人), "1"}, std::pair{text::trim(curxminfo.审核人), "2"}}) {
        jet::Query qrydg(registry_.Connection());
        qrydg.add("select * from 编制者 where trim(审计员姓名)=:name and 类别=:kind");
        qrydg.set_param("name", name);
        qrydg.set_param("kind", kind);
        qrydg.open();
        if (!qrydg.eof()) continue;
        qrydg.clear();
        qrydg.add("insert  into 编制者(审计员姓名,类别) values(:name,:kind)");
        qrydg.set_param("name", name);
        qrydg.set_param("kind", kind);
        qrydg.exec_sql();
    }
}

void Tfminfo::Button2Click() {
    if (!checkandsave()) return;
    worker_->ConfirmMapping();
    worker_->MergeAuxItems();
    worker_->MarkAuditedRows();
    communit::ShowInfo(kSaved);
    accept();
}

void Tfminfo::btn10Click() { worker_->SampleVouchers(); }

void Tfminfo::btn1Click() {
    worker_->RemapFromTemplate();
    ADOTable1_->reopen();
    first_row(*ui_->EjunDBGrid1);
    ui::show_plain(kRemapped);
}

void Tfminfo::btn9Click() {
    TForm9 form(*worker_);
    ui::run_modal(form);
}

std::string Tfminfo::template_set_filter() const { return engine::template_set_filter(); }

void Tfminfo::filter_templates(const std::string& keyword) {
    ADOTable2_->set_filtered(false);
    ADOTable2_->set_filter(contains_filter("科目名称", keyword) + " and (" + template_set_filter() + ")");
    ADOTable2_->set_filtered(true);
}

void Tfminfo::btn2Click() {
    const std::string keyword = text::trim(ui_->edtfilter->text().toStdString());
    if (keyword.empty()) {
        ui::show_plain(kNoKeyword);
        return;
    }
    filter_templates(keyword);
}

void Tfminfo::edtfilterKeyPress() { filter_templates(text::trim(ui_->edtfilter->text().toStdString())); }

void Tfminfo::btn7Click() {
    // The other template sets stay in the database: "all" is all of the
    // project's set.
    ADOTable2_->set_filter(template_set_filter());
    ADOTable2_->set_filtered(true);
}

int Tfminfo::left_row() const { return current_row(*ui_->EjunDBGrid1); }

int Tfminfo::right_row() const { return current_row(*ui_->EjunDBGrid2); }

void Tfminfo::findtemplate() {
    const int row = left_row();
    std::string key = text::trim(ADOTable1_->value(row, "明细名称").as_string());
    if (key.empty()) key = text::trim(ADOTable1_->value(row, "科目名称").as_string());
    if (key.empty()) return;
    filter_template_rows(*ADOTable2_, name_likeness_filter(key));
}

void Tfminfo::EjunDBGrid1DblClick(int column) {
    const int row = left_row();
    if (row < 0) return;
    if (column <= k明细名称) {
        findtemplate();
        return;
    }
    if (column != k报表代码 && column != k报表项目) return;
    const std::string item = choose_cash_item(worker_->Connection());
    if (item.empty()) return;
    const std::string& field = ADOTable1_->columns()[std::size_t(column - 1)].field;
    ADOTable1_->post_row(row, {{field, item}});
}

void Tfminfo::EjunDBGrid2DblClick() {
    const int left = left_row();
    const int right = right_row();
    if (left < 0 || right < 0) return;
    copy_template_row(*ADOTable2_, right, *ADOTable1_, left, false);
}

void Tfminfo::Button1Click() {
    const int row = left_row();
    if (row < 0) return;
    const std::string code = text::trim(ADOTable1_->value(row, "代码").as_string());
    const std::string prefix = jet::like_literal(code) + "%";
    const std::string xmid = text::trim(curxminfo.xmid);
    jet::Query qrydg(worker_->Connection());
    qrydg.add("  select  xmid,代码,科目名称,明细代码,明细名称 ,借贷方向  from 项目对应关系 ");
    qrydg.add("  where 代码 like :km ");
    qrydg.add(" AND  xmid=:xmid");
    qrydg.set_param("km", prefix);
    qrydg.set_param("xmid", xmid);
    qrydg.open();
    if (qrydg.record_count() >= 2) {
        communit::ShowInfo(kExpanded);
        return;
    }
    // Sub-accounts are the non-auxiliary rows longer than the project's
    // first-level codes.
    communit::Prepare(qrydg, {"insert into 项目对应关系(xmid,代码,科目名称,明细代码,明细名称 ,借贷方向)",
                              "  select  xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向  from DG7 "});
    qrydg.add("  where 代码 like :km and len(trim(代码))<>:kmlen and not isxm");
    qrydg.add(" AND  xmid=:xmid");
    qrydg.set_param("km", prefix);
    qrydg.set_param("kmlen", curxminfo.kmlen);
    qrydg.set_param("xmid", xmid);
    qrydg.exec_sql();
    engine::InheritExpansionTies(worker_->Connection(), curxminfo, code);
    ADOTable1_->reopen();
    const int first = ADOTable1_->find_row("代码", [&](const jet::Value& v) { return v.as_string().starts_with(code); });
    if (first >= 0) ui_->EjunDBGrid1->setCurrentIndex(ADOTable1_->index(first, 0));
}

}  // namespace engine
