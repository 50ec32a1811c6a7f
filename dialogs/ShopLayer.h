#pragma once
// The coin shop: five coin packs bought with real money through the host (request 188). A pack
// is asked for by its item code (its default amount) and pays the amount its row shows when the
// player taps it; the rows of an open shop follow the remote settings as they arrive, so the row,
// the host's question and the credit name the same amount. The purchase in flight is kept in a
// record of its own (PurchaseInFlight), so a success is credited exactly once whatever happened
// meanwhile (the shop closed, another request sent, the game restarted); the screen of the running
// scene (main menu or puzzle screen) then shows it. Lives hidden on its scene at
// protocol::kShopTag.
#include "dialogs/DialogKit.h"
#include "dialogs/DialogLayer.h"
#include "shell/Protocol.h"

namespace engine {
class ControlButton;
class Label;
class NineSliceSprite;
class Sprite;
}  // namespace engine

class ShopLayer : public DialogLayer {
public:
    static constexpr int kTag = protocol::kShopTag;
    static constexpr int kRequestCode = protocol::kPurchaseRequest;
    static constexpr int kPackCount = protocol::kPackCount;
    // The packs' item codes, top row first.
    static constexpr const int (&kItemCodes)[kPackCount] = protocol::kPackItems;

    static ShopLayer* create();
    bool init() override;

    // Refreshes amounts, prices and offer badges, forgets a purchase in flight, zooms in.
    void onOpenShopLayer();
    // Shows each pack's amount, price and offer badge as the settings store holds them now.
    void refreshRows();
    // The remote settings have been applied: the running scene's shop shows them at once.
    static void onSettingsChanged();
    void onCloseShopLayer();
    void onCloseShopLayer(engine::Ref* sender, engine::Control::EventType event);
    void onAfterCloseShopLayer();
    void onItemButtonClick(engine::Ref* sender, engine::Control::EventType event);
    // Sends a purchase for code 188 only.
    void onCallNativeShopMethod(int code, int item);
    static void onShopActionComplete(void* status);
    // The answer for a purchase in flight that another request has replaced in the bridge's
    // record; false when none was in flight.
    static bool onLatePurchaseAnswer(int status);

    // A pack's amount (1..5): its amount key when that holds a usable amount, else its item code.
    static int packAmount(int pack);

    // The amount key of an item code ("Coin3_Amount" for 750); empty for any other code.
    static std::string amountKeyForItem(int item);

private:
    // Automation and tests read the screen's state through ScreenView (host/automation).
    template <class>
    friend class ScreenView;

    engine::NineSliceSprite* mPanel = nullptr;
    engine::ControlButton* mCloseButton = nullptr;
    engine::ControlButton* mRows[kPackCount] = {};
    engine::Label* mAmountLabels[kPackCount] = {};
    engine::Label* mPriceLabels[kPackCount] = {};
    engine::Sprite* mOfferBadges[kPackCount] = {};
    engine::Label* mOfferLabels[kPackCount] = {};
    // The amount each row shows, which its tap asks for.
    int mShownAmounts[kPackCount] = {};

    engine::ControlButton* buildPackRow(int pack);
    // Every size and place for mMetrics: the panel, the rows with what they hold, the close
    // button. The same whether the dialog was just built or the frame changed size since.
    void layout() override;
    void placePackParts(int pack);
    // The answer to a purchase: settles it, and the running screen hears a failure.
    static void onShopAnswer(int status, int item);
    // Settles the purchase in flight with the host's status (0 or 1): a success credits it once
    // and the running screen shows it. False when none was in flight.
    static bool settlePurchase(int status);

    // From the start of the zoom-out to the after-close step: the rows take no tap then.
    bool mIsClosing = false;
};
