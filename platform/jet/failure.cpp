// What kind of failure a database error is. SQLite's result code tells
// most kinds; a statement that names a table or field the file lacks gets
// only the generic "SQL error" code, so for it the names the statement uses
// are looked up in the file's schema: the first the file lacks is what is
// wrong. SQLite's text is never read.

#include <algorithm>

#include "jet/internal.h"
#include "jet/sql_tree.h"
#include "text/text.h"

namespace jet {
namespace {

using sql::Expr;

// The tables and the field names a statement uses, and the names it gives
// its own columns.
struct Names {
    std::vector<std::string> tables;
    std::vector<std::string> fields;
    std::vector<std::string> aliases;

    void add(const Expr& e) {
        if (e.kind == Expr::Kind::Column) fields.push_back(e.text);
        for (const auto& arg : e.args) add(*arg);
        if (e.query) add(*e.query);
    }
    void add(const Expr* e) {
        if (e) add(*e);
    }
    void add(const std::vector<sql::TableRef>& refs) {
        for (const auto& r : refs) add(r);
    }
    void add(const sql::TableRef& r) {
        if (!r.name.empty()) tables.push_back(r.name);
        if (r.query) add(*r.query);
        add(r.group);
        add(r.on.get());
    }
    void add(const sql::Select& s) {
        for (const auto& item : s.items) {
            add(*item.expr);
            if (!item.alias.empty()) aliases.push_back(item.alias);
        }
        add(s.from);
        add(s.where.get());
        for (const auto& g : s.group_by) add(*g);
        add(s.having.get());
        for (const auto& o : s.order_by) add(*o.expr);
        if (s.union_next) add(*s.union_next);
    }
    void add(const sql::Statement& st) {
        using K = sql::Statement::Kind;
        switch (st.kind) {
        case K::Select: add(*st.select); break;
        case K::Insert:
            tables.push_back(st.insert->table);
            fields.insert(fields.end(), st.insert->columns.begin(), st.insert->columns.end());
            for (const auto& v : st.insert->values) add(*v);
            if (st.insert->query) add(*st.insert->query);
            break;
        case K::Update:
            add(st.update->tables);
            for (const auto& a : st.update->set) {
                fields.push_back(a.column);
                add(*a.value);
            }
            add(st.update->where.get());
            break;
        case K::Delete:
            add(st.del->table);
            add(st.del->where.get());
            break;
        case K::CreateView: add(*st.create_view->query); break;
        case K::CreateIndex:
            tables.push_back(st.create_index->table);
            for (const auto& c : st.create_index->columns) add(*c.expr);
            break;
        case K::Drop: tables.push_back(st.drop->table.empty() ? st.drop->name : st.drop->table); break;
        case K::Alter:
            tables.push_back(st.alter->table);
            if (!st.alter->drop.empty()) fields.push_back(st.alter->drop);
            break;
        case K::CreateTable: break;
        }
    }
};

// The table or field of the statement that the file does not have.
std::optional<std::pair<os::FailureKind, std::string>> missing_name(sqlite3* db, std::string_view jet_text) {
    Names names;
    std::vector<std::string> known;
    try {
        names.add(sql::parse(jet_text, true));
        known = names.aliases;
        for (const std::string& table : names.tables) {
            const auto fields = table_fields(db, table);
            if (fields.empty()) return std::pair{os::FailureKind::no_table, table};
            for (const FieldInfo& f : fields) known.push_back(f.name);
        }
    } catch (const Error&) {
        return std::nullopt;  // not Jet SQL (the layer's own statement), or no schema to be read
    }
    for (const std::string& field : names.fields)
        if (std::none_of(known.begin(), known.end(), [&](const std::string& k) { return text::iequals(k, field); }))
            return std::pair{os::FailureKind::no_field, field};
    return std::nullopt;
}

std::filesystem::path database_file(sqlite3* db) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file ? std::filesystem::path(file) : std::filesystem::path();
}

}  // namespace

os::FailureKind result_kind(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return os::FailureKind::busy;
    case SQLITE_READONLY:
    case SQLITE_PERM: return os::FailureKind::read_only;
    case SQLITE_FULL: return os::FailureKind::disk_full;
    case SQLITE_IOERR: return os::FailureKind::disk_error;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return os::FailureKind::damaged;
    case SQLITE_CANTOPEN: return os::FailureKind::cannot_open;
    default: return os::FailureKind::other;
    }
}

Error failure(sqlite3* db, int rc, std::string_view statement) {
    Error error(result_kind(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), std::string(statement), database_file(db));
    if (db && (rc & 0xFF) == SQLITE_ERROR)
        if (const auto missing = missing_name(db, statement))
            return Error(missing->first, error.message(), error.statement(), error.file(), missing->second);
    return error;
}

void check(sqlite3* db, int rc, std::string_view statement) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    throw failure(db, rc, statement);
}

}  // namespace jet
