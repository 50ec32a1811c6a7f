#pragma once
// The game's sound effects: played only while the player has sound on (SOUND_ENABLED, read at
// each call, so a toggle takes effect at once), unlooped at pitch 1, pan 0 and gain 1.

namespace ui {

// Whether SOUND_ENABLED is on (off when it was never written).
bool soundOn();
// Plays the effect when sound is on; nothing otherwise.
void playEffect(const char* name);

}  // namespace ui
