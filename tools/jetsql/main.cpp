// jetsql: runs Jet statements through platform/jet.
//
//   jetsql DB "statement" [name=value ...]
//       Runs one statement. A select prints a header line and its rows as
//       tab-separated text; any other statement prints "ok" and the number
//       of rows it changed. A value that reads as a whole number or a
//       number is bound as one, anything else as text.
//   jetsql --create DB FILE.sql
//       Builds a new database from a script of Jet statements (separated
//       by lines holding ";", or ended by ";" at the end of a line; "--"
//       lines are comments) and puts it in place of DB. The build makes
//       dginfo.mdb and MB.DAT this way.

#include <fstream>
#include <iostream>
#include <sstream>

#include "jet/jet.h"
#include "text/text.h"

namespace {

jet::Value parameter_value(const std::string& s) {
    if (auto i = text::try_str_to_int(s)) return jet::Value(*i);
    if (auto f = text::try_str_to_float(s)) return jet::Value(*f);
    return jet::Value(s);
}

bool returns_rows(std::string_view sql) {
    std::string t = text::trim(sql);
    while (!t.empty() && t.front() == '(') t = text::trim(t.substr(1));
    return text::iequals(t.substr(0, 6), "select");
}

int run(const std::string& db, const std::string& statement, int argc, char** argv) {
    jet::Connection c;
    c.open("Data Source=" + db);
    jet::Query q(c);
    q.add(statement);
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        auto eq = arg.find('=');
        if (eq == std::string::npos) throw std::runtime_error("a parameter is name=value: " + arg);
        q.set_param(arg.substr(0, eq), parameter_value(arg.substr(eq + 1)));
    }
    if (!returns_rows(statement)) {
        long long n = q.exec_sql();
        std::cout << "ok\t" << n << "\n";
        return 0;
    }
    q.open();
    auto fields = q.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) std::cout << (i ? "\t" : "") << fields[i].name;
    std::cout << "\n";
    for (q.first(); !q.eof(); q.next()) {
        for (std::size_t i = 0; i < fields.size(); ++i) std::cout << (i ? "\t" : "") << q.field(i).as_string();
        std::cout << "\n";
    }
    return 0;
}

int create(const std::string& db, const std::string& script_file) {
    std::ifstream in(script_file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + script_file);
    std::stringstream script;
    script << in.rdbuf();
    jet::create_database_from_script(db, script.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--create") return create(argv[2], argv[3]);
        if (argc >= 3 && std::string(argv[1]).rfind("--", 0) != 0) return run(argv[1], argv[2], argc - 3, argv + 3);
        std::cerr << "usage: jetsql DB \"statement\" [name=value ...]\n"
                     "       jetsql --create DB FILE.sql\n";
        return 2;
    } catch (const jet::Error& e) {
        std::cerr << "error: " << e.message() << "\n" << e.statement() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
