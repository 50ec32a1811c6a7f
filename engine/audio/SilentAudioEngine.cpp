/*
 * Keeps the process-wide audio engine and implements the backend that records requests instead of
 * sounding them. A play resolves its name, receives an id if a file was found, and joins the list
 * that tests read back. One mutex guards the records, the id counter and the volume, and the
 * readers return copies, so their results stay valid while later calls add more.
 */
#include "engine/audio/SilentAudioEngine.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"

namespace engine {

namespace {
std::unique_ptr<AudioEngine>& currentEngine() {
    // Built on the first call, so an engine is there before any platform installs one.
    static std::unique_ptr<AudioEngine> engine = std::make_unique<SilentAudioEngine>();
    return engine;
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    return currentEngine().get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    // The assignment destroys the previous engine, so pointers obtained earlier from getInstance
    // must not be used after it.
    currentEngine() = engine ? std::move(engine) : std::make_unique<SilentAudioEngine>();
}

SilentAudioEngine* SilentAudioEngine::current() {
    return dynamic_cast<SilentAudioEngine*>(AudioEngine::getInstance());
}

// Logged once per name: a missing sound is a packaging fault, not something to repeat per tap.
std::string SilentAudioEngine::resolve(const std::string& name) {
    std::string path = FileService::getInstance().fullPathForFilename(name);
    // insert reports true only for a name not yet in the set, and names that were found never
    // enter it. Callers already hold mMutex; resolve must not lock it again, as std::mutex is not
    // recursive.
    if (path.empty() && mReportedMissing.insert(name).second) {
        log("audio: effect %s not found", name.c_str());
    }
    return path;
}

void SilentAudioEngine::preloadEffect(const std::string& name) {
    std::lock_guard lock(mMutex);
    resolve(name);
    // Recorded even when the name did not resolve.
    mPreloads.push_back(name);
}

// Preloading stores only the name, so there is nothing to release, and the record of preloads
// stays.
void SilentAudioEngine::unloadEffect(const std::string& name) {}

AudioEngine::EffectId SilentAudioEngine::playEffect(const std::string& name, bool loop, float pitch,
                                                    float pan, float gain) {
    std::lock_guard lock(mMutex);
    EffectRequest request{.name = name,
                          .fullPath = resolve(name),
                          .loop = loop,
                          .pitch = pitch,
                          .pan = pan,
                          .gain = gain};
    if (!request.fullPath.empty()) {
        // Ids are used up only by files that were found: a missing effect between two good ones
        // keeps id 0, and the good ones get 1 and 2.
        request.id = mNextId++;
        if (loop)
            mLooping.push_back(request.id);
    }
    // Failed requests are recorded too, so playedNames also lists effects that were not found.
    mPlays.push_back(request);
    return request.id;
}

void SilentAudioEngine::stopEffect(EffectId id) {
    std::lock_guard lock(mMutex);
    // Only looped effects are tracked, so the id of a one-shot effect, or 0, removes nothing.
    mLooping.erase(std::remove(mLooping.begin(), mLooping.end(), id), mLooping.end());
}

void SilentAudioEngine::stopAllEffects() {
    std::lock_guard lock(mMutex);
    mLooping.clear();
}

void SilentAudioEngine::setEffectsVolume(float volume) {
    std::lock_guard lock(mMutex);
    mVolume = std::clamp(volume, 0.0f, 1.0f);
}

float SilentAudioEngine::getEffectsVolume() const {
    std::lock_guard lock(mMutex);
    return mVolume;
}

std::vector<std::string> SilentAudioEngine::preloads() const {
    std::lock_guard lock(mMutex);
    return mPreloads;
}

std::vector<EffectRequest> SilentAudioEngine::plays() const {
    std::lock_guard lock(mMutex);
    return mPlays;
}

std::vector<std::string> SilentAudioEngine::playedNames() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> names;
    for (const EffectRequest& play : mPlays)
        names.push_back(play.name);
    return names;
}

std::vector<AudioEngine::EffectId> SilentAudioEngine::looping() const {
    std::lock_guard lock(mMutex);
    return mLooping;
}

void SilentAudioEngine::clear() {
    std::lock_guard lock(mMutex);
    mPreloads.clear();
    mPlays.clear();
    mLooping.clear();
    // A missing effect can be logged again after this. mNextId runs on, so ids from before the
    // clear are not handed out anew.
    mReportedMissing.clear();
}

}  // namespace engine
