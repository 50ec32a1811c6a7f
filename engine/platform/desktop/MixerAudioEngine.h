#pragma once
// The audio backend of the desktop: short effects through SDL2_mixer. Effects are decoded once
// (on preload or first play) and kept by their full path; each play takes a free mixing channel.
// Without a sound device create() yields null and the caller keeps the silent backend, so a
// machine without sound (a CI runner) plays the game in silence instead of failing.
//
// The mixer cannot change pitch: an effect asked for at another pitch plays at its recorded
// speed (the game only asks for pitch 1). Main thread and worker threads may call it.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioEngine.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioEngine : public AudioEngine {
public:
    // Mixing channels: effects played at once beyond this many are dropped (logged).
    static constexpr int kChannels = 16;

    // Opens the default sound device; null (with a log line) when there is none.
    static std::unique_ptr<MixerAudioEngine> create();
    ~MixerAudioEngine() override;
    MixerAudioEngine(const MixerAudioEngine&) = delete;
    MixerAudioEngine& operator=(const MixerAudioEngine&) = delete;

    void preloadEffect(const std::string& name) override;
    void unloadEffect(const std::string& name) override;
    EffectId playEffect(const std::string& name, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override;

    // Whether the effect of the id is still sounding.
    bool isPlaying(EffectId id) const;
    // Effects decoded and held.
    std::size_t loadedCount() const;

private:
    MixerAudioEngine() = default;
    // The decoded effect for a name, loading it when needed; null when the file is missing or
    // cannot be decoded (logged once per name).
    Mix_Chunk* chunkFor(const std::string& name);
    int channelOf(EffectId id) const;
    void applyVolume(int channel);

    mutable std::mutex mMutex;
    std::unordered_map<std::string, Mix_Chunk*> mChunks;  // by full path
    std::unordered_set<std::string> mReported;            // names already logged as unusable
    struct Channel {
        EffectId id = 0;
        float gain = 1.0f;
    };
    std::vector<Channel> mChannels;
    EffectId mNextId = 1;
    float mVolume = 1.0f;
    bool mPitchReported = false;
};

}  // namespace engine
