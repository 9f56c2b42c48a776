#pragma once
// A small project for the generators: its database (the shipped schema)
// with a few accounts mapped to papers, a template folder whose workbooks
// are laid out like working-paper templates, and a spreadsheet application.

#include "engine_fixture.h"

#include "engine/project_worker.h"
#include "text/text.h"
#include "xl/xl.h"

#include <string>
#include <vector>

namespace generation_test {

using namespace engine_test;

// Template layout: captions in row 5, the hidden keyword row 6, the empty
// first data row 7; filled rows start at row 8.
inline constexpr int kHeaderRow = 6;
inline constexpr int kFirstRow = kHeaderRow + 2;

inline const std::vector<std::string> kAccountKeywords = {"科目编号", "科目名称", "方向", "未审期末数", "审定期末数"};
inline const std::vector<std::string> kVoucherKeywords = {"记账时间", "凭证种类", "凭证编号", "业务说明",
                                                          "科目名称", "借方发生额", "贷方发生额"};

class GenerationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        templates = home / "模板";
        fs::create_directories(templates);
        project.xmid = "0001";
        project.xmmc = "测试";
        project.dwmc = "测试有限公司";
        project.path = (home / "项目文件夹" / "测试").string();
        project.mbid = "001";
        project.mbPATH = templates.string();
        project.kmlen = 4;
        fs::create_directories(project.path);
        jet::create_database_from_script(db(), schema("project.sql"));
    }

    fs::path db() const { return fs::path(project.path) / "dg.mdb"; }
    fs::path paper(const std::string& name) const { return fs::path(project.path) / name; }
    void sql(const std::vector<std::string>& statements) const { run_sql(db(), statements); }

    // One first-level account on a paper: its balance row, its mapping row
    // (with the paper's direction) and the paper in the template set.
    void account(const std::string& code, const std::string& name, const std::string& side, double closing,
                 const std::string& paper_name, bool monthly = false) {
        sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, 一级科目代码, "
             "长科目名, isxm) values ('0001', '" + code + "', '" + name + "', '" + side + "', 0, 0, 0, " +
                 text::float_to_str(closing) + ", '" + paper_name + "', '" + code + "', '" + name + "', false)",
             "insert into 项目对应关系 (xmid, 代码, 科目名称, 借贷方向, 底稿名称, dgcode) values ('0001', '" + code +
                 "', '" + name + "', '" + side + "', '" + paper_name + "', '" + code + "')",
             "insert into dgfileinfo (底稿名称, 顺序号, mbid, iseachmonth) values ('" + paper_name + "', '" + code +
                 "', '001', " + (monthly ? "true" : "false") + ")"});
    }

    // A sampled voucher line of an account (its paper's code is the
    // account's code).
    void voucher(const std::string& code, int month, const std::string& number, double debit, double credit = 0) {
        sql({"insert into 凭证表 (xmid, 日期, 年份, 月份, 凭证类型, 凭证编号, 摘要, 科目编码, 科目名称, 借方, 贷方, "
             "抽凭标志, dgcode, 一级编码) values ('0001', " +
             text::float_to_str(*text::encode_date(2023, month, 28)) + ", 2023, " + std::to_string(month) +
             ", '记', '" + number + "', '摘要" + number + "', '" + code + "', '科目', " + text::float_to_str(debit) +
             ", " + text::float_to_str(credit) + ", true, '" + code + "', '" + code + "')"});
    }

    // A template workbook with these sheets, each laid out for its filler
    // (voucher keywords on 检查情况表 / 截止测试 names, account keywords on
    // the others) and the unit placeholder in A2.
    void make_template(const std::string& name, const std::vector<std::string>& sheets,
                       const std::vector<std::string>& extra_account_keywords = {}) {
        xl::Application app;
        xl::Workbook& book = app.workbooks().add();
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            xl::Worksheet& sheet = i == 0 ? book.sheets().item(1) : book.sheets().add_after(book.sheets().item(int(i)));
            sheet.set_name(sheets[i]);
            const bool vouchers =
                sheets[i].find("检查情况表") != std::string::npos || sheets[i].find("截止测试") != std::string::npos;
            std::vector<std::string> keywords = vouchers ? kVoucherKeywords : kAccountKeywords;
            if (!vouchers) keywords.insert(keywords.end(), extra_account_keywords.begin(), extra_account_keywords.end());
            sheet.range("A1").set_value(xl::Value::of_text(sheets[i]));
            sheet.range("A2").set_value(xl::Value::of_text("单位单位单位单位单位单位单位单"));
            for (std::size_t c = 0; c < keywords.size(); ++c) {
                sheet.cells(5, int(c) + 1).set_value(xl::Value::of_text(keywords[c]));
                sheet.cells(kHeaderRow, int(c) + 1).set_value(xl::Value::of_text(keywords[c]));
            }
            sheet.rows(kHeaderRow).set_row_height(0);
        }
        book.sheets().item(book.sheets().count()).activate();
        book.save_as(templates / name);
        book.close();
    }

    // A generated paper, opened for reading.
    xl::Workbook& open_paper(const std::string& name) { return reader.workbooks().open(paper(name)); }
    // The first filled cell of a sheet of a generated paper.
    std::string first_cell(const std::string& name, const std::string& sheet, int column = 1) {
        return open_paper(name).sheets().item(sheet).cells(kFirstRow, column).value().to_string();
    }

    // The worker as the commands make it.
    engine::DgHandle& worker() {
        if (!worker_) {
            worker_ = std::make_unique<engine::DgHandle>(project);
            worker_->ExcelApp = &app;
        }
        return *worker_;
    }

    fs::path templates;
    engine::xminfo project;
    xl::Application app;
    xl::Application reader;

private:
    std::unique_ptr<engine::DgHandle> worker_;
};

}  // namespace generation_test
