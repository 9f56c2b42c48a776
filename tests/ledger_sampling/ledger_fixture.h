#pragma once
// A project for the ledger's sampling, generation and auxiliary-item
// window: the generators' small project (its database, templates and
// application) with helpers for voucher lines and their flags.

#include "forms_fixture.h"
#include "generation_fixture.h"

#include "ledger/ledger_window.h"

#include <QLabel>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

namespace ledger_test {

using namespace generation_test;

class LedgerTest : public GenerationTest {
protected:
    // One voucher line; its id.
    long long line(const std::string& code, double debit, double credit = 0, bool flagged = false,
                   const std::string& xmid = "0001") {
        sql({"insert into 凭证表 (xmid, 科目编码, 借方, 贷方, 抽凭标志) values ('" + xmid + "', '" + code + "', " +
             text::float_to_str(debit) + ", " + text::float_to_str(credit) + ", " + (flagged ? "true" : "false") +
             ")"});
        return ids("select max(id) from 凭证表").front();
    }

    // The first column of a select as whole numbers.
    std::vector<long long> ids(const std::string& select) const {
        std::vector<long long> values;
        for (const std::string& v : column(db(), select)) values.push_back(std::stoll(v));
        return values;
    }

    // The flagged lines of the project whose code begins with the prefix.
    std::vector<long long> flagged(const std::string& prefix) const {
        return ids("select id from 凭证表 where xmid='0001' and 抽凭标志 and 科目编码 like '" + prefix +
                   "%' order by id");
    }

    // The ids in 抽凭表 by RECORDNO.
    std::vector<long long> draw_table() const { return ids("select id from 抽凭表 order by RECORDNO"); }
};

// The ledger window on the project, marked current in the project list of
// the test's program folder (templates in the project's template folder).
class LedgerWindowTest : public LedgerTest {
protected:
    void SetUp() override {
        forms_test::test_app();
        LedgerTest::SetUp();
        run_sql(home / "dginfo.mdb",
                {"insert into 底稿单位 (xmid, xmmc, dwmc, kmlen, path, mbid, mbNAME, mbPATH, ISBUSY) values ('0001', '测试', "
                 "'测试有限公司', 4, '" + project.path + "', '001', '新准则', '" + templates.string() + "', true)"});
    }

    void TearDown() override {
        window.reset();
        engine::curxminfo = {};
        LedgerTest::TearDown();
    }

    // The window as the program opens it: created and shown.
    ledger::Tfrmpzh& open_window() {
        window = std::make_unique<ledger::Tfrmpzh>(home);
        window->show();
        return *window;
    }

    template <class Widget>
    Widget& widget(const char* name) const {
        return forms_test::child<Widget>(*window, name);
    }
    QTableView& grid(const char* name) const { return widget<QTableView>(name); }
    std::string label(const char* name) const { return widget<QLabel>(name).text().toStdString(); }

    // Texts of the boxes shown so far, each with its kind.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const ui::Message& m : messages->log()) {
            const char* kind = m.kind == ui::Kind::plain ? "plain: " : m.kind == ui::Kind::error ? "error: " : "other: ";
            out.push_back(kind + m.text);
        }
        return out;
    }

    std::unique_ptr<ledger::Tfrmpzh> window;
};

}  // namespace ledger_test
