#pragma once
// A project database (the shipped schema) with the worker's query on it, a
// generation run's reads on that query, a workbook whose active sheet is
// laid out like a working-paper template, and readers of what the fillers
// wrote.

#include "engine_fixture.h"

#include "engine/sheet_fillers.h"
#include "text/text.h"
#include "xl/xl.h"

#include <optional>
#include <string>
#include <vector>

namespace fillers_test {

using namespace engine_test;

// The template layout: captions in row 5, the hidden keyword row 6, the
// empty first data row 7, and the total captions that stand where the
// totals land (two and four rows under the first data row).
inline constexpr int kHeaderRow = 6;

class FillerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        jet::create_database_from_script(home / "dg.mdb", schema("project.sql"));
        connection.open("Data Source=" + (home / "dg.mdb").string() + ";");
        project.xmid = "0001";
        project.path = home.string();
        project.mbid = "001";
    }

    void sql(const std::vector<std::string>& statements) {
        for (const std::string& s : statements) connection.execute(s);
    }

    // The active sheet becomes a template with these keywords from column A.
    xl::Worksheet& lay_out(const std::vector<std::string>& keywords) {
        xl::Worksheet& sheet = app.active_sheet();
        sheet.range("A1").set_value(xl::Value::of_text("底稿"));
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            sheet.cells(5, int(i) + 1).set_value(xl::Value::of_text(keywords[i]));
            sheet.cells(kHeaderRow, int(i) + 1).set_value(xl::Value::of_text(keywords[i]));
        }
        sheet.rows(kHeaderRow).set_row_height(0);
        sheet.range("B9").set_value(xl::Value::of_text("合计"));
        sheet.range("B11").set_value(xl::Value::of_text("审定数"));
        return sheet;
    }

    xl::Worksheet& sheet() { return app.active_sheet(); }
    xl::Value value(const std::string& address) { return sheet().range(address).value(); }
    std::string text(const std::string& address) { return sheet().range(address).value().to_string(); }
    std::string formula(const std::string& address) { return sheet().range(address).formula(); }
    bool hidden(int row) { return sheet().rows(row).hidden(); }

    // The texts of one column from row `from` to row `to`.
    std::vector<std::string> column_texts(int column, int from, int to) {
        std::vector<std::string> texts;
        for (int row = from; row <= to; ++row) texts.push_back(sheet().cells(row, column).value().to_string());
        return texts;
    }

    static double date(int y, int m, int d) { return *text::encode_date(y, m, d); }

    // The reads of a new run (what an earlier run read is gone).
    engine::PaperData& new_run() { return run.emplace(project, query); }

    jet::Connection connection;
    jet::Query query{connection};
    engine::xminfo project;
    std::optional<engine::PaperData> run;
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
};

}  // namespace fillers_test
