// The main menu's dialogs: building them into the scene, the Store and Share buttons, the close
// helpers the back key uses, and the coin shop's and share dialog's callbacks.
#include "dialogs/DialogKit.h"
#include "dialogs/ExtraLayer.h"
#include "dialogs/ShareLayer.h"
#include "dialogs/ShopLayer.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "menus/MainMenu.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;

namespace {
constexpr float kPopupFlight = 1.0f;
// Added to the centre's y for the end point of the flight: from a centre at y 400 the popup rises
// to 600.
constexpr float kPopupRise = 200;

}  // namespace

// The tags given here are how the open and close methods below find their dialogs; a layer of
// another type under a tag fails their casts, and they then do nothing.
void MainMenu::addDialogLayers(Scene* scene) {
    dialogkit::addDialogLayer(scene, ShopLayer::create(), protocol::kMenuShopZ, kShopTag);
    dialogkit::addDialogLayer(scene, ShareLayer::create(), protocol::kMenuShareZ, kShareTag);
    dialogkit::addDialogLayer(scene, ExtraLayer::create(), protocol::kMenuExtraZ, kExtraTag);
}

void MainMenu::onOpenStore() {
    if (isAnyDialogLayerVisible() || mIsStoreOpening)
        return;
    auto* shop = dynamic_cast<ShopLayer*>(Utils::layerWithTag(kShopTag));
    // Leaving before the flag is set matters: with no shop to open, none would close and clear it,
    // and the button would stay dead until the menu next enters the stage.
    if (!shop)
        return;
    ui::playEffect("click.wav");
    // Cleared only at the end of the shop's zoom-out, so a tap while it closes is ignored.
    mIsStoreOpening = true;
    shop->onOpenShopLayer();
}

void MainMenu::onOpenShare() {
    if (isAnyDialogLayerVisible() || mIsShareOpening)
        return;
    auto* share = dynamic_cast<ShareLayer*>(Utils::layerWithTag(kShareTag));
    if (!share)
        return;
    ui::playEffect("click.wav");
    // Holds off further taps until onAfterCloseShare or the menu's next entry to the stage.
    mIsShareOpening = true;
    share->onOpenShareLayer();
}

void MainMenu::onCloseStore() {
    if (auto* shop = dynamic_cast<ShopLayer*>(Utils::layerWithTag(kShopTag)))
        shop->onCloseShopLayer();
}

void MainMenu::onCloseShare() {
    if (auto* share = dynamic_cast<ShareLayer*>(Utils::layerWithTag(kShareTag)))
        share->onCloseShareLayer();
}

// No balance changes here: the item code is unused and the credited amount is only shown, so 50
// gives "+50".
void MainMenu::onPurchaseSuccessfull(int, int credited) {
    onCloseStore();
    if (!mCoinPopup)
        return;
    const Vec2 center = mMetrics.center();
    mCoinPopup->setPosition(center);
    mCoinPopup->setVisible(true);
    if (mCoinPopupLabel)
        mCoinPopupLabel->setString("+" + std::to_string(credited));
    // Captured by value with the centre, because the callback runs after this method has returned.
    Node* popup = mCoinPopup;
    mCoinPopup->runAction(
        Sequence::create(MoveTo::create(kPopupFlight, Vec2(center.x, center.y + kPopupRise)),
                         CallFunc::create([popup, center] {
                             popup->setVisible(false);
                             popup->setPosition(center);
                         })));
}

void MainMenu::onPurchaseFail() {
    onCloseStore();
}

// Called by the shop once it has closed, which lets the Store button work again.
void MainMenu::onAfterCloseStore() {
    mIsStoreOpening = false;
}

void MainMenu::onAfterCloseShare() {
    mIsShareOpening = false;
}
