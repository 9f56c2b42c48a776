// The imports as a user runs them: libwpforge.so loaded by the host, the
// project opened, the template sheets laid out from the ribbon, the entity's
// rows pasted into them, the import clicked and its questions answered.
// What the run printed and what landed in dg.mdb are read back.

#include "../host/batch_run.h"
#include "addin_fixture.h"
#include "xl/xl.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using addin_test::AddinFolderTest;
using Rows = std::vector<std::string>;

// Once the project is open the first group carries the audited unit's name.
const std::string kGroup = "余额表生成审计底稿/甲公司/";

const std::string kOpenProject =
    "form \"fmopendw\" select \"dbgrid2\" \"甲项目\"\n"
    "form \"fmopendw\" press \"btn1\"\n"
    "click ribbon \"余额表生成审计底稿/科目余额表生成审计底稿/打开项目\"\n"
    "new\n";
const std::string kProjectOpened =
    "message form \"打开审计项目\" \"fmopendw\"\n"
    "message plain \"\" \"甲项目项目已打开\"\n";

// Both questions of an import into 甲项目, answered yes.
const std::string kAskedTwice =
    "message yes_no \"附注提示\" \"您确认将数据(余额表及凭证表)导入账套 [0001 甲项目]，您继续吗？\"\n"
    "message yes_no \"附注提示\" \"本操作将删除项目的原有数据，您继续吗？\"\n";

// Five first-level accounts of four digits, two of them with children; 2202
// has no amounts.
const char* const kSevenColumns =
    "1001\t库存现金\t借\t1000\t500\t300\t1200\n"
    "1002\t银行存款\t借\t5000\t2000\t1000\t6000\n"
    "100201\t工行\t借\t3000\t1000\t500\t3500\n"
    "100202\t建行\t借\t2000\t1000\t500\t2500\n"
    "1122\t应收账款\t借\t800\t\t\t800\n"
    "2202\t应付账款\t贷\t0\t0\t0\t0\n"
    "6001\t主营业务收入\t贷\t0\t0\t900\t900\n";

// Dates as auditors type them; a line without a date has none.
const char* const kVouchers =
    "2023-3-5\t记\t15\t收到货款\t100201\t工行\t900\t\t应收账款\n"
    "20230305\t记\t15\t收到货款\t1122\t应收账款\t\t900\t工行\n"
    "2023.3.31\t转账\t8\t结转收入\t6001\t主营业务收入\t-\t900\t应收账款\n"
    "\t记\t16\t备用金\t1001\t库存现金\t100\t\t工行\n";

class ImportBatch : public AddinFolderTest {
protected:
    void SetUp() override {
        AddinFolderTest::SetUp();
        const fs::path library = folder / "libwpforge.so";
        // A copy of its own: the loader would take a link for the library it
        // already holds from an earlier test.
        fs::copy_file(WPFORGE_LIBRARY, library);
        registry_file = folder / "registry";
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(library).register_server();
        add_project("0001", "甲项目", "甲公司", true);
    }

    // Runs a script from start-up to shut-down, the files it pastes
    // written beside it first; returns what it printed, the time of each
    // import taken out.
    std::string run(const std::string& script, const std::vector<std::pair<std::string, std::string>>& files = {}) {
        for (const auto& [name, text] : files) std::ofstream(folder / name, std::ios::binary) << text;
        const fs::path here = fs::current_path();
        fs::current_path(folder);
        std::string out = host_test::run_batch(messages, desktop, registry_file, script);
        fs::current_path(here);
        const std::string timed = "message plain \"\" \"用时约：";
        for (std::size_t at = 0; (at = out.find(timed, at)) != std::string::npos; at += timed.size())
            out.replace(at + timed.size(), out.find('\n', at) - at - timed.size(), "…\"");
        return out;
    }

    Rows db(const std::string& select) const { return addin_test::rows(projects() / "甲项目" / "dg.mdb", select); }

    Rows balance() const {
        return db("select 代码 & ' ' & 科目名称 & ' ' & 一级科目名称 & ' ' & 期初 & ' ' & 期末 & ' ' & 长科目名 from DG7 "
                  "order by 代码");
    }

    std::string kmlen_stored() const {
        return addin_test::rows(dginfo(), "select kmlen from 底稿单位 where xmid='0001'").at(0);
    }

    fs::path registry_file;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    std::shared_ptr<os::RecordingDesktop> desktop = std::make_shared<os::RecordingDesktop>();
};

const std::string kSevenColumnRun = kOpenProject + "click ribbon \"" + kGroup +
                                    "建立七列科目余额表  及凭证表\"\n"
                                    "sheet \"科目表样7列\"\ncell \"A2\"\npaste \"balance.tsv\"\n"
                                    "sheet \"凭证表\"\ncell \"A2\"\npaste \"vouchers.tsv\"\n"
                                    "answer yes\nanswer yes\n"
                                    "click ribbon \"" +
                                    kGroup +
                                    "导入七列科目余额表及凭证表入数据库\"\n"
                                    "cells \"A2:A5\"\n";

TEST_F(ImportBatch, SevenColumnsAndVouchersPastedAndImported) {
    const std::string out = run(kSevenColumnRun, {{"balance.tsv", kSevenColumns}, {"vouchers.tsv", kVouchers}});
    EXPECT_EQ(out, kProjectOpened +
                       "message info \"提示\" "
                       "\"已经建立了七列科目余额表及凭证表的模板，请按表格的表头规范整理您的科目余额表及凭证表！\"\n" +
                       kAskedTwice +
                       "message plain \"\" \"用时约：…\"\n"
                       // The voucher sheet's dates as the import rewrote them.
                       "2023/3/5\n2023/3/5\n2023/3/31\n\n");
    // 2202 had no amounts; a parent has no long name; a blank amount stays
    // empty and keeps its row.
    EXPECT_EQ(balance(), (Rows{
                             "1001 库存现金 库存现金 1000 1200 \\库存现金",
                             "1002 银行存款 银行存款 5000 6000 ",
                             "100201 工行 银行存款 3000 3500 \\银行存款\\工行",
                             "100202 建行 银行存款 2000 2500 \\银行存款\\建行",
                             "1122 应收账款 应收账款 800 800 \\应收账款",
                             "6001 主营业务收入 主营业务收入 0 900 \\主营业务收入",
                         }));
    EXPECT_EQ(db("select count(*) from DG7 where 借方发生 is null"), Rows{"1"});
    // Dates as OLE serials: 44990 is 5 March 2023, 45016 is 31 March 2023.
    EXPECT_EQ(db("select 日期 & '|' & 全凭证号 & '|' & 一级编码 & '|' & 一级名称 & '|' & 借方 & '|' & "
                 "贷方 from 凭证表 order by ID"),
              (Rows{
                  "44990| 2023_ 3_记15|1002|银行存款|900|0",
                  "44990| 2023_ 3_记15|1122|应收账款|0|900",
                  "45016| 2023_ 3_转账8|6001|主营业务收入|0|900",
                  "||1001|库存现金|100|0",
              }));
    EXPECT_EQ(kmlen_stored(), "4");
    // The mapping was rebuilt: one row per first-level account.
    EXPECT_EQ(db("select 代码 from 项目对应关系 order by 代码"), (Rows{"1001", "1002", "1122", "6001"}));
}

// Too few rows of any code length: the user is told, and the trial balance,
// the vouchers and the stored length stay as the earlier import left them.
TEST_F(ImportBatch, ABalanceTableWithoutAFirstLevelLengthLeavesTheProjectAsItWas) {
    run(kSevenColumnRun, {{"balance.tsv", kSevenColumns}, {"vouchers.tsv", kVouchers}});
    const Rows before = balance();
    const Rows vouchers_before = db("select 摘要 & '|' & 借方 from 凭证表 order by ID");
    ASSERT_EQ(vouchers_before.size(), 4u);
    const std::string out = run(kSevenColumnRun, {{"balance.tsv", "1001\t库存现金\t借\t1\t1\t1\t1\n"
                                                                   "100101\t现金\t借\t1\t1\t1\t1\n"},
                                                  {"vouchers.tsv", ""}});
    const std::size_t asked = out.find(kAskedTwice);
    ASSERT_NE(asked, std::string::npos) << out;
    const std::string tail = out.substr(asked + kAskedTwice.size());
    EXPECT_EQ(tail.substr(0, tail.find("message plain \"\" \"用时约")),
              "message plain \"\" \"出错：一级科目字段长度小于1！\"\n"
              "message info \"提示\" \"数据导入失败，项目数据库保持导入前的内容。\"\n")
        << out;
    EXPECT_EQ(balance(), before);
    EXPECT_EQ(db("select 摘要 & '|' & 借方 from 凭证表 order by ID"), vouchers_before);
    EXPECT_EQ(kmlen_stored(), "4");
}

TEST_F(ImportBatch, WithoutTheTemplateSheetsBothImportsSaySoAndImportNothing) {
    const std::string out = run(kOpenProject + "answer yes\nanswer yes\nclick ribbon \"" + kGroup +
                                "导入七列科目余额表及凭证表入数据库\"\n");
    EXPECT_EQ(out, kProjectOpened + kAskedTwice +
                       "message info \"提示\" \"使用提示：\\n\\r\\n\\r工作簿中无【科目表样7列】表格，本次操作无法继续！  "
                       "\\n\\r 建议您打开【初次使用者指南】-【科目余额表导入的范例表】， "
                       "看系统需要导入的科目余额表是怎样的格式，！\\n\\r\"\n"
                       "message info \"提示\" \"使用提示：\\n\\r\\n\\r工作簿中无【凭证表】表格，本次操作未导入凭证数据！（不影响余额表的导入）  "
                       "\\n\\r如需抽凭、或生成现金流量表，建议您导入凭证数据，打开【初次使用者指南】-【凭证导入的范例表】， "
                       "可查看系统需要导入的凭证表是怎样的格式，！\\n\\r\"\n"
                       "message plain \"\" \"用时约：…\"\n");
    EXPECT_EQ(db("select count(*) from DG7"), Rows{"0"});
}

// The 9-column layout: a repeated code is numbered, balances are netted by
// direction.
TEST_F(ImportBatch, NineColumnsPastedAndImported) {
    const std::string nine =
        "1001\t库存现金\t借\t100\t30\t5\t5\t100\t30\n"
        "1002\t银行存款\t借\t0\t0\t0\t0\t10\t0\n"
        "1122\t应收账款\t借\t10\t0\t0\t0\t10\t0\n"
        "2202\t应付账款\t贷\t0\t40\t0\t0\t0\t40\n"
        "2202\t应付账款\t贷\t0\t60\t0\t0\t0\t60\n"
        "6001\t主营业务收入\t贷\t0\t0\t0\t900\t0\t900\n";
    const std::string out = run(kOpenProject + "click ribbon \"" + kGroup +
                                    "建立九列科目余额表  及凭证表\"\n"
                                    "sheet \"科目表样9列\"\ncell \"A2\"\npaste \"nine.tsv\"\n"
                                    "answer yes\nanswer yes\nclick ribbon \"" +
                                    kGroup + "导入九列科目余额表及凭证表入数据库\"\n",
                                {{"nine.tsv", nine}});
    EXPECT_NE(out.find(kAskedTwice + "message plain \"\" \"用时约：…\"\n"), std::string::npos) << out;
    EXPECT_EQ(db("select 代码 & ' ' & 期初 & ' ' & 期末 from DG7 order by 代码"),
              (Rows{"1001 70 70", "1002 0 10", "1122 10 10", "2202 40 40", "2202.00001 60 60", "6001 0 900"}));
}

// The outside software's export layout: its sheets laid out from the ribbon,
// the export's rows pasted, and the import told as done.
TEST_F(ImportBatch, ExportSheetsPastedAndImported) {
    const std::string accounts =
        "\t1001\t库存现金\t资产\t借\t是\t1\t1000\t500\t300\t1200\n"
        "\t1002\t银行存款\t资产\t借\t否\t1\t5000\t2000\t1000\t6000\n"
        "银行存款\t100201\t工行\t资产\t借\t是\t2\t5000\t2000\t1000\t6000\n"
        "\t1122\t应收账款\t资产\t借\t是\t1\t800\t0\t0\t800\n"
        "\t6001\t主营业务收入\t损益\t贷\t是\t1\t0\t0\t900\t900\n";
    const std::string vouchers =
        "2023\t3\t2023-3-5\t15\t记\t1\t收到货款\t100201\t工行\t900\t0\n"
        "2023\t3\t2023-3-31\t8\t转账\t1\t结转收入\t6001\t主营业务收入\t0\t900\n";
    const std::string out = run(kOpenProject + "click ribbon \"" + kGroup +
                                    "建立鼎信诺基础表\"\n"
                                    "sheet \"dxnkmyeb\"\ncell \"A2\"\npaste \"accounts.tsv\"\n"
                                    "sheet \"dxnpzb\"\ncell \"A2\"\npaste \"vouchers.tsv\"\n"
                                    "answer yes\nanswer yes\nclick ribbon \"" +
                                    kGroup + "导入鼎信诺数据\"\n",
                                {{"accounts.tsv", accounts}, {"vouchers.tsv", vouchers}});
    EXPECT_EQ(out, kProjectOpened +
                       "message info \"提示\" \"已经建立了鼎信诺基础，请按表格的表头规范整理您的科目余额表及凭证表！\"\n"
                       "message yes_no \"附注提示\" \"您确认将数据导入账套 [0001 甲项目]，您继续吗？\"\n"
                       "message yes_no \"附注提示\" \"本操作将删除项目的原有数据，您继续吗？\"\n"
                       "message info \"提示\" \"数据已成功导入至数据库！\"\n"
                       "message plain \"\" \"用时约：…\"\n");
    EXPECT_EQ(balance(), (Rows{
                             "1001 库存现金 库存现金 1000 1200 \\库存现金",
                             "1002 银行存款 银行存款 5000 6000 ",
                             "100201 工行 银行存款 5000 6000 \\银行存款\\工行",
                             "1122 应收账款 应收账款 800 800 \\应收账款",
                             "6001 主营业务收入 主营业务收入 0 900 \\主营业务收入",
                         }));
    EXPECT_EQ(db("select 年份 & '|' & 月份 & '|' & 全凭证号 & '|' & 一级名称 from 凭证表 order by 凭证编号"),
              (Rows{"2023|3| 2023_3_记15|银行存款", "2023|3| 2023_3_转账8|主营业务收入"}));
    EXPECT_EQ(kmlen_stored(), "4");
}

// Rows laid out from A1, their cells separated by "|", as texts.
void lay_out(xl::Worksheet& sheet, const Rows& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int column = 0;
        for (std::size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1) {
            bar = rows[r].find('|', at);
            sheet.cells(int(r) + 1, ++column).set_value(xl::Value::of_text(rows[r].substr(at, bar - at)));
        }
    }
}

// An export workbook whose voucher sheet is named with blanks around it:
// the import copies that sheet's rows; without a row it fails, says why and
// the project keeps its vouchers.
TEST_F(ImportBatch, AnExportVoucherSheetNamedWithBlanksIsImportedAndAnEmptyOneFails) {
    struct Case {
        Rows lines;  // 记账时间, 会计年, 会计月, 凭证种类, 凭证编号, 编号, 科目编号, 科目名称, 业务说明, 借方, 贷方
        std::string told;
        Rows vouchers;
    };
    const Case cases[] = {
        {{"2023-3-5|2023|3|记|15|1|1001|库存现金|收款|900|0", "2023-3-31|2023|3|转账|8|1|6001|主营业务收入|结转|0|900"},
         "message info \"提示\" \"数据已成功导入至数据库！\"\n",
         {"1001", "6001"}},
        {{},
         "message info \"提示\" \"数据导入失败，项目数据库保持导入前的内容。\\n\\r工作表【DXNpzb】中没有读到数据行。\"\n",
         {"旧"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.size());
        addin_test::run_sql(projects() / "甲项目" / "dg.mdb",
                            {"delete from 凭证表", "insert into 凭证表 (xmid, 科目编码) values ('0001', '旧')"});
        const fs::path book = folder / "导出.xlsx";
        {
            xl::Application writer;
            xl::Workbook& made = writer.workbooks().add();
            xl::Worksheet& accounts = made.sheets()[1];
            accounts.set_name("dxnkmyeb");
            lay_out(accounts, {"科目编号|科目名称|借贷方向|账面期初数|账面借方发生额|账面贷方发生额|账面期末数",
                               "1001|库存现金|借|1000|900|0|1900", "1002|银行存款|借|500|0|0|500",
                               "1122|应收账款|借|300|0|0|300", "6001|主营业务收入|贷|0|0|900|900"});
            xl::Worksheet& vouchers = made.sheets().add_after(accounts);
            vouchers.set_name(" dxnpzb ");
            Rows lines = {"记账时间|会计年|会计月|凭证种类|凭证编号|编号|科目编号|科目名称|业务说明|借方发生额|贷方发生额"};
            lines.insert(lines.end(), c.lines.begin(), c.lines.end());
            lay_out(vouchers, lines);
            made.save_as(book);
        }
        const std::string out = run(kOpenProject + "open \"" + book.string() + "\"\nanswer yes\nanswer yes\nclick ribbon \"" +
                                    kGroup + "导入鼎信诺数据\"\n");
        EXPECT_EQ(out, kProjectOpened +
                           "message yes_no \"附注提示\" \"您确认将数据导入账套 [0001 甲项目]，您继续吗？\"\n"
                           "message yes_no \"附注提示\" \"本操作将删除项目的原有数据，您继续吗？\"\n" +
                           c.told + "message plain \"\" \"用时约：…\"\n");
        EXPECT_EQ(db("select 科目编码 from 凭证表 order by id"), c.vouchers);
        fs::remove(book);
    }
}

// Input sheets named with blanks around them pass the import's check and
// are imported, in the 7- and 9-column layouts alike.
TEST_F(ImportBatch, InputSheetsNamedWithBlanksAreImported) {
    struct Case {
        const char* sheet;
        const char* command;
        Rows balance;  // from A1, the header row first
    };
    const Case cases[] = {
        {" 科目表样7列 ", "导入七列科目余额表及凭证表入数据库",
         {"代码|科目名称|借贷方向|期初|借方发生|贷方发生|期末", "1001|库存现金|借|1000|500|300|1200",
          "1002|银行存款|借|10|0|0|10", "1122|应收账款|借|20|0|0|20", "6001|主营业务收入|贷|0|0|900|900"}},
        {" 科目表样9列 ", "导入九列科目余额表及凭证表入数据库",
         {"代码|科目名称|借贷方向|期初借方|期初贷方|借方发生|贷方发生|期末借方|期末贷方",
          "1001|库存现金|借|1000|0|500|300|1200|0", "1002|银行存款|借|10|0|0|0|10|0",
          "1122|应收账款|借|20|0|0|0|20|0", "6001|主营业务收入|贷|0|0|0|900|0|900"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const fs::path book = folder / "余额.xlsx";
        {
            xl::Application writer;
            xl::Workbook& made = writer.workbooks().add();
            xl::Worksheet& accounts = made.sheets()[1];
            accounts.set_name(c.sheet);
            lay_out(accounts, c.balance);
            xl::Worksheet& vouchers = made.sheets().add_after(accounts);
            vouchers.set_name(" 凭证表 ");
            lay_out(vouchers, {"日期|凭证类型|凭证号|摘要|科目代码|科目名称|借方|贷方|对方科目",
                               "2023-3-31|转账|8|结转收入|6001|主营业务收入|0|900|库存现金"});
            made.save_as(book);
        }
        const std::string out = run(kOpenProject + "open \"" + book.string() +
                                    "\"\nanswer yes\nanswer yes\nclick ribbon \"" + kGroup + c.command + "\"\n");
        EXPECT_EQ(out, kProjectOpened + kAskedTwice + "message plain \"\" \"用时约：…\"\n");
        EXPECT_EQ(db("select 代码 & ' ' & 期末 from DG7 order by 代码"), (Rows{"1001 1200", "1002 10", "1122 20", "6001 900"}));
        EXPECT_EQ(db("select 摘要 & '|' & 贷方 from 凭证表 order by ID"), Rows{"结转收入|900"});
        fs::remove(book);
    }
}

}  // namespace
