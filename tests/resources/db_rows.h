#pragma once
// The rows of a select as text, for checks on the shipped and imported
// databases.

#include <string>
#include <vector>

#include "jet/jet.h"

namespace resources_test {

using Rows = std::vector<std::vector<std::string>>;

inline Rows rows(jet::Connection connection, const std::string& sql, int columns) {
    jet::Query q(connection);
    q.add(sql);
    q.open();
    Rows out;
    for (; !q.eof(); q.next()) {
        out.emplace_back();
        for (int i = 0; i < columns; ++i) out.back().push_back(q.field(std::size_t(i)).as_string());
    }
    return out;
}

inline jet::Connection open_database(const std::string& file) {
    jet::Connection c;
    c.open("Data Source=" + file);
    return c;
}

}  // namespace resources_test
