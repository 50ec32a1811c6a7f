#pragma once
// The audio engine: short sound effects, preloaded by name and played with loop, pitch, pan and
// gain. Names are resolved through the file service's search paths, as every resource is.
//
// One process-wide engine is current. It is the silent backend until a platform installs a
// backend that reaches a sound device; tests read what the silent one was asked to do.
#include <memory>
#include <string>

namespace engine {

class AudioEngine {
public:
    // Identifies one playing effect; 0 is "none" (the effect could not be played).
    using EffectId = unsigned;

    virtual ~AudioEngine() = default;

    // The current engine, never null.
    static AudioEngine* getInstance();
    // Makes engine current and destroys the previous one; null brings back a fresh silent one.
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    // Loads the effect so that its first play does not wait for the file.
    virtual void preloadEffect(const std::string& name) = 0;
    virtual void unloadEffect(const std::string& name) = 0;

    // pitch 1 is the recorded speed, pan runs from -1 (left) to 1 (right), gain 1 is full.
    // The defaults belong to this declaration; backends do not repeat them.
    virtual EffectId playEffect(const std::string& name, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(EffectId id) = 0;
    virtual void stopAllEffects() = 0;

    // The volume of every effect, from 0 to 1; values outside are clamped.
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;
};

}  // namespace engine
