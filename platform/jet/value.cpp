// Field values and their conversions, as the old data-access layer read
// them: null reads as 0, false or "".

#include <cmath>
#include <cstdio>

#include "jet/internal.h"
#include "text/text.h"

namespace jet {

Error::Error(std::string message, std::string statement)
    : Error(os::FailureKind::other, std::move(message), std::move(statement)) {}

Error::Error(os::FailureKind kind, std::string message, std::string statement, std::filesystem::path file,
             std::string item)
    : Failure(kind, message, std::move(file), std::move(item)),
      message_(std::move(message)),
      statement_(std::move(statement)) {}

std::string Value::as_string() const {
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(integer_);
    case Kind::Float: return text::float_to_str(float_);
    case Kind::Text: return text_;
    case Kind::Date: return text::format_date_time(float_);
    case Kind::Boolean: return integer_ ? "True" : "False";
    }
    return {};
}

long long Value::as_integer() const {
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean: return integer_;
    case Kind::Float:
    case Kind::Date: return std::llrint(float_);
    case Kind::Text:
        if (auto i = text::try_str_to_int(text_)) return *i;
        return std::llrint(text::str_to_float_def(text_, 0));
    case Kind::Null: break;
    }
    return 0;
}

double Value::as_float() const {
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean: return static_cast<double>(integer_);
    case Kind::Float:
    case Kind::Date: return float_;
    case Kind::Text: return text::str_to_float_def(text_, 0);
    case Kind::Null: break;
    }
    return 0;
}

double Value::as_date_time() const {
    if (kind_ == Kind::Text) {
        if (auto d = parse_date_text(text::trim(text_))) return *d;
    }
    return as_float();
}

bool Value::as_boolean() const {
    if (kind_ == Kind::Text) return text::iequals(text_, "true") || text::iequals(text_, "yes") || as_float() != 0;
    return as_float() != 0;
}

std::optional<double> parse_date_text(std::string_view s) {
    text::DateTime dt;
    int n = 0;
    char sep1 = 0, sep2 = 0;
    std::string str(s);
    if (std::sscanf(str.c_str(), "%4d%c%2d%c%2d%n", &dt.year, &sep1, &dt.month, &sep2, &dt.day, &n) != 5 ||
        sep1 != sep2 || (sep1 != '-' && sep1 != '/'))
        return std::nullopt;
    std::string_view rest = std::string_view(str).substr(static_cast<std::size_t>(n));
    if (!rest.empty()) {
        int m = 0;
        std::string time(text::trim(rest));
        if (std::sscanf(time.c_str(), "%2d:%2d%n:%2d%n", &dt.hour, &dt.minute, &m, &dt.second, &m) < 2 ||
            static_cast<std::size_t>(m) != time.size())
            return std::nullopt;
    }
    return text::encode_date_time(dt);
}

Value column_value(sqlite3_stmt* stmt, int column, FieldKind kind) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: {
        long long i = sqlite3_column_int64(stmt, column);
        switch (kind) {
        case FieldKind::Boolean: return Value(i != 0);
        case FieldKind::DateTime: return Value(Date{static_cast<double>(i)});
        case FieldKind::Double:
        case FieldKind::Single:
        case FieldKind::Currency: return Value(static_cast<double>(i));
        default: return Value(i);
        }
    }
    case SQLITE_FLOAT: {
        double d = sqlite3_column_double(stmt, column);
        if (kind == FieldKind::DateTime) return Value(Date{d});
        if (kind == FieldKind::Boolean) return Value(d != 0);
        return Value(d);
    }
    default: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        std::string_view s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        if (kind == FieldKind::DateTime) {
            if (auto d = parse_date_text(text::trim(s))) return Value(Date{*d});
        }
        return Value(s);
    }
    }
}

Value argument_value(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
    default: {
        auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Value(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    }
}

}  // namespace jet
