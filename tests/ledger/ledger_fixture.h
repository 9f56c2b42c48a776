#pragma once
// The ledger window on a project list of its own: project 0001 (busy) with
// a small trial balance and voucher lines, and project 0002 in a folder of
// its own whose code length was never measured. The window is made on the
// test folder, shown offscreen and driven through its widgets.

#include "forms_fixture.h"
#include "ledger/ledger_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

#include <memory>
#include <string>

namespace ledger_test {

using namespace forms_test;

class LedgerTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        sql({"update DG7 set 期初=1234.5, 借方发生=750, 贷方发生=50, 期末=1934.5 where 代码='1002'",
             "update DG7 set 期初=-20 where 代码='1001'",
             // An auxiliary-item row of a detail account, a first-level row
             // with an item and another project's row stay out of the
             // general ledger.
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码, 核算项目名称, 核算项目代码) values "
             "('0001', '100201', '工行甲', '借', '1002', '甲客户', 'C01')",
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码, 核算项目名称) values "
             "('0001', '1003', '外币', '借', '1003', '某项目')",
             "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0009', '1004', '别家', '1004')"});
        sql(inserts("insert into 凭证表 (xmid, 月份, 凭证类型, 凭证编号, 科目编码, 科目名称, 摘要, 借方, 贷方, 全凭证号, 一级编码)",
                    {"('0001', 1, '记', '1', '100201', '工行', '存现', 500, 0, '1-记-1', '1002')",
                     "('0001', 1, '记', '1', '1001', '库存现金', '存现', 0, 500, '1-记-1', '1001')",
                     "('0001', 2, '记', '2', '100202', '美元户', '收款', 200, 0, '2-记-2', '1002')",
                     "('0001', 2, '记', '2', '1122', '应收账款', '收款', 0, 200, '2-记-2', '1122')",
                     "('0001', 3, '记', '3', '1001', '库存现金', '取现', 50, 0, '3-记-3', '1001')",
                     "('0001', 3, '记', '3', '100201', '工行', '取现', 0, 50, '3-记-3', '1002')",
                     "('0009', 3, '记', '9', '100201', '工行', '别家', 1, 0, '3-记-9', '1002')"}));
        sql(inserts("insert into 项目凭证表 (xmid, 月份, 凭证类型, 凭证编号, 科目编码, 科目名称, 摘要, 借方, 贷方, 全凭证号, "
                    "项目核算代码, 项目核算名称)",
                    {"('0001', 1, '记', '1', '100201', '工行', '存现', 500, 0, '1-记-1', 'C01', '甲客户')",
                     "('0001', 3, '记', '3', '100201', '工行', '取现', 0, 50, '3-记-3', 'C02', '乙客户')"}));
        run_sql(home / "dginfo.mdb", {"update 底稿单位 set 项目备注='第一行' where xmid='0001'"});

        second = home / "项目文件夹" / "项目二";
        fs::create_directories(second);
        jet::create_database_from_script(second / "dg.mdb", schema("project.sql"));
        run_sql(second / "dg.mdb", {"insert into DG7 (xmid, 代码, 科目名称) values ('0002', '2202', '应付账款')",
                                    "insert into DG7 (xmid, 代码, 科目名称) values ('0002', '220201', '甲供应商')"});
        run_sql(home / "dginfo.mdb",
                {"insert into 底稿单位 (xmid, xmmc, dwmc, kmlen, path, 项目备注) values ('0002', '项目二', '乙公司', 0, '" +
                 second.string() + "', '乙的备忘')"});
    }

    void TearDown() override {
        window.reset();
        FormsTest::TearDown();
    }

    // The window as the program makes and shows it.
    ledger::Tfrmpzh& open_window() {
        window = std::make_unique<ledger::Tfrmpzh>(home);
        window->show();
        return *window;
    }

    template <class Widget = QWidget>
    Widget& w(const char* name) const {
        return child<Widget>(*window, name);
    }
    QTableView& grid(const char* name) const { return w<QTableView>(name); }
    std::string text(const char* label) const { return w<QLabel>(label).text().toStdString(); }

    // The captions of pgc1's pages the user can reach.
    Rows visible_pages() const {
        Rows out;
        auto& pages = w<QTabWidget>("pgc1");
        for (int i = 0; i < pages.count(); ++i)
            if (pages.isTabVisible(i)) out.push_back(pages.tabText(i).toStdString());
        return out;
    }
    std::string page(const char* pages) const {
        auto& tabs = w<QTabWidget>(pages);
        return tabs.tabText(tabs.currentIndex()).toStdString();
    }

    // Which rows of 底稿单位 carry the busy mark.
    Rows busy() const { return registry_values("select xmid from 底稿单位 where ISBUSY=true order by xmid"); }

    // A double click on a header section of a grid.
    static void header_double_click(QTableView& view, int column) {
        emit view.horizontalHeader()->sectionDoubleClicked(column);
    }

    fs::path second;
    std::unique_ptr<ledger::Tfrmpzh> window;
};

}  // namespace ledger_test
