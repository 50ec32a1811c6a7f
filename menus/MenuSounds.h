#pragma once
// The menus' tap sound: "click.wav" at pitch 1, pan 0, gain 1, not looped, played only while
// SOUND_ENABLED is true (read at each tap, so a toggle takes effect at once).

namespace MenuSounds {

void playClick();

}  // namespace MenuSounds
