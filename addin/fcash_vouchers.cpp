// The cash-flow window's first step: the voucher lines are marked as cash
// lines and cash vouchers, whole vouchers are classified, the lines of the
// rest are paired with their cash lines, every cash voucher gets a
// separator line and every line its item from 现金流对应关系.

#include "addin/fcash.h"
#include "addin/fcashsetup.h"
#include "engine/communit.h"
#include "engine/project_registry.h"
#include "ui/ui.h"

#include <array>

namespace addin {

namespace {

constexpr std::string_view kInitialised = "记账凭证初始化完毕，可以进行后续现金流量分析！";
constexpr std::string_view kTooManyLines = "ERR:单笔凭证超500行，不能处理！";
constexpr std::string_view kInitialisedSql = "select * from 凭证表  where  xjpz=true  order by 全凭证号,fitnum";

// A separator line carries only 全凭证号.
constexpr std::string_view kBlankLine =
    " where (科目名称 is null or trim(科目名称)='') and (科目编码 is null or trim(科目编码)='')";

// The items of every line from the cash-flow mapping: by first-level code,
// by account code and by the code before an auxiliary-item merge, debit
// side first; a later update overrides an earlier one.
constexpr std::string_view kDebitItems = "update 凭证表 A, 现金流对应关系 B set A.现金流量=B.借方现金流量, A.经营其他=B.借方流量其他";
constexpr std::string_view kCreditItems = "update 凭证表 A, 现金流对应关系 B set A.现金流量=B.贷方现金流量, A.经营其他=B.贷方流量其他";
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kItemUpdates{{
    {kDebitItems, " where trim(A.一级编码)=trim(B.代码) and A.借方<>0 and trim(B.借方现金流量)<>''"},
    {kDebitItems,
     " where trim(A.科目编码)=trim(B.明细代码) and A.借方<>0 and B.明细代码 is not null and trim(B.借方现金流量)<>''"},
    {kDebitItems,
     " where trim(A.二级代码)=trim(B.明细代码) and A.借方<>0 and B.明细代码 is not null and trim(B.借方现金流量)<>''"},
    {kCreditItems,
     " where trim(A.一级编码)=trim(B.代码) and A.贷方<>0"
     " and (B.明细代码 is null or (trim(B.明细代码)<>'' and trim(B.贷方现金流量)<>''))"},
    {kCreditItems,
     " where trim(A.科目编码)=trim(B.明细代码) and A.贷方<>0 and B.明细代码 is not null and trim(B.贷方现金流量)<>''"},
    {kCreditItems,
     " where trim(A.二级代码)=trim(B.明细代码) and A.贷方<>0 and B.明细代码 is not null and trim(B.贷方现金流量)<>''"},
}};

}  // namespace

void Tfmcash::Button1Click() {
    if (!engine::dgsysobj) return;
    {
        Tfmcashsetup setup(*engine::dgsysobj);
        // Without the project's database the dialog's worker has told the
        // user and rebuilt nothing: no empty dialog, and no marking on a
        // mapping that is not the project's.
        if (!setup.ok()) return;
        ui::run_modal(setup);
    }
    markcashlines();
    openallcash();
    markallcash();
    markbalanced();
    recheckbalancing();
    matchvouchers();
    addblanklines();
    run("update 凭证表 set fitnum='NOXJ' where xjpz and trim(fitnum)='' and trim(科目编码)<>''");
    for (const auto& [update, where] : kItemUpdates) run(std::string(update) + std::string(where));
    run(" update 凭证表 A  set A.现金流量=\"#N/A\", A.经营其他='' where trim(A.fitnum)='NOXJ'");
    openpzlist(std::string(kInitialisedSql));
    ui::show_plain(kInitialised);
}

void Tfmcash::markcashlines() {
    run("update  凭证表  set 现金否=false  ,xjpz=false");
    communit::Prepare(qrytmp_, {"update 凭证表 set 现金否=true where xmid=:xmid and trim(一级编码) in "
                                "(select trim(代码) from 现金流对应关系 where trim(借方现金流量)='XX')"});
    qrytmp_.set_param("xmid", xmid_);
    qrytmp_.exec_sql();
    run("UPDATE 凭证表 set xjpz=true where  (全凭证号 IN (SELECT 全凭证号 FROM 凭证表 where  现金否 ))");
}

void Tfmcash::resetfit() { run("update 凭证表 set  fitnum='',判断依据='1'"); }

void Tfmcash::markallcash() {
    resetfit();
    // A voucher whose lines on one side are all cash lines needs no pairing.
    for (const char* side : {"借方", "贷方"}) {
        run("delete from   xjcount   ");
        run(std::string("insert into  xjcount  select distinct 全凭证号 as 凭证号 ,一级编码 as 一级代码 from 凭证表 "
                        " where 现金否=true and ") +
            side + "<>0 and xjpz");
        run(std::string("delete from   xjcount  where  凭证号 in (select 全凭证号 from 凭证表  where 现金否<>true and ") + side +
            "<>0 and xjpz)");
        run("update 凭证表 A set A.fitnum='OKall' WHERE  A.全凭证号 IN (SELECT 凭证号 FROM xjcount) ");
    }
    run("update 凭证表  set fitnum='ALLNO',判断依据='0' where not xjpz");
}

void Tfmcash::markbalanced() {
    try {
        run("drop view cashother ");
    } catch (const jet::Error&) {
        // No view to drop.
    }
    run("create view cashother as select  max(全凭证号) as 凭证号,max(一级编码) as 一级代码,"
        " sum(借方) as 借,sum(贷方) as 贷 from 凭证表  "
        " where not 现金否 and (trim(fitnum)='' or (trim(fitnum)='OK挤平数据' and xjpz)) group by 全凭证号,一级编码");
    run("update 凭证表  set 现金流量=''  WHERE  xjpz=FALSE");
}

void Tfmcash::recheckbalancing() { run("update  凭证表  set  判断依据='0' where trim(fitnum)<>'' and xjpz "); }

void Tfmcash::addblanklines() {
    run("delete from 凭证表" + std::string(kBlankLine));
    run("insert into 凭证表(全凭证号)  select  DISTINCT 全凭证号 from 凭证表  where xjpz=true ");
    run("update 凭证表 set xjpz=TRUE,fitnum=\"\" " + std::string(kBlankLine));
}

// --- Line matching -----------------------------------------------------------------

void Tfmcash::matchvouchers() {
    jet::Table tbcalccash(connection_);
    tbcalccash.open("凭证表");
    tbcalccash.set_filter("判断依据='1'");
    tbcalccash.set_filtered(true);
    tbcalccash.set_sort("全凭证号");
    const auto finish = [this] {
        lines_.calcfit();
        UPDATRARR();
        lines_.cleararr();
    };
    lines_.cleararr();
    std::string voucher;
    bool started = false;
    bool told = false;
    for (tbcalccash.first(); !tbcalccash.eof(); tbcalccash.next()) {
        engine::pzrec line;
        try {
            line.key = tbcalccash.as_string("全凭证号");
            line.debit = tbcalccash.as_float("借方");
            line.credit = tbcalccash.as_float("贷方");
            line.cash = tbcalccash.as_boolean("现金否");
            line.id = std::int32_t(tbcalccash.as_integer("ID"));
        } catch (const jet::Error&) {
            // An unreadable line is left out; the walk goes on.
            continue;
        }
        if (!started || line.key != voucher) {
            if (started) finish();
            started = true;
            told = false;
            voucher = line.key;
        }
        if (!lines_.add(line) && !told) {
            ui::show_plain(kTooManyLines);
            told = true;
        }
    }
    if (started) finish();
    dofx();
}

void Tfmcash::UPDATRARR() {
    jet::Query update(connection_);
    update.add("update 凭证表 set  fitnum=:FITNUM WHERE ID=:ID");
    for (int position = 1; position <= lines_.size(); ++position) {
        const engine::pzrec& line = lines_.at(position);
        if (line.result.empty()) continue;
        update.set_param("FITNUM", line.result);
        update.set_param("ID", line.id);
        update.exec_sql();
    }
}

void Tfmcash::dofx() {
    run(" update 凭证表 a set a.现金流量='XX' WHERE 现金否");
    run(" update 凭证表 a set a.现金流量='不适用' WHERE fitnum='不适用'");
}

}  // namespace addin
