#pragma once
// The audio backend without a sound device: it resolves names as a real backend would, plays
// nothing, and records every preload and play for tests and the automation runner to read.
// Safe to use from several threads.
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace engine {

struct EffectRequest {
    std::string name;      // as the caller gave it
    std::string fullPath;  // what the search paths found; "" when nothing
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;
    AudioEngine::EffectId id = 0;  // 0 when the file was not found
};

class SilentAudioEngine : public AudioEngine {
public:
    // The current engine when it is a silent one, else null.
    static SilentAudioEngine* current();

    void preloadEffect(const std::string& name) override;
    void unloadEffect(const std::string& name) override;
    EffectId playEffect(const std::string& name, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override;

    // Names preloaded, in call order, as given.
    std::vector<std::string> preloads() const;
    // Every play request, in call order.
    std::vector<EffectRequest> plays() const;
    // Names of the effects played, in call order.
    std::vector<std::string> playedNames() const;
    // Looped effects started and not stopped yet.
    std::vector<EffectId> looping() const;
    // Forgets the recorded preloads and plays; the volume stays.
    void clear();

private:
    std::string resolve(const std::string& name);

    mutable std::mutex mMutex;
    std::vector<std::string> mPreloads;
    std::vector<EffectRequest> mPlays;
    std::vector<EffectId> mLooping;
    std::unordered_set<std::string> mReportedMissing;
    EffectId mNextId = 1;
    float mVolume = 1.0f;
};

}  // namespace engine
