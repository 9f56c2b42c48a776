// The import of the outside audit software's export sheets and the merge of
// its auxiliary items into the trial balance.

#include "engine/communit.h"
#include "engine/importer.h"
#include "engine/input_sheets.h"
#include "engine/xls_to_mdb.h"
#include "text/text.h"

#include <stdexcept>
#include <string>

namespace engine {

namespace {

constexpr std::string_view kNoDxnSheet = "活动工作簿中无【dxnkmyeb】表，无法导入数据！";
constexpr std::string_view kImported = "数据已成功导入至数据库！";

// One sheet copy: the sheet tested, the sheet copied, the table, its fields
// and the sheet headers they take, and whether a sheet without a row fails
// the import (it would leave the project without its balances or
// vouchers).
struct DxnCopy {
    const char* test;
    const char* sheet;
    const char* table;
    const char* fields;
    const char* headers;
    bool needs_rows = false;
};

constexpr const char* kItemBalanceColumns =
    "科目名称,科目编号,核算项目类型编号,核算项目类型名称,借贷方向,核算项目编号,核算项目名称,未审期初数,"
    "未审借方发生额,未审贷方发生额,未审期末数";
constexpr const char* kItemVoucherColumns =
    "科目名称,科目编号,凭证种类,会计月,凭证编号,编号,业务说明,核算项目类型编号,核算项目类型名称,核算项目ID,"
    "核算项目名称,借方发生额,贷方发生额,记账时间";

const DxnCopy kBalanceCopy = {"dxnkmyeb", "DXNKMYEB", "DG7", "代码,科目名称,借贷方向,期初,借方发生,贷方发生,期末",
                              "科目编号,科目名称,借贷方向,账面期初数,账面借方发生额,账面贷方发生额,账面期末数", true};
const DxnCopy kVoucherCopy = {
    "DXNpzb", "DXNpzb", "凭证表", "日期,年份,月份,凭证类型,凭证编号,内编号,科目编码,科目名称,摘要,借方,贷方,对方科目",
    "记账时间,会计年,会计月,凭证种类,凭证编号,编号,科目编号,科目名称,业务说明,借方发生额,贷方发生额,对方科目名称", true};
// The optional copies after the balance table, in order.
const DxnCopy kOptionalCopies[] = {
    kVoucherCopy,
    {"dxnxmyeb", "dxnxmyeb", "dxnxmyeb", kItemBalanceColumns, kItemBalanceColumns},
    {"dxnxmpzb", "dxnxmpzb", "dxnxmpzb", kItemVoucherColumns, kItemVoucherColumns},
};

}  // namespace

bool DGImport::ImportDxn() {
    if (!ok()) return false;
    if (!excel_ || !communit::SheetExists(*excel_, kBalanceCopy.test)) {
        communit::ShowInfo(kNoDxnSheet);
        return false;
    }
    const bool has_vouchers = communit::SheetExists(*excel_, kVoucherCopy.test);
    const bool done = RunImport([&] {
        XlsToMdb copier(*excel_, CON());
        ExecSQLFailingImport("delete from  DG7 ");
        ExecSQLFailingImport("delete from  凭证表 ");
        ExecSQLFailingImport("delete from  项目对应关系");
        const auto copy = [&](const DxnCopy& c) {
            if (!copier.Transfer(c.sheet, c.table, true, c.fields, c.headers)) return false;
            if (c.needs_rows && copier.RowsCopied() == 0)
                throw std::runtime_error("工作表【" + std::string(c.test) + "】中没有读到数据行。");
            return true;
        };
        if (!copy(kBalanceCopy)) return false;
        for (const DxnCopy& c : kOptionalCopies)
            if (communit::SheetExists(*excel_, c.test) && !copy(c)) return false;
        if (!AfterImport()) return false;
        RebuildMapping();
        if (has_vouchers) ImportDxnVouchers();
        NumberAuxItems();
        RefreshVoucherDgcode();
        return true;
    });
    if (done) communit::ShowInfo(kImported);
    return done;
}

void DGImport::ImportDxnVouchers() {
    const std::string kmlen = std::to_string(project_.kmlen);
    ExecSQLFailingImport("update  凭证表  set 月份= month(日期) where 月份 is null");
    ExecSQLFailingImport("update  凭证表  set 年份= year(日期) where 年份 is null");
    // After year and month: a line whose export had none still gets its
    // full number from its date.
    ExecSQLFailingImport("update  凭证表  set  全凭证号=str(年份)+\"_\"+trim(str(月份))+\"_\"+trim(left(凭证类型,2))+凭证编号,xmid=:xmid",
            {{"xmid", text::trim(project_.xmid)}});
    ExecSQLFailingImport("update  凭证表  set 一级编码=left(科目编码," + kmlen + ")");
    ExecSQLFailingImport("update  凭证表 A,DG7 B  set a.一级名称=b.一级科目名称 where trim(a.一级编码)=trim(b.代码) and len(b.代码)=" +
            kmlen);
}

void DGImport::NumberAuxItems() {
    ExecSQLFailingImport("delete from  DG7 where isxm=true ");
    ExecSQLFailingImport("update DG7 set  顺序号=ID");
    const long long first = ReadInteger("SELECT MIN(ID) AS MINID FROM DG7", "MINID");
    ExecSQLFailingImport("update DG7 set  顺序号=10000*(顺序号-" + std::to_string(first - 1) + ")");
    ExecSQLFailingImport("update dxnxmyeb A set A.顺序号=0  ");
    ExecSQLFailingImport("update dxnxmyeb A,DG7  B set A.顺序号=B.顺序号 where a.科目编号=b.代码  and b.isxm=false ");

    // Items of one account and one item type: .0001, .0002 ... in table
    // order, their order numbers following their account's.
    jet::Table items(connection_);
    items.open("DXNXMYEB");
    items.set_sort("科目编号,核算项目类型编号");
    std::string account, type;
    int n = 1;
    for (items.first(); !items.eof(); items.next()) {
        const std::string row_account = text::trim(items.as_string("科目编号"));
        const std::string row_type = text::trim(items.as_string("核算项目类型编号"));
        if (row_account != account || row_type != type) {
            account = row_account;
            type = row_type;
            n = 1;
        }
        items.edit();
        if (items.as_integer("顺序号") > 0) items.set("顺序号", items.as_integer("顺序号") + n);
        const std::string number = "0000" + std::to_string(n);
        items.set("newkm", row_account + "." + number.substr(number.size() - 4));
        items.post();
        ++n;
    }
    items.close();
    ExecSQLFailingImport("update dxnxmyeb A,dxnxmpzb  B set b.newkm=a.newkm where a.科目编号=b.科目编号  and a.核算项目编号=b.核算项目ID  ");
}

void DGImport::MergeAuxItems() {
    if (!ok()) return;
    if (ReadInteger("select count(*) as itemcount  from  tmp_xm ", "itemcount") <= 0) return;

    const std::string kmlen = std::to_string(project_.kmlen);
    const Params xmid = {{"xmid", text::trim(project_.xmid)}};
    ImportTransaction merge(*this, false);
    ExecSQLOrThrow("delete from  DG7 where isxm=true ");
    RestoreMergedVouchers();
    ExecSQLOrThrow("update dxnxmyeb set isuser=false,一级代码=left(trim(科目编号)," + kmlen + ")");
    ExecSQLOrThrow("update tmp_xm A ,dxnxmyeb B set b.isuser=true  where a.核算项目类型名称= b.核算项目类型名称 and  a.科目编号= "
        "b.科目编号");
    ExecSQLOrThrow("update dxnxmyeb set isuser=false  where   未审期初数=0 and 未审借方发生额=0 and 未审贷方发生额=0 and 未审期末数=0  ");
    ExecSQLOrThrow("update dxnxmpzb set isuser=false ");
    ExecSQLOrThrow("update dxnxmyeb A, 项目对应关系 b  set a.底稿名称=b.底稿名称  where trim(a.一级代码)=trim(b.代码)   ");
    ExecSQLOrThrow("update dxnxmyeb A, 项目对应关系 b  set a.底稿名称=b.底稿名称  where trim(a.科目编号)=trim(b.明细代码) and not ( "
        "b.明细代码 is null)  ");
    ExecSQLOrThrow("update dxnxmpzb A ,dxnxmyeb B set a.isuser=true  where a.核算项目类型名称= b.核算项目类型名称 and  a.科目编号= "
        "b.科目编号  and b.isuser");
    ExecSQLFailingImport("INSERT INTO DG7 (代码,科目名称,借贷方向,期初,借方发生,贷方发生,期末,顺序号,isxm,对应底稿文件 )   SELECT "
            "newkm,核算项目名称,借贷方向,未审期初数,未审借方发生额,未审贷方发生额,未审期末数,顺序号,true,底稿名称 from "
            "dxnxmyeb  where isuser ");
    ExecSQLOrThrow("update 凭证表 A ,dxnxmpzb B set a.科目名称=b.核算项目名称,a.二级代码=b.科目编号,a.科目编码=b.newkm where a.月份= "
        "b.会计月 and a.凭证编号= b.凭证编号 and  a.内编号= b.编号 and b.isuser");
    ExecSQLOrThrow("update DG7 set xmid = :xmid where  isxm", xmid);
    ExecSQLFailingImport("UPDATE DG7 SET  一级科目代码=left(代码," + kmlen + ") WHERE  XMID=:xmid", xmid);
    FillFirstLevelNames();
    // A statement of ExecSQLFailingImport that failed was shown; the merge
    // is then not kept.
    merge.Commit();
}

void DGImport::RestoreMergedVouchers() {
    // A merge keeps a line's own account code in 二级代码: the line gets
    // back that code and the account's name.
    ExecSQLOrThrow("update 凭证表 A,DG7 B set A.科目名称=B.科目名称 where trim(A.二级代码)=trim(B.代码) and not B.isxm");
    ExecSQLOrThrow("update 凭证表 set 科目编码=二级代码,二级代码=null where not (二级代码 is null)");
}

}  // namespace engine
