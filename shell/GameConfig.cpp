/*
 * Holds one process-wide address and strips every trailing slash on entry: "a//" is stored as "a",
 * "/" as empty.
 */
#include "shell/GameConfig.h"

namespace GameConfig {

namespace {
std::string gSettingsServerUrl;
}

void setSettingsServerUrl(const std::string& url) {
    gSettingsServerUrl = url;
    while (!gSettingsServerUrl.empty() && gSettingsServerUrl.back() == '/') {
        gSettingsServerUrl.pop_back();
    }
}

const std::string& settingsServerUrl() {
    return gSettingsServerUrl;
}

}  // namespace GameConfig
