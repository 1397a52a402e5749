// Owners of SQLite's C handles: a database connection and a prepared statement, each closed
// or finalized when its owner goes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A prepared statement: bind, step, read columns; reset for the next use.
class SqliteStatement {
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_.get(); }

    void Bind(int index, std::int64_t value);
    void Bind(int index, std::string_view text);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    std::int64_t Integer(int column) const;
    Text TextAt(int column) const;
    // Clears the bindings and makes the statement ready to run again.
    void Reset();

private:
    std::unique_ptr<sqlite3_stmt, SqliteFinalizer> statement_;
};

// One connection to a database file.
class SqliteDatabase {
public:
    // Opens the file with the given sqlite3_open_v2 flags; check ok() and error().
    SqliteDatabase(const Text& path, int flags);

    bool ok() const { return db_ != nullptr && openResult_ == SQLITE_OK; }
    int openResult() const { return openResult_; }
    sqlite3* get() const { return db_.get(); }

    // Runs statements that return no rows; the SQLite result code.
    int Execute(const char* sql);
    // A prepared statement, empty when the text does not compile.
    SqliteStatement Prepare(std::string_view sql) const;
    // Runs a query such as "PRAGMA user_version" and puts the integer of its first row into
    // `value` (left as it is when there is no row). The SQLite result code.
    int QueryInteger(const char* sql, std::int64_t* value) const;
    // The one text such as "PRAGMA integrity_check" answers; empty on failure.
    Text QueryText(const char* sql) const;

private:
    std::unique_ptr<sqlite3, SqliteCloser> db_;
    int openResult_ = SQLITE_ERROR;
};

}  // namespace tavelo
