/*
 * Thin wrappers over the SQLite C API. SqliteDatabase opens a connection with extended result
 * codes, prepares statements and runs one-value queries. SqliteStatement binds, steps, reads and
 * resets a prepared statement.
 */
#include "history/SqliteDatabase.h"

namespace tavelo {

void SqliteStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(get(), index, value);
}

void SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed buffer may go away right after
    // the call.
    sqlite3_bind_text(get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int SqliteStatement::Step() {
    return sqlite3_step(get());
}

std::int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(get(), column);
}

Text SqliteStatement::TextAt(int column) const {
    const auto* bytes = sqlite3_column_text(get(), column);
    const int size = sqlite3_column_bytes(get(), column);
    // A NULL column gives an empty Text; otherwise the bytes go to CutAtZero with the length
    // sqlite3_column_bytes reports.
    return bytes != nullptr
               ? CutAtZero({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)})
               : Text();
}

void SqliteStatement::Reset() {
    sqlite3_reset(get());
    // sqlite3_reset alone keeps the old values bound; clearing them makes a later step without a
    // Bind see NULL.
    sqlite3_clear_bindings(get());
}

SqliteDatabase::SqliteDatabase(const Text& path, int flags) {
    sqlite3* db = nullptr;
    openResult_ = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // The handle is owned even when opening failed: sqlite3_close_v2 releases it.
    db_.reset(db);
    if (db != nullptr) {
        // With extended codes on, callers such as IsDamage mask results with 0xFF before comparing
        // them with primary codes.
        sqlite3_extended_result_codes(db, 1);
    }
}

int SqliteDatabase::Execute(const char* sql) {
    return sqlite3_exec(get(), sql, nullptr, nullptr, nullptr);
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        // The statement may still be null here, and finalizing a null statement does nothing in
        // SQLite.
        sqlite3_finalize(statement);
        return {};
    }
    return SqliteStatement(statement);
}

int SqliteDatabase::QueryInteger(const char* sql, std::int64_t* value) const {
    SqliteStatement statement = Prepare(sql);
    if (!statement) {
        return sqlite3_errcode(get());
    }
    const int result = statement.Step();
    if (result == SQLITE_ROW) {
        *value = statement.Integer(0);
        return SQLITE_OK;
    }
    // A query that yields no row returns SQLITE_OK and leaves *value untouched, so callers set it
    // to a default beforehand.
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

Text SqliteDatabase::QueryText(const char* sql) const {
    SqliteStatement statement = Prepare(sql);
    if (!statement || statement.Step() != SQLITE_ROW) {
        return {};
    }
    return statement.TextAt(0);
}

}  // namespace tavelo
