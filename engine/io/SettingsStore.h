#pragma once
// The persistent key/value store: typed bool, integer and string values by key, kept in an
// SQLite file ("settings.sqlite" in the writable path unless a test opens another one).
//
// Values set are readable at once from any thread; flush() writes every value set since the last
// flush in one transaction and is the durability point: once it returns true the values survive
// a crash or a kill. The file runs in WAL mode with synchronous=FULL, so a commit is on disk when
// it returns. A file that cannot be read is moved aside to "<file>.corrupt-<n>" (never deleted,
// never overwritten) and a fresh store is started; the event is logged.
//
// One mutex guards the store, so the main thread and a worker thread may use it at once.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct SettingsEntry {
    std::string key;
    Value value;  // Bool, Int or String: the type the key was stored with

    bool operator==(const SettingsEntry&) const = default;
};

class SettingsStore {
public:
    static constexpr const char* kFileName = "settings.sqlite";

    // The process-wide store; opened on the default file at its first use unless open() came
    // first.
    static SettingsStore& getInstance();

    // How the platform's files behave; set before open(). The browser's file systems have no
    // shared memory for the write-ahead log, so there the store runs on a rollback journal; and
    // where files reach their disk only when told (the browser's storage), afterCommit is called
    // after every commit, under the store's lock.
    struct FileOptions {
        bool rollbackJournal = false;
        std::function<void()> afterCommit;
    };
    void setFileOptions(FileOptions options);

    // Opens the store at path, after flushing and closing the one open before. False when the
    // file could not be used at all: the store then keeps values in memory only.
    bool open(const std::string& path);
    // Flushes and closes; the next use opens the default file again.
    void close();
    std::string getPath() const;

    // A missing key, or one stored with another type, reads as the default and is not created.
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    // Every stored key in key order, with the type it was stored as.
    std::vector<SettingsEntry> allEntries();

    // Commits what was set since the last flush; true when it is on disk (or nothing was
    // pending). After a failure the values stay pending for the next flush.
    bool flush();

    ~SettingsStore();

private:
    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    enum class OpenResult { Ok, Unreadable, Unavailable };

    void ensureOpenLocked();
    bool openLocked(const std::string& path);
    OpenResult tryOpenLocked(const std::string& path, std::string& reason);
    int loadEntriesLocked(std::string& reason);
    void closeLocked();
    void releaseFileLocked();
    bool flushLocked();
    void setLocked(const std::string& key, Value value);
    const Value* findTypedLocked(const std::string& key, Value::Type wanted, const char* name);

    mutable std::mutex mMutex;
    FileOptions mFileOptions;
    bool mOpened = false;
    std::string mPath;
    sqlite3* mDb = nullptr;
    sqlite3_stmt* mUpsert = nullptr;
    std::map<std::string, Value> mValues;
    std::set<std::string> mPending;
    std::set<std::string> mReportedMistyped;
};

}  // namespace engine
