// The main road through the host on a client's books pasted as an
// accounting package's grid copies them: amounts as text with thousands
// separators, parentheses, minus signs and currency signs, codes as text,
// red-ink lines (negative debits). The project ends with the same trial
// balance, vouchers and working papers as the same books pasted as plain
// numbers.

#include "../host/batch_run.h"
#include "../support/used_cells.h"
#include "addin_fixture.h"
#include "demo_ledger.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using addin_test::AddinFolderTest;
using Rows = std::vector<std::string>;

constexpr const char* kUnit = "演示客户有限公司";
// Papers of both sides, with contra accounts (坏账准备, 累计折旧) and
// revenue, as the selection dialog lists them.
constexpr const char* kPapers[] = {"ZA货币资金.xlsx  >>借", "ZD应收账款.xlsx  >>借", "ZO固定资产.xlsx  >>借",
                                   "FD应付账款.xlsx  >>贷", "SA营业收入.xlsx  >>贷"};

// Whole fen as an accounting package shows them: 1,234,567.89.
std::string separated(demo::Fen fen) {
    const std::string whole = std::to_string(fen / 100);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    const std::string cents = std::to_string(100 + fen % 100);
    return out + "." + cents.substr(1);
}

// An amount as the package's grid copies it, in one of its ways by the
// cell's turn: as text (a leading apostrophe keeps the paste from reading
// it) or as the paste reads it; negatives in parentheses or with a minus.
std::string pasted_amount(demo::Fen fen, std::size_t turn) {
    if (fen == 0) return turn % 2 ? "'-" : "0.00";
    const std::string shown = separated(fen < 0 ? -fen : fen);
    if (fen < 0) return turn % 2 ? "'(" + shown + ")" : "'-" + shown;
    switch (turn % 4) {
    case 0: return "'" + shown;
    case 1: return shown;
    case 2: return "'\xC2\xA5" + shown;
    default: return "'" + std::to_string(fen / 100) + "." + shown.substr(shown.size() - 2);
    }
}

std::string plain_amount(demo::Fen fen) { return xl::Value::of_number(double(fen) / 100).to_string(); }

// Texts typed so that the paste keeps them text; codes as they stand, into
// the code column the layout formats as text.
std::string text_cell(const std::string& text) { return "'" + text; }

struct Books {
    std::string balance, vouchers;
};

Books paste(const demo::Ledger& ledger, bool as_package) {
    std::size_t turn = 0;
    const auto amount = [&](demo::Fen fen) { return as_package ? pasted_amount(fen, turn++) : plain_amount(fen); };
    Books books;
    for (const demo::Account& a : ledger.accounts)
        books.balance += a.code + "\t" + text_cell(a.name) + "\t" + a.side() + "\t" + amount(a.opening) + "\t" +
                         amount(a.debit) + "\t" + amount(a.credit) + "\t" + amount(a.closing()) + "\n";
    for (const demo::VoucherLine& v : ledger.lines)
        books.vouchers += xl::Value::of_date(v.date).to_string() + "\t" + text_cell(v.type) + "\t" + text_cell(v.number) +
                          "\t" + text_cell(v.summary) + "\t" + v.code + "\t" + text_cell(v.name) + "\t" +
                          amount(v.debit) + "\t" + amount(v.credit) + "\t" + text_cell(v.counter) + "\n";
    return books;
}

// A client's books in which every seventh credit line is written as a
// reversal on the debit side (red ink), as Chinese books record them.
demo::Ledger client_books() {
    demo::Ledger ledger = demo::make_ledger({.seed = 7, .client = true});
    for (std::size_t i = 0; i < ledger.lines.size(); i += 7) {
        demo::VoucherLine& line = ledger.lines[i];
        if (line.debit != 0 || line.credit == 0) continue;
        line.debit = -line.credit;
        line.credit = 0;
    }
    return ledger;
}

class PastedBooks : public AddinFolderTest {
protected:
    void SetUp() override {
        AddinFolderTest::SetUp();
        for (const char* item : {"dginfo.mdb", "MB.DAT", "底稿模板"})
            fs::copy(fs::path(WPFORGE_ADDIN_DIR) / item, folder / item,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(WPFORGE_LIBRARY, folder / "libwpforge.so");
        registry_file = folder / "registry";
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(folder / "libwpforge.so").register_server();
    }

    // The main road in a session of its own: a new project, the 7-column
    // sheets laid out and the books pasted, the import, the mapping
    // confirmed, the chosen papers generated. What it printed.
    std::string main_road(const std::string& project, const Books& books) {
        std::ofstream(folder / (project + "-balance.tsv"), std::ios::binary) << books.balance;
        std::ofstream(folder / (project + "-vouchers.tsv"), std::ios::binary) << books.vouchers;
        const std::string group = "余额表生成审计底稿/" + std::string(kUnit) + "/";
        std::string script =
            "form \"fmadddw\" set \"edtxm\" \"" + project + "\"\n"
            "form \"fmadddw\" set \"edtdw\" \"" + kUnit + "\"\n"
            "form \"fmadddw\" set \"sDateEdit2\" \"2023-01-01\"\n"
            "form \"fmadddw\" set \"sDateEdit1\" \"2023-12-31\"\n"
            "form \"fmadddw\" press \"btn1\"\n"
            "click ribbon \"余额表生成审计底稿/科目余额表生成审计底稿/建立新项目\"\n"
            "new\n"
            "click ribbon \"" + group + "建立七列科目余额表  及凭证表\"\n"
            "sheet \"科目表样7列\"\ncell \"A2\"\npaste \"" + project + "-balance.tsv\"\n"
            "sheet \"凭证表\"\ncell \"A2\"\npaste \"" + project + "-vouchers.tsv\"\n"
            "answer yes\nanswer yes\n"
            "click ribbon \"" + group + "导入七列科目余额表及凭证表入数据库\"\n"
            "form \"fminfo\" set \"cbbbzr\" \"张审计\"\n"
            "form \"fminfo\" set \"edtbzrq\" \"2024-03-10\"\n"
            "form \"fminfo\" set \"cbbfhr\" \"李复核\"\n"
            "form \"fminfo\" set \"edtfhrq\" \"2024-03-15\"\n"
            "form \"fminfo\" press \"Button2\"\n"
            "click ribbon \"" + group + "第四步  建立科目与底稿对应关系\"\n";
        for (const char* paper : kPapers) script += "form \"fmselectdg\" check \"schecklistbox1\" \"" + std::string(paper) + "\"\n";
        script += "form \"fmselectdg\" press \"btn1\"\n"
                  "click ribbon \"" + group + "生成选定科目的底稿\"\n";
        const fs::path here = fs::current_path();
        fs::current_path(folder);
        std::string out = host_test::run_batch(messages, desktop, registry_file, script);
        fs::current_path(here);
        // The time each import took and the project are not the books'.
        const std::string time = "用时约：", named = "导入账套 [";
        for (std::size_t at = out.find(time); at != std::string::npos; at = out.find(time, at + 1))
            out.replace(at, out.find('"', at) - at, "…");
        for (std::size_t at = out.find(named); at != std::string::npos; at = out.find(named, at + 1))
            out.replace(at + named.size(), out.find(']', at) - at - named.size(), "…");
        return out;
    }

    fs::path project_folder(const std::string& project) const { return projects() / project; }

    // Every row of a table in import order, without its id and project.
    Rows table(const std::string& project, const std::string& name) const {
        jet::Connection connection;
        connection.open("Data Source=" + (project_folder(project) / "dg.mdb").string() + ";");
        jet::Query query(connection);
        query.add("select * from " + name + " order by ID");
        query.open();
        Rows out;
        for (; !query.eof(); query.next()) {
            std::string row;
            for (std::size_t i = 0; i < query.fields().size(); ++i) {
                const std::string field = text::upper_ascii(query.fields()[i].name);
                if (field != "ID" && field != "XMID") row += query.field(i).as_string() + "|";
            }
            out.push_back(row);
        }
        return out;
    }

    // Every paper of the project: each sheet's cells as formula (or value)
    // and shown value, by workbook, sheet and address.
    std::map<std::string, std::string> papers(const std::string& project) const {
        std::map<std::string, std::string> cells;
        xl::Application reader;
        for (const auto& entry : fs::directory_iterator(project_folder(project))) {
            if (entry.path().extension() != ".xlsx") continue;
            xl::Workbook& book = reader.workbooks().open(entry.path());
            test_support::for_each_used_cell(book, [&](xl::Worksheet& sheet, const xl::Range& cell) {
                cells[entry.path().filename().string() + "/" + sheet.name() + "!" + cell.address()] =
                    cell.formula() + " " + cell.value().to_string();
            });
            book.close();
        }
        return cells;
    }

    fs::path projects() const { return folder / "项目文件夹"; }

    fs::path registry_file;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    std::shared_ptr<os::RecordingDesktop> desktop = std::make_shared<os::RecordingDesktop>();
};

TEST_F(PastedBooks, PastedAsAPackageCopiesThemTheBooksGiveWhatPlainNumbersGive) {
    const demo::Ledger ledger = client_books();
    ASSERT_GT(std::count_if(ledger.lines.begin(), ledger.lines.end(), [](const auto& l) { return l.debit < 0; }), 50);
    const std::string plain = main_road("明账", paste(ledger, false));
    const std::string pasted = main_road("粘贴", paste(ledger, true));
    EXPECT_EQ(pasted, plain);
    for (const char* failure : {"failed:", "error", "不是", "出错", "失败", "可能丢失"})
        EXPECT_EQ(plain.find(failure), std::string::npos) << failure << "\n" << plain;
    const Rows balance = table("明账", "DG7");
    ASSERT_GT(balance.size(), 100u);
    EXPECT_EQ(table("粘贴", "DG7"), balance);
    const Rows vouchers = table("明账", "凭证表");
    ASSERT_EQ(vouchers.size(), ledger.lines.size());
    EXPECT_EQ(table("粘贴", "凭证表"), vouchers);
    const auto papers = this->papers("明账");
    ASSERT_GT(papers.size(), 1000u);
    const auto pasted_papers = this->papers("粘贴");
    ASSERT_EQ(pasted_papers.size(), papers.size());
    Rows differ;
    for (const auto& [cell, shown] : papers) {
        const auto other = pasted_papers.find(cell);
        if (other == pasted_papers.end() || other->second != shown)
            differ.push_back(cell + ": " + shown + " | " + (other == pasted_papers.end() ? "-" : other->second));
    }
    differ.resize(std::min<std::size_t>(differ.size(), 20));
    EXPECT_EQ(differ, Rows{});
}

}  // namespace
