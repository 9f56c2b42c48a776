#include "ledger/xmmanager.h"

#include "engine/communit.h"
#include "engine/forms/form_handlers.h"
#include "ledger/ledger_window.h"
#include "text/text.h"
#include "ui/design_width.h"
#include "ui/ui.h"
#include "ui_xmmanager.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <string_view>

namespace ledger {

namespace {

constexpr std::string_view kColumns = "ID,xid\t,dm\t,mc\t,类型, 名称示例 ,\t是否关联";
constexpr int kAccountListWidth = 209;
constexpr int kSampleNameColumn = 5;

// The width that shows every shown column of the view whole, with its row
// numbers, frame and a vertical scroll bar.
int whole_width(const QTableView& view) {
    int width = view.verticalHeader()->sizeHint().width() + 2 * view.frameWidth() +
                view.verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < view.model()->columnCount(); ++c)
        if (!view.isColumnHidden(c)) width += view.columnWidth(c);
    return width;
}

}  // namespace

Tfmxmgl::Tfmxmgl(jet::Connection connection, std::string xmid, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::Tfmxmgl>()),
      connection_(std::move(connection)),
      xmid_(std::move(xmid)),
      qry1(new engine::QueryModel(this)),
      qry2(new engine::QueryModel(this)) {
    ui_->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    // The account list keeps its width; the item types, with their ticks at
    // the right, take the rest of the window.
    ui_->spl1->setStretchFactor(0, 0);
    ui_->spl1->setStretchFactor(1, 1);
    qry1->set_connection(connection_);
    qry2->set_connection(connection_);
    ui_->ejunallxm->setModel(qry1);
    ui_->ejunonexm->setModel(qry2);
    connect(ui_->ejunallxm->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { engine::guarded([this] { qry1AfterScroll(); }); });
    engine::handle(ui_->ejunonexm, &QTableView::doubleClicked, this, &Tfmxmgl::ejunonexmDblClick);
    engine::handle(ui_->btn1, &QPushButton::clicked, this, &Tfmxmgl::btn1Click);
    engine::guarded([this] { FormCreate(); });
}

Tfmxmgl::~Tfmxmgl() = default;

void Tfmxmgl::FormCreate() {
    // The design's widths grown with the font, so that codes and names show whole.
    qry1->set_columns(kColumns, ui::design_widths(*ui_->ejunallxm, {0, 0, 60, 80, 0, 0, 0}));
    qry1->show_in(*ui_->ejunallxm);
    qry2->set_columns(kColumns, ui::design_widths(*ui_->ejunonexm, {0, 0, 0, 0, 120, 250, 60}));
    qry2->show_in(*ui_->ejunonexm);
    // The sample names (the one column that may be cut) give way to the
    // ticks on a narrow screen and take what room is left on a wide one.
    ui_->ejunonexm->horizontalHeader()->setSectionResizeMode(kSampleNameColumn, QHeaderView::Stretch);
    Rebuild();
    // One row per account code.
    qry1->open("select  MAX(xid) AS XID\t, MAX(dm) AS DM\t,MAX(mc) AS MC\t,MAX(类型) AS 类型, max(名称示例) as 名称示例 \n"
               "   from   TMP核算项目 group by dm ");
    const int list = std::max(kAccountListWidth, whole_width(*ui_->ejunallxm));
    ui_->spl1->setSizes({list, width() - list});
    if (qry1->rowCount() > 0) ui_->ejunallxm->setCurrentIndex(qry1->index(0, 2));
}

void Tfmxmgl::Rebuild() {
    communit::Prepare(qrytmp, {"delete from  TMP核算项目 "});
    qrytmp.exec_sql();
    // One row per account and item type of the project; 是否关联 starts
    // at the table's default.
    qrytmp.clear();
    for (std::string_view line : {"INSERT INTO TMP核算项目(xid\t,dm\t,mc\t,类型, 名称示例 ) ",
                                  "SELECT Max(项目凭证表.xmid) AS xid, Max(项目凭证表.科目编码) AS dm, ",
                                  " Max(项目凭证表.科目名称) AS mc, Max(项目凭证表.项目核算类型) AS 类型,",
                                  "Max(项目凭证表.项目核算名称) AS 名称示例 ", "FROM 项目凭证表 ",
                                  "WHERE 项目凭证表.[xmid]=:xmid ",
                                  "GROUP BY 项目凭证表.科目编码, 项目凭证表.项目核算类型",
                                  "ORDER BY 项目凭证表.科目编码; "})
        qrytmp.add(line);
    qrytmp.set_param("xmid", xmid_);
    qrytmp.exec_sql();
}

void Tfmxmgl::qry1AfterScroll() {
    const int row = ui_->ejunallxm->currentIndex().row();
    qry2->open("select * from tmp核算项目\n where trim(dm)=:dm", {{"dm", text::trim(qry1->value(row, "dm").as_string())}},
               "TMP核算项目");
}

void Tfmxmgl::ejunonexmDblClick() {
    const int row = ui_->ejunonexm->currentIndex().row();
    try {
        qry2->post(row, "是否关联", !qry2->value(row, "是否关联").as_boolean());
    } catch (const std::exception&) {
        // The tick keeps its value.
    }
}

}  // namespace ledger

namespace ledger {

// The ledger window's menu item "核算项目对应".
void Tfrmpzh::N3Click() {
    Tfmxmgl form(mdbconn, curxmid, this);
    ui::run_modal(form);
}

}  // namespace ledger
