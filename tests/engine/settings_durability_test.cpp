// Kill campaign for the settings store: a writer process sets and flushes progress values in a
// loop and reports each counter once its flush has returned; it is killed with SIGKILL at random
// moments, and after every kill the store must pass SQLite's integrity check and hold the last
// reported counter or the one after it, with every value of that flush consistent.
//
// The writer is this test program itself, started again with QUIZ_STORE_WRITER naming the store
// file; it runs before the test framework starts and never returns. QUIZ_DURABILITY_KILLS sets
// the number of kills (200 by default), QUIZ_DURABILITY_SEED the random seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "engine/io/SettingsStore.h"

extern char** environ;

using namespace engine;

namespace {

constexpr const char* kWriterVariable = "QUIZ_STORE_WRITER";
constexpr int kLevelSlots = 40;

// One group of related writes, as a win writes them: the counter drives every value so that a
// reader can tell a half-applied group from a whole one.
void writeGroup(SettingsStore& store, int counter) {
    store.setIntegerForKey("PROGRESS", counter);
    store.setIntegerForKey("TOTAL_COIN_COUNT", counter * 5);
    store.setStringForKey("LAST_GROUP", "group " + std::to_string(counter));
    store.setBoolForKey("EVEN", counter % 2 == 0);
    store.setIntegerForKey("LEVEL_" + std::to_string(counter % kLevelSlots), counter);
}

[[noreturn]] void runWriter(const char* path) {
    SettingsStore& store = SettingsStore::getInstance();
    if (!store.open(path))
        _exit(2);
    int counter = store.getIntegerForKey("PROGRESS", 0);
    for (;;) {
        writeGroup(store, ++counter);
        if (!store.flush())
            _exit(3);
        // One write per report, so the reader never sees half a number.
        char line[32];
        int length = std::snprintf(line, sizeof line, "%d\n", counter);
        if (::write(STDOUT_FILENO, line, static_cast<size_t>(length)) != length)
            _exit(0);
    }
}

const bool gWriterStarted = [] {
    if (const char* path = std::getenv(kWriterVariable))
        runWriter(path);
    return false;
}();

int envInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

struct Writer {
    pid_t pid = -1;
    int output = -1;
};

Writer startWriter(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kWriterVariable) + "=" + path);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    Writer writer;
    if (posix_spawn(&writer.pid, program, &actions, nullptr, argv, envp.data()) != 0)
        writer.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    writer.output = fds[0];
    return writer;
}

// Reads whole report lines; gives false at the end of the output.
bool readReport(int fd, std::string& pending, int& last) {
    for (;;) {
        std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            last = std::atoi(pending.substr(0, newline).c_str());
            pending.erase(0, newline + 1);
            return true;
        }
        char block[256];
        ssize_t got = ::read(fd, block, sizeof block);
        if (got <= 0)
            return false;
        pending.append(block, static_cast<std::size_t>(got));
    }
}

std::string integrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            answer = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

}  // namespace

TEST(SettingsDurability, FlushedValuesSurviveKillsAtRandomMoments) {
    const int kills = envInt("QUIZ_DURABILITY_KILLS", 200);
    const unsigned seed = static_cast<unsigned>(envInt("QUIZ_DURABILITY_SEED", 20240601));
    std::mt19937 random(seed);
    testing_support::TempDir dir;
    const std::string path = dir / SettingsStore::kFileName;
    SettingsStore& store = SettingsStore::getInstance();

    int durable = 0;  // the highest counter a writer reported as flushed
    int killedBeforeAnyReport = 0;
    int committedButUnreported = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        Writer writer = startWriter(path);
        ASSERT_GT(writer.pid, 0);
        // Kill after a random number of reports (none: during start-up or the first flush),
        // then a random number of yields into the next group's writes or flush.
        int reports = static_cast<int>(random() % 8);
        std::string pending;
        int last = durable;
        for (int seen = 0; seen < reports && readReport(writer.output, pending, last); ++seen) {
        }
        for (unsigned spin = random() % 64; spin > 0; --spin)
            sched_yield();
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        while (readReport(writer.output, pending, last)) {
        }
        ::close(writer.output);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        killedBeforeAnyReport += last == durable;
        ASSERT_GE(last, durable);
        durable = last;

        ASSERT_EQ(integrityOf(path), "ok");
        ASSERT_TRUE(store.open(path));
        int stored = store.getIntegerForKey("PROGRESS", 0);
        ASSERT_TRUE(stored == durable || stored == durable + 1)
            << "stored " << stored << ", last reported " << durable;
        committedButUnreported += stored == durable + 1;
        if (stored > 0) {
            EXPECT_EQ(store.getIntegerForKey("TOTAL_COIN_COUNT"), stored * 5);
            EXPECT_EQ(store.getStringForKey("LAST_GROUP"), "group " + std::to_string(stored));
            EXPECT_EQ(store.getBoolForKey("EVEN", stored % 2 != 0), stored % 2 == 0);
            EXPECT_EQ(store.getIntegerForKey("LEVEL_" + std::to_string(stored % kLevelSlots)),
                      stored);
        }
        store.close();
        durable = stored;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos)
            << "a healthy store was moved aside: " << entry.path();
    }
    std::printf(
        "store durability: %d kills, %d flushed groups checked, %d kills before a report, "
        "%d commits not yet reported\n",
        kills, durable, killedBeforeAnyReport, committedButUnreported);
}
