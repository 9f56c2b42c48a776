// The importing program of the two-program tests:
//   jet_bulk_loader DB MODE ROWS
// empties table w and fills it with ROWS rows (tag "new") in one
// transaction: MODE "bulk" through the layer's bulk mode, MODE "rollback"
// through a rollback journal, as an older program leaves a file. Once the
// rows are written and not yet committed it prints "loading"; it commits
// when a line comes on its standard input, a moment later, so that the
// other program is already waiting.

#include <sqlite3.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "jet/jet.h"

namespace {

void ready_then_wait() {
    std::cout << "loading" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void bulk(const std::string& file, int rows) {
    jet::Connection c;
    c.open("Data Source=" + jet::connection_value(file));
    jet::Transaction load(c, true);
    c.execute("delete from w");
    jet::Appender app(c, "w", {"tag", "n"});
    for (int i = 0; i < rows; ++i) app.append(std::vector<jet::Value>{"new", i});
    app.finish();
    ready_then_wait();
    load.commit();
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void rollback_journal(const std::string& file, int rows) {
    sqlite3* db = nullptr;
    check(db, sqlite3_open(file.c_str(), &db));
    // The rows stay in the cache until the commit: the file is reserved,
    // not locked, so others may read it but not switch its mode.
    check(db, sqlite3_exec(db, "PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE; DELETE FROM w",
                           nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    check(db, sqlite3_prepare_v2(db, "INSERT INTO w (tag, n) VALUES ('new', ?1)", -1, &insert, nullptr));
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int(insert, 1, i);
        check(db, sqlite3_step(insert));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ready_then_wait();
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    try {
        const std::string mode = argv[2];
        if (mode == "bulk")
            bulk(argv[1], std::stoi(argv[3]));
        else
            rollback_journal(argv[1], std::stoi(argv[3]));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
