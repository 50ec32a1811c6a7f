// The puzzle screen's dialogs: building them into the scene, opening and closing them, the back
// key's order, and what the coin shop, the free-coins dialog and the help dialog report back.
#include "dialogs/BonusLayer.h"
#include "dialogs/DialogKit.h"
#include "dialogs/ExtraLayer.h"
#include "dialogs/HelpLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "puzzle/Game.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
// Seconds the purchase pop-up flies before its landing callback rewrites the coin label.
constexpr float kPopupFlight = 1.0f;

// Gives null both when the tag finds no layer and when the layer found is not a T, so every caller
// tests the result before using it.
template <class T>
T* dialogLayer(int tag) {
    return dynamic_cast<T*>(Utils::layerWithTag(tag));
}

// A layer that is not in the scene counts as hidden.
bool visible(int tag) {
    Node* layer = Utils::layerWithTag(tag);
    return layer && layer->isVisible();
}

}  // namespace

// The dialogs are kept in no member of Game: each later call finds its dialog again by the tag
// given here, so a tag must change in both places together.
void Game::addDialogLayers(Scene* scene) {
    dialogkit::addDialogLayer(scene, ShopLayer::create(), protocol::kPuzzleShopZ, kShopTag);
    dialogkit::addDialogLayer(scene, HelpLayer::create(), protocol::kPuzzleHelpZ, kHelpTag);
    dialogkit::addDialogLayer(scene, BonusLayer::create(), protocol::kPuzzleBonusZ, kBonusTag);
    dialogkit::addDialogLayer(scene, ExtraLayer::create(), protocol::kPuzzleExtraZ, kExtraTag);
}

// Closes one dialog per call at most. With shop and help both up, one back press closes the shop
// and leaves help alone. The result tells onKeyReleased whether the press was used up; only false
// lets it go on to leave the screen.
bool Game::closeFirstVisibleDialog() {
    if (visible(kShopTag)) {
        onCloseStore();
    } else if (visible(kBonusTag)) {
        onCloseBonus();
    } else if (visible(kHelpTag)) {
        onCloseHelp();
    } else {
        return false;
    }
    return true;
}

void Game::updateCoinLabel() {
    // The label can still be missing: init registers the ledger listener that calls this before
    // buildTopBar creates the label.
    if (mCoinLabel)
        mCoinLabel->setString(std::to_string(mTotalCoinCount));
}

// --- coin shop ----------------------------------------------------------------------------------

void Game::onOpenStore(Ref*, EventType) {
    onOpenStore();
}

void Game::onOpenStore() {
    // Besides the store button, canAfford comes through here when the coins do not cover a hint.
    if (tapRefused())
        return;
    if (auto* shop = dialogLayer<ShopLayer>(kShopTag))
        shop->onOpenShopLayer();
}

// Has no tapRefused guard, because a visible shop makes that guard true and the shop could then
// never be closed.
void Game::onCloseStore() {
    if (auto* shop = dialogLayer<ShopLayer>(kShopTag))
        shop->onCloseShopLayer();
}

// `credited` is only shown on the pop-up; no coins are added here.
void Game::onPurchaseSuccessfull(int, int credited) {
    onCloseStore();
    // With no pop-up there is no landing to refresh the label, so it is done at once.
    if (!mCoinPopup) {
        updateCoinLabel();
        return;
    }
    mCoinPopup->setPosition(mMetrics.center());
    mCoinPopup->setVisible(true);
    if (mCoinPopupLabel)
        mCoinPopupLabel->setString("+" + std::to_string(credited));
    // The label's own position is measured inside the store button, so the flight aims at the
    // position of the button, its parent.
    Node* coinButton = mCoinLabel ? mCoinLabel->getParent() : nullptr;
    const Vec2 target = coinButton ? coinButton->getPosition() : mMetrics.center();
    mCoinPopup->runAction(
        Sequence::create(MoveTo::create(kPopupFlight, target), CallFunc::create([this] {
                             // Runs after the flight and puts the pop-up back in the centre,
                             // hidden, ready for the next purchase.
                             updateCoinLabel();
                             mCoinPopup->setVisible(false);
                             mCoinPopup->setPosition(mMetrics.center());
                         })));
}

void Game::onPurchaseFail() {
    onCloseStore();
}

void Game::onAfterCloseStore() {}

// --- free coins ---------------------------------------------------------------------------------

void Game::onOpenBonus(Ref*, EventType) {
    onOpenBonus();
}

void Game::onOpenBonus() {
    if (tapRefused())
        return;
    if (auto* bonus = dialogLayer<BonusLayer>(kBonusTag))
        bonus->onOpenBonusLayer();
}

void Game::onCloseBonus() {
    if (auto* bonus = dialogLayer<BonusLayer>(kBonusTag))
        bonus->onCloseBonusLayer();
}

void Game::onBonusSuccessful(int) {
    // The free-coins dialog has paid the offer already (BonusLayer::settleOffer).
    onCloseBonus();
}

void Game::onBonusFail() {
    onCloseBonus();
}

// Keeps the Free button in step with the state init works out from the stored offer flags.
void Game::onAfterCloseBonus(bool allDone) {
    if (mFreeBtn)
        mFreeBtn->setEnabled(!allDone);
}

// --- help ---------------------------------------------------------------------------------------

void Game::onOpenHelpLayer(const std::string& fullPath, bool winShown) {
    log("Help picture ready: %s%s", fullPath.c_str(), winShown ? " (win shown)" : "");
    if (auto* help = dialogLayer<HelpLayer>(kHelpTag))
        help->onOpenHelpLayer(fullPath, winShown);
}

void Game::onCloseHelp() {
    if (auto* help = dialogLayer<HelpLayer>(kHelpTag))
        help->onCloseHelpLayer();
    // Cleared even if no help layer was found; left set, it would make tapRefused turn down every
    // later tap.
    mIsCapturing = false;
}

// The help dialog has paid the request already (HelpLayer::settleHelp).
void Game::onHelpSuccessful(int) {
    onCloseHelp();
}

void Game::onHelpFail() {
    onCloseHelp();
}

void Game::onAfterCloseHelp() {}
