#pragma once
// A pack install as a transaction. The worker unpacks and checks the pack in a staging folder
// under the writable path; the main thread then moves the pack's top-level names into place by
// rename, keeping what they replace inside the staging folder, and records the pack's keys (its
// folders, DOWNLOADED_PLIST_FILE_DIR, RESOURCE_VERSION_CODE, the cleared link) in one store
// transaction, which is the point of no return. A journal written before the first move tells the
// next start which moves to undo when the process died before that transaction, so a failure or
// a kill at any moment leaves either the packs installed before or the new pack, never a mix.
#include <string>
#include <vector>

namespace PackInstall {

// What a staged pack brings, found by the unpack.
struct Plan {
    // Every folder of the pack (named by an entry or on the way to one), in the order first met,
    // relative to the writable path and without a trailing "/".
    std::vector<std::string> folders;
    // The names directly under the pack's root, each moved into place as a whole.
    std::vector<std::string> topLevel;
    // The folder of the pack's catalogue, when it has one inside a folder.
    bool hasCatalogue = false;
    std::string catalogueFolder;
};

// writable + the staging folder + "/", and the tree the pack is unpacked into inside it.
std::string stagingPath(const std::string& writable);
std::string stagedTreePath(const std::string& writable);

// Puts right what an interrupted install left: undoes its moves when its keys were never
// committed, and removes the staging folder. True when no staging folder is left. Runs at start,
// before the catalogue is read, and before every unpack.
bool recover(const std::string& writable);

// Main thread, after the worker staged and checked the pack: moves it into place and commits
// its keys. False when it could not, with everything installed as it was before.
bool commit(const std::string& writable, const Plan& plan);

// The pack folders the store records, in order (empty records left out).
std::vector<std::string> recordedFolders();

}  // namespace PackInstall
