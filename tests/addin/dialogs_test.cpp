// The new-project and open-project dialogs on a project list of their own,
// driven through their widgets as a user would.

#include "addin_fixture.h"
#include "engine/project_dialogs.h"
#include "engine/project_registry.h"
#include "text/text.h"
#include "ui/scripted.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

using addin_test::AddinFolderTest;
namespace fs = std::filesystem;

template <class W>
W& widget(QDialog& form, const char* name) {
    W* w = form.findChild<W*>(name);
    if (!w) throw std::runtime_error(std::string("no widget ") + name);
    return *w;
}

void press(QDialog& form, const char* button) { widget<QPushButton>(form, button).click(); }

// Enter pressed in a widget of the form, as the keyboard sends it.
void enter(QWidget& w) {
    w.setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

class ProjectDialogs : public AddinFolderTest {
protected:
    void SetUp() override {
        AddinFolderTest::SetUp();
        engine::apppath = folder;
        engine::curxminfo = {};
        registry = std::make_unique<engine::DgSys>(folder);
    }
    void TearDown() override {
        registry.reset();
        engine::curxminfo = {};
        engine::apppath.clear();
        AddinFolderTest::TearDown();
    }

    // Shows the new-project dialog with the fields filled and "确定 " pressed;
    // what the script saw of the form afterwards is returned.
    struct Filled {
        bool still_open = false;
        bool created = false;
    };
    Filled create(const std::string& name, const std::string& unit = "甲有限责任公司",
                  const std::string& start = "2013-01-01", const std::string& end = "2013-12-31") {
        Filled filled;
        messages->on_form("fmadddw", [&](QDialog& form) {
            widget<QLineEdit>(form, "edtxm").setText(QString::fromStdString(name));
            widget<QLineEdit>(form, "edtdw").setText(QString::fromStdString(unit));
            widget<QDateEdit>(form, "sDateEdit2").setDate(QDate::fromString(QString::fromStdString(start), "yyyy-MM-dd"));
            widget<QDateEdit>(form, "sDateEdit1").setDate(QDate::fromString(QString::fromStdString(end), "yyyy-MM-dd"));
            press(form, "btn1");
            filled.still_open = form.isVisible();
        });
        engine::Tfmadddw form(*registry);
        form.Setconnection(registry->Connection());
        ui::run_modal(form);
        filled.created = form.created();
        return filled;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const ui::Message& m : messages->log())
            if (m.kind != ui::Kind::form) out.push_back(m.text);
        return out;
    }

    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
    std::unique_ptr<engine::DgSys> registry;
};

TEST_F(ProjectDialogs, TheNewProjectFormProposesLastYearAndListsTheTemplateSetsTrimmed) {
    addin_test::run_sql(dginfo(), {"insert into mb (mbid, MBNAME, MBPATH) values ('002  ', '  小企业准则  ', 'x')"});
    engine::Tfmadddw form(*registry);
    form.Setconnection(registry->Connection());
    EXPECT_EQ(form.objectName(), "fmadddw");
    EXPECT_EQ(form.windowTitle(), "建立新审计项目");
    const QComboBox& cbb1 = widget<QComboBox>(form, "cbb1");
    ASSERT_EQ(cbb1.count(), 2);
    EXPECT_EQ(cbb1.itemText(0), "001 企业会计准则");
    EXPECT_EQ(cbb1.itemText(1), "002 小企业准则");
    EXPECT_FALSE(cbb1.isEditable());
    const int last_year = text::decode_date(text::today()).year - 1;
    EXPECT_EQ(widget<QDateEdit>(form, "sDateEdit2").date(), QDate(last_year, 1, 1));
    EXPECT_EQ(widget<QDateEdit>(form, "sDateEdit1").date(), QDate(last_year, 12, 31));
    EXPECT_EQ(widget<QLineEdit>(form, "edtpath").text().toStdString(), (folder / "项目文件夹").string());
    EXPECT_TRUE(widget<QLineEdit>(form, "edtpath").isReadOnly());
    EXPECT_EQ(widget<QPushButton>(form, "btn3").text(), ">>>");
    EXPECT_EQ(widget<QPushButton>(form, "btn1").text(), "确定 ");
    EXPECT_EQ(widget<QPushButton>(form, "btn2").text(), "取消退出 ");
}

TEST_F(ProjectDialogs, CreatingLeavesTheRegistryRecordOfTheNewProjectInCurxminfo) {
    // A folder picked with ">>>" does not move the project.
    const fs::path elsewhere = folder / "别处";
    messages->answer_path(ui::Kind::pick_folder, elsewhere);
    messages->on_form("fmadddw", [&](QDialog& form) {
        press(form, "btn3");
        EXPECT_EQ(widget<QLineEdit>(form, "edtpath").text().toStdString(), elsewhere.string());
        widget<QLineEdit>(form, "edtxm").setText("甲项目");
        widget<QLineEdit>(form, "edtdw").setText("甲有限责任公司");
        widget<QDateEdit>(form, "sDateEdit2").setDate(QDate(2012, 7, 1));
        widget<QDateEdit>(form, "sDateEdit1").setDate(QDate(2013, 6, 30));
        press(form, "btn1");
        EXPECT_FALSE(form.isVisible());
    });
    engine::Tfmadddw form(*registry);
    form.Setconnection(registry->Connection());
    EXPECT_EQ(ui::run_modal(form), QDialog::Accepted);
    EXPECT_TRUE(form.created());
    EXPECT_EQ(texts(), (std::vector<std::string>{(folder / "项目文件夹").string(), "项目建立成功！"}));

    const fs::path project = folder / "项目文件夹" / "甲项目";
    EXPECT_EQ(addin_test::read_file(project / "dg.mdb"), addin_test::read_file(folder / "MB.DAT"));
    EXPECT_EQ(addin_test::rows(dginfo(), "select xmid, xmmc, dwmc, 起止时间, path, mbid, mbNAME, ISBUSY from 底稿单位"),
              (std::vector<std::string>{"0001|甲项目|甲有限责任公司|2012年7月至2013年6月|" + project.string() +
                                        "|001|企业会计准则|True"}));
    EXPECT_EQ(engine::curxminfo, registry->record);
    EXPECT_EQ(engine::curxminfo.path, project.string());
    EXPECT_EQ(engine::curxminfo.xmid, "0001");
    EXPECT_FALSE(fs::exists(elsewhere / "甲项目"));
}

TEST_F(ProjectDialogs, IncompleteInputIsToldAndTheFormStaysOpen) {
    for (const char* empty : {"edtxm", "edtdw", "edtpath"}) {
        SCOPED_TRACE(empty);
        messages->clear_log();
        bool still_open = false;
        messages->on_form("fmadddw", [&](QDialog& form) {
            widget<QLineEdit>(form, "edtxm").setText("甲项目");
            widget<QLineEdit>(form, "edtdw").setText("甲公司");
            widget<QLineEdit>(form, empty).setText("   ");
            press(form, "btn1");
            still_open = form.isVisible();
        });
        engine::Tfmadddw form(*registry);
        form.Setconnection(registry->Connection());
        ui::run_modal(form);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(texts(), std::vector<std::string>{"数据没有输入完整，请检查！"});
    }
    EXPECT_TRUE(project_rows().empty());
    EXPECT_EQ(engine::curxminfo, engine::xminfo{});
}

// Enter in a field does what "确定 " does; no button is the dialog's
// default, so Enter never opens the folder picker.
TEST_F(ProjectDialogs, EnterInAFieldCreatesTheProjectAndNeverPicksAFolder) {
    bool still_open = false;
    messages->on_form("fmadddw", [&](QDialog& form) {
        for (const QPushButton* button : form.findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
            EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        }
        enter(widget<QPushButton>(form, "btn3"));  // on a button: nothing
        enter(widget<QLineEdit>(form, "edtxm"));    // incomplete: told, stays open
        widget<QLineEdit>(form, "edtxm").setText("甲项目");
        widget<QLineEdit>(form, "edtdw").setText("甲有限责任公司");
        enter(widget<QDateEdit>(form, "sDateEdit1"));
        still_open = form.isVisible();
    });
    engine::Tfmadddw form(*registry);
    form.Setconnection(registry->Connection());
    EXPECT_EQ(ui::run_modal(form), QDialog::Accepted);
    EXPECT_FALSE(still_open);
    EXPECT_EQ(texts(), (std::vector<std::string>{"数据没有输入完整，请检查！", "项目建立成功！"}));
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});
}

TEST_F(ProjectDialogs, NamesThatWouldLeaveTheProjectsFolderAreRefused) {
    for (const std::string name : {"../逃出", "a/b", "a\\b", "..", ".", "甲\t乙"}) {
        SCOPED_TRACE(name);
        messages->clear_log();
        const Filled filled = create(name);
        EXPECT_FALSE(filled.created);
        EXPECT_TRUE(filled.still_open);
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_NE(texts()[0].find("项目建立失败"), std::string::npos) << texts()[0];
    }
    EXPECT_TRUE(project_rows().empty());
    EXPECT_FALSE(fs::exists(folder / "逃出"));
    EXPECT_EQ(engine::curxminfo, engine::xminfo{});
}

TEST_F(ProjectDialogs, ANameUsedBeforeKeepsItsDatabaseAndAddsNoRow) {
    ASSERT_TRUE(create("甲项目").created);
    const fs::path database = folder / "项目文件夹" / "甲项目" / "dg.mdb";
    addin_test::run_sql(database, {"insert into DG7 (代码) values ('1001')"});
    const engine::xminfo first = engine::curxminfo;
    messages->clear_log();
    const Filled again = create("甲项目", "乙公司");
    EXPECT_FALSE(again.created);
    EXPECT_EQ(texts(), std::vector<std::string>{"该项目名称已被使用，项目文件夹中已有数据库，请换一个项目名称！"});
    EXPECT_EQ(addin_test::rows(database, "select 代码 from DG7"), std::vector<std::string>{"1001"});
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});
    EXPECT_EQ(engine::curxminfo, first);
}

TEST_F(ProjectDialogs, TheOpenFormListsTheProjectsAndOpensTheChosenOne) {
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙公司", false);
    messages->on_form("fmopendw", [&](QDialog& form) {
        auto& grid = widget<QTableView>(form, "dbgrid2");
        QAbstractItemModel& model = *grid.model();
        ASSERT_EQ(model.rowCount(), 2);
        ASSERT_EQ(model.columnCount(), 3);
        const int widths[] = {50, 163, 273};
        const char* titles[] = {"xmid", "xmmc", "dwmc"};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
            EXPECT_EQ(grid.columnWidth(c), widths[c]);
        }
        EXPECT_EQ(model.index(1, 2).data().toString(), "乙公司");
        EXPECT_FALSE(widget<QPushButton>(form, "btn3").isVisibleTo(&form));
        grid.setCurrentIndex(model.index(1, 0));
        press(form, "btn1");
    });
    engine::Tfmopendw form(*registry);
    EXPECT_EQ(form.windowTitle(), "打开审计项目");
    ui::run_modal(form);
    EXPECT_EQ(form.outcome(), engine::Tfmopendw::Outcome::opened);
    EXPECT_EQ(engine::curxminfo.xmid, "0002");
    EXPECT_EQ(engine::curxminfo, registry->record);
    EXPECT_EQ(project_rows(), (std::vector<std::string>{"0001|甲项目|False", "0002|乙项目|True"}));
}

TEST_F(ProjectDialogs, EnterInTheListOpensTheSelectedProject) {
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙公司", false);
    messages->on_form("fmopendw", [&](QDialog& form) {
        auto& grid = widget<QTableView>(form, "dbgrid2");
        grid.setCurrentIndex(grid.model()->index(1, 0));
        enter(grid);
    });
    engine::Tfmopendw form(*registry);
    ui::run_modal(form);
    EXPECT_EQ(form.outcome(), engine::Tfmopendw::Outcome::opened);
    EXPECT_EQ(engine::curxminfo.xmid, "0002");
    EXPECT_EQ(project_rows(), (std::vector<std::string>{"0001|甲项目|False", "0002|乙项目|True"}));
}

TEST_F(ProjectDialogs, ClosingTheOpenFormOrChoosingAVanishedRowChangesNothing) {
    add_project("0001", "甲项目", "甲公司", true);
    engine::curxminfo.xmmc = "之前的项目";
    const engine::xminfo before = engine::curxminfo;
    {
        messages->on_form("fmopendw", [&](QDialog& form) { press(form, "btn2"); });
        engine::Tfmopendw form(*registry);
        ui::run_modal(form);
        EXPECT_EQ(form.outcome(), engine::Tfmopendw::Outcome::cancelled);
    }
    {
        // The ledger program deletes the row while the list is shown.
        messages->on_form("fmopendw", [&](QDialog& form) {
            addin_test::run_sql(dginfo(), {"delete from 底稿单位"});
            press(form, "btn1");
        });
        engine::Tfmopendw form(*registry);
        ui::run_modal(form);
        EXPECT_EQ(form.outcome(), engine::Tfmopendw::Outcome::failed);
        EXPECT_EQ(form.chosen(), "甲项目");
    }
    EXPECT_EQ(engine::curxminfo, before);
}

TEST_F(ProjectDialogs, DeletingAsksTwiceAndRemovesOnlyTheRow) {
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙公司", false);
    struct Case {
        std::vector<bool> answers;
        std::vector<std::string> rows_after;
    };
    for (const Case& c : {Case{{true, false}, {"0001|甲项目|True", "0002|乙项目|False"}},
                          Case{{false}, {"0001|甲项目|True", "0002|乙项目|False"}},
                          Case{{true, true}, {"0001|甲项目|True"}}}) {
        messages->clear_log();
        for (const bool ok : c.answers) messages->answer_ok_cancel(ok);
        int rows_shown = -1;
        messages->on_form("fmopendw", [&](QDialog& form) {
            auto& grid = widget<QTableView>(form, "dbgrid2");
            grid.setCurrentIndex(grid.model()->index(1, 0));
            press(form, "btn4");
            rows_shown = grid.model()->rowCount();
        });
        engine::Tfmopendw form(*registry);
        ui::run_modal(form);
        EXPECT_EQ(project_rows(), c.rows_after);
        EXPECT_EQ(rows_shown, int(c.rows_after.size()));
        const std::vector<std::string> asked{"将要删除该项目及其相应的底稿，请确定！", "按确定后将会开始删除并无法恢复，您继续吗？"};
        EXPECT_EQ(texts(), std::vector<std::string>(asked.begin(), asked.begin() + long(c.answers.size())));
        EXPECT_EQ(form.outcome(), engine::Tfmopendw::Outcome::cancelled);
    }
    EXPECT_TRUE(fs::exists(folder / "项目文件夹" / "乙项目" / "dg.mdb")) << "the folder and its files stay";
}

}  // namespace
