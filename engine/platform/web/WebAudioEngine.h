#pragma once
// The audio backend of the web: effects through the page's Web Audio context. Each effect is read
// through the file service (so the search paths decide which file plays, as everywhere) and
// decoded once by the browser; playing it starts a buffer source with its own gain, pan and rate.
//
// Browsers keep audio silent until the page has been touched: the page resumes the context on the
// first pointer event (see web/shell/quiz.js); effects played before that are dropped silently.
#include <set>
#include <string>

#include "engine/audio/AudioEngine.h"

namespace engine {

class WebAudioEngine : public AudioEngine {
public:
    void preloadEffect(const std::string& name) override;
    void unloadEffect(const std::string& name) override;
    EffectId playEffect(const std::string& name, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return mVolume; }

private:
    std::set<std::string> mLoaded;
    float mVolume = 1.0f;
};

}  // namespace engine
