#include "ledger/ledger_window.h"

#include "engine/failure_text.h"
#include "engine/forms/form_handlers.h"
#include "engine/project_dialogs.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/design_width.h"
#include "ui/ui.h"
#include "ui_ledger_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace ledger {

namespace {

namespace fs = std::filesystem;

// A grid's columns: the list, the widths in column order (the rest keep
// the grid's default) and the columns shown as amounts.
struct ColumnSet {
    std::string_view list;
    std::vector<int> widths;
    std::vector<int> formatted;
};

const ColumnSet kGeneralLedger{"代码,科目名称,借贷方向,期初,借方发生,贷方发生,期末",
                               {45, 200, 30, 120, 120, 120, 120},
                               {3, 4, 5, 6}};
const ColumnSet kDetailLedger{
    "代码,科目名称,核算项目名称,借贷方向,期初,借方发生,贷方发生,期末,一级科目代码,一级科目名称,长科目名",
    {65, 200, 150, 30, 120, 120, 120, 120, 60, 60, 60},
    {4, 5, 6, 7}};
const ColumnSet kAccountVouchers{
    "日期, 月份, 凭证类型, 凭证编号, 科目编码,一级名称,科目名称, 摘要,抽凭标志, 借方, 贷方, 对方科目, 项目核算类型, "
    "项目核算代码,项目核算名称,全凭证号",
    {60, 40, 40, 40, 70, 70, 150, 350, 100, 100, 120, 30},
    {9, 10, 11}};
const ColumnSet kDetailVouchers{
    "日期, 月份, 凭证类型, 凭证编号, 科目编码,一级名称, 科目名称, 摘要,抽凭标志, 借方, 贷方, 对方科目, 项目核算类型, "
    "项目核算代码,项目核算名称,全凭证号,一级编码",
    {60, 40, 40, 40, 70, 70, 150, 270, 60, 100, 120, 130},
    {9, 10, 11}};
const ColumnSet kOneVoucher{
    "日期, 月份, 凭证类型, 凭证编号, 科目编码,一级名称, 科目名称, 摘要,借方, 贷方,  项目核算类型, 项目核算代码,项目核算名称",
    {60, 40, 40, 40, 70, 80, 200, 150, 150, 100, 100},
    {7, 8, 9}};

// The statements of the views; outside text is bound. A code length of 0
// (never measured, or rows without a code) lists nothing.
constexpr std::string_view kGeneralLedgerSql =
    "select * from dg7 where  (trim(核算项目名称)=\"\" or (核算项目名称 is null) ) and (xmid=:xmid) and len(代码)=:kmlen "
    "and len(代码)>0 order by 代码";
constexpr std::string_view kDetailLedgerSql =
    "select * from  dg7  where ((一级科目代码)=:code)\nAND (xmid=:xmid)  order by  代码,科目名称  desc";
constexpr std::string_view kAccountVouchersSql =
    "select * from 凭证表  where (xmid=:xmid)  and trim(科目编码) like :code";
constexpr std::string_view kItemVouchersSql =
    "select * from 项目凭证表  where (xmid=:xmid)  and  科目编码 like :code and  trim(项目核算代码)=:item";
constexpr std::string_view kOneVoucherSql =
    "select * from 凭证表 where trim(xmid)=:xmid  and trim(全凭证号)=:voucher";
constexpr std::string_view kShortestCodeSql = "select min(len(代码)) as zdlen from dg7 \n WHERE xmid=:xmid";

// The workbooks the file list shows: "*.xls*", without what only looks
// like one: another program's lock file (".~lock.name#", "~$name") and
// what a save that never finished left behind ("name.~digits").
constexpr std::string_view kWorkbookMask = ".xls";

bool listed_workbook(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.starts_with(".") || name.starts_with("~$") || name.find(".~") != std::string::npos) return false;
    return text::lower_ascii(file.extension().string()).starts_with(kWorkbookMask);
}

constexpr std::string_view kSwitchFailed = "切换账套没有完成";

// The pattern of the lines whose code begins with code.
std::string code_prefix(std::string_view code) { return jet::like_literal(code) + "%"; }

void set_grid(QTableView& grid, QueryModel& model, const ColumnSet& set) {
    model.set_columns(set.list, ui::design_widths(grid, set.widths), set.formatted);
    model.show_in(grid);
}

// A connection the window goes on: opened again when it was closed.
void connect_database(jet::Connection& connection) {
    if (connection.is_open()) return;
    // A copy: opening replaces the text it is given.
    const std::string text = connection.connection_string();
    connection.open(text);
}

// The open-project dialog of this program: it takes the project marked
// current first, so a project the add-in opened meanwhile is the one kept
// when the dialog is cancelled.
class LedgerOpenDialog : public engine::Tfmopendw {
public:
    LedgerOpenDialog(dgsystem& registry, QWidget* parent) : engine::Tfmopendw(registry.registry(), parent), registry_(registry) {}

protected:
    void showEvent(QShowEvent* event) override {
        registry_.ReopenBusy();
        engine::curxminfo = registry_.record();
        engine::Tfmopendw::showEvent(event);
    }

private:
    dgsystem& registry_;
};

}  // namespace

Tfrmpzh::Tfrmpzh(const fs::path& folder, QWidget* parent)
    : QMainWindow(parent),
      folder_(folder),
      ui_(std::make_unique<Ui::Tfrmpzh>()),
      qrykmb(new QueryModel(this)),
      qrymxlist(new QueryModel(this)),
      qrypzb(new QueryModel(this)),
      qryONEpz(new QueryModel(this)) {
    ui_->setupUi(this);
    ui_->ejunkmyeb->setModel(qrykmb);
    ui_->ejundbgrid2->setModel(qrymxlist);
    ui_->ejunpzall->setModel(qrypzb);
    ui_->ejunonepz->setModel(qryONEpz);
    using engine::handle;
    handle(ui_->ejunkmyeb, &QTableView::doubleClicked, this, &Tfrmpzh::ejunkmyebDblClick);
    handle(ui_->ejunkmyeb->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &Tfrmpzh::ejunkmyebDblClick);
    handle(ui_->ejundbgrid2, &QTableView::doubleClicked, this, &Tfrmpzh::ejundbgrid2DblClick);
    handle(ui_->ejunpzall, &QTableView::doubleClicked, this, &Tfrmpzh::ejunpzallDblClick);
    // A double click on a header sorts the grid by that column.
    for (auto [grid, model] : {std::pair{ui_->ejundbgrid2, qrymxlist}, std::pair{ui_->ejunpzall, qrypzb}})
        connect(grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, model,
                [model](int column) { engine::guarded([&] { model->header_sort(column); }); });
    handle(ui_->btn1, &QPushButton::clicked, this, &Tfrmpzh::btn1Click);
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfrmpzh::btn2Click);
    handle(ui_->btn3, &QPushButton::clicked, this, &Tfrmpzh::btn3Click);
    handle(ui_->btn4, &QPushButton::clicked, this, &Tfrmpzh::btn4Click);
    handle(ui_->btn5, &QPushButton::clicked, this, &Tfrmpzh::btn5Click);
    handle(ui_->btn6, &QPushButton::clicked, this, &Tfrmpzh::btn6Click);
    handle(ui_->btn7, &QPushButton::clicked, this, &Tfrmpzh::btn7Click);
    handle(ui_->btn8, &QPushButton::clicked, this, &Tfrmpzh::btn8Click);
    handle(ui_->btn9, &QPushButton::clicked, this, &Tfrmpzh::btn9Click);
    handle(ui_->btnok, &QPushButton::clicked, this, &Tfrmpzh::btnokClick);
    handle(ui_->fllst1, &QListWidget::itemDoubleClicked, this, &Tfrmpzh::fllst1DblClick);
    handle(ui_->pgc1, &QTabWidget::currentChanged, this, &Tfrmpzh::pgc1Change);
    handle(ui_->pgc2, &QTabWidget::currentChanged, this, &Tfrmpzh::pgc2Change);
    handle(ui_->pgc3, &QTabWidget::currentChanged, this, &Tfrmpzh::pgc3Change);
    handle(ui_->N3, &QAction::triggered, this, &Tfrmpzh::N3Click);
    ui_->lbl1->setMouseTracking(true);
    ui_->lbl1->installEventFilter(this);
    ui_->lbl1->setStyleSheet("background-color: yellow;");
    FormCreate();
}

Tfrmpzh::~Tfrmpzh() = default;

// --- Start-up and project switch -----------------------------------------------------

void Tfrmpzh::take_current_project() {
    workarea.SetProject(engine::curxminfo);
    curxmid = engine::curxminfo.xmid;
    ui_->lblid->setText(QString::fromStdString(curxmid));
    ui_->lblname->setText(QString::fromStdString(engine::curxminfo.xmmc));
}

void Tfrmpzh::set_mdbconn(jet::Connection connection) {
    mdbconn = std::move(connection);
    for (QueryModel* query : {qrykmb, qrymxlist, qrypzb, qryONEpz}) query->set_connection(mdbconn);
    qryTMP = jet::Query(mdbconn);
}

void Tfrmpzh::FormCreate() {
    set_mdbconn(jet::Connection());
    engine::guarded([&] {
        dgsysobj = std::make_unique<dgsystem>(folder_);
        dgsysobj->ReopenBusy();
        engine::curxminfo = dgsysobj->record();
        take_current_project();
        try {
            const fs::path project = text::stored_path(engine::curxminfo.path);
            std::error_code ec;
            if (!engine::curxminfo.path.empty() && fs::is_directory(project, ec)) {
                jet::Connection connection = workarea.Connection();
                connect_database(connection);
                set_mdbconn(connection);
                point_file_list(project);
            }
        } catch (const std::exception&) {
            // No database to show: the views stay empty.
        }
    });
    show_page(*ui_->pgc1, 0);
    show_page(*ui_->pgc2, 0);
    ui_->rb1->setChecked(true);
}

void Tfrmpzh::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void Tfrmpzh::FormShow() {
    try {
        load_memo();
        set_grid(*ui_->ejunkmyeb, *qrykmb, kGeneralLedger);
        std::error_code ec;
        if (fs::exists(engine::project_database(engine::curxminfo.path), ec)) {
            open_general_ledger();
            main_detail(true);
        }
    } catch (const std::exception&) {
        // Start-up shows what it could.
    }
}

void Tfrmpzh::open_general_ledger() {
    qrykmb->open(std::string(kGeneralLedgerSql), {{"xmid", curxmid}, {"kmlen", engine::curxminfo.kmlen}}, "dg7");
    first_row(*ui_->ejunkmyeb);
}

void Tfrmpzh::load_memo() {
    ui_->mmo1->clear();
    if (!dgsysobj) return;
    ui_->mmo1->setPlainText(QString::fromStdString(read_memo(curxmid)));
}

std::string Tfrmpzh::read_memo(const std::string& xmid) const {
    jet::Table tbdw(dgsysobj->Connection());
    tbdw.open("底稿单位");
    tbdw.set_filter("xmid=" + jet::quoted_literal(xmid));
    tbdw.set_filtered(true);
    std::string memo = tbdw.eof() ? std::string() : tbdw.as_string("项目备注");
    tbdw.close();
    return memo;
}

void Tfrmpzh::point_file_list(const fs::path& folder) {
    ui_->fllst1->clear();
    file_folder_ = folder;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (listed_workbook(it->path()) && it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) ui_->fllst1->addItem(QString::fromStdString(name));
}

void Tfrmpzh::btn8Click() {
    if (!dgsysobj) return;
    // What a failed switch leaves as it was: the project on show (and with
    // it the memo and where 保存 writes it) and the busy mark.
    const engine::xminfo shown = engine::curxminfo;
    const std::string lead =
        std::string(kSwitchFailed) + (shown.xmmc.empty() ? "。" : "，仍显示项目“" + shown.xmmc + "”。");
    std::optional<std::string> marked;
    try {
        marked = dgsysobj->BusyXmid();
    } catch (const std::exception& e) {
        engine::show_failure(e, {.project = shown.xmmc, .file = {}}, lead);
        return;
    }
    dgsysobj->ReopenBusy();
    engine::curxminfo = dgsysobj->record();
    {
        LedgerOpenDialog dialog(*dgsysobj, this);
        ui::run_modal(dialog);
    }
    const engine::xminfo chosen = engine::curxminfo;
    try {
        if (switch_to(chosen)) {
            show_switched_project();
            return;
        }
    } catch (const std::exception& e) {
        engine::curxminfo = shown;
        dgsysobj->RestoreMark(marked);
        engine::show_failure(e, {.project = chosen.xmmc, .file = {}}, lead);
        return;
    }
    // No database: the user has been told.
    engine::curxminfo = shown;
    dgsysobj->RestoreMark(marked);
}

bool Tfrmpzh::switch_to(engine::xminfo project) {
    // Everything the project needs is read before the window changes.
    std::optional<jet::Connection> connection = dgWorkArea::OpenDatabase(project);
    if (!connection) return false;
    if (project.kmlen <= 0) {
        // A project never measured: its first-level codes are the shortest
        // of its trial balance.
        jet::Query shortest(*connection);
        shortest.add(kShortestCodeSql);
        shortest.set_param("xmid", text::trim(project.xmid));
        shortest.open();
        project.kmlen = int(shortest.as_integer("zdlen"));
        dgsysobj->SetKmlen(project);
    }
    const std::string memo = read_memo(project.xmid);
    // From here on nothing can fail: window, memo and mark move together.
    engine::curxminfo = project;
    workarea.Take(project, *connection);
    curxmid = project.xmid;
    ui_->lblid->setText(QString::fromStdString(curxmid));
    ui_->lblname->setText(QString::fromStdString(project.xmmc));
    set_mdbconn(*connection);
    ui_->mmo1->setPlainText(QString::fromStdString(memo));
    return true;
}

void Tfrmpzh::show_switched_project() {
    point_file_list(text::stored_path(engine::curxminfo.path));
    open_general_ledger();
    main_detail(true);
    show_page(*ui_->pgc2, 0);
    ui_->rb1->setChecked(true);
}

// --- Browsing ----------------------------------------------------------------------------

jet::Value Tfrmpzh::current(const QTableView& grid, std::string_view field) const {
    const auto* model = static_cast<const QueryModel*>(grid.model());
    return model->value(grid.currentIndex().row(), field);
}

void Tfrmpzh::first_row(QTableView& grid) {
    if (grid.model()->rowCount() > 0) grid.setCurrentIndex(grid.model()->index(0, 0));
}

void Tfrmpzh::show_page(QTabWidget& pages, int index) {
    const QSignalBlocker quiet(pages);
    pages.setTabVisible(index, true);
    pages.setCurrentIndex(index);
}

void Tfrmpzh::ejunkmyebDblClick() {
    const std::string code = current(*ui_->ejunkmyeb, "代码").as_string();
    listpzb(code);
    listKMYEBmx();
    ui_->lblTITLE2BZ->setText("科目明细账");
    main_detail(false);
}

void Tfrmpzh::listKMYEBmx() {
    set_grid(*ui_->ejundbgrid2, *qrymxlist, kDetailLedger);
    qrymxlist->open(std::string(kDetailLedgerSql), {{"code", current(*ui_->ejunkmyeb, "代码").as_string()}, {"xmid", curxmid}},
                    "dg7");
    first_row(*ui_->ejundbgrid2);
    show_page(*ui_->pgc1, ui_->pgc1->indexOf(ui_->ts2));
}

void Tfrmpzh::listpzb(const std::string& code) {
    set_grid(*ui_->ejunpzall, *qrypzb, kAccountVouchers);
    qrypzb->open(std::string(kAccountVouchersSql), {{"xmid", curxmid}, {"code", code_prefix(code)}}, "凭证表");
    first_row(*ui_->ejunpzall);
    openonepz();
    show_page(*ui_->pgc1, ui_->pgc1->indexOf(ui_->ts3));
}

void Tfrmpzh::ejundbgrid2DblClick() {
    set_grid(*ui_->ejunpzall, *qrypzb, kDetailVouchers);
    const std::string code = text::trim(current(*ui_->ejundbgrid2, "代码").as_string());
    // A blank item code still names an item: its lines are in 项目凭证表.
    const std::string item = current(*ui_->ejundbgrid2, "核算项目代码").as_string();
    if (!item.empty())
        qrypzb->open(std::string(kItemVouchersSql),
                     {{"xmid", curxmid}, {"code", code_prefix(code)}, {"item", text::trim(item)}}, "项目凭证表");
    else
        qrypzb->open(std::string(kAccountVouchersSql), {{"xmid", curxmid}, {"code", code_prefix(code)}}, "凭证表");
    first_row(*ui_->ejunpzall);
    displaystatus();
    show_page(*ui_->pgc1, ui_->pgc1->indexOf(ui_->ts3));
    show_page(*ui_->pgc3, 0);
}

void Tfrmpzh::ejunpzallDblClick() {
    openonepz();
    if (ui_->pgc2->currentWidget() == ui_->ts6) manualpick();
}

void Tfrmpzh::openonepz() {
    set_grid(*ui_->ejunonepz, *qryONEpz, kOneVoucher);
    qryONEpz->open(std::string(kOneVoucherSql),
                   {{"xmid", text::trim(curxmid)}, {"voucher", text::trim(current(*ui_->ejunpzall, "全凭证号").as_string())}},
                   "凭证表");
}

void Tfrmpzh::list_whole_vouchers(std::string_view condition) {
    const std::string code = text::trim(current(*ui_->ejundbgrid2, "代码").as_string());
    qrypzb->open("select * from 凭证表  where  全凭证号 IN \n (select 全凭证号  from 凭证表 where  (xmid=:xmid)  and  科目编码 like :code" +
                     std::string(condition) + ")  and  (xmid=:xmid)  order by 全凭证号 ",
                 {{"xmid", curxmid}, {"code", code_prefix(code)}}, "凭证表");
    first_row(*ui_->ejunpzall);
}

void Tfrmpzh::btn6Click() { list_whole_vouchers(""); }

void Tfrmpzh::btn7Click() { list_whole_vouchers("  and 借方<>0 "); }

void Tfrmpzh::btn9Click() { list_whole_vouchers("  and 贷方<>0"); }

void Tfrmpzh::main_detail(bool main) {
    QTabWidget& pgc1 = *ui_->pgc1;
    const int general = pgc1.indexOf(ui_->ts1);
    const int detail = pgc1.indexOf(ui_->ts2);
    const int vouchers = pgc1.indexOf(ui_->ts3);
    show_page(pgc1, main ? general : detail);
    const QSignalBlocker quiet(pgc1);
    pgc1.setTabVisible(general, main);
    pgc1.setTabVisible(detail, !main);
    pgc1.setTabVisible(vouchers, !main);
    if (main) {
        ui_->lblTITLE1->clear();
        ui_->lblTITLE2BZ->clear();
    } else {
        ui_->lblTITLE1->setText(QString::fromStdString(current(*ui_->ejunkmyeb, "科目名称").as_string()));
        ui_->lblTITLE2BZ->setText(">>");
        show_page(*ui_->pgc2, 0);
    }
}

void Tfrmpzh::lbl1Click() { main_detail(true); }

bool Tfrmpzh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->lbl1) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            ui_->lbl1->setStyleSheet("background-color: yellow;");
            break;
        case QEvent::Leave:
            ui_->lbl1->setStyleSheet({});
            break;
        case QEvent::MouseButtonRelease:
            ui_->lbl1->setStyleSheet("background-color: yellow;");
            engine::guarded([&] { lbl1Click(); });
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmpzh::pgc1Change() {
    QWidget* page = ui_->pgc1->currentWidget();
    if (page == ui_->ts2) {
        ui_->lblTITLE2BZ->setText("科目明细账");
    } else if (page == ui_->ts3) {
        ui_->lblTITLE2BZ->setText("全部凭证清单");
        displaystatus();
        show_page(*ui_->pgc3, 0);
    } else if (page == ui_->ts4) {
        ui_->lblTITLE2BZ->setText("项目备忘录");
    }
}

void Tfrmpzh::pgc2Change() {
    if (ui_->pgc2->currentWidget() == ui_->ts6) displaystatus();
    show_page(*ui_->pgc3, 0);
}

void Tfrmpzh::pgc3Change() {
    if (ui_->pgc3->currentWidget() == ui_->ts9) displaylevelstatus();
}

void Tfrmpzh::btn1Click() {
    if (!dgsysobj) return;
    jet::Table tbdw(dgsysobj->Connection());
    tbdw.open("底稿单位");
    tbdw.set_filter("xmid=" + jet::quoted_literal(engine::curxminfo.xmid));
    tbdw.set_filtered(true);
    // Without the project's row there is nowhere to keep the memo.
    if (tbdw.eof()) return;
    tbdw.edit();
    tbdw.set("项目备注", ui_->mmo1->toPlainText().toStdString());
    tbdw.post();
    tbdw.close();
}

void Tfrmpzh::fllst1DblClick() {
    const QListWidgetItem* item = ui_->fllst1->currentItem();
    if (!item) return;
    os::open_with_desktop(file_folder_ / item->text().toStdString());
}

}  // namespace ledger
