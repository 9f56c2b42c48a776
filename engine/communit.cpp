/*
 * Thin wrappers shared by the units. They build the connection text and reopen a database on it,
 * reset a query before new statement text, delegate field tests to jet, turn a file copy into true
 * or false, and round to cents.
 */
#include "engine/communit.h"

#include "os/os.h"

#include <cmath>

namespace communit {

std::string JetConnectionString(const std::filesystem::path& file) {
    const std::string user = "admin";
    const std::string password;
    return "Provider=Microsoft.Jet.OLEDB.4.0;User ID=" + user + ";" + "Jet OLEDB:Database Password=" +
           password + ";" + "Data Source=" + jet::connection_value(file.string()) + ";" + "Mode=ReadWrite;" +
           "Extended Properties=\"\";";
}

void OpenAccessDb(jet::Connection& connection, const std::filesystem::path& file) {
    // Closing first lets the same connection object move to another file.
    if (connection.is_open()) connection.close();
    connection.open(JetConnectionString(file));
}

void Prepare(jet::Query& query, std::initializer_list<std::string_view> lines, Colon colon) {
    query.close();
    query.clear();
    // The mode is set before any line is added, so the whole statement goes in under it.
    query.set_param_check(colon == Colon::parameter);
    for (std::string_view line : lines) query.add(line);
}

bool TableHasField(const jet::Connection& connection, std::string_view table, std::string_view field) {
    return jet::table_has_field(connection, table, field);
}

bool QueryHasField(const jet::Query& query, std::string_view field) {
    return jet::query_has_field(query, field);
}

bool CopyFileShell(const std::filesystem::path& from, const std::filesystem::path& to) {
    try {
        os::copy_file(from, to, os::Existing::replace);
        return true;
    } catch (const os::Error&) {
        return false;
    }
}

// 0.125 gives 12.5, which rounds to 13 and yields 0.13, whereas round_even in cash_match would
// give 12.
double RoundToCents(double amount) { return std::round(amount * 100) / 100; }

}  // namespace communit
