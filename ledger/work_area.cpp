#include "ledger/work_area.h"

#include "engine/communit.h"
#include "text/text.h"

#include <system_error>

namespace ledger {

namespace {

constexpr std::string_view kNoDatabase = "数据库不存在，或者项目建立错误 ";

}  // namespace

bool dgsystem::SetKmlen(const engine::xminfo& project) {
    try {
        jet::Query query(Connection());
        query.add("select * from 底稿单位 WHERE  xmid=:xmid");
        query.set_param("xmid", text::trim(project.xmid));
        query.open();
        if (query.eof()) return false;
        jet::Query update(Connection());
        update.add("update 底稿单位 set kmlen=:kmlen WHERE  xmid=:xmid");
        update.set_param("kmlen", project.kmlen);
        update.set_param("xmid", text::trim(project.xmid));
        update.exec_sql();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void dgWorkArea::SetProject(const engine::xminfo& project) {
    project_ = project;
    Reconnect();
}

void dgWorkArea::Reconnect() {
    const std::filesystem::path file = engine::project_database(project_.path);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        communit::ShowInfo(kNoDatabase);
        return;
    }
    jet::Connection fresh;
    communit::OpenAccessDb(fresh, file);
    if (connection_.is_open()) connection_.close();
    connection_ = fresh;
}

}  // namespace ledger
