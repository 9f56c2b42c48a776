#include "engine/project_worker.h"

#include "engine/communit.h"
#include "engine/failure_text.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoDatabase = "对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！";
constexpr std::string_view kNoDatabaseOrProject = "数据库不存在，或者项目建立错误 ";
constexpr std::string_view kTemplateFailed = "模板数据库生成失败，原有的MB.DAT未作改动：";
constexpr std::string_view kCopyIncomplete = "项目数据库仍被其他程序打开，复制所得的数据不完整。";

// Tables that ship with rows in the template and keep them: the template
// mapping, the paper list and the cash-flow statement lines.
constexpr std::string_view kSeedTables[] = {"科目底稿对应表", "dgfileinfo", "现金流量表项目"};

// Every table of a project database that holds the project's own data.
std::vector<std::string> project_tables(const jet::Connection& connection) {
    std::vector<std::string> tables = connection.table_names();
    std::erase_if(tables, [](const std::string& table) {
        return std::any_of(std::begin(kSeedTables), std::end(kSeedTables),
                           [&](std::string_view seed) { return text::iequals(table, seed); });
    });
    return tables;
}

// True when none of the project's own tables holds a row.
bool holds_no_project_data(const fs::path& file) {
    jet::Connection connection;
    communit::OpenAccessDb(connection, file);
    jet::Query query(connection);
    for (const std::string& table : project_tables(connection)) {
        communit::Prepare(query, {"select count(*) as n from " + table});
        query.open();
        if (query.as_integer("n") != 0) return false;
    }
    return true;
}

}  // namespace

DgHandle::DgHandle(const xminfo& project) : project_(project) {
    const fs::path file = project_database(project_.path);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        ok_ = false;
        ui::show_plain(kNoDatabase);
        return;
    }
    communit::OpenAccessDb(connection_, file);
    query_.emplace(connection_);
}

void DgHandle::Reconnect() {
    const fs::path file = project_database(project_.path);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        communit::ShowInfo(kNoDatabaseOrProject);
        return;
    }
    // A new connection object: whoever holds the old one keeps it.
    jet::Connection fresh;
    communit::OpenAccessDb(fresh, file);
    if (connection_.is_open()) connection_.close();
    connection_ = fresh;
    query_.emplace(connection_);
}

void DgHandle::SetProject(const xminfo& project) {
    project_ = project;
    Reconnect();
}

void DgHandle::ExecSQLShowingError(std::string_view sql) {
    if (!query_) return;
    os::busy_tick();
    jet::Query& query = *query_;
    try {
        communit::Prepare(query, {sql}, communit::Colon::text);
        query.exec_sql();
        query.close();
    } catch (const std::exception&) {
        ui::show_plain("error:" + std::string(sql) + "\r" + query.connection().connection_string());
    }
}

void DgHandle::CompactDb(const fs::path& file) {
    try {
        jet::compact_database(file);
    } catch (const std::exception&) {
        // An uncompacted database works as well as a compacted one.
    }
}

void DgHandle::MakeTemplate() {
    if (!connection_.is_open()) return;
    EmptyProjectTables();
    const fs::path target = apppath / "MB.DAT";
    if (!WriteTemplate(target)) return;
    ui::show_plain("复制1成功！");
    if (communit::CopyFileShell(target, apppath / "打包" / "MB.DAT")) ui::show_plain("复制2成功！");
}

void DgHandle::EmptyProjectTables() {
    jet::Query query(connection_);
    jet::Transaction transaction(connection_);
    const auto run = [&](const std::string& sql) {
        communit::Prepare(query, {sql});
        query.exec_sql();
    };
    for (const std::string& table : project_tables(connection_)) run("delete from " + table);
    // The statement lines stay; their amounts are the last project's.
    if (communit::TableHasField(connection_, "现金流量表项目", "金额")) run("update 现金流量表项目 set 金额=0");
    transaction.commit();
}

bool DgHandle::WriteTemplate(const fs::path& target) {
    const fs::path source = project_database(project_.path);
    const fs::path temp = os::temp_beside(target);
    // Closed, the database holds every change in its own file, unless
    // another connection keeps it open: the check of the copy tells.
    connection_.close();
    std::string failure;
    try {
        os::copy_file(source, temp);
        CompactDb(temp);
        if (holds_no_project_data(temp))
            fs::rename(temp, target);
        else
            failure = kCopyIncomplete;
    } catch (const std::exception& e) {
        failure = traced_failure_text(e, {.project = project_.xmmc, .file = {}});
    }
    communit::OpenAccessDb(connection_, source);
    if (failure.empty()) return true;
    std::error_code ec;
    fs::remove(temp, ec);
    communit::ShowInfo(std::string(kTemplateFailed) + failure);
    return false;
}

}  // namespace engine
