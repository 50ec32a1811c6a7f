// The win overlay's offers: Rate Us (request 144 with the rating reward, 244 without) and Video
// Ad (request 288 for the video item 407). Each answer continues to the next puzzle once, while
// its win overlay is up; an answer arriving again, late or for a replaced request moves nothing.
// The rating's reward and the video's are on record before the host is asked, so each is paid
// once whenever its answer comes: on another screen, after a newer request, after a restart.
#include "dialogs/BonusLayer.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "shell/JniURL.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/PurchaseInFlight.h"
#include "state/SettingsKeys.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
constexpr int kRateForCoin = protocol::kRateWithRewardRequest,
              kRateForNoCoin = protocol::kRateRequest, kVideoAd = protocol::kOfferRequest;

// A video asked for from the win overlay and not answered yet.
bool gVideoAdInFlight = false;

// The puzzle screen, when its scene is the running one.
Game* runningGame() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || scene->getTag() != Game::kSceneTag)
        return nullptr;
    return dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag));
}

void addToCounter(const char* key) {
    SettingsStore& store = SettingsStore::getInstance();
    store.setIntegerForKey(key, store.getIntegerForKey(key, 0) + 1);
    store.flush();
}
}  // namespace

void Game::continueAfterOffer() {
    // Only the overlay the offer was tapped on moves on; a late answer leaves the next puzzle be.
    if (!mIsWinShown)
        return;
    // Answered while the buttons still move in: the overlay closes as soon as they are in.
    if (!mIsWinMenuReady) {
        mContinueWhenReady = true;
        return;
    }
    onContinueNext(false);
}

void Game::onRateUsAndContinueNext(Ref*, EventType) {
    onRateUsAndContinueNext();
}

void Game::onRateUsAndContinueNext() {
    ui::playEffect("click.wav");
    SettingsStore& store = SettingsStore::getInstance();
    const bool given = store.getBoolForKey(keys::GAME_RATE_GIVEN, false);
    const bool offer = store.getBoolForKey(keys::GAME_SCENE_RATE_US_SP_OFFER, false);
    const bool badge = mRateUsCoin && mRateUsCoin->isVisible();
    if (!(offer && !given && badge)) {
        onCallNativeMethod(kRateForNoCoin);
        return;
    }
    // The reward is on record, flushed, before the host is asked.
    PurchaseInFlight::begin(
        PurchaseInFlight::Kind::Rating,
        {kRateForCoin,
         GameState::storedReward(keys::RATE_SP_OFFER_REWARD_AMOUNT, keys::kDefaultRateReward),
         kLayerTag});
    onCallNativeMethod(kRateForCoin);
}

void Game::onRateForCoin(void* status) {
    if (miOSBridge == nullptr || miOSBridge->type != kRateForCoin || status == nullptr)
        return;
    // Paid whichever screen runs; only the overlay the rating was asked on moves on.
    if (!onAddCoinForRate(*static_cast<int*>(status)))
        return;
    if (Game* game = runningGame()) {
        game->onMakeInVisibleRateUsCoin();
        game->continueAfterOffer();
    }
}

bool Game::onLateRatingAnswer(int status) {
    log("rating answer %d after another request", status);
    return onAddCoinForRate(status);
}

void Game::onRateForNoCoin(void*) {
    Game* game = runningGame();
    if (!game || miOSBridge == nullptr || miOSBridge->type != kRateForNoCoin)
        return;
    game->onRateGivenForNoCoin();
    game->continueAfterOffer();
}

bool Game::onAddCoinForRate(int status) {
    if (status != protocol::kStatusFailed && status != protocol::kStatusDone)
        return false;
    const PurchaseInFlight record = PurchaseInFlight::take(PurchaseInFlight::Kind::Rating);
    SettingsStore& store = SettingsStore::getInstance();
    // The host cannot tell whether the player rated: coming back from the rating page with either
    // status pays. The reward is paid once: the rating is given from then on.
    if (!record.inFlight() || store.getBoolForKey(keys::GAME_RATE_GIVEN, false)) {
        store.flush();
        return record.inFlight();
    }
    store.setBoolForKey(keys::GAME_RATE_GIVEN, true);
    CoinLedger::credit(record.amount, "rating");
    return true;
}

void Game::onRateGivenForNoCoin() {
    SettingsStore& store = SettingsStore::getInstance();
    store.setBoolForKey(keys::GAME_RATE_GIVEN, true);
    store.flush();
}

void Game::onVideoAdAndContinueNext(Ref*, EventType) {
    onVideoAdAndContinueNext();
}

void Game::onVideoAdAndContinueNext() {
    addToCounter(keys::VIDEO_AD_REQUEST);
    onCallNativeMethod(kVideoAd, mVideoAdBtn ? mVideoAdBtn->getTag() : BonusLayer::kVideoItem);
}

void Game::onCallNativeMethod(int code, int item) {
    if (code != kVideoAd || miOSBridge == nullptr || hostArgumentForItem(code, item) == nullptr)
        return;
    std::int32_t data = item;
    miOSBridge->type = code;
    gVideoAdInFlight = true;
    // The video's reward is on record before the host is asked, so it pays once whenever the
    // host confirms it.
    BonusLayer::beginOffer(item, kLayerTag);
    miOSBridge->onNativeCall(&Game::onVideoAdActionComplete, &data, code);
}

void Game::onVideoAdActionComplete(void* status) {
    log("onVideoAdActionComplete onVideoAdActionComplete");
    if (miOSBridge == nullptr || miOSBridge->type != kVideoAd || status == nullptr ||
        !gVideoAdInFlight)
        return;
    const int result = *static_cast<int*>(status);
    if (result != protocol::kStatusFailed && result != protocol::kStatusDone)
        return;
    // The button shows the video's reward beside a coin, so a watched video pays it, once,
    // whichever screen runs by then.
    BonusLayer::settleOffer(result);
    Game* game = runningGame();
    // An answer that finds another screen running continues nothing.
    if (!game)
        return;
    gVideoAdInFlight = false;
    game->continueAfterOffer();
}
