/*
 * These tests play WAV files made on the spot through a MixerAudioEngine and check its effect ids,
 * its count of decoded files and its log. Files are found through the FileService singleton, so
 * the resource root and search path must be set before an effect is loaded. An id of 0 means that
 * nothing was played. The last two tests check the silent engine that takes over without a sound
 * device, and that the game's own effects can be decoded.
 */
#include <gtest/gtest.h>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/platform/desktop/MixerAudioEngine.h"
#include "shell/AppDelegate.h"
#include "support/DesktopSupport.h"

using namespace engine;
using desktop_test::ScopedEnv;
using desktop_test::TempDir;

namespace {

// SDL's dummy sound device: mixes in real time and plays nowhere.
class MixerAudioTest : public ::testing::Test {
protected:
    // The search path lets tests name an effect without its folder. The long file lasts 30
    // seconds, so it is still playing whenever a test looks, while the short one lasts about 9 ms.
    // The broken file has the RIFF and WAVE marks but no sound chunks.
    void SetUp() override {
        FileService::resetInstance();
        FileService::getInstance().setResourceRoot(root.path());
        FileService::getInstance().setSearchPaths({"sounds"});
        root.write("sounds/long.wav", desktop_test::wavBytes(22050 * 30));
        root.write("sounds/short.wav", desktop_test::wavBytes(200));
        root.write("sounds/broken.wav", "RIFF....WAVEnot a sound at all");
    }
    void TearDown() override { FileService::resetInstance(); }

    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    TempDir root;
    CapturingLog log;
};

}  // namespace

TEST_F(MixerAudioTest, PlaysPreloadedEffectsUntilStoppedAndDecodesEachFileOnce) {
    auto mixer = MixerAudioEngine::create();
    ASSERT_NE(mixer, nullptr);
    mixer->preloadEffect("long.wav");
    mixer->preloadEffect("long.wav");
    EXPECT_EQ(mixer->loadedCount(), 1u) << "one decoded copy per file";

    AudioEngine::EffectId looped = mixer->playEffect("long.wav", true, 1.0f, 0.0f, 1.0f);
    AudioEngine::EffectId panned = mixer->playEffect("short.wav", false, 1.0f, -0.5f, 0.5f);
    EXPECT_NE(looped, 0u);
    EXPECT_NE(panned, 0u);
    EXPECT_NE(looped, panned);
    EXPECT_EQ(mixer->loadedCount(), 2u) << "an effect not preloaded is loaded on its first play";
    EXPECT_TRUE(mixer->isPlaying(looped));

    mixer->stopEffect(looped);
    EXPECT_FALSE(mixer->isPlaying(looped));
    mixer->stopEffect(looped);  // stopping twice is harmless
    // Id 0 is what a failed play returns, so stopping it must be accepted too.
    mixer->stopEffect(0);
    // Volumes are clamped to the range 0 to 1: 3 is stored as 1, and -1 as 0.
    mixer->setEffectsVolume(3.0f);
    EXPECT_EQ(mixer->getEffectsVolume(), 1.0f);
    mixer->setEffectsVolume(-1.0f);
    EXPECT_EQ(mixer->getEffectsVolume(), 0.0f);
}

TEST_F(MixerAudioTest, MissingAndUndecodableEffectsPlayNothingAndAreLoggedOnce) {
    auto mixer = MixerAudioEngine::create();
    ASSERT_NE(mixer, nullptr);
    struct Case {
        const char* name;
        const char* logged;
    };
    for (Case c : {Case{"nowhere.wav", "effect nowhere.wav not found"},
                   Case{"broken.wav", "broken.wav cannot be decoded"}}) {
        log.clear();
        mixer->preloadEffect(c.name);
        EXPECT_EQ(mixer->playEffect(c.name, false, 1.0f, 0.0f, 1.0f), 0u) << c.name;
        EXPECT_EQ(mixer->playEffect(c.name, false, 1.0f, 0.0f, 1.0f), 0u) << c.name;
        // One preload and two plays fail for the same file but leave a single line. The failure
        // has to be remembered, or an effect played often would fill the log.
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << log.lines()[0];
    }
    EXPECT_EQ(mixer->loadedCount(), 0u);
}

TEST_F(MixerAudioTest, MoreEffectsAtOnceThanChannelsDropTheExtraOnes) {
    auto mixer = MixerAudioEngine::create();
    ASSERT_NE(mixer, nullptr);
    // Occupies every channel. The long file is needed here, because a short one could end during
    // the loop and free a channel for the extra effect.
    for (int i = 0; i < MixerAudioEngine::kChannels; ++i) {
        EXPECT_NE(mixer->playEffect("long.wav", false, 1.0f, 0.0f, 1.0f), 0u) << i;
    }
    EXPECT_EQ(mixer->playEffect("long.wav", false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_TRUE(log.contains("no free channel for long.wav"));
    mixer->stopAllEffects();
    EXPECT_NE(mixer->playEffect("long.wav", false, 1.0f, 0.0f, 1.0f), 0u) << "channels freed";
}

TEST_F(MixerAudioTest, WithoutASoundDeviceThereIsNoMixerAndTheGameStaysSilent) {
    // Overrides the fixture's "dummy" for this test only. It is destroyed first, putting "dummy"
    // back before the fixture restores the original value.
    ScopedEnv none("SDL_AUDIODRIVER", "no-such-device");
    auto mixer = MixerAudioEngine::create();
    EXPECT_EQ(mixer, nullptr);
    EXPECT_TRUE(log.contains("effects are silent"));
    // mixer is null here, and installing it must leave the silent engine in charge. That engine
    // still returns a non-zero id, so callers see an effect that seems to play.
    AudioEngine::setInstance(std::move(mixer));
    ASSERT_NE(SilentAudioEngine::current(), nullptr);
    EXPECT_NE(AudioEngine::getInstance()->playEffect("short.wav"), 0u);
}

TEST(MixerPackagedSounds, EveryEffectTheGamePreloadsDecodes) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    CapturingLog log;
    FileService::resetInstance();
    FileService::getInstance().setResourceRoot(QUIZ_ASSETS_DIR);
    FileService::getInstance().setSearchPaths({"sounds"});
    auto mixer = MixerAudioEngine::create();
    ASSERT_NE(mixer, nullptr);
    for (const std::string& effect : AppDelegate::preloadedEffects())
        mixer->preloadEffect(effect);
    // Each file is decoded once, so the counts agree only if every listed effect loads and no name
    // is listed twice.
    EXPECT_EQ(mixer->loadedCount(), AppDelegate::preloadedEffects().size());
    // The message is evaluated only when the check fails, so lines()[0] is not read from an empty
    // list.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
    mixer.reset();
    FileService::resetInstance();
}
