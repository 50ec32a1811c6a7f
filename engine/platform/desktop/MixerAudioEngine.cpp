/*
 * Plays short effects on SDL_mixer channels and hands out ids for them. A name is resolved to a
 * full path, the path to a decoded chunk held in a map, and the chunk is started on a channel
 * whose slot in mChannels records the id and gain. Later calls search the slots for the id, so an
 * id whose channel has been reused matches nothing. The public methods take mMutex, which is not
 * recursive; the private helpers expect it to be held already.
 */
#include "engine/platform/desktop/MixerAudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"

namespace engine {

namespace {
// The sound library behind SDL writes its own lines to standard error while it looks for a
// device; the game says in one line of its own what came of it, so those lines are held back
// while the device opens.
class QuietStandardError {
public:
    QuietStandardError() {
        // Text buffered before this point belongs on the real standard error, so it is written out
        // before the descriptor changes.
        std::fflush(stderr);
        mSaved = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirected only if the original was saved, since otherwise it could not be put back.
        if (mSaved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError() {
        // Flushed while the descriptor still points at /dev/null; otherwise the held-back text
        // would appear after the restore.
        std::fflush(stderr);
        if (mSaved >= 0) {
            ::dup2(mSaved, STDERR_FILENO);
            ::close(mSaved);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int mSaved = -1;
};

// Opens the device; the reason of a failure in `why`.
bool openDevice(std::string& why) {
    // Lives until the function returns, on failure too, so the caller's log line comes after
    // standard error is restored.
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound device (") + SDL_GetError() + ")";
        return false;
    }
    // 44100 Hz stereo in buffers of 1024 sample frames, about 23 ms each.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = std::string("the sound device cannot be opened (") + Mix_GetError() + ")";
        // Balances the successful init above; the reason was copied before this call could change
        // it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}
}  // namespace

std::unique_ptr<MixerAudioEngine> MixerAudioEngine::create() {
    std::string why;
    if (!openDevice(why)) {
        log("audio: %s; effects are silent", why.c_str());
        return nullptr;
    }
    std::unique_ptr<MixerAudioEngine> engine(new MixerAudioEngine());
    int channels = Mix_AllocateChannels(kChannels);
    // Slot i describes mixer channel i, so the table takes the count actually granted. A negative
    // count would turn into a huge size.
    engine->mChannels.resize(static_cast<std::size_t>(std::max(channels, 0)));
    return engine;
}

MixerAudioEngine::~MixerAudioEngine() {
    // Order matters: silence all channels, free the chunks they used, close the device, then
    // release the subsystem.
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : mChunks)
        Mix_FreeChunk(chunk);
    mChunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioEngine::chunkFor(const std::string& name) {
    std::string path = FileService::getInstance().fullPathForFilename(name);
    if (path.empty()) {
        // Only the log line is limited to once per name; the failure is not remembered, so a file
        // that appears later still loads.
        if (mReported.insert(name).second)
            log("audio: effect %s not found", name.c_str());
        return nullptr;
    }
    if (auto it = mChunks.find(path); it != mChunks.end())
        return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk == nullptr) {
        if (mReported.insert(name).second) {
            log("audio: effect %s cannot be decoded (%s)", path.c_str(), Mix_GetError());
        }
        return nullptr;
    }
    mChunks.emplace(path, chunk);
    return chunk;
}

void MixerAudioEngine::preloadEffect(const std::string& name) {
    std::lock_guard lock(mMutex);
    chunkFor(name);
}

void MixerAudioEngine::unloadEffect(const std::string& name) {
    std::lock_guard lock(mMutex);
    std::string path = FileService::getInstance().fullPathForFilename(name);
    // An unresolved name gives an empty path, which chunkFor never stores, so nothing is found and
    // the call does nothing.
    auto it = mChunks.find(path);
    if (it == mChunks.end())
        return;
    // A chunk still sounding must not be freed under the mixer.
    for (int channel = 0; channel < static_cast<int>(mChannels.size()); ++channel) {
        if (Mix_GetChunk(channel) == it->second)
            Mix_HaltChannel(channel);
    }
    Mix_FreeChunk(it->second);
    mChunks.erase(it);
}

AudioEngine::EffectId MixerAudioEngine::playEffect(const std::string& name, bool loop, float pitch,
                                                   float pan, float gain) {
    std::lock_guard lock(mMutex);
    Mix_Chunk* chunk = chunkFor(name);
    if (chunk == nullptr)
        return 0;
    if (pitch != 1.0f && !mPitchReported) {
        mPitchReported = true;
        log("audio: pitch %g asked for; effects play at their recorded speed", pitch);
    }
    // The first -1 asks for any free channel; a loop count of -1 repeats until halted and 0 plays
    // once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(mChannels.size())) {
        log("audio: no free channel for %s", name.c_str());
        return 0;
    }
    mChannels[channel] = {mNextId++, std::clamp(gain, 0.0f, 1.0f)};
    applyVolume(channel);
    // Pan 0 is the centre: both sides at full level (which also clears an earlier effect's pan
    // on this channel).
    float p = std::clamp(pan, -1.0f, 1.0f);
    // The side away from the pan is lowered and the other stays full: pan 0.5 gives left 255 x 0.5
    // = 127.5, rounded to 128, and right 255.
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
    return mChannels[channel].id;
}

int MixerAudioEngine::channelOf(EffectId id) const {
    // 0 marks an empty or stopped slot, so searching for it would wrongly match one.
    if (id == 0)
        return -1;
    for (int channel = 0; channel < static_cast<int>(mChannels.size()); ++channel) {
        if (mChannels[channel].id == id)
            return channel;
    }
    return -1;
}

void MixerAudioEngine::applyVolume(int channel) {
    // Gain 0.5 at effects volume 0.5 gives 0.5 x 0.5 x 128 = 32.
    float level = mChannels[channel].gain * mVolume * MIX_MAX_VOLUME;
    Mix_Volume(channel, static_cast<int>(std::lround(level)));
}

void MixerAudioEngine::stopEffect(EffectId id) {
    std::lock_guard lock(mMutex);
    int channel = channelOf(id);
    if (channel < 0)
        return;
    Mix_HaltChannel(channel);
    mChannels[channel].id = 0;
}

void MixerAudioEngine::stopAllEffects() {
    std::lock_guard lock(mMutex);
    Mix_HaltChannel(-1);
    for (Channel& channel : mChannels)
        channel.id = 0;
}

void MixerAudioEngine::setEffectsVolume(float volume) {
    std::lock_guard lock(mMutex);
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    // The gains are kept per slot so that sounding effects can be rescaled here without losing
    // their own level.
    for (int channel = 0; channel < static_cast<int>(mChannels.size()); ++channel) {
        applyVolume(channel);
    }
}

float MixerAudioEngine::getEffectsVolume() const {
    std::lock_guard lock(mMutex);
    return mVolume;
}

bool MixerAudioEngine::isPlaying(EffectId id) const {
    std::lock_guard lock(mMutex);
    int channel = channelOf(id);
    // A slot keeps its id after the effect runs out, so the mixer must be asked as well.
    return channel >= 0 && Mix_Playing(channel) != 0;
}

std::size_t MixerAudioEngine::loadedCount() const {
    std::lock_guard lock(mMutex);
    return mChunks.size();
}

}  // namespace engine
