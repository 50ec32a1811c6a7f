// The economy under hostile timing, through the real touch path and the scripted host: every
// credit kept inside 0..1,000,000,000 and flushed at once (a second reader of the file sees it),
// a purchase or an offer the host confirms credited exactly once whatever happened meanwhile,
// the highest unlocked level never lowered and a finished level never locked, and the request
// record never pointing at a finished function's locals.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/BonusLayer.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ListView.h"
#include "host/HostApplication.h"
#include "host/HostQuestions.h"
#include "host/automation/ScreenView.h"
#include "host/automation/ScriptRunner.h"
#include "menus_fixture.h"
#include "puzzle/Game.h"
#include "shell/JniURL.h"
#include "shell/Protocol.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "support/ContentServer.h"
#include "support/ScriptHarness.h"
#include "support/StoreReader.h"
#include "ui/Utils.h"
#include "update/SettingsDocument.h"

using namespace engine;

namespace {

constexpr int kFull = CoinLedger::kMaxCoins;

// The real game from its main menu on a small catalogue, with the puzzle screen opened as the
// runner's test aid does, and a restart on the same writable folder.
class Economy : public MenuSession {
public:
    explicit Economy(std::function<void(SettingsStore&)> before = {},
                     const std::string& catalogue = "CAT:cat,DOG:dog,COW:cow|OWL:owl")
        : MenuSession(catalogue, withCoins(std::move(before))) {}

    bool run(const std::string& line) {
        ScriptRunner runner(game());
        std::string error;
        return runner.runLine(line, error) == ScriptRunner::Outcome::Continue;
    }
    Game* openPuzzle(int level = 1, int index = 1) {
        run("open-puzzle " + std::to_string(level) + " " + std::to_string(index));
        game().advance(2.0f);
        return puzzle();
    }
    Game* puzzle() { return dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag)); }
    template <class T>
    T* dialog(int tag) {
        return dynamic_cast<T*>(Utils::layerWithTag(tag));
    }
    void typeAnswer(const std::string& answer) {
        for (char letter : answer) {
            ASSERT_TRUE(run(std::string("tap-letter ") + letter)) << letter;
            game().advance(0.3f);
        }
    }
    // Types the answer and waits for the overlay's buttons and the reward's flight.
    void win(const std::string& answer) {
        typeAnswer(answer);
        game().advance(2.5f);
        ASSERT_TRUE(screenView(puzzle()).isWinShown());
    }
    // Starts again on the same folder, asking `server` for the remote settings 2 s after the
    // main menu is built.
    void restartWith(const ContentServer& server) {
        SessionOptions options = session->options();
        options.serverUrl = server.url();
        session.reset();
        session = std::make_unique<GameSession>(options);
        session->start();
    }
    void restart() {
        SessionOptions options = session->options();
        session.reset();
        session = std::make_unique<GameSession>(options);
        session->start();
        session->advance(0.1f);
    }
    // Back key presses until the main menu runs.
    void backToTheMenu() {
        for (int i = 0; i < 3 && runningTag() != MainMenu::kSceneTag; ++i) {
            game().pressBack();
            game().advance(1.0f);
        }
        ASSERT_EQ(runningTag(), MainMenu::kSceneTag);
    }
    // What a second reader of the settings file finds.
    int onDisk(const std::string& key) {
        return storedIntOnDisk(data.path() + SettingsStore::kFileName, key).value_or(-1);
    }

private:
    // Every economy test starts after the first run, with a balance of its own choosing.
    static std::function<void(SettingsStore&)> withCoins(std::function<void(SettingsStore&)> more) {
        return [more](SettingsStore& store) {
            store.setBoolForKey(keys::GAME_FIRST_RUN_COMPLETE, true);
            store.setIntegerForKey(keys::TOTAL_COIN_COUNT, 100);
            if (more)
                more(store);
        };
    }
};

ShopLayer* openShopOnThePuzzle(Economy& e) {
    e.tap(screenView(e.puzzle()).coinLabel()->getParent());
    e.game().advance(0.6f);
    return e.dialog<ShopLayer>(ShopLayer::kTag);
}
ShopLayer* openShopOnTheMenu(Economy& e) {
    e.tap(screenView(e.menu()).storeButton());
    e.game().advance(0.6f);
    return e.dialog<ShopLayer>(ShopLayer::kTag);
}
BonusLayer* openBonus(Economy& e) {
    e.tap(screenView(e.puzzle()).freeBtn());
    e.game().advance(0.6f);
    return e.dialog<BonusLayer>(BonusLayer::kTag);
}

}  // namespace

// --- every credit path keeps the balance inside its range ---------------------------------------

TEST(Economy, EveryCreditPathStopsAtTheTopOfTheRangeAndReachesTheFileAtOnce) {
    struct Case {
        const char* path;
        std::function<void(SettingsStore&)> before;
        std::function<void(Economy&)> credit;
    };
    const std::vector<Case> cases = {
        {"coin pack on the puzzle screen",
         {},
         [](Economy& e) {
             e.openPuzzle();
             e.tap(screenView(openShopOnThePuzzle(e)).rows()[0]);
             HostApplication::answerPurchase(1);
         }},
        {"coin pack on the main menu",
         {},
         [](Economy& e) {
             e.tap(screenView(openShopOnTheMenu(e)).rows()[4]);
             HostApplication::answerPurchase(1);
         }},
        {"free-coins offer",
         {},
         [](Economy& e) {
             e.openPuzzle();
             e.tap(screenView(openBonus(e)).facebookButton());
             HostApplication::answerBonus(1);
         }},
        {"help request",
         {},
         [](Economy& e) {
             e.openPuzzle();
             e.tap(screenView(e.puzzle()).helpBtn());
             e.game().advance(0.7f);
             e.tap(screenView(e.dialog<HelpLayer>(HelpLayer::kTag)).facebookButton());
             HostApplication::answerBonus(1);
         }},
        {"win reward",
         {},
         [](Economy& e) {
             e.openPuzzle();
             e.win("CAT");
         }},
        {"rating on the win overlay",
         [](SettingsStore& s) { s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true); },
         [](Economy& e) {
             e.openPuzzle();
             e.win("CAT");
             e.tap(screenView(e.puzzle()).rateUsBtn());
             HostApplication::answerBonus(1);
         }},
        {"video on the win overlay",
         [](SettingsStore& s) { s.setBoolForKey(keys::GAME_RATE_GIVEN, true); },
         [](Economy& e) {
             e.openPuzzle();
             e.win("CAT");
             e.tap(screenView(e.puzzle()).videoAdBtn());
             HostApplication::answerBonus(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Economy e([&c](SettingsStore& s) {
            s.setIntegerForKey(keys::TOTAL_COIN_COUNT, kFull - 3);
            if (c.before)
                c.before(s);
        });
        c.credit(e);
        EXPECT_EQ(mTotalCoinCount, kFull);
        EXPECT_EQ(e.onDisk(keys::TOTAL_COIN_COUNT), kFull) << "flushed with the credit";
        EXPECT_EQ(CoinLedger::totals().credited, 3);
        e.game().advance(1.5f);
        if (Game* game = e.puzzle()) {
            EXPECT_EQ(screenView(game).coinLabel()->getString(), "1000000000");
        }
        // The next start reads the balance as it was left: nothing is cut.
        e.restart();
        EXPECT_EQ(mTotalCoinCount, kFull);
    }
}

TEST(Economy, PackAmountsFromTheSettingsDocumentThatCannotBePaidAreRefused) {
    struct Case {
        const char* amount;  // Coin3_Amount in the document
        int shown, credited;
    };
    const Case cases[] = {
        {"2147483647", 750, 750},  // the amount that used to wrap the balance round
        {"1000000001", 750, 750},
        {"0", 750, 750},
        {"-1", 750, 750},
        {"900", 900, 900},
        {"1000000000", 1000000000, kFull - 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Economy e([&c](SettingsStore& s) {
            SettingsDocument::apply(
                std::string(R"({"success": true, "message": [{"Coin3_Amount": )") + c.amount +
                    "}]}",
                1, s);
        });
        e.openPuzzle();
        ShopLayer* shop = openShopOnThePuzzle(e);
        EXPECT_EQ(screenView(shop).amountLabels()[2]->getString(), std::to_string(c.shown));
        e.tap(screenView(shop).rows()[2]);
        HostApplication::answerPurchase(1);
        EXPECT_EQ(mTotalCoinCount, 100 + c.credited);
        EXPECT_EQ(e.onDisk(keys::TOTAL_COIN_COUNT), 100 + c.credited);
        e.restart();
        EXPECT_EQ(mTotalCoinCount, 100 + c.credited) << "read back whole at the next start";
    }
}

// A store written before such values were refused still pays what the rows show, never a debt.
TEST(Economy, StoredAmountsThatCannotBePaidFallBackToTheirDefaults) {
    Economy e([](SettingsStore& s) {
        s.setIntegerForKey("Coin2_Amount", -1);
        s.setIntegerForKey(keys::VIDEO_AD_REWARD_VALUE, INT_MIN);
    });
    e.openPuzzle();
    ShopLayer* shop = openShopOnThePuzzle(e);
    EXPECT_EQ(screenView(shop).amountLabels()[1]->getString(), "250");
    e.tap(screenView(shop).rows()[1]);
    HostApplication::answerPurchase(1);
    EXPECT_EQ(mTotalCoinCount, 350);
    e.game().advance(1.2f);
    BonusLayer* bonus = openBonus(e);
    EXPECT_EQ(screenView(bonus).videoAdAmountLabel()->getString(), "5");
    e.tap(screenView(bonus).videoAdButton());
    HostApplication::answerBonus(1);
    EXPECT_EQ(mTotalCoinCount, 355);
}

// --- a confirmed purchase is credited exactly once ----------------------------------------------

TEST(Economy, AConfirmedPurchaseIsCreditedExactlyOnceWhateverHappenedMeanwhile) {
    struct Case {
        const char* meanwhile;
        std::function<void(Economy&, ShopLayer*)> act;  // between the tap and the answers
        std::vector<int> answers;                       // purchase statuses, in order
        int credits;                                    // times the pack is credited
        bool menuToo;                                   // the same on the main menu's shop
    };
    auto nothing = [](Economy&, ShopLayer*) {};
    const std::vector<Case> cases = {
        {"nothing", nothing, {1}, 1, true},
        {"nothing, answered twice", nothing, {1, 1}, 1, true},
        {"the close button while the host asks",
         [](Economy& e, ShopLayer* shop) {
             e.tap(screenView(shop).closeButton());
             e.game().advance(0.6f);
         },
         {1, 1},
         1,
         true},
        {"the back key while the host asks",
         [](Economy& e, ShopLayer*) {
             e.game().pressBack();
             e.game().advance(0.6f);
         },
         {1},
         1,
         true},
        {"shop closed, back to the menu, its shown request sent",
         [](Economy& e, ShopLayer* shop) {
             shop->onCloseShopLayer();
             e.game().advance(0.6f);
             e.backToTheMenu();
             EXPECT_EQ(e.game().host().codes().back(), protocol::kMainMenuShownRequest);
         },
         {1, 1},
         1,
         false},
        {"the game restarted", [](Economy& e, ShopLayer*) { e.restart(); }, {1, 1}, 1, true},
        {"a failure, then a success", nothing, {0, 1}, 0, true},
        {"a failure after the shop closed",
         [](Economy& e, ShopLayer* shop) {
             shop->onCloseShopLayer();
             e.game().advance(0.6f);
         },
         {0, 1},
         0,
         true},
        {"a status that is neither", nothing, {2, 1}, 1, true},
    };
    for (bool onMenu : {false, true}) {
        for (const Case& c : cases) {
            if (onMenu && !c.menuToo)
                continue;
            SCOPED_TRACE(std::string(c.meanwhile) + (onMenu ? " (main menu)" : " (puzzle screen)"));
            Economy e;
            if (!onMenu)
                e.openPuzzle();
            ShopLayer* shop = onMenu ? openShopOnTheMenu(e) : openShopOnThePuzzle(e);
            e.tap(screenView(shop).rows()[1]);
            EXPECT_EQ(e.onDisk(keys::PURCHASE_IN_FLIGHT_ITEM), 250) << "on record before the host";
            c.act(e, e.dialog<ShopLayer>(ShopLayer::kTag));
            for (int status : c.answers) {
                HostApplication::answerPurchase(status);
                e.game().advance(0.1f);
            }
            e.game().advance(1.2f);
            const int balance = 100 + 250 * c.credits;
            EXPECT_EQ(mTotalCoinCount, balance);
            EXPECT_EQ(e.onDisk(keys::TOTAL_COIN_COUNT), balance);
            EXPECT_EQ(e.onDisk(keys::USER_PURCHASE_COUNTER), c.credits ? 1 : -1);
            EXPECT_EQ(e.onDisk(keys::PURCHASE_IN_FLIGHT_ITEM), 0) << "settled";
            if (Game* game = e.puzzle()) {
                EXPECT_EQ(screenView(game).coinLabel()->getString(), std::to_string(balance));
            }
        }
    }
}

// The reference server's settings raise pack 1 from 100 to 120 coins. Whenever they arrive around
// opening the shop and buying, the amount the row shows at the tap, the one the host's question
// names and the one credited are the same, and an open shop shows the new amount at once.
TEST(Economy, TheRowTheHostsQuestionAndTheCreditNameOneAmountWhenTheSettingsArrive) {
    ContentServer server({"--packs", std::string(QUIZ_SOURCE_DIR) + "/server/packs"});
    ASSERT_TRUE(server.running());
    constexpr int kFrames = 60;  // a second, in frames
    struct Step {
        const char* name;
        int frames;  // how long it takes
        std::function<void(Economy&)> run;
    };
    int shown = 0, asked = 0;
    auto shop = [](Economy& e) { return e.dialog<ShopLayer>(ShopLayer::kTag); };
    const std::vector<Step> steps = {
        {"the Store tap", 2, [](Economy& e) { e.tap(screenView(e.menu()).storeButton()); }},
        {"the zoom-in begun", 6, [](Economy& e) { e.game().advance(0.1f); }},
        {"the shop open", 30, [](Economy& e) { e.game().advance(0.5f); }},
        {"the row's tap", 2,
         [&](Economy& e) {
             shown = std::stoi(screenView(shop(e)).amountLabels()[0]->getString());
             e.tap(screenView(shop(e)).rows()[0]);
         }},
        // The host asks between frames after the tap, and the player buys.
        {"the host's question and its answer", 0,
         [&](Economy& e) {
             HostQuestion question;
             ASSERT_TRUE(HostQuestions::questionFor(
                 188, hostArgumentForItem(188, ShopLayer::kItemCodes[0]), question));
             ASSERT_EQ(std::sscanf(question.message.c_str(), "Buy %d coins", &asked), 1);
             HostApplication::answerPurchase(1);
         }},
    };
    for (std::size_t arrival = 0; arrival <= steps.size(); ++arrival) {
        SCOPED_TRACE("settings arrive before " +
                     std::string(arrival < steps.size() ? steps[arrival].name : "nothing more"));
        Economy e;
        e.restartWith(server);
        // Waits on the main menu so that the steps before the arrival end just before the check
        // at 2 s; it fires in the next few frames and its answer is taken in at once.
        int before = 0;
        for (std::size_t i = 0; i < arrival; ++i)
            before += steps[i].frames;
        e.game().advance(static_cast<float>(2 * kFrames - 4 - before) / kFrames);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i == arrival) {
                e.game().advance(0.1f);
                e.game().waitForNetwork();
                ASSERT_EQ(e.game().store().getIntegerForKey("Coin1_Amount", 0), 120);
                if (ShopLayer* open = shop(e); open && open->isVisible() && shown == 0) {
                    EXPECT_EQ(screenView(open).amountLabels()[0]->getString(), "120")
                        << "shown at once";
                }
            }
            steps[i].run(e);
        }
        if (arrival == steps.size()) {
            e.game().advance(0.1f);
            e.game().waitForNetwork();
        }
        e.game().advance(1.5f);
        EXPECT_EQ(shown, arrival <= 3 ? 120 : 100);
        EXPECT_EQ(asked, shown) << "the host asks for what the row showed";
        EXPECT_EQ(mTotalCoinCount, 100 + shown) << "and that is credited";
        EXPECT_EQ(e.onDisk(keys::TOTAL_COIN_COUNT), 100 + shown);
        // Opened again, the shop shows what arrived.
        EXPECT_EQ(screenView(openShopOnTheMenu(e)).amountLabels()[0]->getString(), "120");
        shown = asked = 0;
    }
}

TEST(Economy, PackRowsTakeNoTapWhileTheShopZoomsOut) {
    for (bool restartZoom : {false, true}) {
        SCOPED_TRACE(restartZoom ? "zoom-out restarted by the back key" : "zoom-out");
        Economy e;
        e.openPuzzle();
        ShopLayer* shop = openShopOnThePuzzle(e);
        e.tap(screenView(shop).rows()[1]);
        HostApplication::answerPurchase(1);  // the shop starts to close
        e.game().advance(0.1f);
        if (restartZoom)
            e.game().pressBack();
        e.game().host().clear();
        const int attempts = e.onDisk(keys::USER_PURCHASE_ATTEMPT);
        e.tap(screenView(shop).rows()[1]);
        e.game().advance(0.6f);
        EXPECT_TRUE(e.game().host().codes().empty()) << "no second purchase asked";
        EXPECT_EQ(e.onDisk(keys::USER_PURCHASE_ATTEMPT), attempts);
        HostApplication::answerPurchase(1);
        e.game().advance(1.2f);
        EXPECT_FALSE(shop->isVisible());
        EXPECT_EQ(mTotalCoinCount, 350);
        // Opened again, the shop sells and credits as before.
        openShopOnThePuzzle(e);
        e.tap(screenView(shop).rows()[0]);
        HostApplication::answerPurchase(1);
        EXPECT_EQ(mTotalCoinCount, 450);
    }
}

// --- an offer the host confirms pays exactly once -----------------------------------------------

TEST(Economy, AConfirmedOfferPaysExactlyOnceWhateverHappenedMeanwhile) {
    struct Case {
        const char* meanwhile;
        std::function<void(Economy&, BonusLayer*)> act;
        std::vector<int> answers;  // bonus statuses, in order
        int pays;
    };
    auto nothing = [](Economy&, BonusLayer*) {};
    auto close = [](Economy& e, BonusLayer* bonus) {
        e.tap(screenView(bonus).closeButton());
        e.game().advance(0.6f);
    };
    const std::vector<Case> cases = {
        {"nothing", nothing, {1, 1}, 1},
        {"the close button while the host asks", close, {1, 1}, 1},
        {"the back key while the host asks",
         [](Economy& e, BonusLayer*) {
             e.game().pressBack();
             e.game().advance(0.6f);
         },
         {1},
         1},
        {"dialog closed and the puzzle solved (request 24)",
         [close](Economy& e, BonusLayer* bonus) {
             close(e, bonus);
             e.win("CAT");
         },
         {1, 1},
         1},
        {"dialog closed, back to the menu",
         [close](Economy& e, BonusLayer* bonus) {
             close(e, bonus);
             e.backToTheMenu();
         },
         {1},
         1},
        {"the game restarted", [](Economy& e, BonusLayer*) { e.restart(); }, {1, 1}, 1},
        {"a failure, then a success", nothing, {0, 1}, 0},
        {"a failure after the dialog closed", close, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        Economy e;
        e.openPuzzle();
        BonusLayer* bonus = openBonus(e);
        e.tap(screenView(bonus).facebookButton());
        EXPECT_EQ(e.onDisk(keys::OFFER_IN_FLIGHT_ITEM), BonusLayer::kFacebookItem);
        c.act(e, bonus);
        const int before = mTotalCoinCount;  // a win meanwhile pays its own reward
        for (int status : c.answers) {
            HostApplication::answerBonus(status);
            e.game().advance(0.1f);
        }
        e.game().advance(0.6f);
        EXPECT_EQ(mTotalCoinCount, before + 40 * c.pays);
        EXPECT_EQ(e.onDisk(keys::TOTAL_COIN_COUNT), mTotalCoinCount);
        EXPECT_EQ(e.onDisk(keys::TOTAL_BONUS_COIN), c.pays ? 40 : -1);
        EXPECT_EQ(e.game().store().getBoolForKey(keys::LIKED_ON_FB, false), c.pays == 1);
        EXPECT_EQ(e.onDisk(keys::OFFER_IN_FLIGHT_ITEM), 0);
    }
}

// The overlay's video shares the offers' request: Continue before the answer, a second answer,
// and a purchase asked in between change nothing of what it pays.
TEST(Economy, TheOverlaysVideoPaysOnceAfterContinueAndBesideAPurchase) {
    Economy e([](SettingsStore& s) { s.setBoolForKey(keys::GAME_RATE_GIVEN, true); });
    Game* game = e.openPuzzle();
    e.win("CAT");
    const int afterWin = mTotalCoinCount;
    e.tap(screenView(game).videoAdBtn());
    // The request record keeps the item in itself, not in the finished request function.
    ASSERT_NE(miOSBridge, nullptr);
    EXPECT_EQ(miOSBridge->data, &miOSBridge->item);
    EXPECT_EQ(miOSBridge->item, 407);
    e.tap(screenView(game).continueBtn());
    e.game().advance(2.5f);
    EXPECT_FALSE(screenView(game).isWinShown());
    // A purchase asked meanwhile; each answer goes to its own kind.
    e.tap(screenView(openShopOnThePuzzle(e)).rows()[0]);
    HostApplication::answerBonus(1);
    HostApplication::answerBonus(1);
    HostApplication::answerPurchase(1);
    e.game().advance(1.2f);
    EXPECT_EQ(mTotalCoinCount, afterWin + 5 + 100);
    EXPECT_EQ(e.onDisk(keys::VIDEO_AD_SUCCESS), 1);
    EXPECT_FALSE(e.game().store().getBoolForKey(keys::SAW_VIDEO_AD, false))
        << "the free-coins dialog's video stays open";
    EXPECT_EQ(CoinLedger::totals().credited, mTotalCoinCount - 100);
}

// The win overlay's rating for coins and a help request to a network that still pays keep their
// reward on record as purchases and offers do: paid once, whenever and through whichever entry
// point the answer comes. The rating pays whatever the host answers (it cannot tell whether the
// player rated); help pays only a success.
TEST(Economy, ARatingOrHelpTheHostAnswersPaysExactlyOnceWhateverHappenedMeanwhile) {
    enum Entry { Bonus, Purchase };
    struct Case {
        const char* meanwhile;
        bool rating;  // the rating for coins, else help asked on Facebook
        std::function<void(Economy&)> act;
        std::vector<std::pair<Entry, int>> answers;
        int pays;            // times the reward is paid
        int otherCoins = 0;  // what a purchase asked or a puzzle won meanwhile pays
        bool won = false;    // the puzzle was won meanwhile: the next one's flag stays clear
    };
    auto nothing = [](Economy&) {};
    auto restart = [](Economy& e) { e.restart(); };
    // Continue on the overlay, or the help dialog closed by the back key, then back to the menu.
    auto leave = [](Economy& e) {
        if (screenView(e.puzzle()).isWinShown())
            e.tap(screenView(e.puzzle()).continueBtn());
        else
            e.game().pressBack();
        e.game().advance(2.5f);
        e.backToTheMenu();
    };
    // A pack asked for, and answered after the rating's or the help's answer.
    auto purchase = [](Economy& e) {
        if (screenView(e.puzzle()).isWinShown()) {
            e.tap(screenView(e.puzzle()).continueBtn());
            e.game().advance(2.5f);
        } else {
            e.game().pressBack();
            e.game().advance(0.6f);
        }
        e.tap(screenView(openShopOnThePuzzle(e)).rows()[0]);
    };
    const std::vector<Case> cases = {
        {"nothing, answered twice", true, nothing, {{Bonus, 1}, {Bonus, 1}}, 1},
        {"nothing, answered twice", false, nothing, {{Bonus, 1}, {Bonus, 1}}, 1},
        {"through the purchase entry point", true, nothing, {{Purchase, 1}, {Bonus, 1}}, 1},
        {"through the purchase entry point", false, nothing, {{Purchase, 1}, {Purchase, 1}}, 1},
        {"back to the main menu", true, leave, {{Bonus, 1}, {Bonus, 1}}, 1},
        {"back to the main menu", false, leave, {{Bonus, 1}, {Purchase, 1}}, 1},
        {"the game restarted", true, restart, {{Bonus, 1}, {Bonus, 1}}, 1},
        {"the game restarted", false, restart, {{Purchase, 1}, {Bonus, 1}}, 1},
        {"a newer purchase", true, purchase, {{Bonus, 1}, {Purchase, 1}}, 1, 100},
        {"a newer purchase", false, purchase, {{Bonus, 1}, {Purchase, 1}}, 1, 100},
        {"not rated, then rated", true, nothing, {{Bonus, 0}, {Bonus, 1}}, 1},
        {"a failure, then a success", false, nothing, {{Bonus, 0}, {Bonus, 1}}, 0},
        {"a status that is neither", true, nothing, {{Bonus, 2}, {Bonus, 1}}, 1},
        {"a status that is neither", false, nothing, {{Bonus, 2}, {Bonus, 1}}, 1},
        {"the others row asked after it",
         false,
         [](Economy& e) { e.tap(screenView(e.dialog<HelpLayer>(HelpLayer::kTag)).othersButton()); },
         {{Bonus, 1}, {Bonus, 1}},
         0},
        {"the puzzle won",
         false,
         [](Economy& e) {
             e.game().pressBack();
             e.game().advance(0.6f);
             e.win("CAT");
         },
         {{Bonus, 1}, {Bonus, 1}},
         1,
         5,
         true},
        {"the puzzle won, the game restarted",
         false,
         [](Economy& e) {
             e.game().pressBack();
             e.game().advance(0.6f);
             e.win("CAT");
             e.restart();
         },
         {{Purchase, 1}, {Bonus, 1}},
         1,
         5,
         true},
        {"Facebook asked twice",
         false,
         [](Economy& e) {
             e.tap(screenView(e.dialog<HelpLayer>(HelpLayer::kTag)).facebookButton());
         },
         {{Bonus, 1}, {Bonus, 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.meanwhile) + (c.rating ? " (rating)" : " (help)"));
        Economy e(
            [](SettingsStore& s) { s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true); });
        Game* game = e.openPuzzle();
        if (c.rating) {
            e.win("CAT");
            e.tap(screenView(game).rateUsBtn());
            EXPECT_EQ(e.onDisk(keys::RATING_IN_FLIGHT_ITEM), 144) << "on record before the host";
        } else {
            e.tap(screenView(game).helpBtn());
            e.game().advance(0.7f);
            e.tap(screenView(e.dialog<HelpLayer>(HelpLayer::kTag)).facebookButton());
            EXPECT_EQ(e.onDisk(keys::HELP_IN_FLIGHT_ITEM), HelpLayer::kFacebookItem);
        }
        const int before = mTotalCoinCount;
        c.act(e);
        for (auto [entry, status] : c.answers) {
            if (entry == Bonus)
                HostApplication::answerBonus(status);
            else
                HostApplication::answerPurchase(status);
            e.game().advance(0.1f);
        }
        e.game().advance(1.5f);
        const int reward = c.rating ? 50 : HelpLayer::kReward;
        EXPECT_EQ(mTotalCoinCount, before + reward * c.pays + c.otherCoins);
        EXPECT_EQ(e.onDisk(keys::TOTAL_COIN_COUNT), mTotalCoinCount);
        const char* flag = c.rating ? keys::GAME_RATE_GIVEN : keys::ASKED_FOR_HELP_FACEBOOK;
        EXPECT_EQ(e.game().store().getBoolForKey(flag, false), c.pays == 1 && !c.won);
        EXPECT_EQ(e.onDisk(c.rating ? keys::RATING_IN_FLIGHT_ITEM : keys::HELP_IN_FLIGHT_ITEM), 0)
            << "settled";
    }
}

// Requests without an item leave no pointer behind either.
TEST(Economy, NoRequestRecordPointsAtAFinishedFunctionsLocals) {
    Economy e;
    Game* game = e.openPuzzle();
    ASSERT_NE(miOSBridge, nullptr);
    EXPECT_EQ(miOSBridge->type, protocol::kPuzzleShownRequest);
    EXPECT_EQ(miOSBridge->data, nullptr);
    struct Case {
        const char* request;
        std::function<void()> send;
        int code, item;
    };
    const Case cases[] = {
        {"coin pack", [&] { e.tap(screenView(openShopOnThePuzzle(e)).rows()[3]); }, 188, 2000},
        {"free-coins offer", [&] { e.tap(screenView(openBonus(e)).twitterButton()); }, 288, 207},
        {"help",
         [&] {
             e.tap(screenView(game).helpBtn());
             e.game().advance(0.7f);
             e.tap(screenView(e.dialog<HelpLayer>(HelpLayer::kTag)).othersButton());
         },
         388, 5070},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        c.send();
        EXPECT_EQ(miOSBridge->type, c.code);
        EXPECT_EQ(miOSBridge->data, &miOSBridge->item);
        EXPECT_EQ(*miOSBridge->data, c.item);
        HostApplication::answerBonus(0);
        HostApplication::answerPurchase(0);
        e.game().advance(0.6f);
    }
}

// --- the highest unlocked level never goes down -------------------------------------------------

TEST(Economy, PlayingThroughAndReplayingNeverLowersTheUnlockedLevel) {
    Economy e({}, "CAT:cat|DOG:dog|COW:cow");
    Game* game = e.openPuzzle(1, 1);
    int highest = 1;
    const char* const answers[] = {"CAT", "DOG", "COW", "CAT", "DOG"};
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        e.win(answer);
        const int unlocked = e.onDisk(keys::TOTAL_LEVEL_SOLVED);
        EXPECT_GE(unlocked, highest) << "never lower than before";
        highest = std::max(highest, unlocked);
        e.tap(screenView(game).continueBtn());
        e.game().advance(2.5f);
    }
    EXPECT_EQ(highest, 3);
    EXPECT_EQ(e.onDisk(keys::TOTAL_LEVEL_SOLVED), 3) << "the replay of level 1 keeps level 3 open";
    EXPECT_EQ(mTotalLevelSolved, 3);
}

TEST(Economy, AFinishedLevelNeverShowsAPadlockAndOpens) {
    // A store lowered by an older build: level 2 finished, yet TOTAL_LEVEL_SOLVED says 1.
    Economy e(
        [](SettingsStore& s) {
            s.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, 1);
            s.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, 1), true);
            s.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, 2), true);
        },
        "CAT:cat|DOG:dog|COW:cow");
    e.openLevelList();
    ListView* list = screenView(e.levels()).levelList();
    auto face = [&](int row) {
        auto* button = dynamic_cast<Button*>(list->getItem(row)->getChildByName("BGButton"));
        return button->getNormalFile();
    };
    EXPECT_EQ(face(0), "level_unlocked_nml.png");
    EXPECT_EQ(face(1), "level_unlocked_nml.png");
    EXPECT_NE(face(2), "level_unlocked_nml.png") << "never finished, never unlocked";
    e.tap(list->getItem(1));
    e.game().advance(0.6f);
    EXPECT_EQ(e.runningTag(), Game::kSceneTag);
    EXPECT_EQ(mCurrentPuzzleLevel, 2);
}

// --- the shipped program ------------------------------------------------------------------------

// The quizgame program itself, driven by a script as a player's session would be: its widget
// factory knows the jelly button, and a purchase reaches the ledger and the file.
TEST(Economy, TheShippedProgramKnowsTheJellyButtonAndCreditsThroughTheLedger) {
    TempDir data;
    const std::string dumpFile = data.path() + "bought.json";
    const std::string script = data.write("buy.txt",
                                          "wait 2.5\n"
                                          "tap-text Store\n"
                                          "wait 0.6\n"
                                          "tap-text 250\n"
                                          "host purchase 1\n"
                                          "host purchase 1\n"
                                          "wait 1.5\n"
                                          "dump " +
                                              dumpFile +
                                              "\n"
                                              "quit\n");
    const auto result =
        tooltest::run(std::string(QUIZ_BINARY_DIR) + "/quizgame --headless --data " + data.path() +
                      " --script " + script + " 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    rapidjson::Document dump;
    ASSERT_TRUE(readDump(dumpFile, dump)) << result.output;
    std::vector<std::string> classes;
    for (const auto& name : dump["widgetClasses"].GetArray())
        classes.emplace_back(name.GetString());
    EXPECT_NE(std::find(classes.begin(), classes.end(), "QZXButton"), classes.end());
    EXPECT_EQ(dump["ledger"]["credited"].GetInt64(), 250);
    EXPECT_EQ(dump["ledger"]["charged"].GetInt64(), 0);
    EXPECT_EQ(dumpSetting(dump, keys::TOTAL_COIN_COUNT), 350);
    EXPECT_EQ(storedIntOnDisk(data.path() + SettingsStore::kFileName, keys::TOTAL_COIN_COUNT), 350);
}
