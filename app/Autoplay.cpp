// The autoplay: the game played headless from the start as a player would. It taps Play, the
// level the game is at, then on the puzzle screen the pool letters of the answer it reads from
// the catalogue (now and then a Reveal hint first), waits for the win overlay and taps Continue,
// until it has solved the puzzles asked for. A picture of every screen it passes is saved, and
// one line sums it up.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

#include "app/Options.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/ScreenProbe.h"
#include "host/automation/ScreenView.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "shell/Protocol.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIZ_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QUIZ_ADDRESS_SANITIZER
// From the sanitizer runtime (g++ ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace engine;

namespace {

// The process's resident memory in kilobytes, 0 when it cannot be read.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// The heap bytes in use: exact under the address sanitizer (whose quarantine keeps freed blocks
// resident for a while, so the resident size alone would look like growth), -1 otherwise.
long long heapBytesInUse() {
#ifdef QUIZ_ADDRESS_SANITIZER
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

class Autoplay {
public:
    explicit Autoplay(Options& options) : mOptions(options), mSession(options.session) {}

    int run() {
        auto started = std::chrono::steady_clock::now();
        mSession.start();
        if (!mOptions.shotsDir.empty())
            FileService::getInstance().createDirectory(mOptions.shotsDir);
        int coinsBefore = -1;
        std::string stopped = play(coinsBefore);
        double real =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf(
            "autoplay: %d of %d puzzles solved, coins %d -> %d, %llu frames, %.1f s of game "
            "time in %.1f s, %d pictures%s%s\n",
            mSolved, mOptions.autoplay, coinsBefore, mTotalCoinCount,
            static_cast<unsigned long long>(Director::getInstance()->getTotalFrames()),
            Director::getInstance()->getTotalFrames() / 60.0, real, mShots,
            stopped.empty() ? "" : "; stopped: ", stopped.c_str());
        if (!mOptions.dumpOnExit.empty())
            mSession.dumpToFile(mOptions.dumpOnExit);
        return stopped.empty() ? 0 : 1;
    }

private:
    // Returns why the play stopped early, or "".
    std::string play(int& coinsBefore) {
        if (!until([] { return sceneTag() == protocol::kMainMenuScene; }, 5))
            return "the main menu did not come up";
        mSession.advance(1.0f);
        coinsBefore = mTotalCoinCount;
        shot("main-menu");
        if (!mSession.tapText("Play"))
            return "no Play button on the main menu";
        if (!until([] { return sceneTag() == protocol::kLevelScene; }, 5))
            return "Play did not open the level list";
        mSession.advance(1.0f);
        shot("level-list");
        std::string level = "Level " + std::to_string(mCurrentPuzzleLevel);
        if (!mSession.tapText(level))
            return "no row \"" + level + "\" on the level list";
        if (!until([] { return sceneTag() == protocol::kPuzzleScene; }, 5))
            return level + " did not open the puzzle screen";
        while (mSolved < mOptions.autoplay) {
            if (std::string why = solveOne(); !why.empty())
                return why;
        }
        return {};
    }

    std::string solveOne() {
        if (!until([this] { return lettersReady(); }, 10))
            return "the letters did not come in";
        int level = mCurrentPuzzleLevel, index = mCurrentPuzzleIndex;
        std::string name = std::to_string(level) + "-" + std::to_string(index);
        shot("puzzle-" + name);
        // A hint now and then, as a player who gets stuck would, when the coins pay for it (a
        // Reveal without them opens the coin shop).
        int price = SettingsStore::getInstance().getIntegerForKey(keys::REVEAL_COST_VALUE,
                                                                  keys::kDefaultRevealCost);
        Game* shown = game();
        ControlButton* reveal = shown ? screenView(shown).revealBtn() : nullptr;
        if (mSolved % 3 == 2 && reveal && mTotalCoinCount >= price) {
            mProbe.tap(reveal);
            mSession.advance(1.0f);
            until([this] { return lettersReady(); }, 5);
            shot("hint-" + name);
        }
        const std::vector<std::string> letters =
            PuzzleRules::letterList(PuzzleRules::lettersOf(GameState::answerOf(level, index)));
        int letter = 0;
        for (int i = 0; i < mProbe.answerLength(); ++i) {
            if (!mProbe.box(i))
                continue;
            const std::string wanted =
                letter < static_cast<int>(letters.size()) ? letters[letter] : "?";
            ++letter;
            if (!mProbe.boxText(i).empty())
                continue;
            if (!mProbe.tapPoolLetter(wanted))
                return std::string("no pool letter ") + wanted + " for puzzle " + name;
            mSession.advance(0.3f);
            until(
                [this] {
                    Game* g = game();
                    return !g || !screenView(g).isBusy();
                },
                3);
        }
        if (!until(
                [this] {
                    Game* g = game();
                    return g && screenView(g).isWinShown();
                },
                5))
            return "puzzle " + name + " was not won";
        mSession.advance(2.0f);
        ++mSolved;
        if (mOptions.progress) {
            long resident = residentKilobytes();
            long long heap = heapBytesInUse();
            std::size_t textures = TextureCache::getInstance()->getTotalBytes();
            std::fprintf(stderr,
                         "autoplay: %d solved, resident %ld KB, heap %lld bytes, textures %zu "
                         "bytes\n",
                         mSolved, resident, heap, textures);
            // The same figures for the programs that read them (tools/long-play, bench/memory).
            std::fprintf(stderr,
                         "RECORD autoplay-progress solved=%d resident_kb=%ld heap_bytes=%lld "
                         "texture_bytes=%zu\n",
                         mSolved, resident, heap, textures);
        }
        shot("win-" + name);
        if (!game())
            return "the puzzle screen left before Continue on " + name;
        mProbe.tap(screenView(game()).continueBtn());
        if (!until(
                [this] {
                    Game* g = game();
                    return g && !screenView(g).isWinShown() && !screenView(g).isContinuing();
                },
                5)) {
            return "Continue did not close the win overlay of " + name;
        }
        return {};
    }

    static int sceneTag() {
        Scene* scene = Director::getInstance()->getRunningScene();
        return scene ? scene->getTag() : -1;
    }
    Game* game() const { return mProbe.puzzle(); }

    // Frames until the condition holds; false when it did not within the game seconds given.
    bool until(const std::function<bool()>& done, float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done())
                return true;
            if (mSession.ended())
                return false;
            mSession.frame();
        }
        return done();
    }

    // The puzzle stands ready for letters: the game has settled (no letter or box popping in or
    // flying back after a Continue) on the boxes of the current answer, with no win overlay up.
    bool lettersReady() {
        Game* g = game();
        if (!g || !mProbe.settled() || mProbe.poolSize() == 0)
            return false;
        ScreenView<Game> view(g);
        if (view.isWinShown())
            return false;
        std::string answer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
        std::size_t boxes = 0;
        for (int i = 0; i < mProbe.answerLength(); ++i)
            boxes += mProbe.box(i) ? 1 : 0;
        return view.answer() == answer &&
               boxes == PuzzleRules::letterList(PuzzleRules::lettersOf(answer)).size();
    }
    void shot(const std::string& name) {
        if (mOptions.shotsDir.empty())
            return;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", mShots + 1);
        std::string path = mOptions.shotsDir + "/" + prefix + name + ".png";
        if (mSession.screenshot(path)) {
            ++mShots;
        } else {
            std::cerr << "autoplay: could not write " << path << std::endl;
        }
    }

    Options& mOptions;
    GameSession mSession;
    ScreenProbe mProbe{mSession};
    int mSolved = 0;
    int mShots = 0;
};

}  // namespace

int runAutoplay(Options& options) {
    Autoplay autoplay(options);
    return autoplay.run();
}
