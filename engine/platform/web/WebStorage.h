#pragma once
// The browser's persistent storage for the writable path: a folder of the in-memory file system
// mirrored to the page's IndexedDB. mount() loads what an earlier visit kept before the game
// starts; persist() writes the folder back after each settings flush, so a flushed value survives
// a reload and a closed tab.
//
// Writes are coalesced: a persist() while one is being written is written once more when it ends,
// so the last flush always reaches the database and two writes never run at once.
//
// The write to IndexedDB is asynchronous and a tab closed right after a flush can lose it, so a
// small file (the settings store) is also mirrored synchronously into the page's local storage
// after each commit; the next start takes the mirror, the newest committed copy, over the one
// IndexedDB kept.
#include <functional>
#include <string>

namespace engine {

namespace WebStorage {

// Mounts `folder` (created when missing) and reads it back from IndexedDB; calls `ready` once the
// files are there (or, when the database cannot be read, with the folder empty and a log line).
void mount(const std::string& folder, std::function<void()> ready);
// Writes the mounted folder to IndexedDB now, or once more after the write under way.
void persist();
// The writes finished so far (tests and the benchmark read it).
int persistedCount();
// Whether a write to IndexedDB is under way (or asked for after the one under way).
bool writing();

// Copies `file` into the page's local storage now; false (with a log line) when it cannot.
bool mirror(const std::string& file);
// When the page's local storage holds a mirror of `file`, moves the copy IndexedDB kept to
// `aside` and writes the mirror in its place; false when there is no mirror.
bool restoreMirror(const std::string& file, const std::string& aside);

}  // namespace WebStorage

}  // namespace engine
