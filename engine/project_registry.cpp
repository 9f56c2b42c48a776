#include "engine/project_registry.h"

#include "engine/communit.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace engine {

std::unique_ptr<DgSys> dgsysobj;

namespace {

constexpr int kLastId = 9999;  // ids have four digits
constexpr std::size_t kLongestName = 255;  // bytes of a folder name

constexpr std::string_view kIdsUsedUp = "项目数量已达上限（9999），无法建立新项目！";
constexpr std::string_view kNameEmpty = "项目名称不能为空，项目建立失败！";
constexpr std::string_view kNameUnsafe =
    "项目名称不能是“.”，也不能含有“/”、“\\”、“..”或控制字符，项目建立失败！";
constexpr std::string_view kNameTooLong = "项目名称太长（最多 255 个字节，约 85 个汉字），项目建立失败！";
constexpr std::string_view kNameUsed = "该项目名称已被使用，项目文件夹中已有数据库，请换一个项目名称！";
constexpr std::string_view kReuseCaption = "建立新审计项目";
constexpr std::string_view kReuseFirst = "项目文件夹“";
constexpr std::string_view kReuseSecond =
    "”中已有数据库，但项目列表中没有项目使用它（上次建立项目时可能中断，或该项目已从列表中删除）。\n\r"
    "是否用这个文件夹和其中的数据库建立项目？";
constexpr std::string_view kCopyFailed = "处理过程中数据库文件复制失败，项目建立失败！";

// A project name becomes a folder name under 项目文件夹: it must not reach
// outside it. The message that refuses it, or nothing.
std::optional<std::string_view> name_fault(std::string_view name) {
    const std::string trimmed = text::trim(name);
    if (trimmed.empty()) return kNameEmpty;
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
    if (control || trimmed == "." || name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return kNameUnsafe;
    // The longest file name the file system keeps.
    if (name.size() > kLongestName) return kNameTooLong;
    return std::nullopt;
}

bool accept_name(std::string_view name) {
    const auto fault = name_fault(name);
    if (fault) communit::ShowInfo(*fault);
    return !fault;
}

bool is_project_id(std::string_view id) {
    return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

DgSys::DgSys(std::filesystem::path home) : home_(std::move(home)), query_(connection_) {
    communit::OpenAccessDb(connection_, text::join_path(home_.string(), "dginfo.mdb"));
}

void DgSys::Prepare(std::string_view sql, const Params& params) {
    communit::Prepare(query_, {sql});
    for (const auto& [name, value] : params) query_.set_param(name, value);
}

long long DgSys::Exec(std::string_view sql, const Params& params) {
    Prepare(sql, params);
    return query_.exec_sql();
}

bool DgSys::Open(std::string_view sql, const Params& params) {
    Prepare(sql, params);
    query_.open();
    return !query_.eof();
}

void DgSys::MarkBusy(std::string_view where, const std::string& id) {
    Exec("UPDATE  底稿单位 SET ISBUSY=FALSE");
    Exec("UPDATE  底稿单位 SET ISBUSY=TRUE" + std::string(where), {{"xmid", id}});
}

std::string DgSys::NewXmid() {
    if (!Open("select max(xmid) as xid from 底稿单位")) return "0001";
    const jet::Value max = query_.field("xid");
    if (max.is_null()) return "0001";
    const std::string text = text::trim(max.as_string());
    const auto last = text::try_str_to_int(text);
    if (!last) throw text::Error("项目编号“" + text + "”不是数字");
    if (*last >= kLastId) {
        communit::ShowInfo(kIdsUsedUp);
        return {};
    }
    // The last four characters of "0000" followed by the next number.
    const std::string padded = "0000" + std::to_string(std::max(*last, 0LL) + 1);
    return padded.substr(padded.size() - 4);
}

std::string DgSys::ProjectFolder(std::string_view xmmc) const {
    return text::join_path(projects_folder(home_).string(), xmmc).string();
}

void DgSys::PlaceRecord() {
    record.path = ProjectFolder(record.xmmc);
    record.dbpath = project_database(record.path).string();
    record.mbPATH = GetMbPath();
}

bool DgSys::AppendProject() {
    if (!accept_name(record.xmmc)) return false;
    PlaceRecord();
    record.起止时间 = period_text(record.startrq, record.endrq);
    {
        jet::Transaction transaction(connection_);
        jet::Table table(connection_);
        table.open("底稿单位");
        table.append();
        table.set("xmid", record.xmid);
        table.set("xmmc", record.xmmc);
        table.set("dwmc", record.dwmc);
        table.set("startrq", jet::Date{record.startrq});
        table.set("endrq", jet::Date{record.endrq});
        table.set("path", record.path);
        table.set("起止时间", record.起止时间);
        table.set("mbid", record.mbid);
        table.set("mbNAME", record.mbNAME);
        table.set("mbPATH", record.mbPATH);
        table.post();
        table.close();
        MarkBusy(" WHERE  trim(xmid)=:xmid", text::trim(record.xmid));
        transaction.commit();
    }
    std::error_code ignored;
    std::filesystem::create_directories(record.path, ignored);
    return true;
}

bool DgSys::OwnsFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!Open("select path from 底稿单位")) return false;
    for (; !query_.eof(); query_.next())
        if (std::filesystem::equivalent(text::stored_path(query_.as_string("path")), folder, ec)) return true;
    return false;
}

bool DgSys::CreateProject(const xminfo& project) {
    // The id is empty when NewXmid found no room; it has told the user.
    if (!accept_name(project.xmmc) || !is_project_id(project.xmid)) return false;
    const std::string folder = ProjectFolder(project.xmmc);
    const std::filesystem::path database = project_database(folder);
    std::error_code ec;
    // A creation killed while it copied the database left its temporary file.
    os::remove_save_leftovers_in(folder);
    // A database that no listed project owns was left by a creation cut
    // off before its row was written, or by a project deleted from the
    // list: it may be taken over, never overwritten.
    const bool reused = std::filesystem::exists(database, ec);
    if (reused) {
        if (OwnsFolder(folder)) {
            communit::ShowInfo(kNameUsed);
            return false;
        }
        if (!ui::ask_yes_no(kReuseCaption, std::string(kReuseFirst) + folder + std::string(kReuseSecond))) return false;
    } else {
        std::filesystem::create_directories(folder, ec);
        try {
            os::copy_file(text::join_path(home_.string(), "MB.DAT"), database, os::Existing::refuse);
        } catch (const os::Error&) {
            communit::ShowInfo(kCopyFailed);
            return false;
        }
    }
    // The row comes only with its database; without the row a fresh copy
    // is nobody's and goes again (a taken-over one stays as it was).
    const xminfo previous = record;
    record = project;
    bool appended = false;
    try {
        appended = AppendProject();
    } catch (...) {
        record = previous;
        if (!reused) std::filesystem::remove(database, ec);
        throw;
    }
    if (!appended) {
        record = previous;
        if (!reused) std::filesystem::remove(database, ec);
    }
    return appended;
}

bool DgSys::LoadProject(std::string_view id_text) {
    const std::string id = text::trim(id_text);
    // Read into a copy so a failed read leaves the record whole.
    xminfo loaded = record;
    try {
        if (!Open("select * from 底稿单位 WHERE  xmid=:xmid", {{"xmid", id}})) return false;
        loaded.xmid = query_.as_string("xmid");
        loaded.xmmc = query_.as_string("XMMC");
        loaded.dwmc = query_.as_string("dwmc");
        loaded.kmlen = static_cast<int>(query_.as_integer("kmlen"));
        loaded.startrq = query_.as_date_time("startrq");
        loaded.endrq = query_.as_date_time("ENDrq");
        loaded.起止时间 = query_.as_string("起止时间");
        loaded.path = query_.as_string("path");
        loaded.dbpath = project_database(loaded.path).string();
        loaded.mbid = query_.as_string("MBID");
        loaded.mbNAME = query_.as_string("MBNAME");
        loaded.mbPATH = query_.as_string("mbpath");
        loaded.编制人 = query_.as_string("编制人");
        loaded.审核人 = query_.as_string("审核人");
        loaded.编制日期 = query_.as_date_time("编制日期");
        loaded.审核日期 = query_.as_date_time("审核日期");
    } catch (const std::exception&) {
        return false;
    }
    record = std::move(loaded);
    os::remove_save_leftovers_in(text::stored_path(record.path));
    try {
        jet::Transaction transaction(connection_);
        MarkBusy(" WHERE  xmid=:xmid", id);
        transaction.commit();
    } catch (const std::exception&) {
        // The mark stays where it was; the record is loaded all the same.
    }
    return true;
}

void DgSys::ReopenBusy() {
    std::string id;
    try {
        if (!Open("select * from 底稿单位 WHERE ISBUSY=TRUE")) return;
        id = query_.as_string("XMID");
    } catch (const std::exception&) {
        return;
    }
    LoadProject(id);
}

std::string DgSys::GetMbPath() {
    Open("select * from mb where mbid=:mbid", {{"mbid", text::trim(record.mbid)}});
    record.mbNAME = query_.eof() ? std::string() : query_.as_string("MBNAME");
    const std::string folder = query_.eof() ? std::string() : query_.as_string("MBPATH");
    return text::join_path(home_.string(), folder).string();
}

bool DgSys::SetKmlen(int kmlen) {
    record.kmlen = kmlen;
    const std::string id = text::trim(record.xmid);
    try {
        if (!Open("select * from 底稿单位 WHERE  trim(xmid)=:xmid", {{"xmid", id}})) return false;
        Exec("update  底稿单位 set \tkmlen=:kmlen WHERE  trim(xmid)=:xmid", {{"kmlen", kmlen}, {"xmid", id}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DgSys::SetProject(const xminfo& project) {
    record = project;
    PlaceRecord();
}

bool DgSys::UpdateHeader() {
    const std::string id = text::trim(record.xmid);
    try {
        if (!Open("select * from 底稿单位 WHERE  xmid=:xmid", {{"xmid", id}})) return false;
        Exec("update  底稿单位 set \tdwmc=:dwmc,startrq= :startrq,endrq=:endrq,\n"
             "\t起止时间=:yeard ,\t编制人=:editor,\t审核人=:checkor,\t编制日期 =:editrq,\t审核日期=:checkrq"
             " WHERE  xmid=:xmid",
             {{"dwmc", record.dwmc},
              {"startrq", jet::Date{record.startrq}},
              {"endrq", jet::Date{record.endrq}},
              {"yeard", record.起止时间},
              {"editor", record.编制人},
              {"checkor", record.审核人},
              {"editrq", jet::Date{record.编制日期}},
              {"checkrq", jet::Date{record.审核日期}},
              {"xmid", id}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace engine
