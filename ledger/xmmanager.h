#pragma once
// "核算项目对应": for the current project, every account whose voucher lines
// carry auxiliary items and, for the chosen account, each item type with a
// sample item name and its tick 是否关联. The ticks live in the work table
// TMP核算项目, rebuilt each time the window opens.

#include "jet/jet.h"
#include "engine/query_model.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class Tfmxmgl;
}  // namespace Ui

namespace ledger {

class Tfmxmgl : public QDialog {
public:
    // The window on the project database of the ledger window (mdbconn)
    // for the project xmid.
    Tfmxmgl(jet::Connection connection, std::string xmid, QWidget* parent = nullptr);
    ~Tfmxmgl() override;

    // Columns, the rebuild of TMP核算项目 and the account list; a failing
    // statement goes to the error box and the window opens as far as it got.
    void FormCreate();
    // The chosen account's item types.
    void qry1AfterScroll();
    // Inverts the current type's 是否关联; a failure is dropped.
    void ejunonexmDblClick();
    // "确定": nothing is bound to the ticks.
    void btn1Click() {}

private:
    void Rebuild();

    std::unique_ptr<Ui::Tfmxmgl> ui_;
    jet::Connection connection_;
    std::string xmid_;
    engine::QueryModel* qry1;
    engine::QueryModel* qry2;
    jet::Query qrytmp{connection_};
};

}  // namespace ledger
