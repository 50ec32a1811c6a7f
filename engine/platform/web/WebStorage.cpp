#include "engine/platform/web/WebStorage.h"

#include <emscripten.h>

#include "engine/base/Log.h"

EM_JS(void, quiz_storage_mount, (const char* folder), {
    var path = UTF8ToString(folder);
    try {
        FS.mkdirTree(path);
    } catch (e) {
    }
    FS.mount(IDBFS, {}, path);
    Module.quizStorageFolder = path;
    FS.syncfs(
        true, function(err) { Module._quiz_web_storage_loaded(err ? 0 : 1); });
});
// The folder written to IndexedDB as the file system's own sync does (the same database, keys
// and entries), but in one transaction whose writes are spread over the browser's tasks: each
// task issues the writes of a few milliseconds and the transaction goes on from their callbacks,
// so a pack of many pictures never holds a frame, and a tab closed part-way keeps the copy before.
// What is written is the folder as it stands when the write begins: the commit of a pack waits
// for the write to end before it moves anything.
EM_JS(void, quiz_storage_sync, (), {
    // Told exactly once, whatever fails: a write that never ends would hold every install.
    var reported = false;
    var report = function(ok, err) {
        if (reported)
            return;
        reported = true;
        if (!ok)
            console.warn("storage: writing to IndexedDB failed", err);
        Module._quiz_web_storage_synced(ok ? 1 : 0);
    };
    var mount;
    try {
        mount = FS.lookupPath(Module.quizStorageFolder).node.mount;
    } catch (e) {
        return report(false, e);
    }
    try {
        IDBFS.getLocalSet(
            mount, function(err, local) {
                if (err)
                    return report(false, err);
                // The files as they are now. A file's bytes are taken when it is written; one
                // replaced or removed since keeps the bytes it had.
                var nodes = {};
                Object.keys(local.entries).forEach(function(path) {
                    try {
                        nodes[path] = FS.lookupPath(path).node;
                    } catch (e) {
                    }
                });
                IDBFS.getRemoteSet(
                    mount, function(err, remote) {
                        if (err)
                            return report(false, err);
                        try {
                            var writes = [];
                            Object.keys(local.entries).sort().forEach(function(path) {
                                var was = remote.entries[path];
                                if (nodes[path] &&
                                    (!was || was.timestamp.getTime() !=
                                                 local.entries[path].timestamp.getTime()))
                                    writes.push(
                                        [ path, nodes[path], local.entries[path].timestamp ]);
                            });
                            var removals =
                                Object.keys(remote.entries)
                                    .filter(function(path) { return !local.entries[path]; })
                                    .sort()
                                    .reverse();
                            if (!writes.length && !removals.length)
                                return report(true);
                            var transaction =
                                remote.db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
                            var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
                            // Any failure ends the transaction unwritten: the copy before stays
                            // whole.
                            var ended = false;
                            var end = function(ok, err) {
                                if (!ended) {
                                    ended = true;
                                    report(ok, err);
                                }
                            };
                            transaction.onabort = function() {
                                end(false, transaction.error);
                            };
                            transaction.oncomplete = function() {
                                end(true);
                            };
                            var next = 0;
                            var total = writes.length + removals.length;
                            var issue = function() {
                                try {
                                    var until = performance.now() + 4;
                                    var last = null;
                                    while (next < total && (!last || performance.now() < until)) {
                                        if (next < writes.length) {
                                            var node = writes[next][1];
                                            var entry = {
                                                timestamp : writes[next][2],
                                                mode : node.mode
                                            };
                                            if (FS.isFile(node.mode))
                                                entry.contents =
                                                    MEMFS.getFileDataAsTypedArray(node);
                                            last = store.put(entry, writes[next][0]);
                                        } else {
                                            last = store.delete(removals[next - writes.length]);
                                        }
                                        ++next;
                                    }
                                    if (next < total)
                                        last.onsuccess = issue;
                                } catch (e) {
                                    end(false, e);
                                    try {
                                        transaction.abort();
                                    } catch (ignored) {
                                    }
                                }
                            };
                            issue();
                        } catch (e) {
                            report(false, e);
                        }
                    });
            });
    } catch (e) {
        report(false, e);
    }
});

// The mirror: the file's bytes in base64 under one local-storage key per file path.
EM_JS(int, quiz_storage_mirror_save, (const char* file), {
    var path = UTF8ToString(file);
    try {
        var bytes = FS.readFile(path);
        var text = "";
        for (var i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        localStorage.setItem("quiz-mirror:" + path, btoa(text));
        return 1;
    } catch (e) {
        console.warn("storage: the mirror of " + path + " cannot be written", e);
        return 0;
    }
});
EM_JS(int, quiz_storage_mirror_restore, (const char* file, const char* aside), {
    var path = UTF8ToString(file);
    var kept = null;
    try {
        kept = localStorage.getItem("quiz-mirror:" + path);
    } catch (e) {
    }
    if (!kept)
        return 0;
    try {
        var text = atob(kept);
        var bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; ++i)
            bytes[i] = text.charCodeAt(i);
        if (FS.analyzePath(path).exists)
            FS.rename(path, UTF8ToString(aside));
        FS.writeFile(path, bytes);
        return 1;
    } catch (e) {
        console.warn("storage: the mirror of " + path + " cannot be read", e);
        return 0;
    }
});

namespace engine::WebStorage {

namespace {

std::function<void()> gReady;
bool gWriting = false;
bool gAgain = false;
int gPersisted = 0;

}  // namespace

void mount(const std::string& folder, std::function<void()> ready) {
    gReady = std::move(ready);
    quiz_storage_mount(folder.c_str());
}

void persist() {
    if (gWriting) {
        gAgain = true;
        return;
    }
    gWriting = true;
    // The walk of the folder runs in a task of its own, not in the flush that asked for it.
    emscripten_async_call([](void*) { quiz_storage_sync(); }, nullptr, 0);
}

int persistedCount() {
    return gPersisted;
}

bool writing() {
    return gWriting || gAgain;
}

bool mirror(const std::string& file) {
    return quiz_storage_mirror_save(file.c_str()) != 0;
}

bool restoreMirror(const std::string& file, const std::string& aside) {
    return quiz_storage_mirror_restore(file.c_str(), aside.c_str()) != 0;
}

}  // namespace engine::WebStorage

extern "C" {

EMSCRIPTEN_KEEPALIVE void quiz_web_storage_loaded(int ok) {
    if (!ok)
        engine::log("storage: the saved files could not be read; starting without them");
    if (auto ready = std::move(engine::WebStorage::gReady))
        ready();
}

EMSCRIPTEN_KEEPALIVE void quiz_web_storage_synced(int ok) {
    using namespace engine::WebStorage;
    gWriting = false;
    if (ok)
        ++gPersisted;
    if (gAgain) {
        gAgain = false;
        persist();
    }
}

}  // extern "C"
