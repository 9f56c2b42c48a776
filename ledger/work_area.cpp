/*
 * Runs dgsystem's own statements on 底稿单位 and manages dgWorkArea's project connection. SetKmlen
 * updates a row only after a select has found it. RestoreMark either loads the given project
 * through the registry or clears the ISBUSY mark on every row. SetProject goes through Reconnect,
 * OpenDatabase and Take, so the connection is replaced only when the database file exists.
 */
#include "ledger/work_area.h"

#include "engine/communit.h"
#include "text/text.h"

#include <system_error>

namespace ledger {

bool dgsystem::SetKmlen(const engine::xminfo& project) {
    try {
        jet::Query query(Connection());
        // This select only checks that the project has a row.
        query.add("select * from 底稿单位 WHERE  xmid=:xmid");
        query.set_param("xmid", text::trim(project.xmid));
        query.open();
        // Without a row nothing is updated and the result is false.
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

std::optional<std::string> dgsystem::BusyXmid() {
    jet::Query query(Connection());
    query.add("select xmid from 底稿单位 WHERE ISBUSY=TRUE");
    query.open();
    // Only the first busy row is read.
    if (query.eof()) return std::nullopt;
    return query.as_string("xmid");
}

void dgsystem::RestoreMark(const std::optional<std::string>& xmid) {
    if (xmid) {
        // The registry's LoadProject makes this row the only busy one.
        registry_.LoadProject(*xmid);
        return;
    }
    try {
        // Clears the mark on every row.
        Connection().execute("UPDATE  底稿单位 SET ISBUSY=FALSE");
    } catch (const std::exception&) {
        // The mark stays where the failed switch left it.
    }
}

void dgWorkArea::SetProject(const engine::xminfo& project) {
    project_ = project;
    Reconnect();
}

void dgWorkArea::Reconnect() {
    if (auto fresh = OpenDatabase(project_)) Take(project_, *fresh);
}

std::optional<jet::Connection> dgWorkArea::OpenDatabase(const engine::xminfo& project) {
    const std::filesystem::path file = engine::project_database(project.path);
    std::error_code ec;
    // The error_code overload reports a failing check as a missing file instead of throwing.
    if (!std::filesystem::exists(file, ec)) {
        communit::ShowInfo(kNoDatabase);
        return std::nullopt;
    }
    jet::Connection fresh;
    communit::OpenAccessDb(fresh, file);
    return fresh;
}

void dgWorkArea::Take(const engine::xminfo& project, jet::Connection connection) {
    // The old connection is closed before the new one replaces it.
    if (connection_.is_open()) connection_.close();
    project_ = project;
    connection_ = std::move(connection);
}

}  // namespace ledger
