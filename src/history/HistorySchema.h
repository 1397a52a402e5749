// The history file's tables and how a file of any earlier schema version is brought up to the
// current one. The version is SQLite's user_version; a new file has version 0.
#pragma once

#include <span>

#include "history/SqliteDatabase.h"

namespace tavelo {

// The version this program writes.
constexpr int kHistorySchemaVersion = 1;

// One step: the statements that turn a file of version `to - 1` into version `to`.
struct HistoryMigration {
    int to;
    const char* sql;
};

// Every step, in order; the step to version n is at index n - 1. A new version adds one entry
// (and raises kHistorySchemaVersion).
std::span<const HistoryMigration> HistoryMigrations();

// Runs the steps from the file's version up to kHistorySchemaVersion, each in a transaction
// of its own that also sets the new version. SQLITE_OK when the file is up to date, else the
// failing step's result (the file stays at the last version reached).
int MigrateHistorySchema(SqliteDatabase& db);

}  // namespace tavelo
