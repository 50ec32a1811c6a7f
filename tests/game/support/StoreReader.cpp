/*
 * Looks up one integer in a settings file through a separate read-only SQLite connection.
 */
#include "support/StoreReader.h"

#include <sqlite3.h>

std::optional<int> storedIntOnDisk(const std::string& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<int> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    // SQLite usually hands back a handle even when opening fails, so the close runs on both paths;
    // closing null does nothing.
    sqlite3_close(db);
    return value;
}
