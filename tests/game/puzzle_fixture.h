#pragma once
// The real game on the headless platform with the puzzle screen open: an optional catalogue of
// the test's own (levels separated by '|', puzzles by ',', each "ANSWER:picture"), settings
// stored before the launch, and the player's moves through the real touch path.
#include <functional>
#include <string>

#include "engine/io/SettingsStore.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/GameSession.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenProbe.h"
#include "host/automation/ScreenView.h"
#include "host/automation/ScriptRunner.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "state/SettingsKeys.h"
#include "support/TempDir.h"
#include "ui/Utils.h"

struct PuzzleOptions {
    std::string catalogue{};  // empty: the packaged one
    engine::Size frame{768, 1024};
    std::function<void(engine::SettingsStore&)> stored{};  // settings written before the launch
    bool render = false;                                   // composite frames (screenshots need it)
};

class PuzzleFixture {
public:
    explicit PuzzleFixture(PuzzleOptions options = {}) : mSession(sessionOptions(mData, options)) {
        auto& store = engine::SettingsStore::getInstance();
        store.open(mData.path() + "settings.sqlite");
        if (!options.catalogue.empty()) {
            mData.write("custom/puzzlelist.plist", catalogueXml(options.catalogue));
            store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "custom");
        }
        if (options.stored)
            options.stored(store);
        store.close();
        mSession.start();
        mSession.advance(0.1f);
    }

    // Opens the puzzle as the runner's command does and lets its boxes and letters pop in.
    Game* open(int level, int index) {
        ScriptRunner runner(mSession);
        std::string error;
        runner.runLine("open-puzzle " + std::to_string(level) + " " + std::to_string(index), error);
        mSession.advance(2.0f);
        return game();
    }

    Game* game() const { return dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag)); }
    GameSession& session() { return mSession; }
    engine::SettingsStore& store() { return mSession.store(); }
    const TempDir& data() const { return mData; }

    ScreenProbe& probe() { return mProbe; }
    void tapNode(const engine::Node* node) { mProbe.tap(node); }
    // The pool letter showing `letter` (one UTF-8 character) that is in its slot, or null.
    engine::ControlButton* poolLetter(const std::string& letter) const {
        return mProbe.poolLetterInSlot(letter);
    }
    engine::ControlButton* poolLetter(char letter) const {
        return poolLetter(std::string(1, letter));
    }
    // Taps a pool letter and lets it land.
    bool tapLetter(char letter) { return tapLetter(std::string(1, letter)); }
    bool tapLetter(const std::string& letter) {
        engine::ControlButton* button = poolLetter(letter);
        if (!button)
            return false;
        tapNode(button);
        mSession.advance(0.3f);
        return true;
    }
    // Types a UTF-8 text letter by letter.
    bool type(const std::string& letters) {
        for (const std::string& c : PuzzleRules::letterList(letters)) {
            if (!tapLetter(c))
                return false;
        }
        return true;
    }
    // The box of character i and its letter label.
    engine::ControlButton* box(int i) const { return mProbe.box(i); }
    engine::Label* boxLabel(int i) const { return mProbe.boxLabel(i); }
    std::string boxText(int i) const { return mProbe.boxText(i); }
    void tapBox(int i) {
        tapNode(box(i));
        mSession.advance(0.3f);
    }
    // The Continue button once the overlay buttons are in.
    void tapContinue() { tapNode(screenView(game()).continueBtn()); }

    int storedInt(const std::string& key, int fallback = 0) {
        return store().getIntegerForKey(key, fallback);
    }
    bool storedBool(const std::string& key) { return store().getBoolForKey(key, false); }

private:
    static SessionOptions sessionOptions(const TempDir& data, const PuzzleOptions& options) {
        SessionOptions s;
        s.assetsDir = QUIZ_ASSETS_DIR;
        s.dataDir = data.path();
        s.frame = options.frame;
        s.render = options.render;
        return s;
    }

    TempDir mData;
    GameSession mSession;
    ScreenProbe mProbe{mSession};
};
