#include "bbs/store/sqlite.h"

namespace bbs::store {

Statement::Statement(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db);
        sqlite3_finalize(raw);
        return;
    }
    stmt_.reset(raw);
}

Statement& Statement::reset() {
    if (!stmt_) return *this;
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_.get(), index, value);
    return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
    sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_.get(), index);
    return *this;
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_.get()) : SQLITE_MISUSE; }

bool Statement::run() {
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    const bool done = rc == SQLITE_DONE;
    sqlite3_reset(stmt_.get());
    return done;
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_.get(), column);
    const int n = sqlite3_column_bytes(stmt_.get(), column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::string_view Statement::textView(int column) const {
    // Text first, then its length: the length of the text form.
    const unsigned char* p = sqlite3_column_text(stmt_.get(), column);
    const int n = sqlite3_column_bytes(stmt_.get(), column);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

}  // namespace bbs::store
