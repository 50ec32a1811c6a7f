#pragma once
// Settings of the installation rather than of the player: where the settings server lives.
// The runner's --server and the desktop build's configuration set it; the code holds no address.
#include <string>

namespace GameConfig {

void setSettingsServerUrl(const std::string& url);
// The base address ("http://127.0.0.1:8080"), without a trailing slash; empty when none is set,
// in which case the settings check is skipped.
const std::string& settingsServerUrl();

}  // namespace GameConfig
