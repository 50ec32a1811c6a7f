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
