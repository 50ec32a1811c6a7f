/*
 * Gates each effect through the stored setting, so the audio engine is not even fetched while
 * sound is off.
 */
#include "ui/Sound.h"

#include "engine/audio/AudioEngine.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"

namespace ui {

bool soundOn() {
    return engine::SettingsStore::getInstance().getBoolForKey(keys::SOUND_ENABLED, false);
}

void playEffect(const char* name) {
    if (soundOn())
        engine::AudioEngine::getInstance()->playEffect(name, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace ui
