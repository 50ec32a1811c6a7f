/*
 * Checks the settings store through its own calls and, beside them, through the SQLite file it
 * writes. The fixture opens the process-wide store on a file in a temporary folder; the tests set
 * values, flush or close, and open again to see what reached the disk. Small helpers read and
 * overwrite the file as bytes, or use an SQLite connection of their own to count rows and plant
 * odd ones. As the store is one shared instance, the tests close it before they overwrite its file
 * or change its options, and teardown leaves it closed with default options.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "common/TempDir.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// Gives the file's raw bytes, or an empty string when it cannot be opened, so a missing file and
// an empty one look the same here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces the whole content. The stream is a temporary, so it is flushed and closed before the
// function returns and the next open sees the full file.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Runs SQL on the store file directly, as another program on the device might.
void rawSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // EXPECT rather than ASSERT, so that a failing statement still reaches the clean-up below. The
    // message stays null on success, hence the check before it is streamed.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Counts over a connection of its own, so it sees committed rows and not what the store still
// holds in memory. The answer is -1 when the query fails, for example without a settings table,
// which keeps that apart from an empty table's 0.
int rowCount(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM settings", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// Gives each test an open store on an empty folder of its own.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.open(path)); }
    // The instance outlives the test, so an open file or special options would leak into the next
    // one. Closing here also comes before the temporary folder member is destroyed.
    void TearDown() override {
        store.close();
        store.setFileOptions({});
    }
    // Closes and opens the same file, so that later reads show what was stored. A failed ASSERT in
    // here ends this helper but not the test that called it.
    void reopen() {
        store.close();
        ASSERT_TRUE(store.open(path));
    }

    // Must stay declared before the path, which is built from it during construction.
    TempDir dir;
    std::string path = dir / SettingsStore::kFileName;
    SettingsStore& store = SettingsStore::getInstance();
};

}  // namespace

TEST_F(SettingsStoreTest, TypedValuesSurviveReopenWithTheirTypes) {
    const std::string awkward = "'); DROP TABLE settings; --";
    // The explicit length keeps all three bytes; built from the literal alone, the string would
    // end at the zero and be just "a".
    const std::string withZero("a\0b", 3);
    store.setBoolForKey("SOUND_ENABLED", true);
    store.setBoolForKey("LEVEL_COMPLETE_3", false);
    store.setIntegerForKey("TOTAL_COIN_COUNT", 100);
    store.setIntegerForKey("MIN", INT_MIN);
    store.setIntegerForKey("MAX", INT_MAX);
    store.setStringForKey("Coin1_PRICE_STRING", "$0.99");
    store.setStringForKey("EMPTY", "");
    store.setStringForKey(awkward, withZero);
    store.setStringForKey("UNICODE", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x8d\x8e");
    ASSERT_TRUE(store.flush());
    reopen();

    EXPECT_TRUE(store.getBoolForKey("SOUND_ENABLED"));
    // The default is the opposite of the stored value, so a lost key would read as true and fail.
    EXPECT_FALSE(store.getBoolForKey("LEVEL_COMPLETE_3", true));
    EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 100);
    EXPECT_EQ(store.getStringForKey(awkward), withZero);
    // The comparison covers order as well as types: entries are expected sorted by the bytes of
    // their keys, so the key starting with a quote comes before the letters and MAX before MIN.
    EXPECT_EQ(store.allEntries(), (std::vector<SettingsEntry>{
                                      {awkward, Value(withZero)},
                                      {"Coin1_PRICE_STRING", Value("$0.99")},
                                      {"EMPTY", Value("")},
                                      {"LEVEL_COMPLETE_3", Value(false)},
                                      {"MAX", Value(INT_MAX)},
                                      {"MIN", Value(INT_MIN)},
                                      {"SOUND_ENABLED", Value(true)},
                                      {"TOTAL_COIN_COUNT", Value(100)},
                                      {"UNICODE", Value("\xc3\xa9t\xc3\xa9 \xf0\x9f\x8d\x8e")},
                                  }));
}

TEST_F(SettingsStoreTest, MissingKeysReadAsTheDefaultAndAreNotCreated) {
    EXPECT_FALSE(store.getBoolForKey("GAME_FIRST_RUN_COMPLETE"));
    EXPECT_TRUE(store.getBoolForKey("SOUND_ENABLED", true));
    EXPECT_EQ(store.getIntegerForKey("USER_APP_OPEN_COUNTER"), 0);
    EXPECT_EQ(store.getIntegerForKey("CURRENT_PUZZLE_LEVEL", 1), 1);
    EXPECT_EQ(store.getStringForKey("RESOURCE_DOWNLOAD_LINK"), "");
    EXPECT_EQ(store.getStringForKey("RESOURCE_DOWNLOAD_MESSAGE", "Please wait"), "Please wait");
    EXPECT_FALSE(store.hasKey("SOUND_ENABLED"));
    EXPECT_TRUE(store.allEntries().empty());
    EXPECT_TRUE(store.flush());
    reopen();
    EXPECT_TRUE(store.allEntries().empty());
    // Zero and not -1: opening has already made the table, and the reads with defaults added no
    // row to it.
    EXPECT_EQ(rowCount(path), 0);
}

TEST_F(SettingsStoreTest, ValuesAreReadableBeforeFlushFromAnyThreadAndCloseKeepsThem) {
    store.setIntegerForKey("TOTAL_COIN_COUNT", 140);
    store.setStringForKey("DOWNLOADED_FOLDER_1", "pack7");
    EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 140);
    EXPECT_TRUE(store.hasKey("DOWNLOADED_FOLDER_1"));
    std::string seen;
    // The join comes before the check, so the string is completely written when this thread reads
    // it.
    std::thread([&] { seen = store.getStringForKey("DOWNLOADED_FOLDER_1"); }).join();
    EXPECT_EQ(seen, "pack7");
    EXPECT_EQ(rowCount(path), 0) << "nothing reaches the file before the flush";

    ASSERT_TRUE(store.flush());
    EXPECT_EQ(rowCount(path), 2);
    store.setIntegerForKey("TOTAL_COIN_COUNT", 90);
    // The 90 was set after the last flush, so only the close inside this call can have saved it
    // over the flushed 140.
    reopen();
    EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 90) << "an orderly close flushes";
}

TEST_F(SettingsStoreTest, AValueOfTheWrongTypeReadsAsTheDefaultAndIsLogged) {
    store.setIntegerForKey("TOTAL_COIN_COUNT", 100);
    store.setStringForKey("RESOURCE_VERSION_CODE", "2");
    ASSERT_TRUE(store.flush());
    store.close();
    // Planted while the store is closed, so the next open meets them. The second column is the
    // type tag and the third the value: text under the tag 1, a tag of 7, a 2 under the tag 0, and
    // 5000000000, which is beyond INT_MAX (2147483647).
    rawSql(path,
           "INSERT INTO settings VALUES ('TEXT_AS_INT', 1, 'abc');"
           "INSERT INTO settings VALUES ('UNKNOWN_TYPE', 7, 1);"
           "INSERT INTO settings VALUES ('BOOL_OF_TWO', 0, 2);"
           "INSERT INTO settings VALUES ('TOO_BIG', 1, 5000000000);");

    CapturingLog logged;
    ASSERT_TRUE(store.open(path));
    EXPECT_TRUE(store.getBoolForKey("TOTAL_COIN_COUNT", true));
    EXPECT_EQ(store.getStringForKey("TOTAL_COIN_COUNT", "none"), "none");
    EXPECT_EQ(store.getIntegerForKey("RESOURCE_VERSION_CODE", 1), 1);
    EXPECT_EQ(store.getIntegerForKey("TEXT_AS_INT", 4), 4);
    EXPECT_EQ(store.getIntegerForKey("UNKNOWN_TYPE", 5), 5);
    // Taken as a plain truth value, the stored 2 would read as true; the expected false is the
    // default.
    EXPECT_FALSE(store.getBoolForKey("BOOL_OF_TWO"));
    EXPECT_EQ(store.getIntegerForKey("TOO_BIG", 6), 6);
    EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 100) << "the value itself is kept";
    EXPECT_TRUE(logged.contains("TOTAL_COIN_COUNT is stored as integer, read as bool"));
    EXPECT_TRUE(logged.contains("RESOURCE_VERSION_CODE is stored as string, read as integer"));
    EXPECT_TRUE(logged.contains("stored value of TEXT_AS_INT is unusable"));

    // Writing the key again with its own type repairs it.
    store.setIntegerForKey("TEXT_AS_INT", 8);
    reopen();
    EXPECT_EQ(store.getIntegerForKey("TEXT_AS_INT"), 8);
}

TEST_F(SettingsStoreTest, MainAndWorkerThreadWritesInterleaveWithoutLoss) {
    constexpr int kWrites = 300;
    // Run by both threads at once with different prefixes, so their keys do not collide except for
    // LAST_WRITER. Each run flushes after every tenth number, 30 times in all, and once more at
    // the end, so flushes of one thread fall among the writes of the other.
    auto writer = [&](const std::string& prefix) {
        for (int i = 1; i <= kWrites; ++i) {
            store.setIntegerForKey(prefix + std::to_string(i), i);
            store.setIntegerForKey(prefix + "COUNT", i);
            // A value just set is visible at once, whatever the other thread does.
            EXPECT_EQ(store.getIntegerForKey(prefix + "COUNT"), i);
            if (i % 10 == 0) {
                EXPECT_TRUE(store.flush());
            }
        }
        store.setStringForKey("LAST_WRITER", prefix);
        EXPECT_TRUE(store.flush());
    };
    std::thread worker(writer, "DOWNLOADED_FOLDER_");
    writer("LEVEL_");
    worker.join();

    reopen();
    for (const char* prefix : {"DOWNLOADED_FOLDER_", "LEVEL_"}) {
        EXPECT_EQ(store.getIntegerForKey(std::string(prefix) + "COUNT"), kWrites);
        for (int i = 1; i <= kWrites; ++i) {
            // The default of -1 is a number no writer stores, so a lost key cannot pass for a
            // written one.
            ASSERT_EQ(store.getIntegerForKey(prefix + std::to_string(i), -1), i) << prefix << i;
        }
    }
    // Each writer leaves 300 numbered keys and its COUNT, 301 in all; two writers make 602, and
    // the shared LAST_WRITER makes 603. Which thread wrote that last key is left open, as it
    // depends on timing.
    EXPECT_EQ(store.allEntries().size(), 2u * (kWrites + 1) + 1);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsMovedAsideKeptAndReplacedByAFreshStore) {
    for (int i = 0; i < 200; ++i)
        store.setStringForKey("LEVEL_" + std::to_string(i), "x" + std::string(100, 'y'));
    ASSERT_TRUE(store.flush());
    // Closed before the copy is taken, because values still in the write-ahead log would be absent
    // from the main file.
    store.close();
    const std::string healthy = readFile(path);
    ASSERT_GT(healthy.size(), 8u * 4096) << "the fixture spans several pages";

    const struct {
        const char* what;
        // Takes the healthy bytes by value and returns the damaged ones, so each case starts from
        // the same good file.
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"not a database", [](std::string) { return std::string("just some text, no store"); }},
        {"truncated", [](std::string s) { return s.substr(0, s.size() / 2); }},
        {"bit-flipped",
         [](std::string s) {
             // Scramble the cell pointers of every b-tree page after the first.
             for (std::size_t page = 4096; page + 12 < s.size(); page += 4096) {
                 // A b-tree leaf page has a header of 8 bytes, so bytes 8 to 11 are its first two
                 // cell pointers of two bytes each. Flipping all their bits is sure to change
                 // them. The first page with the SQLite header stays whole, so the file still
                 // looks like a database at its start.
                 for (std::size_t k = 8; k < 12; ++k)
                     s[page + k] = static_cast<char>(s[page + k] ^ 0xFF);
             }
             return s;
         }},
        {"wrong table", [](std::string) { return std::string(); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = c.damage(healthy);
        writeFile(path, damaged);
        // An empty result marks the case whose file SQL has to build: SQLite takes the emptied
        // file as a new database. Its bytes are then read back, since the copy moved aside is
        // compared with them below.
        if (damaged.empty()) {
            rawSql(path,
                   "CREATE TABLE settings (name TEXT, data BLOB); INSERT INTO settings VALUES "
                   "('a', x'00');");
            damaged = readFile(path);
        }
        CapturingLog logged;
        EXPECT_TRUE(store.open(path));
        // The number goes up with each case, from 1 to 4, because the copies from earlier cases
        // are still in the folder.
        std::string aside = path + ".corrupt-" + std::to_string(++n);
        EXPECT_TRUE(logged.contains("moved aside to " + aside)) << logged.lines().size();
        // Compared inside EXPECT_TRUE, so a mismatch does not print both binary files.
        EXPECT_TRUE(readFile(aside) == damaged) << "the unreadable copy is kept as it was";
        EXPECT_TRUE(store.allEntries().empty());
        store.setIntegerForKey("TOTAL_COIN_COUNT", 100);
        EXPECT_TRUE(store.flush());
        reopen();
        EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 100) << "the fresh store works";
        // Lets go of the file before the next case overwrites it.
        store.close();
    }
    // Every earlier copy is still there: none was overwritten by a later one.
    for (int i = 1; i <= n; ++i)
        EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-" + std::to_string(i)));
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeCreatedKeepsValuesInMemory) {
    store.close();
    // A plain file stands where the path needs a folder, so nothing can be created beneath it.
    std::string blocked = dir.write("plain-file", "x") + "/settings.sqlite";
    CapturingLog logged;
    EXPECT_FALSE(store.open(blocked));
    store.setIntegerForKey("TOTAL_COIN_COUNT", 7);
    EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 7);
    // The value stays readable in memory, but flush must still say that it was not stored.
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(logged.contains("in memory only"));
    EXPECT_EQ(readFile(dir / "plain-file"), "x");
}

// The browser's file systems have no shared memory for a write-ahead log: there the store runs on
// a rollback journal and tells the platform after each commit, so that it can write its files out.
TEST_F(SettingsStoreTest, ARollbackJournalStoreKeepsNoLogAndReportsEachCommit) {
    int commits = 0;
    store.close();
    // Set between close and open, so that the next open works with them. The callback counts into
    // a local variable of this test.
    store.setFileOptions({.rollbackJournal = true, .afterCommit = [&] { ++commits; }});
    ASSERT_TRUE(store.open(path));
    store.setIntegerForKey("TOTAL_COIN_COUNT", 105);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(store.flush());  // nothing pending: nothing committed, nothing reported
    store.setBoolForKey("SOUND_ENABLED", false);
    store.setStringForKey("DOWNLOADED_FOLDER_1", "pack1");
    EXPECT_TRUE(store.flush());
    // Three flushes but two commits: the first value, then nothing, then two values together in
    // one commit.
    EXPECT_EQ(commits, 2);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    EXPECT_EQ(rowCount(path), 3);

    // The desktop's default brings the write-ahead log back for the same file.
    store.close();
    // Empty options also drop the callback, which is why the count is still 2 after the flush
    // below.
    store.setFileOptions({});
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 105);
    store.setIntegerForKey("TOTAL_COIN_COUNT", 110);
    EXPECT_TRUE(store.flush());
    // Checked while the store is open, since SQLite normally removes the log when the last
    // connection closes.
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(commits, 2);
}

// A new store is made whole beside its place and moved there. What a crash left of an earlier
// attempt is cleared away, and when the file cannot be made beside its place it is made in place.
TEST_F(SettingsStoreTest, ANewStoreIsMadeBesideItsPlaceAndMovedThere) {
    // The step before receives the path where the new file would be made. The flag tells whether
    // opening must log that it fell back to making the file in place, and so also whether the
    // obstacle is still there afterwards.
    struct Case {
        const char* name;
        std::function<void(const std::string& fresh)> before;
        bool logged;
    } cases[] = {
        {"nothing left before", [](const std::string&) {}, false},
        {"a half-made file and its log left by a crash",
         [](const std::string& fresh) {
             // A header with no pages behind it, and a log beside it. SQLite finds a log by the
             // file's name, so a stale one left here could be matched with the next file made
             // under that name.
             writeFile(fresh, "SQLite format 3");
             writeFile(fresh + "-wal", "torn");
         },
         false},
        {"a folder where the file would be made",
         [](const std::string& fresh) { std::filesystem::create_directories(fresh + "/x"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.close();
        TempDir folder;
        std::string file = folder / SettingsStore::kFileName;
        c.before(file + ".new");
        CapturingLog logged;
        ASSERT_TRUE(store.open(file));
        EXPECT_EQ(logged.contains("making it in place"), c.logged);
        store.setIntegerForKey("TOTAL_COIN_COUNT", 120);
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(std::filesystem::exists(file + "-wal"));
        store.close();
        // Read after the close and over another connection, so the row is really in the file at
        // its final place.
        EXPECT_EQ(rowCount(file), 1);
        // Left over only in the folder case, where the obstacle is not the store's own file;
        // otherwise the new file has been moved to its place.
        EXPECT_EQ(std::filesystem::exists(file + ".new"), c.logged);
        EXPECT_FALSE(std::filesystem::exists(file + ".new-wal"));
        ASSERT_TRUE(store.open(file));
        EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), 120);
        // The log has been captured since before the first open, so these two cover both opens and
        // the writes between them.
        EXPECT_FALSE(logged.contains("journal mode is"));
        EXPECT_FALSE(logged.contains("moved aside"));
    }
}
