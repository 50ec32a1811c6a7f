/*
 * Plays effects through the shared AudioEngine interface and checks what its silent backend
 * recorded: preloads, plays with their parameters, and running loops. The fixture puts two small
 * files under a temporary resource root so that lookups by name succeed. The file service and the
 * current backend are process-wide, so both are reset before and after each test.
 */
#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "engine/audio/SilentAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/FileService.h"

using namespace engine;
using testing_support::TempDir;

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that the root and the search paths land on fresh state; the two
        // folders are relative to that root.
        FileService::resetInstance();
        FileService::getInstance().setResourceRoot(root.path());
        FileService::getInstance().setSearchPaths({"fonts", "sounds"});
        root.write("sounds/click.wav", "RIFF");
        root.write("sounds/stage_win.wav", "RIFF");
        // Null brings back the default backend. The pointer is fetched after this, since an
        // earlier one could refer to the backend just replaced.
        AudioEngine::setInstance(nullptr);
        silent = SilentAudioEngine::current();
        ASSERT_NE(silent, nullptr);
    }
    void TearDown() override {
        AudioEngine::setInstance(nullptr);
        FileService::resetInstance();
    }

    TempDir root;
    // Not owned, and out of date once another backend is installed; the last test therefore asks
    // current() again.
    SilentAudioEngine* silent = nullptr;
};

}  // namespace

TEST_F(AudioTest, SilentEngineRecordsPreloadsAndPlaysWithTheirParameters) {
    AudioEngine* audio = AudioEngine::getInstance();
    EXPECT_EQ(audio, silent) << "the silent backend is current by default";
    audio->preloadEffect("click.wav");
    audio->preloadEffect("stage_win.wav");
    AudioEngine::EffectId first = audio->playEffect("click.wav");
    // These values have exact binary forms, so plain equality works below. The call before leaves
    // them out and is expected to record no loop, pitch 1, pan 0 and gain 1.
    AudioEngine::EffectId second = audio->playEffect("stage_win.wav", true, 1.5f, -0.5f, 0.25f);

    EXPECT_EQ(silent->preloads(), (std::vector<std::string>{"click.wav", "stage_win.wav"}));
    std::vector<EffectRequest> plays = silent->plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].name, "click.wav");
    EXPECT_EQ(plays[0].fullPath, root / "sounds/click.wav");
    EXPECT_FALSE(plays[0].loop);
    EXPECT_EQ(plays[0].pitch, 1.0f);
    EXPECT_EQ(plays[0].pan, 0.0f);
    EXPECT_EQ(plays[0].gain, 1.0f);
    EXPECT_TRUE(plays[1].loop);
    EXPECT_EQ(plays[1].pitch, 1.5f);
    EXPECT_EQ(plays[1].pan, -0.5f);
    EXPECT_EQ(plays[1].gain, 0.25f);
    // Zero is the id of a play that failed, so a successful one must differ from it.
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);

    silent->clear();
    EXPECT_TRUE(silent->plays().empty());
    EXPECT_TRUE(silent->preloads().empty());
}

TEST_F(AudioTest, AMissingEffectIsRecordedButNotPlayedAndLoggedOnce) {
    CapturingLog logged;
    AudioEngine* audio = AudioEngine::getInstance();
    // SetUp writes no such file. Both calls return 0 and both are recorded, but the second adds no
    // further log line.
    EXPECT_EQ(audio->playEffect("magic_chime.wav"), 0u);
    EXPECT_EQ(audio->playEffect("magic_chime.wav"), 0u);
    EXPECT_EQ(silent->playedNames(),
              (std::vector<std::string>{"magic_chime.wav", "magic_chime.wav"}));
    EXPECT_EQ(silent->plays()[0].fullPath, "");
    EXPECT_EQ(logged.lines(),
              (std::vector<std::string>{"audio: effect magic_chime.wav not found"}));
}

TEST_F(AudioTest, LoopsRunUntilStoppedAndVolumeIsClamped) {
    AudioEngine* audio = AudioEngine::getInstance();
    AudioEngine::EffectId a = audio->playEffect("click.wav", true);
    AudioEngine::EffectId b = audio->playEffect("stage_win.wav", true);
    // Plays once, so its id must not show up in looping().
    audio->playEffect("click.wav");
    EXPECT_EQ(silent->looping(), (std::vector<AudioEngine::EffectId>{a, b}));
    audio->stopEffect(a);
    EXPECT_EQ(silent->looping(), (std::vector<AudioEngine::EffectId>{b}));
    audio->stopAllEffects();
    EXPECT_TRUE(silent->looping().empty());

    const std::pair<float, float> volumes[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {3.0f, 1.0f}};
    for (auto [given, kept] : volumes) {
        audio->setEffectsVolume(given);
        EXPECT_EQ(audio->getEffectsVolume(), kept) << given;
    }
}

TEST_F(AudioTest, AnInstalledBackendBecomesCurrentUntilReset) {
    // The count lives in the test, not in the backend, because it is read again after the backend
    // has been replaced.
    struct Counting : SilentAudioEngine {
        int* plays;
        explicit Counting(int* p) : plays(p) {}
        EffectId playEffect(const std::string& name, bool loop, float pitch, float pan,
                            float gain) override {
            ++*plays;
            // The qualified call keeps the recording of the base class; an unqualified one would
            // call this override again without end.
            return SilentAudioEngine::playEffect(name, loop, pitch, pan, gain);
        }
    };
    int plays = 0;
    AudioEngine::setInstance(std::make_unique<Counting>(&plays));
    AudioEngine::getInstance()->playEffect("click.wav");
    EXPECT_EQ(plays, 1);
    AudioEngine::setInstance(nullptr);
    ASSERT_NE(SilentAudioEngine::current(), nullptr);
    AudioEngine::getInstance()->playEffect("click.wav");
    EXPECT_EQ(plays, 1);
    // One play, not two: the restored backend starts with an empty record.
    EXPECT_EQ(SilentAudioEngine::current()->plays().size(), 1u);
}
