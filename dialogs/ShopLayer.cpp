#include "dialogs/ShopLayer.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/DialogScreens.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "state/CoinLedger.h"
#include "state/GameState.h"
#include "state/PurchaseInFlight.h"
#include "state/SettingsKeys.h"
#include "ui/Sound.h"
#include "ui/Utils.h"

using namespace engine;
using namespace dialogkit;

namespace {
const DialogRequest kRequest{ShopLayer::kRequestCode, &mShopItemClickedAt,
                             &ShopLayer::onShopActionComplete};

const char* const kPackIcons[ShopLayer::kPackCount] = {"c1.png", "c2.png", "c3.png", "c4.png",
                                                       "c5.png"};

Label* packLabel(const std::string& text, float scale) {
    Label* label = Label::createWithBMFont("fut_w_60.fnt", text, TextHAlignment::CENTER);
    if (label)
        label->setScale(scale);
    return label;
}
}  // namespace

ShopLayer* ShopLayer::create() {
    return makeRef<ShopLayer>();
}

int ShopLayer::packAmount(int pack) {
    return GameState::storedReward(keys::coinAmount(pack), kItemCodes[pack - 1]);
}

std::string ShopLayer::amountKeyForItem(int item) {
    for (int pack = 0; pack < kPackCount; ++pack) {
        if (kItemCodes[pack] == item)
            return keys::coinAmount(pack + 1);
    }
    return {};
}

bool ShopLayer::init() {
    if (!Layer::init())
        return false;
    Director* director = Director::getInstance();
    mScaleFactor = layoutScale();
    mVisibleSize = director->getVisibleSize();
    mVisibleOrigin = director->getVisibleOrigin();

    NineSliceSprite* dim = createDimBackground();
    mPanel = createPanel(Size(panelWidth(), usableHeight(mScaleFactor)));
    if (!dim || !mPanel)
        return false;

    // The rows sit in a plain node at the panel's origin, pack 1 on top.
    Node* buttons = Node::create();
    buttons->setPosition(0, 0);
    for (int pack = 0; pack < kPackCount; ++pack) {
        mRows[pack] = buildPackRow(pack);
        if (mRows[pack])
            buttons->addChild(mRows[pack]);
    }
    stackRows(mPanel, mRows, kPackCount);

    mCloseButton = createCloseButton(mScaleFactor, [this](Ref* sender, Control::EventType event) {
        onCloseShopLayer(sender, event);
    });
    mPanel->addChild(buttons);
    assembleDialog(this, dim, mPanel, mCloseButton);
    return true;
}

void ShopLayer::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    // Open or not, the dialog keeps what it shows; only its places follow the new rectangle.
    relayoutDialog(this, visibleBefore, frameBefore);
    mScaleFactor = layoutScale();
    mVisibleSize = Director::getInstance()->getVisibleSize();
    mVisibleOrigin = Director::getInstance()->getVisibleOrigin();
}

ControlButton* ShopLayer::buildPackRow(int pack) {
    RowDesc desc{.title = "", .titleSize = 50, .scale = mScaleFactor, .tag = kItemCodes[pack]};
    ControlButton* row = createRow(
        desc, [this](Ref* sender, Control::EventType event) { onItemButtonClick(sender, event); });
    if (!row)
        return nullptr;
    const Size size = row->getContentSize();
    const float w = size.width, h = size.height;
    Node* icon = addRowIcon(row, kPackIcons[pack]);
    float iconWidth = icon ? icon->getContentSize().width : 0;
    const float textScale = 30 * mFontUnit * mScaleFactor;

    mShownAmounts[pack] = kItemCodes[pack];
    mAmountLabels[pack] = packLabel(std::to_string(mShownAmounts[pack]), textScale);
    if (mAmountLabels[pack]) {
        mAmountLabels[pack]->setPosition(w / 2 - iconWidth / 2, h / 2);
        row->addChild(mAmountLabels[pack]);
    }
    mPriceLabels[pack] = packLabel(keys::kDefaultPriceStrings[pack], textScale);
    if (mPriceLabels[pack]) {
        mPriceLabels[pack]->setPosition(w / 2 + w / 3, h / 2);
        row->addChild(mPriceLabels[pack]);
    }

    // The discount badge hangs on the row's right edge, hidden until an offer text arrives.
    mOfferBadges[pack] = Sprite::create("iap_discountbg.png");
    if (Sprite* badge = mOfferBadges[pack]) {
        badge->setScale(mScaleFactor);
        badge->setAnchorPoint(Vec2(1, 0.5f));
        badge->setPosition(w, h / 2);
        badge->setVisible(false);
        row->addChild(badge);
        const Size bs = badge->getContentSize();
        mOfferLabels[pack] = packLabel("-%20", 25 * mFontUnit * mScaleFactor);
        if (mOfferLabels[pack]) {
            mOfferLabels[pack]->setRotation(45);
            mOfferLabels[pack]->setPosition(bs.width - bs.width / 3, bs.height - bs.height / 3);
            badge->addChild(mOfferLabels[pack]);
        }
    }
    return row;
}

void ShopLayer::onOpenShopLayer() {
    refreshRows();
    mShopItemClickedAt = 0;
    mIsClosing = false;
    zoomIn(this);
}

void ShopLayer::refreshRows() {
    SettingsStore& store = SettingsStore::getInstance();
    for (int pack = 0; pack < kPackCount; ++pack) {
        mShownAmounts[pack] = packAmount(pack + 1);
        if (mAmountLabels[pack])
            mAmountLabels[pack]->setString(std::to_string(mShownAmounts[pack]));
        if (mPriceLabels[pack])
            mPriceLabels[pack]->setString(store.getStringForKey(keys::coinPriceString(pack + 1),
                                                                keys::kDefaultPriceStrings[pack]));
    }
    // A badge once shown stays: an empty offer text leaves it as it is.
    for (int pack = 0; pack < kPackCount; ++pack) {
        std::string offer = store.getStringForKey(keys::coinOffer(pack + 1), "");
        if (offer.empty() || !mOfferBadges[pack])
            continue;
        if (mOfferLabels[pack])
            mOfferLabels[pack]->setString(offer);
        mOfferBadges[pack]->setVisible(true);
    }
}

void ShopLayer::onSettingsChanged() {
    // A hidden shop refreshes when it opens; an open one would otherwise show one amount and
    // sell another.
    auto* shop = dynamic_cast<ShopLayer*>(Utils::layerWithTag(kTag));
    if (shop && shop->isVisible())
        shop->refreshRows();
}

void ShopLayer::onCloseShopLayer() {
    mIsClosing = true;
    zoomOut(this, [this] { onAfterCloseShopLayer(); });
}

void ShopLayer::onCloseShopLayer(Ref*, Control::EventType) {
    onCloseShopLayer();
}

void ShopLayer::onAfterCloseShopLayer() {
    setVisible(false);
    mIsClosing = false;
    if (ShopScreen* screen = runningScreen<ShopScreen>())
        screen->onAfterCloseStore();
    mShopItemClickedAt = 0;
}

void ShopLayer::onItemButtonClick(Ref* sender, Control::EventType) {
    // A closing shop sells nothing: the tap would start a purchase with no shop to answer it.
    if (mIsClosing)
        return;
    SettingsStore& store = SettingsStore::getInstance();
    // Every tap counts as an attempt, also one that a purchase in flight turns away.
    store.setIntegerForKey(keys::USER_PURCHASE_ATTEMPT,
                           store.getIntegerForKey(keys::USER_PURCHASE_ATTEMPT, 0) + 1);
    store.flush();
    auto* row = dynamic_cast<Node*>(sender);
    if (mShopItemClickedAt != 0 || !row)
        return;
    int pack = 0;
    while (pack < kPackCount && kItemCodes[pack] != row->getTag())
        ++pack;
    if (pack == kPackCount)
        return;
    ui::playEffect("click.wav");
    mShopItemClickedAt = row->getTag();
    log("mShopItemClickedAt %d", mShopItemClickedAt);
    // The purchase is on record, with the amount the row shows, before the host is asked.
    PurchaseInFlight::begin(PurchaseInFlight::Kind::Pack,
                            {mShopItemClickedAt, mShownAmounts[pack], kTag});
    onCallNativeShopMethod(kRequestCode, mShopItemClickedAt);
}

// The bridge turns only the five pack codes into products; any other item stays here.
void ShopLayer::onCallNativeShopMethod(int code, int item) {
    kRequest.send(code, item);
}

void ShopLayer::onShopActionComplete(void* status) {
    kRequest.complete(status, &ShopLayer::onShopAnswer);
}

void ShopLayer::onShopAnswer(int status, int item) {
    log("onShopActionComplete %d", status);
    if (status == protocol::kStatusFailed) {
        settlePurchase(protocol::kStatusFailed);
        if (ShopScreen* screen = runningScreen<ShopScreen>())
            screen->onPurchaseFail();
    } else if (status == protocol::kStatusDone) {
        log("mShopItemClickedAt mShopItemClickedAt %d", item);
        settlePurchase(protocol::kStatusDone);
    }
}

bool ShopLayer::onLatePurchaseAnswer(int status) {
    log("purchase answer %d after another request", status);
    return settlePurchase(status);
}

bool ShopLayer::settlePurchase(int status) {
    if (status != protocol::kStatusFailed && status != protocol::kStatusDone)
        return false;
    const PurchaseInFlight record = PurchaseInFlight::take(PurchaseInFlight::Kind::Pack);
    SettingsStore& store = SettingsStore::getInstance();
    if (!record.inFlight()) {
        store.flush();
        return false;
    }
    // Settled: the rows take a new purchase again. Cleared before the screen is told, so a
    // request the screen sends cannot be answered with this item.
    mShopItemClickedAt = 0;
    if (status == protocol::kStatusFailed) {
        store.flush();
        return true;
    }
    store.setIntegerForKey(keys::USER_PURCHASE_COUNTER,
                           store.getIntegerForKey(keys::USER_PURCHASE_COUNTER, 0) + 1);
    // The screen flies the coins to its label, which shows the balance when they land.
    ShopScreen* screen = runningScreen<ShopScreen>();
    const int credited =
        CoinLedger::credit(record.amount, "coin pack",
                           screen ? CoinLedger::Refresh::AfterFlight : CoinLedger::Refresh::Now);
    ui::playEffect("ka_ching.wav");
    if (screen)
        screen->onPurchaseSuccessfull(record.item, credited);
    return true;
}
