#pragma once
// A project with its own dg.mdb, a workbook to lay input sheets out on, and
// readers of what the import left in the database.

#include "engine/importer.h"
#include "engine/project_registry.h"
#include "engine_fixture.h"
#include "text/text.h"
#include "xl/xl.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace import_test {

using namespace engine_test;

inline xl::Value T(std::string s) { return xl::Value::of_text(std::move(s)); }
inline xl::Value N(double n) { return xl::Value::of_number(n); }
inline xl::Value D(int y, int m, int d) { return xl::Value::of_date(*text::encode_date(y, m, d)); }
inline const xl::Value E{};

using Row = std::vector<xl::Value>;

inline constexpr const char* kNoKmlen = "出错：一级科目字段长度小于1！";
inline constexpr const char* kNotImported = "数据导入失败，项目数据库保持导入前的内容。";

inline const Row kSevenHeader = {T("代码"), T("科目名称"), T("借贷方向"), T("期初"), T("借方发生"), T("贷方发生"), T("期末")};

class ImportTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::DgSys registry(home);
        engine::xminfo p;
        p.xmid = "0001";
        p.xmmc = "甲公司审计";
        p.mbid = "001";
        ASSERT_TRUE(registry.CreateProject(p));
        project = registry.record;
        db = engine::project_database(project.path);
        book = &app.workbooks().add();
    }

    // A sheet of the workbook (added when missing) holding rows from row
    // first_row down.
    xl::Worksheet& lay_out(const std::string& name, const std::vector<Row>& rows, int first_row = 1) {
        xl::Worksheet* sheet = book->sheets().find(name);
        if (!sheet) {
            sheet = &book->sheets().add();
            sheet->set_name(name);
        }
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty()) sheet->cells(first_row + int(r), int(c) + 1).set_value(rows[r][c]);
        return *sheet;
    }

    // Rows of a select, each column as text joined by "|".
    std::vector<std::string> rows(const std::string& select) const {
        jet::Connection connection;
        connection.open("Data Source=" + db.string() + ";");
        jet::Query query(connection);
        query.add(select);
        query.open();
        std::vector<std::string> out;
        for (; !query.eof(); query.next()) {
            std::string line;
            for (std::size_t i = 0; i < query.fields().size(); ++i)
                line += (i ? "|" : "") + (query.field(i).is_null() ? std::string("null") : query.field(i).as_string());
            out.push_back(line);
        }
        return out;
    }

    std::string kmlen_stored() const {
        return column(home / "dginfo.mdb", "select kmlen from 底稿单位 where xmid='0001'").at(0);
    }

    engine::xminfo project;
    fs::path db;
    xl::Application app;
    xl::Workbook* book = nullptr;
};

}  // namespace import_test
