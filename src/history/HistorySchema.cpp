#include "history/HistorySchema.h"

#include <array>
#include <string>

namespace tavelo {

namespace {

// Version 1: each speaker (side, nickname, avatar address) once, and each bubble with its
// time, speaker and text. Rows are never updated, so rowid order is the order said.
constexpr std::array kMigrations = {
    HistoryMigration{1,
                     "CREATE TABLE speakers ("
                     " id INTEGER PRIMARY KEY,"
                     " side INTEGER NOT NULL,"
                     " nickname TEXT NOT NULL,"
                     " avatar_url TEXT NOT NULL,"
                     " UNIQUE (side, nickname, avatar_url));"
                     "CREATE TABLE bubbles ("
                     " id INTEGER PRIMARY KEY,"
                     " time_ms INTEGER NOT NULL,"
                     " speaker INTEGER NOT NULL REFERENCES speakers (id),"
                     " text TEXT NOT NULL);"},
};
// A version added without its step, or a step added without raising kHistorySchemaVersion, fails
// to compile.
static_assert(kMigrations.size() == kHistorySchemaVersion);

}  // namespace

std::span<const HistoryMigration> HistoryMigrations() {
    return kMigrations;
}

int MigrateHistorySchema(SqliteDatabase& db) {
    std::int64_t version = 0;
    int result = db.QueryInteger("PRAGMA user_version", &version);
    for (const HistoryMigration& step : kMigrations) {
        if (result != SQLITE_OK) {
            break;
        }
        if (step.to <= version) {
            continue;
        }
        result = db.Execute("BEGIN IMMEDIATE");
        if (result != SQLITE_OK) {
            break;
        }
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(step.to);
        result = db.Execute(step.sql);
        if (result == SQLITE_OK) {
            result = db.Execute(setVersion.c_str());
        }
        result = result == SQLITE_OK ? db.Execute("COMMIT") : result;
        if (result != SQLITE_OK) {
            db.Execute("ROLLBACK");
        }
    }
    return result;
}

}  // namespace tavelo
