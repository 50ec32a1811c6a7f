// The tap storm. Sections:
//   1. the run's start: data folder, stored state and catalogue drawn from the seed
//   2. the player: what can be tapped, and one random step
//   3. the host: answers drawn for every request, given at once, late, twice or never
//   4. the checks after every step
//   5. the check after every answer: a reward on record is paid exactly once
#include "host/automation/TapStorm.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "dialogs/HelpLayer.h"
#include "engine/base/Random.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Transition.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/MenuItem.h"
#include "host/HostApplication.h"
#include "host/HostQuestions.h"
#include "host/automation/CompactCatalogue.h"
#include "host/automation/GameSession.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenProbe.h"
#include "host/automation/ScreenView.h"
#include "puzzle/Game.h"
#include "puzzle/PuzzleRules.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/PurchaseInFlight.h"
#include "state/SettingsKeys.h"

using namespace engine;

namespace {

// Small catalogues reach the last level, and so the replays, within one run.
const char* const kSmallCatalogues[] = {
    "CAT:pz_cat,DOG:pz_dog,COW:pz_cow|OWL:pz_owl,BEE:pz_bee",
    "ICE CREAM:pz_ice_cream,HOT_DOG:pz_hot_dog|ANT:pz_ant|APPLE:pz_apple",
};
const int kStartCoins[] = {0, 4, 19, 45, 100, 1000, 999999990};

std::string titleOf(const ControlButton* button) {
    return button->getTitleForState(Control::State::NORMAL);
}

// Whether the node or anything below it runs an action (a pop-in, flight, zoom or fade).
bool isMoving(Node* node) {
    if (!node)
        return false;
    if (node->getNumberOfRunningActions() > 0)
        return true;
    for (Node* child : node->getChildren()) {
        if (isMoving(child))
            return true;
    }
    return false;
}

class Storm {
public:
    Storm(std::uint64_t seed, const StormOptions& options)
        : mSeed(seed), mOptions(options), mRandom(seed), mSession(sessionOptions()) {}

    StormResult run() {
        seedRandomEngine(static_cast<std::uint32_t>(mSeed));
        srand48(static_cast<long>(mSeed));
        prepareStore();
        mSession.start();
        // Every seventh seed plays as the page does, where a screen's fade waits for its pictures
        // (taps meanwhile dropped); drawn from the seed alone, as keen runs are below.
        Director::getInstance()->setTransitionsWaitForPictures(mSeed % 7 == 3);
        mSession.advance(0.1f);
        startLedger();
        mHighestLevel = storedLevel();
        // Every fifth seed; drawn from the seed alone, so the other runs replay as they did before
        // keen runs were added.
        mKeen = mSeed % 5 == 4;
        StormResult result;
        result.seed = mSeed;
        for (int step = 1; step <= mOptions.steps && !mSession.ended(); ++step) {
            mStep = step;
            playStep();
            answerHost();
            check();
            result.steps = step;
        }
        result.violations = std::move(mViolations);
        result.requests = mRequests;
        result.wins = mWins;
        result.ratingRequests = mRatingRequests;
        result.helpRequests = mHelpRequests;
        result.settled = mSettled;
        result.paid = mPaid;
        result.credited = CoinLedger::totals().credited;
        result.charged = CoinLedger::totals().charged;
        return result;
    }

private:
    // --- 1. the run's start ---------------------------------------------------------------------

    SessionOptions sessionOptions() {
        SessionOptions s;
        s.assetsDir = mOptions.assetsDir;
        s.dataDir = mOptions.workDir + "/storm-" + std::to_string(mSeed) + "/";
        std::filesystem::remove_all(s.dataDir);
        std::filesystem::create_directories(s.dataDir);
        s.render = false;
        return s;
    }

    int draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    bool chance(double p) { return std::bernoulli_distribution(p)(mRandom); }

    // A first run, or a returning player with coins, progress, offers and pack amounts drawn.
    void prepareStore() {
        if (chance(0.25))
            return;
        SettingsStore& store = SettingsStore::getInstance();
        store.open(mSession.options().dataDir + SettingsStore::kFileName);
        store.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
        store.setIntegerForKey(keys::TOTAL_COIN_COUNT,
                               kStartCoins[draw(0, std::size(kStartCoins) - 1)]);
        if (chance(0.4)) {
            const char* catalogue = kSmallCatalogues[draw(0, std::size(kSmallCatalogues) - 1)];
            std::filesystem::create_directories(mSession.options().dataDir + "storm");
            std::ofstream(mSession.options().dataDir + "storm/puzzlelist.plist")
                << compactCatalogueXml(catalogue);
            store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "storm");
        }
        store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, draw(1, 3));
        store.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, chance(0.5));
        store.setBoolForKey(keys::GAME_SCENE_SUBSCRIBE_US_OFFER, chance(0.5));
        store.setBoolForKey(keys::GAME_SCENE_GPLUS_SHARE_OFFER, chance(0.5));
        // Now and then a settings document's pack amount far too large, or not positive.
        if (chance(0.1))
            store.setIntegerForKey("Coin" + std::to_string(draw(1, 5)) + "_Amount",
                                   chance(0.5) ? 2147483647 : -draw(0, 100));
        store.flush();
        store.close();
    }

    // --- 2. the player --------------------------------------------------------------------------

    // Every button, widget and menu item that can be seen on the running scene (the incoming
    // scene during a transition, whose buttons a player taps as soon as they appear).
    std::vector<Node*> tappable() {
        Node* root = Director::getInstance()->getRunningScene();
        if (auto* transition = dynamic_cast<TransitionScene*>(root))
            root = transition->getInScene();
        std::vector<Node*> found;
        if (root)
            collect(root, found);
        return found;
    }
    void collect(Node* node, std::vector<Node*>& found) {
        if (!node->isVisible() || node->getScaleX() == 0 || node->getScaleY() == 0)
            return;
        auto* widget = dynamic_cast<Widget*>(node);
        if ((widget && widget->isTouchEnabled()) || dynamic_cast<MenuItem*>(node)) {
            if (SceneDump::isOnScreen(node))
                found.push_back(node);
        }
        for (Node* child : node->getChildren())
            collect(child, found);
    }
    void tapNode(Node* node) { mProbe.tap(node); }
    Game* runningGame() const { return mProbe.puzzle(); }

    // The pool letter the next empty box wants, as a player who knows the answer taps it.
    ControlButton* nextRightLetter(Game* game) {
        ScreenView<Game> view(game);
        std::vector<std::string> letters =
            PuzzleRules::letterList(PuzzleRules::lettersOf(view.answer()));
        std::size_t box = 0;
        for (int i = 0; i < mProbe.answerLength(); ++i) {
            if (!mProbe.box(i))
                continue;
            if (mProbe.boxLabel(i) && mProbe.boxText(i).empty() && box < letters.size()) {
                for (const QuestionBtn& q : view.questionBtns()) {
                    if (q.button && q.button->isVisible() && titleOf(q.button) == letters[box])
                        return q.button;
                }
                return nullptr;
            }
            ++box;
        }
        return nullptr;
    }

    void playStep() {
        const int kind = draw(0, 99);
        Game* game = runningGame();
        // Some runs know the answers better, so more of their puzzles reach the win overlay,
        // its offers and the next level.
        if (game && mKeen && chance(0.3)) {
            if (ControlButton* letter = nextRightLetter(game))
                tapNode(letter);
        } else if (kind < 55) {
            std::vector<Node*> targets = tappable();
            if (!targets.empty())
                tapNode(targets[draw(0, static_cast<int>(targets.size()) - 1)]);
        } else if (kind < 80 && game) {
            if (ControlButton* letter = nextRightLetter(game))
                tapNode(letter);
        } else if (kind < 85) {
            Size size = Director::getInstance()->getVisibleSize();
            Vec2 origin = Director::getInstance()->getVisibleOrigin();
            mSession.tap(origin + Vec2(draw(0, static_cast<int>(size.width)),
                                       draw(0, static_cast<int>(size.height))));
        } else if (kind < 93) {
            mSession.pressBack();
        } else if (kind < 95) {
            mSession.enterBackground();
            mSession.frame();
            mSession.enterForeground();
        } else {
            unaskedAnswer();
        }
        // Mostly a few frames, so taps land inside the animations; now and then a long wait.
        const int frames = chance(0.15) ? draw(30, 200) : draw(0, 12);
        for (int i = 0; i < frames && !mSession.ended(); ++i)
            mSession.frame();
    }

    // --- 3. the host ----------------------------------------------------------------------------

    struct Answer {
        int due;    // the step it is given after
        int entry;  // 0 purchase, 1 bonus, 2 exit, 3 alert
        int value;
    };

    // Gives the answer through its entry point, and checks what it settled and paid.
    void give(const Answer& answer) {
        const Ledger before = ledger();
        switch (answer.entry) {
            case 0:
                HostApplication::answerPurchase(answer.value);
                break;
            case 1:
                HostApplication::answerBonus(answer.value);
                break;
            case 2:
                HostApplication::answerExit(answer.value);
                break;
            default:
                HostApplication::answerAlert(answer.value);
                break;
        }
        if (!mSession.ended())
            checkAnswer(before, answer);
    }

    // The entry point a host answers a request through: the rating and help requests through
    // either status entry point.
    int entryFor(int code) {
        if (code == protocol::kPurchaseRequest)
            return 0;
        if (code == protocol::kExitRequest)
            return 2;
        if (code == protocol::kRateWithRewardRequest || code == protocol::kRateRequest ||
            code == protocol::kHelpRequest)
            return draw(0, 1);
        return 1;
    }

    // Every new request gets its answers drawn: at once, late, twice, or never.
    void answerHost() {
        const std::vector<int> codes = mSession.host().codes();
        for (std::size_t i = mCodesSeen; i < codes.size(); ++i) {
            const int code = codes[i];
            // Screen and progress notices ask for no answer.
            if (!HostQuestions::isQuestion(code))
                continue;
            ++mRequests;
            mRatingRequests += code == protocol::kRateWithRewardRequest;
            mHelpRequests += code == protocol::kHelpRequest;
            // Leaving is answered "stay" but rarely, which ends the run.
            const int value =
                code == protocol::kExitRequest ? (chance(0.05) ? 1 : 0) : (chance(0.6) ? 1 : 0);
            const int mode = draw(0, 9);
            const int entry = entryFor(code);
            if (mode <= 4) {
                mAnswers.push_back({mStep, entry, value});
            } else if (mode <= 6) {
                mAnswers.push_back({mStep + draw(1, 20), entry, value});
            } else if (mode <= 8) {
                mAnswers.push_back({mStep, entry, value});
                mAnswers.push_back({mStep + draw(0, 5), entry, draw(0, 1)});
            }
        }
        mCodesSeen = codes.size();
        std::vector<Answer> due;
        for (auto it = mAnswers.begin(); it != mAnswers.end();) {
            if (it->due <= mStep) {
                due.push_back(*it);
                it = mAnswers.erase(it);
            } else {
                ++it;
            }
        }
        for (const Answer& answer : due) {
            if (mSession.ended())
                return;
            give(answer);
        }
    }

    // An answer nobody asked for, on any entry point but the exit question's.
    void unaskedAnswer() {
        static const int kEntries[] = {0, 1, 3};
        give({mStep, kEntries[draw(0, 2)], draw(0, 1)});
    }

    // --- 4. the checks --------------------------------------------------------------------------

    void violation(const std::string& what) { mViolations.push_back({mStep, what}); }

    int storedLevel() {
        return SettingsStore::getInstance().getIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 1);
    }

    // The balance the ledger's totals count from: the one of the last load of the game state.
    void startLedger() {
        const CoinLedger::Totals totals = CoinLedger::totals();
        mStartBalance = CoinLedger::balance() - totals.credited + totals.charged;
        mLastTotals = totals;
    }

    void checkLedger(int balance) {
        const CoinLedger::Totals totals = CoinLedger::totals();
        // A reload of the game state starts the totals again.
        if (totals.credited < mLastTotals.credited || totals.charged < mLastTotals.charged)
            startLedger();
        mLastTotals = totals;
        const long long expected = mStartBalance + totals.credited - totals.charged;
        if (balance != expected)
            violation("balance " + std::to_string(balance) + " != start " +
                      std::to_string(mStartBalance) + " + credited " +
                      std::to_string(totals.credited) + " - charged " +
                      std::to_string(totals.charged));
    }

    void check() {
        if (mSession.ended())
            return;
        const int balance = mTotalCoinCount;
        if (balance != CoinLedger::balance())
            violation("balance " + std::to_string(balance) + " != the ledger's " +
                      std::to_string(CoinLedger::balance()));
        checkLedger(balance);
        if (balance < 0 || balance > GameState::kMaxCoins)
            violation("balance " + std::to_string(balance) + " outside 0..1000000000");
        const int stored = SettingsStore::getInstance().getIntegerForKey(keys::TOTAL_COIN_COUNT,
                                                                         keys::kDefaultCoins);
        if (stored != balance)
            violation("stored balance " + std::to_string(stored) + " != balance " +
                      std::to_string(balance));
        const int level = storedLevel();
        if (level < mHighestLevel)
            violation("TOTAL_LEVEL_SOLVED went down from " + std::to_string(mHighestLevel) +
                      " to " + std::to_string(level));
        mHighestLevel = std::max(mHighestLevel, level);
        if (Game* game = runningGame())
            checkPuzzle(game);
    }

    void checkPuzzle(Game* game) {
        ScreenView<Game> view(game);
        if (view.isWinShown() && !mWinCounted)
            ++mWins;
        mWinCounted = view.isWinShown();
        if (!view.pictureFrame())
            return;
        int pictures = 0;
        bool moving = false;
        for (Node* child : view.pictureFrame()->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (!sprite || !sprite->getTexture())
                continue;
            ++pictures;
            moving = moving || isMoving(sprite);
        }
        // While pictures grow or shrink two stand in the frame; once all stand still, one does.
        if (!moving && pictures != 1)
            violation(std::to_string(pictures) + " puzzle pictures in the frame");
        // Only a puzzle ready for play is judged: not while the win overlay is up or leaving.
        const bool overlay = view.isWinShown() || view.isContinuing() ||
                             (view.winLayer() && view.winLayer()->isVisible());
        if (view.isBusy() || view.isSettingUp() || overlay || view.isSolving() ||
            !view.letterPool() || isMoving(view.letterPool()) || isMoving(view.answerRow()))
            return;
        checkSolvable(game);
    }

    // A puzzle ready for play holds every letter of its answer among the pool letters still in
    // the game (in their slots or in the boxes).
    void checkSolvable(Game* game) {
        const std::string answer = GameState::answerOf(mCurrentPuzzleLevel, mCurrentPuzzleIndex);
        std::map<std::string, int> missing;
        for (const std::string& letter : PuzzleRules::letterList(PuzzleRules::lettersOf(answer)))
            ++missing[letter];
        std::string pool, boxes;
        for (const QuestionBtn& q : screenView(game).questionBtns()) {
            if (q.button && q.button->isVisible() && q.button->getScale() > 0.99f) {
                --missing[titleOf(q.button)];
                pool += titleOf(q.button).empty() ? "." : titleOf(q.button);
            }
        }
        for (int i = 0; i < mProbe.answerLength(); ++i) {
            if (!mProbe.box(i))
                continue;
            const std::string shown = mProbe.boxText(i);
            --missing[shown];
            boxes += shown.empty() ? "_" : shown;
        }
        for (const auto& [letter, count] : missing) {
            if (count > 0) {
                violation("puzzle " + std::to_string(mCurrentPuzzleLevel) + "-" +
                          std::to_string(mCurrentPuzzleIndex) + " \"" + answer +
                          "\" cannot be solved: no " + letter + " left (pool " + pool + ", boxes " +
                          boxes + ")");
                return;
            }
        }
    }

    // --- 5. a reward on record is paid exactly once ----------------------------------------------

    using Kind = PurchaseInFlight::Kind;
    static constexpr int kKinds = std::size(PurchaseInFlight::kKinds);

    // What an answer may change: the records in flight, what decides whether a settled one pays,
    // the request the bridge holds, and the ledger.
    struct Ledger {
        PurchaseInFlight records[kKinds];
        bool rateGiven = false;
        bool helpAsked = false;  // the flag of the help record's network
        int pending = 0;
        int balance = 0;
        CoinLedger::Totals totals;
    };

    static Ledger ledger() {
        Ledger l;
        SettingsStore& store = SettingsStore::getInstance();
        for (int k = 0; k < kKinds; ++k)
            l.records[k] = PurchaseInFlight::load(PurchaseInFlight::kKinds[k]);
        l.rateGiven = store.getBoolForKey(keys::GAME_RATE_GIVEN, false);
        const char* asked = HelpLayer::askedKeyForItem(l.records[index(Kind::Help)].item);
        l.helpAsked = asked && store.getBoolForKey(asked, false);
        l.pending = staticPointer ? staticPointer->type : 0;
        l.balance = CoinLedger::balance();
        l.totals = CoinLedger::totals();
        return l;
    }

    static int index(Kind kind) { return static_cast<int>(kind); }
    static const char* nameOf(Kind kind) {
        static const char* const kNames[] = {"pack", "offer", "rating", "help"};
        return kNames[index(kind)];
    }
    // The kind of record a request code keeps; -1 for a request without one.
    static int kindOfCode(int code) {
        switch (code) {
            case protocol::kPurchaseRequest:
                return index(Kind::Pack);
            case protocol::kOfferRequest:
                return index(Kind::Offer);
            case protocol::kRateWithRewardRequest:
                return index(Kind::Rating);
            case protocol::kHelpRequest:
                return index(Kind::Help);
            default:
                return -1;
        }
    }

    // The records the bridge may route an answer to, in its order: the pending request when it
    // is of the entry point's kind or one either entry point answers; otherwise the entry point's
    // own kind, a rating or help request, and last the pending one.
    static std::vector<int> routes(const Ledger& l, int entry) {
        const int own = entry == 0 ? protocol::kPurchaseRequest : protocol::kOfferRequest;
        const bool hears = l.pending == own || l.pending == protocol::kRateWithRewardRequest ||
                           l.pending == protocol::kRateRequest ||
                           l.pending == protocol::kHelpRequest;
        if (hears)
            return {kindOfCode(l.pending)};
        return {kindOfCode(own), index(Kind::Rating), index(Kind::Help), kindOfCode(l.pending)};
    }

    void checkAnswer(const Ledger& before, const Answer& answer) {
        const Ledger after = ledger();
        const long long paid = after.totals.credits - before.totals.credits;
        std::vector<int> settled;
        for (int k = 0; k < kKinds; ++k) {
            if (before.records[k].inFlight() && !after.records[k].inFlight())
                settled.push_back(k);
        }
        const std::string what = "answer " + std::to_string(answer.value) + " through entry " +
                                 std::to_string(answer.entry) + " (pending " +
                                 std::to_string(before.pending) + ")";
        const bool status = answer.entry <= 1 && (answer.value == protocol::kStatusFailed ||
                                                  answer.value == protocol::kStatusDone);
        if (settled.size() > 1)
            violation(what + " settled " + std::to_string(settled.size()) + " records");
        if (settled.empty()) {
            if (paid != 0)
                violation(what + " settled nothing and paid " + std::to_string(paid) + " times");
            // The first record in flight among its routes should have heard it.
            for (int k : status ? routes(before, answer.entry) : std::vector<int>{}) {
                if (k >= 0 && before.records[k].inFlight()) {
                    violation(what + " left the " + nameOf(PurchaseInFlight::kKinds[k]) +
                              " in flight unsettled");
                    break;
                }
            }
            return;
        }
        ++mSettled;
        const Kind kind = PurchaseInFlight::kKinds[settled.front()];
        if (!status)
            violation(what + " settled the " + nameOf(kind));
        const bool pays = (kind == Kind::Rating || answer.value == protocol::kStatusDone) &&
                          !(kind == Kind::Rating && before.rateGiven) &&
                          !(kind == Kind::Help && before.helpAsked);
        if (paid != (pays ? 1 : 0))
            violation(what + " settled the " + nameOf(kind) + " and paid " + std::to_string(paid) +
                      " times, not " + (pays ? "once" : "never"));
        const long long room = GameState::kMaxCoins - before.balance;
        const long long amount = std::min<long long>(before.records[settled.front()].amount, room);
        if (paid == 1 && after.totals.credited - before.totals.credited != amount)
            violation(
                what + " paid " + std::to_string(after.totals.credited - before.totals.credited) +
                " coins for the " + nameOf(kind) + ", its record says " + std::to_string(amount));
        mPaid += paid == 1;
        // The first record in flight among the routes is the one that hears the answer.
        for (int k : routes(before, answer.entry)) {
            if (k >= 0 && before.records[k].inFlight()) {
                const bool either = (k == index(Kind::Rating) || k == index(Kind::Help)) &&
                                    (kind == Kind::Rating || kind == Kind::Help);
                if (k != settled.front() && !either)
                    violation(what + " settled the " + nameOf(kind) + ", not the " +
                              nameOf(PurchaseInFlight::kKinds[k]));
                break;
            }
        }
    }

    std::uint64_t mSeed;
    StormOptions mOptions;
    std::mt19937_64 mRandom;
    GameSession mSession;
    ScreenProbe mProbe{mSession};
    int mStep = 0;
    long long mStartBalance = 0;
    CoinLedger::Totals mLastTotals;
    int mHighestLevel = 1;
    std::size_t mCodesSeen = 0;
    int mRequests = 0, mWins = 0;
    int mRatingRequests = 0, mHelpRequests = 0, mSettled = 0, mPaid = 0;
    bool mWinCounted = false;
    bool mKeen = false;
    std::vector<Answer> mAnswers;
    std::vector<StormViolation> mViolations;
};

}  // namespace

StormResult runTapStorm(std::uint64_t seed, const StormOptions& options) {
    StormResult result;
    {
        Storm storm(seed, options);
        result = storm.run();
    }
    std::error_code ignored;
    std::filesystem::remove_all(options.workDir + "/storm-" + std::to_string(seed), ignored);
    return result;
}
