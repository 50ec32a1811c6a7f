// A downloaded archive of any shape is unpacked only under the storage path: the target aborts
// when anything appears beside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base/Ref.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "fuzz/FuzzSupport.h"
#include "update/QZXAssetsManager.h"

namespace fs = std::filesystem;

// Both the manager and the settings store outlive a single input, while the storage folder is
// rebuilt for each one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const fs::path& root = fuzz::scratchFolder("pack_unpack");
    const std::string storage = (root / "storage").string() + "/";
    // Set up on the first input only. The pool is drained while `made` still holds a reference, so
    // the manager outlives the drain and is kept for later inputs.
    static engine::RefPtr<QZXAssetsManager> manager = [&] {
        engine::SettingsStore::getInstance().open((root / "settings.sqlite").string());
        engine::FileService::getInstance().setWritablePath(storage);
        engine::RefPtr<QZXAssetsManager> made(QZXAssetsManager::create("", storage));
        engine::AutoreleasePool::drain();
        return made;
    }();
    fs::remove_all(storage);
    fs::create_directories(storage);
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before uncompress() runs.
    std::ofstream(storage + QZXAssetsManager::kTempPackageName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (manager->uncompress())
        manager->installStaged();
    // The prefix test also lets through the companion files SQLite puts beside a database, such as
    // settings.sqlite-journal.
    for (const auto& entry : fs::directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        if (name != "storage" && name.rfind("settings.sqlite", 0) != 0)
            std::abort();
    }
    return 0;
}
