// Coins a player was paid are on disk the moment the host's success has been handled: a second
// connection to the store's file, as the next start after a kill would read it, finds the new
// balance and counters before any later flush could hide a missing one. Every credit path goes
// through the real touch path and the scripted host: the coin shop on both screens, each
// free-coins offer, help, the win's reward and the win overlay's rate and video rewards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "dialogs/BonusLayer.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/ShopLayer.h"
#include "host/HostApplication.h"
#include "host/automation/ScreenView.h"
#include "menus_fixture.h"
#include "puzzle_fixture.h"
#include "state/GameState.h"

using namespace engine;

namespace {

// The integer (or bool) value of `key` in the store's file, read by a connection of its own;
// empty when the file or the key is missing.
std::optional<int> onDisk(const std::string& file, const char* key) {
    sqlite3* db = nullptr;
    std::optional<int> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?", -1, &query,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(query, 1, key, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(query) == SQLITE_ROW)
                value = sqlite3_column_int(query, 0);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return value;
}

template <class T>
T* layer(int tag) {
    return dynamic_cast<T*>(Utils::layerWithTag(tag));
}

struct Credit {
    const char* what;
    // Stored before the launch.
    std::function<void(SettingsStore&)> stored;
    // Reaches the request through the touch path; the host's success follows at once.
    std::function<void(PuzzleFixture&)> ask;
    int coins;
    // What the file holds for the path's own keys afterwards.
    std::vector<std::pair<const char*, int>> keys;
};

void openBonusAndTap(PuzzleFixture& f, int item) {
    f.tapNode(screenView(f.game()).freeBtn());
    f.session().advance(0.6f);
    f.tapNode(screenView(layer<BonusLayer>(BonusLayer::kTag)).buttonsNode()->getChildByTag(item));
}

// Types the answer and waits for the overlay's buttons.
void win(PuzzleFixture& f) {
    f.type(PuzzleRules::lettersOf(GameState::answerOf(1, 1)));
    f.session().advance(2.0f);
}

void offersOn(SettingsStore& s) {
    s.setBoolForKey(keys::GAME_SCENE_SUBSCRIBE_US_OFFER, true);
    s.setBoolForKey(keys::GAME_SCENE_GPLUS_SHARE_OFFER, true);
    s.setBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, true);
    s.setIntegerForKey(keys::RATE_SP_OFFER_REWARD_AMOUNT, 80);
}

std::vector<Credit> puzzleScreenCredits() {
    auto offer = [](int item) { return [item](PuzzleFixture& f) { openBonusAndTap(f, item); }; };
    return {
        {"shop pack",
         {},
         [](PuzzleFixture& f) {
             f.tapNode(screenView(f.game()).coinLabel()->getParent());
             f.session().advance(0.6f);
             f.tapNode(screenView(layer<ShopLayer>(ShopLayer::kTag)).rows()[1]);
         },
         250,
         {{keys::USER_PURCHASE_COUNTER, 1}}},
        {"video offer",
         offersOn,
         offer(407),
         5,
         {{keys::SAW_VIDEO_AD, 1}, {keys::TOTAL_BONUS_COIN, 5}, {keys::VIDEO_AD_SUCCESS, 1}}},
        {"like offer",
         offersOn,
         offer(107),
         40,
         {{keys::LIKED_ON_FB, 1}, {keys::TOTAL_BONUS_COIN, 40}}},
        {"follow offer",
         offersOn,
         offer(207),
         30,
         {{keys::FOLLOWED_ON_TWT, 1}, {keys::TOTAL_BONUS_COIN, 30}}},
        {"subscribe offer",
         offersOn,
         offer(707),
         40,
         {{keys::SUBSCRIBE_US_DONE, 1}, {keys::TOTAL_BONUS_COIN, 40}}},
        {"share offer",
         offersOn,
         offer(607),
         40,
         {{keys::GPLUS_SHARE_DONE, 1}, {keys::TOTAL_BONUS_COIN, 40}}},
        {"rate offer",
         offersOn,
         offer(307),
         80,
         {{keys::GAME_RATE_GIVEN, 1}, {keys::TOTAL_BONUS_COIN, 80}}},
        {"help",
         {},
         [](PuzzleFixture& f) {
             f.tapNode(screenView(f.game()).helpBtn());
             f.session().advance(0.7f);
             f.tapNode(screenView(layer<HelpLayer>(HelpLayer::kTag)).facebookButton());
         },
         HelpLayer::kReward,
         {{keys::ASKED_FOR_HELP_FACEBOOK, 1}}},
        {"win overlay rate",
         offersOn,
         [](PuzzleFixture& f) {
             win(f);
             f.tapNode(screenView(f.game()).rateUsBtn());
         },
         80,
         {{keys::GAME_RATE_GIVEN, 1}}},
        {"win overlay video",
         [](SettingsStore& s) { s.setBoolForKey(keys::GAME_RATE_GIVEN, true); },
         [](PuzzleFixture& f) {
             win(f);
             f.tapNode(screenView(f.game()).videoAdBtn());
         },
         5,
         {{keys::VIDEO_AD_SUCCESS, 1}, {keys::TOTAL_BONUS_COIN, 5}}},
        // The win's own reward: every letter but the last typed; the last one's landing pays.
        {"win", {}, [](PuzzleFixture& f) { f.type("CA"); }, 5, {{keys::CURRENT_PUZZLE_INDEX, 2}}},
    };
}

void answerSuccess(PuzzleFixture& f, const char* what) {
    if (std::string(what) == "win") {
        // Frame by frame until the reward is in the balance, and not one frame more.
        const int before = f.storedInt(keys::TOTAL_COIN_COUNT);
        f.tapNode(f.poolLetter('T'));
        for (int i = 0; i < 300 && f.storedInt(keys::TOTAL_COIN_COUNT) == before; ++i)
            f.session().frame();
    } else if (std::string(what) == "shop pack")
        HostApplication::answerPurchase(1);
    else
        HostApplication::answerBonus(1);
}

}  // namespace

TEST(CreditFlush, EveryPuzzleScreenCreditIsOnDiskWhenTheHostsSuccessHasBeenHandled) {
    for (const Credit& credit : puzzleScreenCredits()) {
        SCOPED_TRACE(credit.what);
        PuzzleOptions o;
        o.catalogue = "CAT:pz_cat,DOG:pz_dog";
        o.stored = credit.stored;
        PuzzleFixture f(o);
        f.open(1, 1);
        const std::string file = f.data().path() + SettingsStore::kFileName;
        credit.ask(f);
        const int before = f.storedInt(keys::TOTAL_COIN_COUNT);
        ASSERT_EQ(onDisk(file, keys::TOTAL_COIN_COUNT), before) << "the request changed nothing";
        answerSuccess(f, credit.what);
        EXPECT_EQ(f.storedInt(keys::TOTAL_COIN_COUNT), before + credit.coins);
        EXPECT_EQ(onDisk(file, keys::TOTAL_COIN_COUNT), before + credit.coins);
        for (const auto& [key, value] : credit.keys)
            EXPECT_EQ(onDisk(file, key), value) << key;
    }
}

TEST(CreditFlush, AMainMenuPurchaseIsOnDiskBeforeThePopupsFlight) {
    MenuSession s;
    const std::string file = s.data.path() + SettingsStore::kFileName;
    s.tap(screenView(s.menu()).storeButton());
    s.game().advance(0.6f);
    s.tap(screenView(layer<ShopLayer>(ShopLayer::kTag)).rows()[1]);
    const int before = s.game().store().getIntegerForKey(keys::TOTAL_COIN_COUNT);
    HostApplication::answerPurchase(1);
    EXPECT_EQ(onDisk(file, keys::TOTAL_COIN_COUNT), before + 250);
    EXPECT_EQ(onDisk(file, keys::USER_PURCHASE_COUNTER), 1);
}
