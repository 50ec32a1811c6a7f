/*
 * Plays the menus' click after checking the stored sound setting on every call, with false as the
 * fallback value.
 */
#include "menus/MenuSounds.h"

#include "engine/audio/AudioEngine.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"

namespace MenuSounds {

void playClick() {
    if (!engine::SettingsStore::getInstance().getBoolForKey(keys::SOUND_ENABLED, false))
        return;
    engine::AudioEngine::getInstance()->playEffect("click.wav", false, 1.0f, 0.0f, 1.0f);
}

}  // namespace MenuSounds
