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
    FS.syncfs(
        true, function(err) { Module._quiz_web_storage_loaded(err ? 0 : 1); });
});
EM_JS(void, quiz_storage_sync, (), {
    FS.syncfs(
        false, function(err) {
            if (err)
                console.warn("storage: writing to IndexedDB failed", err);
            Module._quiz_web_storage_synced(err ? 0 : 1);
        });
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
    quiz_storage_sync();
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
