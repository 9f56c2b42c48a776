// Bulk import speed: 1,000,000 voucher lines appended through the layer's
// prepared append path and read back through a query, beside plain SQLite
// doing the same on the same machine in the same run; and an import's
// database part (a table of as many rows replaced in one transaction) with
// and without the transaction's bulk mode.
//
//   jet_bench [rows] [folder]

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/jet.h"

namespace {

constexpr const char* columns[] = {"xmid", "日期", "年份", "月份", "凭证类型", "凭证编号", "科目编码",
                                   "科目名称", "摘要", "借方", "贷方", "全凭证号"};
constexpr std::size_t column_count = std::size(columns);

constexpr const char* schema =
    "create table 凭证表 (id COUNTER, xmid TEXT(10), 日期 DATETIME, 年份 INTEGER, 月份 INTEGER, 凭证类型 TEXT(10), "
    "凭证编号 TEXT(20), 科目编码 TEXT(40), 科目名称 TEXT(100), 摘要 TEXT(200), 借方 DOUBLE, 贷方 DOUBLE, "
    "全凭证号 TEXT(60), 抽凭标志 YESNO)";

std::vector<jet::Value> line(long long i) {
    int month = static_cast<int>(i % 12) + 1;
    return {"0001",
            jet::Date{41000.0 + static_cast<double>(i % 365)},
            2012,
            month,
            "记",
            std::to_string(i / 4 + 1),
            "1002" + std::to_string(i % 50),
            "银行存款-工行",
            "收到货款 第" + std::to_string(i) + "号",
            static_cast<double>(i % 1000) * 1.25,
            0.0,
            " 2012_" + std::to_string(month) + "_记" + std::to_string(i / 4 + 1)};
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct Figures {
    double write_s, read_s;
    long long checksum;
};

Figures through_layer(const std::filesystem::path& file, long long rows) {
    jet::create_database_from_script(file, schema);
    jet::Connection c;
    c.open("Data Source=" + file.string());
    auto t = std::chrono::steady_clock::now();
    jet::Appender app(c, "凭证表", std::vector<std::string>(std::begin(columns), std::end(columns)));
    for (long long i = 0; i < rows; ++i) app.append(line(i));
    app.finish();
    double write_s = seconds_since(t);
    t = std::chrono::steady_clock::now();
    jet::Query q(c);
    q.add("select * from 凭证表");
    q.open();
    long long checksum = 0;
    for (q.first(); !q.eof(); q.next())
        checksum += q.as_integer("月份") + static_cast<long long>(q.as_string("摘要").size()) + q.as_integer("借方");
    return {write_s, seconds_since(t), checksum};
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same rows with SQLite's own API: one prepared insert in one
// transaction, then a plain read.
Figures plain_sqlite(const std::filesystem::path& file, long long rows) {
    sqlite3* db = nullptr;
    check(db, sqlite3_open(file.c_str(), &db));
    check(db, sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                           "create table v (id INTEGER PRIMARY KEY AUTOINCREMENT, xmid TEXT, 日期 REAL, 年份 INTEGER, "
                           "月份 INTEGER, 凭证类型 TEXT, 凭证编号 TEXT, 科目编码 TEXT, 科目名称 TEXT, 摘要 TEXT, "
                           "借方 REAL, 贷方 REAL, 全凭证号 TEXT, 抽凭标志 INTEGER NOT NULL DEFAULT 0)",
                           nullptr, nullptr, nullptr));
    auto t = std::chrono::steady_clock::now();
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* ins = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "insert into v (xmid, 日期, 年份, 月份, 凭证类型, 凭证编号, 科目编码, 科目名称, 摘要, 借方, 贷方, "
                                 "全凭证号) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                                 -1, &ins, nullptr));
    for (long long i = 0; i < rows; ++i) {
        auto values = line(i);
        for (std::size_t k = 0; k < column_count; ++k) {
            const jet::Value& v = values[k];
            int at = static_cast<int>(k) + 1;
            switch (v.kind()) {
            case jet::Value::Kind::Text: sqlite3_bind_text(ins, at, v.raw_text().data(), static_cast<int>(v.raw_text().size()), SQLITE_TRANSIENT); break;
            case jet::Value::Kind::Integer: sqlite3_bind_int64(ins, at, v.as_integer()); break;
            default: sqlite3_bind_double(ins, at, v.as_float());
            }
        }
        check(db, sqlite3_step(ins));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    double write_s = seconds_since(t);
    t = std::chrono::steady_clock::now();
    sqlite3_stmt* sel = nullptr;
    check(db, sqlite3_prepare_v2(db, "select * from v", -1, &sel, nullptr));
    // Every column of every row is fetched, as the layer's snapshot does.
    long long checksum = 0;
    std::size_t fetched = 0;
    int n = sqlite3_column_count(sel);
    while (sqlite3_step(sel) == SQLITE_ROW) {
        for (int k = 0; k < n; ++k) {
            if (sqlite3_column_type(sel, k) == SQLITE_TEXT)
                fetched += std::string(reinterpret_cast<const char*>(sqlite3_column_text(sel, k)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(sel, k))).size();
            else
                fetched += static_cast<std::size_t>(sqlite3_column_double(sel, k) != 0);
        }
        checksum += sqlite3_column_int64(sel, 4);
        checksum += sqlite3_column_bytes(sel, 9);
        checksum += std::llrint(sqlite3_column_double(sel, 10));
    }
    if (fetched == 0) checksum = -1;
    sqlite3_finalize(sel);
    sqlite3_close(db);
    return {write_s, seconds_since(t), checksum};
}

// An import's database part: a table of rows replaced by as many new ones
// in one transaction (delete, append, commit), on a file that holds the
// old rows. bulk: the transaction's bulk mode.
double replace_seconds(const std::filesystem::path& file, long long rows, bool bulk) {
    std::filesystem::remove(file);
    jet::create_database_from_script(file, std::string(schema) + ";\ncreate index 凭证表底稿 on 凭证表 (年份, 月份, 抽凭标志)");
    const std::vector<std::string> names(std::begin(columns), std::end(columns));
    {
        jet::Connection c;
        c.open("Data Source=" + file.string());
        jet::Appender app(c, "凭证表", names);
        for (long long i = 0; i < rows; ++i) app.append(line(i));
        app.finish();
    }
    jet::Connection c;
    c.open("Data Source=" + file.string());
    auto t = std::chrono::steady_clock::now();
    jet::Transaction tx(c, bulk);
    c.execute("delete from 凭证表");
    jet::Appender app(c, "凭证表", names);
    for (long long i = 0; i < rows; ++i) app.append(line(i + 7));
    app.finish();
    tx.commit();
    return seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    long long rows = argc > 1 ? std::stoll(argv[1]) : 1000000;
    std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "jet_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Figures layer = through_layer(folder / "dg.mdb", rows);
    Figures plain = plain_sqlite(folder / "plain.db", rows);
    double shared = 1e9, bulk = 1e9;
    for (int run = 0; run < 3; ++run) {
        shared = std::min(shared, replace_seconds(folder / "replace.db", rows, false));
        bulk = std::min(bulk, replace_seconds(folder / "replace.db", rows, true));
    }
    std::filesystem::remove_all(folder);
    auto rate = [&](double s) { return static_cast<double>(rows) / s; };
    std::printf("%lld rows\n", rows);
    std::printf("append  jet %12.0f rows/s   sqlite %12.0f rows/s   ratio %.2f\n", rate(layer.write_s), rate(plain.write_s),
                plain.write_s / layer.write_s);
    std::printf("read    jet %12.0f rows/s   sqlite %12.0f rows/s   ratio %.2f\n", rate(layer.read_s), rate(plain.read_s),
                plain.read_s / layer.read_s);
    std::printf("replace in one transaction (best of 3): shared %.2f s   bulk %.2f s\n", shared, bulk);
    double total = (plain.write_s + plain.read_s) / (layer.write_s + layer.read_s);
    std::printf("overall ratio %.2f (goal >= 0.5)%s\n", total, layer.checksum == plain.checksum ? "" : "  CHECKSUMS DIFFER");
    return layer.checksum == plain.checksum ? 0 : 1;
}
