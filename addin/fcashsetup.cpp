/*
 * Implements the mapping dialog. The constructor builds the UI, sets the splitter, wires the
 * handlers and calls FormCreate. FormCreate opens a DgHandle worker on curxminfo, rebuilds 现金流对应关系
 * from 项目对应关系 and, when the tax accounts are not yet expanded, applies the default rules. Once the
 * worker is ok, showEvent calls FormShow, which opens the two grid models on the worker's
 * connection. The handlers then add sub-account rows, pick items, copy template rows or filter the
 * template grid, writing straight to the tables. Every statement goes through Statements, which
 * re-prepares one query for each call.
 */
#include "addin/fcashsetup.h"

#include "engine/communit.h"
#include "engine/forms/form_handlers.h"
#include "engine/forms/mapping_grids.h"
#include "engine/jet_table_model.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "engine/project_worker.h"
#include "jet/jet.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fcashsetup.h"

#include <QHeaderView>
#include <QShowEvent>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace addin {

namespace {

using engine::curxminfo;
using engine::JetColumn;
using engine::JetTableModel;

constexpr std::string_view kSaved = "基本信息保存成功！";
constexpr std::string_view kRemapped = "项目的科目底稿对应关系已重新设置！";
constexpr std::string_view kExpanded = "该一级科目已经展开，不能多次展开！";

// The template half's width as the dialog opens; the splitter moves it.
constexpr int kTemplateWidth = 414;

// The columns copied from the project's mapping into the working copy.
constexpr std::string_view kMappingColumns =
    "xmid,代码,明细代码,科目名称,明细名称,借贷方向,底稿名称,对方科目,is现金,借方现金流量,贷方现金流量,借方流量其他,"
    "贷方流量其他,二级关键字,is增加,报表代码,报表项目,dgcode,iseachmonth";

// Sub-account rows from DG7: the rows of one project under first-level
// accounts of some names, longer than the first-level codes.
constexpr std::string_view kInsertSubAccounts =
    "insert into 现金流对应关系(xmid,代码,科目名称,明细代码,明细名称 ,借贷方向)"
    "  select  xmid,一级科目代码,一级科目名称,代码,科目名称,借贷方向  from DG7 ";

// The first-level accounts whose sub-accounts are added at creation (Jet
// LIKE conditions on DG7.一级科目名称).
constexpr std::array<std::string_view, 3> kExpandedAccounts{
    "一级科目名称 like \"%交税%\"",
    "一级科目名称 like \"%坏账%\"",
    "一级科目名称 like \"%费用%\" and not (一级科目名称 like \"%摊%\")",
};

// The default items: rows whose account name and detail name match get the
// item on both sides and no other items.
struct DefaultItem {
    // account is a LIKE pattern on 科目名称; details are LIKE patterns on 明细名称, OR-ed together; item
    // is written into both item fields.
    const char* account;
    std::vector<const char*> details;
    const char* item;
};
// Applied in this order, each as its own update, so a row matched by two rules keeps the later
// rule's item.
const std::vector<DefaultItem> kDefaultItems = {
    {"%税%", {"%进项%"}, "    购买商品、接受劳务支付的现金"},
    {"%税%", {"%销项%"}, "    销售商品、提供劳务收到的现金"},
    {"%税%", {"%个人所得%"}, "    支付给职工以及为职工支付的现金"},
    {"%财务%", {"%利息收%"}, "    收到的其他与经营活动有关的现金"},
    {"%财务%", {"%利息支%"}, "    分配股利、利润和偿付利息所支付的现金"},
    {"%费用%", {"%人工%", "%薪酬%", "%工资%", "%社保%", "%医保%"}, "    支付给职工以及为职工支付的现金"},
};

// The statements of the form, each run by itself on one query.
class Statements {
public:
    // The connection is moved into the one query that every statement of this object shares.
    explicit Statements(jet::Connection connection) : qrydg_(std::move(connection)) {}

    // Returns what exec_sql returns for the statement just prepared.
    long long run(std::string_view sql, std::initializer_list<std::pair<const char*, jet::Value>> params = {}) {
        prepare(sql, params);
        return qrydg_.exec_sql();
    }
    // Opens the query and returns its record count; the result set stays open on qrydg_ until the
    // next prepare.
    std::size_t count(std::string_view sql, std::initializer_list<std::pair<const char*, jet::Value>> params = {}) {
        prepare(sql, params);
        qrydg_.open();
        return qrydg_.record_count();
    }

private:
    // Each call prepares the text afresh and sets only the parameters listed for that statement.
    void prepare(std::string_view sql, std::initializer_list<std::pair<const char*, jet::Value>> params) {
        communit::Prepare(qrydg_, {sql});
        for (const auto& [name, value] : params) qrydg_.set_param(name, value);
    }
    jet::Query qrydg_;
};

}  // namespace

Tfmcashsetup::Tfmcashsetup(engine::DgSys& registry, QWidget* parent)
    : Tfm_mb(Derived{}, parent),
      ui_(std::make_unique<Ui::Tfmcashsetup>()),
      registry_(registry),
      ADOTable1_(new JetTableModel(this)),
      ADOTable2_(new JetTableModel(this)) {
    // Must come first: every later line reaches the widgets through ui_.
    ui_->setupUi(this);
    // A larger window widens the mapping half only.
    ui_->spl1->setStretchFactor(0, 1);
    ui_->spl1->setStretchFactor(1, 0);
    // Uses the width before maximising: the template half starts at kTemplateWidth and the mapping
    // half gets the rest.
    ui_->spl1->setSizes({width() - kTemplateWidth, kTemplateWidth});
    setWindowState(Qt::WindowMaximized);
    using engine::handle;
    handle(ui_->Button1, &QPushButton::clicked, this, &Tfmcashsetup::Button1Click);
    handle(ui_->btn1, &QPushButton::clicked, this, &Tfmcashsetup::btn1Click);
    handle(ui_->button3, &QPushButton::clicked, this, &Tfmcashsetup::button3Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfmcashsetup::btn2Click);
    handle(ui_->edtfilter, &QLineEdit::returnPressed, this, &Tfmcashsetup::edtfilterKeyPress);
    // The view's column is 0-based, so adding 1 matches GridColumn, where 0 is the row indicator.
    connect(ui_->EjunDBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { engine::guarded([&] { EjunDBGrid1DblClick(index.column() + 1); }); });
    connect(ui_->EjunDBGrid1->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        // The row is made current first so left_row sees it; kIndicator then falls into the
        // template search.
        ui_->EjunDBGrid1->setCurrentIndex(ADOTable1_->index(row, 0));
        engine::guarded([this] { EjunDBGrid1DblClick(kIndicator); });
    });
    handle(ui_->EjunDBGrid2, &QTableView::doubleClicked, this, &Tfmcashsetup::EjunDBGrid2DblClick);
    // Runs last, after the handlers are wired; a jet::Error from it leaves the constructor.
    FormCreate();
}

Tfmcashsetup::~Tfmcashsetup() = default;

// False before FormCreate has made a worker, and when the worker has no database.
bool Tfmcashsetup::ok() const { return worker_ && worker_->ok(); }

engine::HeaderControls Tfmcashsetup::header() const {
    return {ui_->edtkhname, ui_->cbbbzr, ui_->cbbfhr, ui_->edtbzrq, ui_->edtfhrq};
}

void Tfmcashsetup::clearheader() { engine::clear_header(header()); }

void Tfmcashsetup::FormCreate() {
    clearheader();
    // curxminfo is shared state; every later method reads the project's id, names and kmlen from
    // it.
    curxminfo = registry_.record;
    worker_ = std::make_unique<engine::DgHandle>(curxminfo);
    // Without the project's database the worker has told the user; there is
    // nothing to rebuild.
    if (!worker_->ok()) return;
    worker_->SetProject(curxminfo);
    ui_->lblxmname->setText(QString::fromStdString(curxminfo.xmmc + "(" + curxminfo.mbNAME + ")"));
    const std::string xmid = text::trim(curxminfo.xmid);
    Statements qrydg(worker_->Connection());
    // Empties the whole working copy, not only this project's rows, and then copies every row of
    // 项目对应关系.
    qrydg.run(" delete from  现金流对应关系 ");
    qrydg.run("insert into 现金流对应关系 (" + std::string(kMappingColumns) + ") select " + std::string(kMappingColumns) +
              " from 项目对应关系");
    // A tax account already expanded in the mapping brings its sub-accounts
    // and their items along: the defaults would only duplicate them.
    const std::size_t tax_rows =
        qrydg.count("select  xmid,代码,科目名称,明细代码,明细名称 ,借贷方向 from 现金流对应关系 "
                    " where 科目名称 like \"%交税%\" AND  xmid=:xmid",
                    {{"xmid", xmid}});
    // One 交税 row is just the first-level account. With, say, the first-level row plus three
    // sub-accounts, tax_rows is 4 and the defaults are skipped.
    if (tax_rows <= 1) apply_default_rules();
    // is增加 ends up true only for this project's rows with neither a detail code nor a template
    // name.
    qrydg.run(" update 现金流对应关系  set is增加=false");
    qrydg.run(" update 现金流对应关系 set is增加=true where (明细代码 is null) and  (底稿名称 is null) and  xmid=:xmid",
              {{"xmid", xmid}});
    // Only sets columns and people here; the tables are opened in FormShow.
    loadpeople();
    gridcolumns2();
    gridcolumns1();
}

void Tfmcashsetup::apply_default_rules() {
    const std::string xmid = text::trim(curxminfo.xmid);
    Statements qrydg(worker_->Connection());
    // For each account pattern, copies the project's DG7 rows whose code length differs from
    // kmlen, so the first-level rows themselves are not copied again.
    for (std::string_view accounts : kExpandedAccounts)
        qrydg.run(std::string(kInsertSubAccounts) + " where " + std::string(accounts) +
                      " and len(代码)<>:kmlen and xmid=:xmid",
                  {{"kmlen", curxminfo.kmlen}, {"xmid", xmid}});
    // New sub-account rows take the items of their first-level account.
    qrydg.run(
        "update 现金流对应关系 A,项目对应关系 B set A.借方现金流量=B.借方现金流量,A.贷方现金流量=B.贷方现金流量,"
        "A.借方流量其他=B.借方流量其他,A.贷方流量其他=B.贷方流量其他 "
        " where (A.借方现金流量 is null) and A.代码=B.代码 and ((B.明细代码 is null) or trim(B.明细代码)=\"\")");
    // For the 费用 rule, details becomes "(明细名称 like '%人工%') or (明细名称 like '%薪酬%') or …". The
    // patterns go in through quoted_literal and the item as a parameter.
    for (const DefaultItem& rule : kDefaultItems) {
        std::string details;
        for (const char* detail : rule.details)
            details += std::string(details.empty() ? "" : " or ") + "(明细名称 like " + jet::quoted_literal(detail) + ")";
        qrydg.run("update 现金流对应关系 set 借方现金流量=:item,贷方现金流量=:item,借方流量其他=\"\",贷方流量其他=\"\" "
                  " where 科目名称 like " +
                      jet::quoted_literal(rule.account) + " and (" + details + ")",
                  {{"item", rule.item}});
    }
}

void Tfmcashsetup::showEvent(QShowEvent* event) {
    Tfm_mb::showEvent(event);
    // A window restored by the desktop is no new showing.
    if (ok() && !event->spontaneous()) engine::guarded([this] { FormShow(); });
}

void Tfmcashsetup::FormShow() {
    // The left grid shows only the current project's rows, ordered by code.
    ADOTable1_->set_filter("xmid=" + jet::quoted_literal(curxminfo.xmid));
    ADOTable1_->set_filtered(true);
    ADOTable1_->set_sort("代码");
    ADOTable1_->open(worker_->Connection(), "现金流对应关系");
    ADOTable2_->set_filter(engine::template_set_filter());
    ADOTable2_->set_filtered(true);
    ADOTable2_->set_sort("底稿名称");
    ADOTable2_->open(worker_->Connection(), "科目底稿对应表");
    show_grid(*ADOTable1_, *ui_->EjunDBGrid1);
    show_grid(*ADOTable2_, *ui_->EjunDBGrid2);
    loadpeople();
}

void Tfmcashsetup::show_grid(JetTableModel& table, QTableView& grid) {
    table.show_in(grid);
    // A width of 0 hides the column.
    for (std::size_t i = 0; i < table.columns().size(); ++i) grid.setColumnHidden(int(i), table.columns()[i].width == 0);
    // An empty table leaves the grid with no current row, so left_row and right_row return -1.
    if (table.rowCount() > 0) grid.setCurrentIndex(table.index(0, 0));
}

void Tfmcashsetup::gridcolumns1() {
    // The column order must follow GridColumn after the indicator: EjunDBGrid1DblClick indexes
    // columns() with column - 1.
    const auto fixed = [](const char* field, int width) { return JetColumn{field, field, width, true, engine::kSkyBlue}; };
    const auto typed = [](const char* field, const char* title, int width) { return JetColumn{field, title, width, false, {}}; };
    ADOTable1_->set_columns({fixed("代码", 60), fixed("科目名称", 100), fixed("明细名称", 80), typed("底稿名称", "底稿名称", 0),
                             typed("借方现金流量", "借方现金流量", 100), typed("贷方现金流量", "贷方现金流量", 110),
                             typed("借方流量其他", "借方流量明细", 80), typed("贷方流量其他", "贷方流量明细", 80),
                             typed("报表代码", "报表代码", 0), typed("报表项目", "报表项目", 0)});
}

void Tfmcashsetup::gridcolumns2() { ADOTable2_->set_columns(engine::template_columns()); }

// Errors from loading the people are swallowed, so a failure here never stops FormCreate or
// FormShow.
void Tfmcashsetup::loadpeople() {
    try {
        engine::load_people(header(), registry_.Connection());
    } catch (const std::exception&) {
        // The header is hidden: what could not be set stays as it was.
    }
}

int Tfmcashsetup::left_row() const { return engine::current_row(*ui_->EjunDBGrid1); }

int Tfmcashsetup::right_row() const { return engine::current_row(*ui_->EjunDBGrid2); }

void Tfmcashsetup::Button1Click() {
    const int row = left_row();
    if (row < 0) return;
    const std::string code = text::trim(ADOTable1_->value(row, "代码").as_string());
    // The code is escaped for LIKE before the wildcard is added: code 6602 gives the pattern for
    // 6602 followed by anything.
    const std::string km = jet::like_literal(code) + "%";
    const std::string xmid = text::trim(curxminfo.xmid);
    Statements qrydg(worker_->Connection());
    // The first-level row itself counts once, so two or more rows mean the account was already
    // expanded.
    if (qrydg.count("  select  xmid,代码,科目名称,明细代码,明细名称 ,借贷方向  from 现金流对应关系   where 代码 like :km "
                    " AND  xmid=:xmid",
                    {{"km", km}, {"xmid", xmid}}) >= 2) {
        communit::ShowInfo(kExpanded);
        return;
    }
    // Sub-accounts are the non-auxiliary rows longer than the project's
    // first-level codes.
    qrydg.run(std::string(kInsertSubAccounts) + "  where 代码 like :km and len(代码)<>:kmlen and not isxm AND  xmid=:xmid",
              {{"km", km}, {"kmlen", curxminfo.kmlen}, {"xmid", xmid}});
    ADOTable1_->reopen();
    // After reopening, the cursor goes to the first row whose code starts with the expanded code,
    // when there is one.
    const int first = ADOTable1_->find_row("代码", [&](const jet::Value& v) { return v.as_string().starts_with(code); });
    if (first >= 0) ui_->EjunDBGrid1->setCurrentIndex(ADOTable1_->index(first, 0));
}

void Tfmcashsetup::btn1Click() {
    // The right table is reopened so the grid shows the remapped rows.
    worker_->RemapFromTemplate();
    ADOTable2_->reopen();
    ui::show_plain(kRemapped);
}

// Only reports and closes: every edit has already been posted to the table.
void Tfmcashsetup::button3Click() {
    communit::ShowInfo(kSaved);
    accept();
}

void Tfmcashsetup::btn2Click() {
    // The filter is switched off while its text changes and on again afterwards. The name search
    // is always combined with the template set filter.
    ADOTable2_->set_filtered(false);
    ADOTable2_->set_filter(engine::contains_filter("科目名称", text::trim(ui_->edtfilter->text().toStdString())) +
                           " and (" + engine::template_set_filter() + ")");
    ADOTable2_->set_filtered(true);
}

void Tfmcashsetup::edtfilterKeyPress() { btn2Click(); }

void Tfmcashsetup::findtemplate() {
    const int row = left_row();
    // Falls back to the account name when the detail name is empty; with both empty the template
    // grid is left as it is.
    std::string name = text::trim(ADOTable1_->value(row, "明细名称").as_string());
    if (name.empty()) name = text::trim(ADOTable1_->value(row, "科目名称").as_string());
    if (name.empty()) return;
    engine::filter_template_rows(*ADOTable2_, engine::name_likeness_filter(name));
}

void Tfmcashsetup::EjunDBGrid1DblClick(int column) {
    const int row = left_row();
    if (row < 0) return;
    // The indicator, code, account name and detail name columns (0 to 3) search the templates by
    // name.
    if (column <= k明细名称) {
        findtemplate();
        return;
    }
    if (column != k借方现金流量 && column != k贷方现金流量) return;
    // An empty choice (the picker gave no item) changes nothing.
    const std::string item = engine::choose_cash_item(worker_->Connection());
    if (item.empty()) return;
    const std::string& field = ADOTable1_->columns()[std::size_t(column - 1)].field;
    // post_row writes the chosen item to the table at once, into the field of the clicked column.
    ADOTable1_->post_row(row, {{field, item}});
}

void Tfmcashsetup::EjunDBGrid2DblClick() {
    const int left = left_row();
    const int right = right_row();
    // Both grids need a current row; otherwise the click does nothing.
    if (left < 0 || right < 0) return;
    // Copied as text: an empty template field empties the mapping field.
    engine::copy_template_row(*ADOTable2_, right, *ADOTable1_, left, true);
}

}  // namespace addin
