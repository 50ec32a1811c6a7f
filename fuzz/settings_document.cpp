// A settings answer of any shape applies its usable entries and nothing else: no crash, no
// unbounded recursion, whatever the server sends.
#include <cstdint>
#include <string>

#include "engine/io/SettingsStore.h"
#include "fuzz/FuzzSupport.h"
#include "update/SettingsDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    static bool opened = [] {
        auto path = fuzz::scratchFolder("settings_document") / "settings.sqlite";
        return engine::SettingsStore::getInstance().open(path.string());
    }();
    (void)opened;
    std::string text(reinterpret_cast<const char*>(data), size);
    SettingsDocument::apply(text, 1, engine::SettingsStore::getInstance());
    return 0;
}
