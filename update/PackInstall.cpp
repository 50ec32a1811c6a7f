// The move into place and the recovery of a pack install. Sections: the journal; the moves and
// their undoing; the keys; commit and recovery; the commit in steps.
#include "update/PackInstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "update/PackArchive.h"
#include "update/PackCommit.h"

using engine::log;
namespace fs = std::filesystem;

namespace PackInstall {

namespace {

constexpr const char* kJournalName = "journal";
constexpr const char* kJournalTitle = "quiz-pack-journal 1";

// One top-level name of the pack and whether the writable path held something of that name
// before the install (which then waits in "old/" until the keys are committed).
struct Move {
    std::string name;
    bool replaces = false;
};

struct Journal {
    int targetVersion = 0;
    std::vector<Move> moves;
};

bool present(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Makes a rename or a written file survive a power cut: the folder holding it is synced.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// --- the journal ---------------------------------------------------------------------------------

// Names are written with their length first, so any byte a name may hold reads back.
bool writeJournal(const std::string& staging, const Journal& journal) {
    std::ostringstream out;
    out << kJournalTitle << "\n" << journal.targetVersion << "\n";
    for (const Move& move : journal.moves)
        out << move.name.size() << " " << (move.replaces ? 1 : 0) << " " << move.name << "\n";
    const std::string text = out.str();
    const std::string temporary = staging + kJournalName + ".part";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), (staging + kJournalName).c_str()) == 0;
    syncFolder(staging);
    return ok;
}

// False when there is no whole journal: then nothing was moved yet.
bool readJournal(const std::string& staging, Journal& journal) {
    std::ifstream in(staging + kJournalName, std::ios::binary);
    std::string title;
    if (!std::getline(in, title) || title != kJournalTitle || !(in >> journal.targetVersion))
        return false;
    in.get();
    std::size_t length = 0;
    int replaces = 0;
    while (in >> length >> replaces) {
        in.get();
        std::string name(length, '\0');
        if (!in.read(name.data(), static_cast<std::streamsize>(length)))
            return false;
        journal.moves.push_back({name, replaces == 1});
    }
    return true;
}

// --- the moves and their undoing -----------------------------------------------------------------

// Each step is a rename, and each undo step looks only at what is where, so the undoing can be
// cut short by a kill and run again from the start.
void undoMoves(const std::string& writable, const std::vector<Move>& moves) {
    const std::string staging = stagingPath(writable);
    std::error_code error;
    fs::create_directories(staging + "trash", error);
    int n = 0;
    for (const Move& move : moves) {
        const fs::path installed = writable + move.name;
        const fs::path old = staging + "old/" + move.name;
        const fs::path staged = stagedTreePath(writable) + move.name;
        const fs::path trash = staging + "trash/" + std::to_string(n++);
        if (move.replaces) {
            if (!present(old))
                continue;  // never moved away, or already put back
            if (present(installed))
                fs::rename(installed, trash, error);
            fs::rename(old, installed, error);
        } else if (!present(staged) && present(installed)) {
            fs::rename(installed, trash, error);
        }
    }
    syncFolder(writable);
}

// Moves one top-level name into place, what it replaces going aside first. False (after undoing
// every move made) when a rename fails.
bool makeMove(const std::string& writable, const std::vector<Move>& moves, const Move& move) {
    const std::string staging = stagingPath(writable);
    const fs::path installed = writable + move.name;
    std::error_code error;
    if (move.replaces) {
        fs::create_directories(staging + "old", error);
        fs::rename(installed, staging + "old/" + move.name, error);
        if (error) {
            log("can not move %s aside: %s", installed.c_str(), error.message().c_str());
            undoMoves(writable, moves);
            return false;
        }
    }
    fs::rename(stagedTreePath(writable) + move.name, installed, error);
    if (error) {
        log("can not move %s into place: %s", installed.c_str(), error.message().c_str());
        undoMoves(writable, moves);
        return false;
    }
    return true;
}

// Removes up to `budget` entries under `path` (the files of a folder before the folder); true
// once `path` is gone. `failed` is set when an entry cannot be removed.
bool removeSome(const fs::path& path, int& budget, bool& failed) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found)
        return true;
    if (type == fs::file_type::directory) {
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            children.push_back(it->path());
        for (const fs::path& child : children) {
            if (budget <= 0 || !removeSome(child, budget, failed) || failed)
                return false;
        }
    }
    if (budget <= 0)
        return false;
    --budget;
    fs::remove(path, error);
    if (error) {
        log("can not remove %s: %s", path.c_str(), error.message().c_str());
        failed = true;
        return false;
    }
    return true;
}

// --- the keys ------------------------------------------------------------------------------------

// The values the install changes, read before it so that a failed commit can put them back.
struct Keys {
    int folderCount = 0;
    std::vector<std::string> folders;  // records 1..folderCount as stored
    std::string catalogueFolder;
    int version = 1;
    std::string link;
    std::string checksum;
};

Keys readKeys(engine::SettingsStore& store) {
    Keys keys;
    keys.folderCount = GameState::storedPackFolderCount();
    for (int n = 1; n <= keys.folderCount; ++n) {
        keys.folders.push_back(
            store.getStringForKey(keys::numbered(keys::DOWNLOADED_FOLDER_PREFIX, n), ""));
    }
    keys.catalogueFolder = store.getStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "");
    keys.version = store.getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1);
    keys.link = store.getStringForKey(keys::RESOURCE_DOWNLOAD_LINK, "");
    keys.checksum = store.getStringForKey(keys::RESOURCE_SHA256, "");
    return keys;
}

void writeKeys(engine::SettingsStore& store, const Keys& keys) {
    for (std::size_t i = 0; i < keys.folders.size(); ++i) {
        store.setStringForKey(keys::numbered(keys::DOWNLOADED_FOLDER_PREFIX, int(i) + 1),
                              keys.folders[i]);
    }
    store.setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, keys.folderCount);
    store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, keys.catalogueFolder);
    store.setIntegerForKey(keys::RESOURCE_VERSION_CODE, keys.version);
    store.setStringForKey(keys::RESOURCE_DOWNLOAD_LINK, keys.link);
    store.setStringForKey(keys::RESOURCE_SHA256, keys.checksum);
}

// Each of the pack's folders is recorded once: those recorded by an earlier install of the same
// pack keep their number, the others are added after the last record.
Keys keysAfter(const Keys& before, const Plan& plan) {
    Keys after = before;
    for (const std::string& folder : plan.folders) {
        if (std::find(after.folders.begin(), after.folders.end(), folder) == after.folders.end())
            after.folders.push_back(folder);
    }
    after.folderCount = static_cast<int>(after.folders.size());
    if (plan.hasCatalogue)
        after.catalogueFolder = plan.catalogueFolder;
    after.version = before.version + 1;
    after.link.clear();
    after.checksum.clear();
    return after;
}

void removeStaging(const std::string& writable) {
    std::error_code error;
    fs::remove_all(stagingPath(writable), error);
    if (error)
        log("can not remove %s: %s", stagingPath(writable).c_str(), error.message().c_str());
}

}  // namespace

// --- commit and recovery -------------------------------------------------------------------------

std::string stagingPath(const std::string& writable) {
    return writable + PackArchive::kStagingFolder + "/";
}

std::string stagedTreePath(const std::string& writable) {
    return stagingPath(writable) + "new/";
}

std::vector<std::string> recordedFolders() {
    auto& store = engine::SettingsStore::getInstance();
    std::vector<std::string> folders;
    for (const std::string& folder : readKeys(store).folders) {
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

bool recover(const std::string& writable) {
    const std::string staging = stagingPath(writable);
    if (!present(staging))
        return true;
    Journal journal;
    if (readJournal(staging, journal)) {
        int version =
            engine::SettingsStore::getInstance().getIntegerForKey(keys::RESOURCE_VERSION_CODE, 1);
        // The keys were committed when the version the journal aimed at is stored; otherwise the
        // moves are undone.
        if (version < journal.targetVersion) {
            log("an interrupted pack install is undone");
            undoMoves(writable, journal.moves);
        }
    }
    removeStaging(writable);
    return !present(staging);
}

bool commit(const std::string& writable, const Plan& plan) {
    PackCommit steps(writable, plan);
    PackCommit::Step step = PackCommit::Step::More;
    while (step == PackCommit::Step::More)
        step = steps.step();
    return step == PackCommit::Step::Done;
}

}  // namespace PackInstall

// --- the commit in steps -------------------------------------------------------------------------

namespace {
// Entries the clean-up removes in one step: a few milliseconds of a phone browser's file system.
constexpr int kRemovalsPerStep = 64;
}  // namespace

struct PackCommit::State {
    std::string writable;
    PackInstall::Plan plan;
    PackInstall::Keys before, after;
    PackInstall::Journal journal;
    Next next = Next::Journal;
    std::size_t nextMove = 0;
    std::size_t steps = 0;
    bool done = false;
};

PackCommit::PackCommit(const std::string& writable, const PackInstall::Plan& plan)
    : mState(std::make_unique<State>()) {
    mState->writable = writable;
    mState->plan = plan;
}

PackCommit::~PackCommit() = default;

PackCommit::Next PackCommit::next() const {
    return mState->next;
}

std::size_t PackCommit::stepsTaken() const {
    return mState->steps;
}

PackCommit::Step PackCommit::step() {
    using namespace PackInstall;
    State& s = *mState;
    if (s.next == Next::Finished)
        return s.done ? Step::Done : Step::Failed;
    ++s.steps;
    auto failed = [&s] {
        removeStaging(s.writable);
        s.next = Next::Finished;
        return Step::Failed;
    };
    auto& store = engine::SettingsStore::getInstance();
    switch (s.next) {
        case Next::Journal:
            s.before = readKeys(store);
            s.after = keysAfter(s.before, s.plan);
            s.journal = {s.after.version, {}};
            for (const std::string& name : s.plan.topLevel)
                s.journal.moves.push_back({name, present(s.writable + name)});
            if (!writeJournal(stagingPath(s.writable), s.journal)) {
                log("can not write the install journal");
                return failed();
            }
            s.next = s.journal.moves.empty() ? Next::Keys : Next::Move;
            return Step::More;
        case Next::Move:
            if (!makeMove(s.writable, s.journal.moves, s.journal.moves[s.nextMove]))
                return failed();
            if (++s.nextMove == s.journal.moves.size())
                s.next = Next::Keys;
            return Step::More;
        case Next::Keys:
            // The moves reach the disk before the keys that name them.
            syncFolder(s.writable);
            writeKeys(store, s.after);
            if (!store.flush()) {
                log("can not record the pack; the packs installed before stay");
                writeKeys(store, s.before);
                undoMoves(s.writable, s.journal.moves);
                return failed();
            }
            s.next = Next::CleanUp;
            return Step::More;
        case Next::CleanUp: {
            // The journal goes first: what is left of the staging folder is then plainly stale.
            const std::string staging = stagingPath(s.writable);
            std::error_code error;
            fs::remove(staging + kJournalName, error);
            int budget = kRemovalsPerStep;
            bool removalFailed = false;
            if (!removeSome(staging, budget, removalFailed) && !removalFailed)
                return Step::More;
            s.next = Next::Finished;
            s.done = true;
            return Step::Done;
        }
        case Next::Finished:
            break;
    }
    return s.done ? Step::Done : Step::Failed;
}
