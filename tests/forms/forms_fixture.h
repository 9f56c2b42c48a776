#pragma once
// A project opened in the registry of a test add-in folder: its row in
// dginfo.mdb, its dg.mdb with a small trial balance, mapping and template
// set, and curxminfo pointing at it. Forms run offscreen and are driven
// through their widgets by the scripted message double.

#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "engine_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace forms_test {

using namespace engine_test;
using Rows = std::vector<std::string>;

// One insert per value list: Jet takes one VALUES list per statement.
inline Rows inserts(const std::string& head, const Rows& value_lists) {
    Rows statements;
    for (const std::string& values : value_lists) statements.push_back(head + " values " + values);
    return statements;
}

// One application for the whole test program, left to the end of the
// process: Qt's input devices must not outlive it at exit.
inline void test_app() {
    static int argc = 1;
    static char name[] = "forms_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class FormsTest : public EngineTest {
protected:
    void SetUp() override {
        test_app();
        EngineTest::SetUp();
        folder = home / "项目文件夹" / "测试项目";
        fs::create_directories(folder);
        jet::create_database_from_script(db(), schema("project.sql"));
        run_sql(home / "dginfo.mdb",
                {"insert into 底稿单位 (xmid, xmmc, dwmc, kmlen, path, mbid, MBNAME) values ('0001', '测试项目', '甲公司', 4, '" +
                     folder.string() + "', '001', '新准则')",
                 "insert into 编制者 (审计员姓名, 类别) values ('张三', '1')",
                 "insert into 编制者 (审计员姓名, 类别) values ('李四', '2')"});
        sql(inserts("insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码, 一级科目名称)",
                    {"('0001', '1001', '库存现金', '借', '1001', '库存现金')",
                     "('0001', '1002', '银行存款', '借', '1002', '银行存款')",
                     "('0001', '100201', '工行', '借', '1002', '银行存款')",
                     "('0001', '100202', '美元户', '借', '1002', '银行存款')",
                     "('0001', '10020201', '美元户一', '借', '1002', '银行存款')",
                     "('0001', '1122', '应收账款', '借', '1122', '应收账款')",
                     "('0001', '2202', '应付账款', '贷', '2202', '应付账款')"}));
        sql(inserts("insert into 项目对应关系 (xmid, 代码, 科目名称, 借贷方向, 底稿名称)",
                    {"('0001', '1001', '库存现金', '借', '货币资金')", "('0001', '1002', '银行存款', '借', '货币资金')",
                     "('0001', '1122', '应收账款', '借', null)", "('0001', '2202', '应付账款', '贷', null)"}));
        sql(inserts("insert into 科目底稿对应表 (mbid, 科目名称, 底稿名称, 借方现金流量, 贷方现金流量, 借方流量其他, 贷方流量其他, "
                    "报表代码, 报表项目)",
                    {"('001', '库存现金', '货币资金', 'XX', 'XX', '', '', 'A01', '货币资金')",
                     "('001', '银行存款', '货币资金', 'XX', 'XX', '', '', 'A01', '货币资金')",
                     "('001', '应收账款', '应收账款', '销售收到', '退回支付', '其他收到', '其他支付', 'A04', '应收账款')",
                     "('001', '坏账%准备', '坏账准备', '', '', '', '', 'A09', '坏账准备')",
                     "('001', '坏账准备计提', '坏账计提', '', '', '', '', 'A10', '坏账计提')",
                     "('002', '银行存款', '别家底稿', '', '', '', '', 'B01', '别家')"}));
        sql(inserts("insert into dgfileinfo (底稿名称, 顺序号, mbid)", {"('货币资金', 'ZA', '001')", "('应收账款', 'ZE', '001')"}));
        sql(inserts("insert into 现金流量表项目 (现金流量项目, 现金流量简称)",
                    {"('销售商品、提供劳务收到的现金', '销售')", "('购买商品、接受劳务支付的现金', '购买')", "('未用项目', '')"}));
        registry = std::make_unique<engine::DgSys>(home);
        ASSERT_TRUE(registry->LoadProject("0001"));
        engine::curxminfo = registry->record;
    }

    void TearDown() override {
        engine::curxminfo = {};
        registry.reset();
        EngineTest::TearDown();
    }

    fs::path db() const { return folder / "dg.mdb"; }
    void sql(const Rows& statements) const { run_sql(db(), statements); }
    Rows values(const std::string& select) const { return column(db(), select); }
    Rows registry_values(const std::string& select) const { return column(home / "dginfo.mdb", select); }

    // The messages shown so far, as kind and text.
    Rows boxes() const {
        Rows out;
        for (const ui::Message& m : messages->log())
            if (m.kind != ui::Kind::form) out.push_back(std::string(m.kind == ui::Kind::info ? "info: " : "plain: ") + m.text);
        return out;
    }

    fs::path folder;
    std::unique_ptr<engine::DgSys> registry;
};

// A widget of a form by its object name (fails the test when missing).
template <class Widget>
Widget& child(const QObject& form, const char* name) {
    auto* widget = form.findChild<Widget*>(QString::fromUtf8(name));
    if (!widget) throw std::runtime_error(std::string("no widget ") + name);
    return *widget;
}

// A double click on a cell of a view, as the user makes it: the cell becomes
// current, then the view reports the double click.
inline void double_click(QAbstractItemView& view, int row, int column) {
    const QModelIndex index = view.model()->index(row, column);
    view.setCurrentIndex(index);
    emit view.doubleClicked(index);
}

// The texts of a view's column, top to bottom.
inline Rows column_texts(const QAbstractItemView& view, int column) {
    Rows texts;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        texts.push_back(view.model()->index(row, column).data().toString().toStdString());
    return texts;
}

}  // namespace forms_test
