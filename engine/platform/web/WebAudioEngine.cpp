/*
 * Passes effects to the page's audio object by name. The first preload or play reads the file and
 * hands its bytes over; mLoaded records the names handed over, so later plays send only the name
 * and settings. When the page has no audio object, the calls do nothing and a play returns 0.
 */
#include "engine/platform/web/WebAudioEngine.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"

// The page's audio side lives in Module.quizAudio (web/shell/quiz.js).
EM_JS(void, quiz_audio_load, (const char* name, const void* data, int size), {
    if (Module.quizAudio)
        Module.quizAudio.load(UTF8ToString(name), HEAPU8.slice(data, data + size).buffer);
});
EM_JS(int, quiz_audio_play, (const char* name, int loop, float pitch, float pan, float gain), {
    return Module.quizAudio ? Module.quizAudio.play(UTF8ToString(name), !!loop, pitch, pan, gain)
                            : 0;
});
EM_JS(void, quiz_audio_stop, (int id), {
    if (Module.quizAudio)
        Module.quizAudio.stop(id);
});
EM_JS(void, quiz_audio_unload, (const char* name), {
    if (Module.quizAudio)
        Module.quizAudio.unload(UTF8ToString(name));
});
EM_JS(void, quiz_audio_volume, (float volume), {
    if (Module.quizAudio)
        Module.quizAudio.volume(volume);
});

namespace engine {

void WebAudioEngine::preloadEffect(const std::string& name) {
    if (mLoaded.count(name))
        return;
    std::vector<std::uint8_t> bytes = FileService::getInstance().getDataFromFile(name);
    // A missing or empty file is not recorded, so each later play tries, and logs, again.
    if (bytes.empty()) {
        log("audio: effect %s not found", name.c_str());
        return;
    }
    // The page slices its own copy out of the heap, so bytes may be freed on return.
    quiz_audio_load(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    mLoaded.insert(name);
}

void WebAudioEngine::unloadEffect(const std::string& name) {
    // erase returns how many names it removed, so the page hears only of effects it was given.
    if (mLoaded.erase(name))
        quiz_audio_unload(name.c_str());
}

AudioEngine::EffectId WebAudioEngine::playEffect(const std::string& name, bool loop, float pitch,
                                                 float pan, float gain) {
    preloadEffect(name);
    if (!mLoaded.count(name))
        return 0;
    return static_cast<EffectId>(
        quiz_audio_play(name.c_str(), loop ? 1 : 0, pitch, std::clamp(pan, -1.0f, 1.0f), gain));
}

void WebAudioEngine::stopEffect(EffectId id) {
    // 0 is what a failed play returns, so callers may pass that result on unchecked.
    if (id != 0)
        quiz_audio_stop(static_cast<int>(id));
}

void WebAudioEngine::stopAllEffects() {
    quiz_audio_stop(-1);
}

void WebAudioEngine::setEffectsVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    quiz_audio_volume(mVolume);
}

}  // namespace engine
