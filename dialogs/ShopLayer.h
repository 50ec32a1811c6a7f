#pragma once
// The coin shop: five coin packs bought with real money through the host (request 188). A pack
// is asked for and credited by its item code (its default amount) and pays the current value of
// its amount key. One purchase is in flight at a time; the host's answer goes to the screen of
// the running scene (main menu or puzzle screen). Lives hidden on its scene at tag 555.
#include "dialogs/DialogKit.h"
#include "engine/scene/Layer.h"

namespace engine {
class ControlButton;
class Label;
class NineSliceSprite;
class Sprite;
}  // namespace engine

class ShopLayer : public engine::Layer {
public:
    static constexpr int kTag = 555;
    static constexpr int kRequestCode = 188;
    static constexpr int kPackCount = 5;
    // The packs' item codes, top row first.
    static constexpr int kItemCodes[kPackCount] = {100, 250, 750, 2000, 5000};

    static ShopLayer* create();
    bool init() override;
    void onVisibleRectChanged(const engine::Rect& visibleBefore,
                              const engine::Size& frameBefore) override;

    // Refreshes amounts, prices and offer badges, forgets a purchase in flight, zooms in.
    void onOpenShopLayer();
    void onCloseShopLayer();
    void onCloseShopLayer(engine::Ref* sender, engine::Control::EventType event);
    void onAfterCloseShopLayer();
    void onItemButtonClick(engine::Ref* sender, engine::Control::EventType event);
    // Sends a purchase for code 188 only.
    void onCallNativeShopMethod(int code, int item);
    static void onShopActionComplete(void* status);

    // The amount key of an item code ("Coin3_Amount" for 750); empty for any other code.
    static std::string amountKeyForItem(int item);

    float mScaleFactor = 1.0f;
    float mFontUnit = dialogkit::kFontUnit;
    engine::Size mVisibleSize;
    engine::Vec2 mVisibleOrigin;
    engine::NineSliceSprite* mPanel = nullptr;
    engine::ControlButton* mCloseButton = nullptr;
    engine::ControlButton* mRows[kPackCount] = {};
    engine::Label* mAmountLabels[kPackCount] = {};
    engine::Label* mPriceLabels[kPackCount] = {};
    engine::Sprite* mOfferBadges[kPackCount] = {};
    engine::Label* mOfferLabels[kPackCount] = {};

private:
    engine::ControlButton* buildPackRow(int pack);
};
