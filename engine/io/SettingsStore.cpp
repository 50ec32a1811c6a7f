// The settings store on SQLite. Sections:
//   1. file helpers: moving an unreadable store aside
//   2. opening, checking and loading the file
//   3. typed reads and writes (in memory, under the lock)
//   4. flush: one transaction for everything set since the last flush
#include "engine/io/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"

namespace engine {

namespace {

// Stored type codes of the "type" column.
enum StoredType : int { kBool = 0, kInt = 1, kString = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?, ?, ?)";
constexpr int kBusyTimeoutMs = 5000;

const char* typeName(Value::Type type) {
    switch (type) {
        case Value::Type::Bool:
            return "bool";
        case Value::Type::Int:
            return "integer";
        case Value::Type::String:
            return "string";
        default:
            return "unknown";
    }
}

bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// ---- 1. file helpers --------------------------------------------------------------------------

// Moves the store and its WAL companions to the first free "<path>.corrupt-<n>"; gives the new
// name, or "" when nothing could be moved (the file is then left untouched).
std::string moveAside(const std::string& path) {
    std::string target;
    for (int n = 1;; ++n) {
        target = path + ".corrupt-" + std::to_string(n);
        if (!pathExists(target) && !pathExists(target + "-wal") && !pathExists(target + "-shm")) {
            break;
        }
    }
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return {};
    for (const char* suffix : {"-wal", "-shm"}) {
        if (pathExists(path + suffix))
            std::rename((path + suffix).c_str(), (target + suffix).c_str());
    }
    return target;
}

// Runs one statement that needs no parameters; its first text result goes to firstRow.
int execute(sqlite3* db, const char* sql, std::string* firstRow = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && firstRow) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        *firstRow = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Syncs a file or a folder to its disk.
bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The file's identity on its disk; 0 when it is not there.
ino_t inodeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A new store file is made whole beside its place and moved there: written once, without syncs,
// then synced once and linked into place (and its folder synced), instead of written through a
// rollback journal to set the journal mode and again through the write-ahead log to make the
// table, each with its syncs. Only the ".new" file can be left half-made by a crash; it is removed
// here the next time. The link never replaces a store another process made meanwhile, and a
// ".new" file that is no longer the one written here (another process started over) is not
// used. False (the store is then opened or made in place, as before) when any step fails.
bool createFreshStore(const std::string& path, const char* schema) {
    std::string fresh = path + ".new";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((fresh + suffix).c_str());
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(fresh.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    ino_t written = inodeOf(fresh);
    std::string journal;
    if (rc == SQLITE_OK)
        rc = execute(db, "PRAGMA synchronous=OFF");
    if (rc == SQLITE_OK)
        rc = execute(db, "PRAGMA journal_mode=WAL", &journal);
    if (rc == SQLITE_OK && journal == "wal")
        rc = execute(db, schema);
    // Closing moves the table from the log into the file and removes the log.
    if (db && sqlite3_close(db) != SQLITE_OK)
        rc = SQLITE_BUSY;
    bool made = rc == SQLITE_OK && journal == "wal" && written != 0 && inodeOf(fresh) == written &&
                !pathExists(fresh + "-wal") && syncPath(fresh, O_RDONLY) &&
                ::link(fresh.c_str(), path.c_str()) == 0;
    if (!made) {
        if (!pathExists(path)) {
            log("settings: a new store could not be made beside %s; making it in place",
                path.c_str());
        }
        if (inodeOf(fresh) == written) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                std::remove((fresh + suffix).c_str());
        }
        return false;
    }
    std::remove(fresh.c_str());
    std::string folder = std::filesystem::path(path).parent_path().string();
    syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    return true;
}

// Whether an SQLite result code means the file itself is bad rather than briefly unavailable.
bool meansUnreadable(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR ||
           primary == SQLITE_CANTOPEN || primary == SQLITE_FORMAT || primary == SQLITE_SCHEMA ||
           primary == SQLITE_MISMATCH;
}

}  // namespace

// ---- 2. opening, checking and loading ---------------------------------------------------------

SettingsStore& SettingsStore::getInstance() {
    static SettingsStore instance;
    return instance;
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(mMutex);
    closeLocked();
}

bool SettingsStore::open(const std::string& path) {
    std::lock_guard lock(mMutex);
    closeLocked();
    return openLocked(path);
}

void SettingsStore::close() {
    std::lock_guard lock(mMutex);
    closeLocked();
}

std::string SettingsStore::getPath() const {
    std::lock_guard lock(mMutex);
    return mPath;
}

void SettingsStore::ensureOpenLocked() {
    if (mOpened)
        return;
    openLocked(FileService::getInstance().getWritablePath() + kFileName);
}

bool SettingsStore::openLocked(const std::string& path) {
    mOpened = true;
    mPath = path;
    std::string reason;
    OpenResult result = tryOpenLocked(path, reason);
    if (result == OpenResult::Unreadable) {
        std::string aside = moveAside(path);
        if (aside.empty()) {
            log("settings: store %s cannot be read (%s) nor moved aside; keeping values in "
                "memory only",
                path.c_str(), reason.c_str());
            return false;
        }
        log("settings: store %s cannot be read (%s); moved aside to %s, starting a fresh store",
            path.c_str(), reason.c_str(), aside.c_str());
        result = tryOpenLocked(path, reason);
    }
    if (result != OpenResult::Ok) {
        log("settings: store %s is not available (%s); keeping values in memory only", path.c_str(),
            reason.c_str());
        return false;
    }
    return true;
}

SettingsStore::OpenResult SettingsStore::tryOpenLocked(const std::string& path,
                                                       std::string& reason) {
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    if (!mFileOptions.rollbackJournal && !pathExists(path) && !pathExists(path + "-wal"))
        createFreshStore(path, kSchema);

    int rc =
        sqlite3_open_v2(path.c_str(), &mDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The file is checked and read before anything is written to it, so a file that turns out
    // to be unreadable is moved aside exactly as it was found.
    std::string integrity;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(mDb, 1);
        sqlite3_busy_timeout(mDb, kBusyTimeoutMs);
        rc = execute(mDb, "PRAGMA integrity_check", &integrity);
    }
    if (rc == SQLITE_OK && integrity != "ok") {
        reason = "integrity check: " + integrity;
        releaseFileLocked();
        return OpenResult::Unreadable;
    }
    std::string tables;
    if (rc == SQLITE_OK) {
        rc = execute(mDb, "SELECT count(*) FROM sqlite_master WHERE name = 'settings'", &tables);
    }
    if (rc == SQLITE_OK && tables != "0")
        rc = loadEntriesLocked(reason);
    // The journal mode comes before the table is made: a new file is then written once, in its
    // final mode, instead of once through a rollback journal and again to change the mode. On a
    // file already in that mode it writes nothing.
    std::string journal;
    const char* wanted = mFileOptions.rollbackJournal ? "delete" : "wal";
    if (rc == SQLITE_OK) {
        rc = execute(
            mDb,
            mFileOptions.rollbackJournal ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL",
            &journal);
    }
    if (rc == SQLITE_OK)
        rc = execute(mDb, "PRAGMA synchronous=FULL");
    if (rc == SQLITE_OK && tables == "0")
        rc = execute(mDb, kSchema);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(mDb, kUpsert, -1, &mUpsert, nullptr);
    if (rc != SQLITE_OK) {
        if (reason.empty())
            reason = mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc);
        bool unreadable = meansUnreadable(rc) && pathExists(path);
        releaseFileLocked();
        return unreadable ? OpenResult::Unreadable : OpenResult::Unavailable;
    }
    if (journal != wanted)
        log("settings: journal mode is %s, not %s", journal.c_str(), wanted);
    return OpenResult::Ok;
}

// Reads every row into memory. A row whose value does not fit its type is left out (it reads as
// the default) and logged; a table that cannot be read at all fails the open with the SQLite
// result code.
int SettingsStore::loadEntriesLocked(std::string& reason) {
    sqlite3_stmt* statement = nullptr;
    int rc =
        sqlite3_prepare_v2(mDb, "SELECT key, type, value FROM settings", -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement)) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        int type = sqlite3_column_int(statement, 1);
        int storage = sqlite3_column_type(statement, 2);
        sqlite3_int64 number = storage == SQLITE_INTEGER ? sqlite3_column_int64(statement, 2) : 0;
        bool fitsInt =
            number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
        if (!key)
            continue;
        if (type == kBool && storage == SQLITE_INTEGER && (number == 0 || number == 1)) {
            mValues[key] = Value(number == 1);
        } else if (type == kInt && storage == SQLITE_INTEGER && fitsInt) {
            mValues[key] = Value(static_cast<int>(number));
        } else if (type == kString && storage == SQLITE_TEXT) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            mValues[key] = Value(std::string(text, sqlite3_column_bytes(statement, 2)));
        } else {
            log("settings: stored value of %s is unusable (type %d), it reads as the default", key,
                type);
        }
    }
    if (rc != SQLITE_DONE) {
        reason = std::string("reading the values: ") + sqlite3_errmsg(mDb);
        mValues.clear();
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SettingsStore::releaseFileLocked() {
    if (mUpsert)
        sqlite3_finalize(mUpsert);
    mUpsert = nullptr;
    if (mDb)
        sqlite3_close(mDb);
    mDb = nullptr;
    mValues.clear();
}

void SettingsStore::closeLocked() {
    if (mDb && !mPending.empty())
        flushLocked();
    releaseFileLocked();
    mOpened = false;
    mPath.clear();
    mPending.clear();
    mReportedMistyped.clear();
}

// ---- 3. typed reads and writes ----------------------------------------------------------------

const Value* SettingsStore::findTypedLocked(const std::string& key, Value::Type wanted,
                                            const char* name) {
    ensureOpenLocked();
    auto found = mValues.find(key);
    if (found == mValues.end())
        return nullptr;
    if (found->second.getType() == wanted)
        return &found->second;
    if (mReportedMistyped.insert(key + '\n' + name).second) {
        log("settings: %s is stored as %s, read as %s; using the default", key.c_str(),
            typeName(found->second.getType()), name);
    }
    return nullptr;
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue) {
    std::lock_guard lock(mMutex);
    const Value* value = findTypedLocked(key, Value::Type::Bool, "bool");
    return value ? value->asBool() : defaultValue;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) {
    std::lock_guard lock(mMutex);
    const Value* value = findTypedLocked(key, Value::Type::Int, "integer");
    return value ? value->asInt() : defaultValue;
}

std::string SettingsStore::getStringForKey(const std::string& key,
                                           const std::string& defaultValue) {
    std::lock_guard lock(mMutex);
    const Value* value = findTypedLocked(key, Value::Type::String, "string");
    return value ? value->asString() : defaultValue;
}

void SettingsStore::setLocked(const std::string& key, Value value) {
    ensureOpenLocked();
    auto [slot, inserted] = mValues.try_emplace(key);
    // Writing back the value already stored changes nothing on disk.
    if (!inserted && slot->second == value)
        return;
    slot->second = std::move(value);
    mPending.insert(key);
}

void SettingsStore::setBoolForKey(const std::string& key, bool value) {
    std::lock_guard lock(mMutex);
    setLocked(key, Value(value));
}

void SettingsStore::setIntegerForKey(const std::string& key, int value) {
    std::lock_guard lock(mMutex);
    setLocked(key, Value(value));
}

void SettingsStore::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard lock(mMutex);
    setLocked(key, Value(value));
}

bool SettingsStore::hasKey(const std::string& key) {
    std::lock_guard lock(mMutex);
    ensureOpenLocked();
    return mValues.count(key) > 0;
}

std::vector<SettingsEntry> SettingsStore::allEntries() {
    std::lock_guard lock(mMutex);
    ensureOpenLocked();
    std::vector<SettingsEntry> entries;
    entries.reserve(mValues.size());
    for (const auto& [key, value] : mValues)
        entries.push_back({key, value});
    return entries;
}

// ---- 4. flush ---------------------------------------------------------------------------------

void SettingsStore::setFileOptions(FileOptions options) {
    std::lock_guard lock(mMutex);
    mFileOptions = std::move(options);
}

bool SettingsStore::flush() {
    std::lock_guard lock(mMutex);
    ensureOpenLocked();
    return flushLocked();
}

bool SettingsStore::flushLocked() {
    if (mPending.empty())
        return true;
    if (!mDb) {
        log("settings: flush of %zu values skipped, the store has no file", mPending.size());
        return false;
    }
    int rc = execute(mDb, "BEGIN IMMEDIATE");
    for (auto key = mPending.begin(); rc == SQLITE_OK && key != mPending.end(); ++key) {
        const Value& value = mValues.at(*key);
        sqlite3_bind_text(mUpsert, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
        if (value.getType() == Value::Type::String) {
            const std::string text = value.asString();
            sqlite3_bind_int(mUpsert, 2, kString);
            sqlite3_bind_text(mUpsert, 3, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int(mUpsert, 2, value.getType() == Value::Type::Bool ? kBool : kInt);
            sqlite3_bind_int(mUpsert, 3, value.asInt());
        }
        rc = sqlite3_step(mUpsert);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        sqlite3_reset(mUpsert);
        sqlite3_clear_bindings(mUpsert);
    }
    if (rc == SQLITE_OK)
        rc = execute(mDb, "COMMIT");
    if (rc != SQLITE_OK) {
        log("settings: flush of %zu values failed (%s); they stay pending", mPending.size(),
            sqlite3_errmsg(mDb));
        if (!sqlite3_get_autocommit(mDb))
            execute(mDb, "ROLLBACK");
        return false;
    }
    mPending.clear();
    if (mFileOptions.afterCommit)
        mFileOptions.afterCommit();
    return true;
}

}  // namespace engine
