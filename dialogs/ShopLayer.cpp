/*
 * Shows the coin packs and carries a purchase from the tap to the credited coins. Opening reads
 * amounts, prices and offers from the settings; a tap records the pack with the amount on its row
 * and asks the host. The shared mShopItemClickedAt is the lock: while it is not zero further taps
 * are only counted, and settling, opening or closing sets it back to zero. Direct and late answers
 * both end in one settling function, which takes the record and credits the recorded amount, not
 * the one the settings hold by then.
 */
#include "dialogs/ShopLayer.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/DialogScreens.h"
#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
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
// Keeps the address of mShopItemClickedAt, so the request object sees the current value and also
// the reset to zero.
const DialogRequest kRequest{ShopLayer::kRequestCode, &mShopItemClickedAt,
                             &ShopLayer::onShopActionComplete};

const char* const kPackIcons[ShopLayer::kPackCount] = {"c1.png", "c2.png", "c3.png", "c4.png",
                                                       "c5.png"};

// The nominal size of the rows' (empty) titles.
constexpr int kRowTitleSize = 50;

// May give null, so each caller tests the result before adding it to a row.
Label* packLabel(const std::string& text) {
    return Label::createWithBMFont("fut_w_60.fnt", text, TextHAlignment::CENTER);
}
}  // namespace

ShopLayer* ShopLayer::create() {
    return makeRef<ShopLayer>();
}

// Packs count from 1 here and in the settings keys, but from 0 in the arrays: pack 1 uses
// kItemCodes[0]. The argument must be from 1 to kPackCount, as nothing checks it.
int ShopLayer::packAmount(int pack) {
    return GameState::storedReward(keys::coinAmount(pack), kItemCodes[pack - 1]);
}

// Turns an item code back into its pack's settings key, adding 1 because keys count from 1. An
// item that no pack has gives an empty string, which the caller must not use as a key.
std::string ShopLayer::amountKeyForItem(int item) {
    for (int pack = 0; pack < kPackCount; ++pack) {
        if (kItemCodes[pack] == item)
            return keys::coinAmount(pack + 1);
    }
    return {};
}

bool ShopLayer::init() {
    if (!DialogLayer::init())
        return false;
    const float scale = mMetrics.layoutScale();
    NineSliceSprite* dim = createDimBackground(mMetrics);
    // This panel fills the whole usable height, which is why layout passes 5 fifths to layoutRows.
    mPanel = createPanel(Size(panelWidth(mMetrics), usableHeight(mMetrics, scale)), mMetrics);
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

    mCloseButton = createCloseButton(
        scale, [this](Ref* sender, Control::EventType event) { onCloseShopLayer(sender, event); });
    mPanel->addChild(buttons);
    assembleDialog(this, dim, mPanel, mCloseButton);
    // Needs the rows and the panel to be in place: the labels and badges built above have no
    // position or scale before this.
    layout();
    return true;
}

void ShopLayer::layout() {
    layoutRows(this, mPanel, mMetrics, 5, kRowTitleSize, mRows, kPackCount);
    for (int pack = 0; pack < kPackCount; ++pack) {
        // placePackParts uses the row without a check, so a row that could not be built must be
        // left out here.
        if (mRows[pack])
            placePackParts(pack);
    }
}

ControlButton* ShopLayer::buildPackRow(int pack) {
    RowDesc desc{.title = "",
                 .titleSize = kRowTitleSize,
                 .scale = mMetrics.layoutScale(),
                 .tag = kItemCodes[pack]};
    ControlButton* row = createRow(
        desc, [this](Ref* sender, Control::EventType event) { onItemButtonClick(sender, event); });
    if (!row)
        return nullptr;
    addRowIcon(row, kPackIcons[pack]);
    // The item code doubles as the pack's first amount. It stands until refreshRows puts in the
    // stored one, which happens at each opening before the dialog zooms in.
    mShownAmounts[pack] = kItemCodes[pack];
    if ((mAmountLabels[pack] = packLabel(std::to_string(mShownAmounts[pack]))))
        row->addChild(mAmountLabels[pack]);
    if ((mPriceLabels[pack] = packLabel(keys::kDefaultPriceStrings[pack])))
        row->addChild(mPriceLabels[pack]);
    // The discount badge hangs on the row's right edge, hidden until an offer text arrives.
    if (Sprite* badge = (mOfferBadges[pack] = Sprite::create("iap_discountbg.png"))) {
        badge->setAnchorPoint(Vec2(1, 0.5f));
        badge->setVisible(false);
        row->addChild(badge);
        // This text is only a filler: the badge is hidden, and refreshRows sets the real offer
        // before it shows the badge.
        if ((mOfferLabels[pack] = packLabel("-%20"))) {
            mOfferLabels[pack]->setRotation(45);
            // A child of the badge, not of the row, so it is hidden, moved and scaled along with
            // the badge.
            badge->addChild(mOfferLabels[pack]);
        }
    }
    return row;
}

// With a row 600 wide and an icon 80 wide, the amount goes to 300 - 40 = 260 and the price to 300
// + 200 = 500. A missing icon counts as width 0, which puts the amount in the middle at 300.
void ShopLayer::placePackParts(int pack) {
    const Size size = mRows[pack]->getContentSize();
    const float w = size.width, h = size.height, scale = mMetrics.layoutScale();
    Node* icon = mRows[pack]->getChildByName("icon");
    const float iconWidth = icon ? icon->getContentSize().width : 0;
    if (Label* amount = mAmountLabels[pack]) {
        amount->setScale(mMetrics.font(30) * scale);
        amount->setPosition(w / 2 - iconWidth / 2, h / 2);
    }
    if (Label* price = mPriceLabels[pack]) {
        price->setScale(mMetrics.font(30) * scale);
        price->setPosition(w / 2 + w / 3, h / 2);
    }
    if (Sprite* badge = mOfferBadges[pack]) {
        badge->setScale(scale);
        // The badge's anchor is the middle of its right side, so this puts that side on the row's
        // edge. The offer text is placed in the badge's own coordinates: on a badge of 90 by 90 it
        // sits at 60, 60.
        badge->setPosition(w, h / 2);
        const Size bs = badge->getContentSize();
        if (Label* offer = mOfferLabels[pack]) {
            offer->setScale(mMetrics.font(25) * scale);
            offer->setPosition(bs.width - bs.width / 3, bs.height - bs.height / 3);
        }
    }
}

// Resets both conditions that make onItemButtonClick turn a tap away, and refreshes the rows first
// so the zoom-in starts with current amounts.
void ShopLayer::onOpenShopLayer() {
    refreshRows();
    mShopItemClickedAt = 0;
    mIsClosing = false;
    zoomIn(this);
}

void ShopLayer::refreshRows() {
    SettingsStore& store = SettingsStore::getInstance();
    for (int pack = 0; pack < kPackCount; ++pack) {
        // The number is kept as well as shown, because onItemButtonClick records it as the amount
        // to pay. Label and array must change together, or the buyer would get a different amount
        // from the one on the row.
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
    // Set before the zoom starts, because the rows can still be tapped while the dialog shrinks.
    mIsClosing = true;
    zoomOut(this, [this] { onAfterCloseShopLayer(); });
}

void ShopLayer::onCloseShopLayer(Ref*, Control::EventType) {
    onCloseShopLayer();
}

// The end of zoomOut calls this. The purchase record is not touched, so an answer that comes after
// closing is still settled and paid.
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
    // Done before the checks below, so an attempt they turn away is written out too.
    store.flush();
    auto* row = dynamic_cast<Node*>(sender);
    // A value other than zero means a purchase is still waiting. Example: two quick taps on a row
    // raise the attempt counter by 2 but send one request.
    if (mShopItemClickedAt != 0 || !row)
        return;
    // Finds the index that belongs to the row's tag, which picks the matching entry of
    // mShownAmounts: the third pack gives 2. Reaching kPackCount means the tag is no pack's code,
    // and the tap ends without a request.
    int pack = 0;
    while (pack < kPackCount && kItemCodes[pack] != row->getTag())
        ++pack;
    if (pack == kPackCount)
        return;
    ui::playEffect("click.wav");
    // From here on the rows are locked. This comes after all the checks, so a rejected tap cannot
    // leave the shop locked.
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

// The item is used only for the log; what is paid comes from the record. A failure is passed on to
// the screen here, while a success reaches it from within settlePurchase. Any other status changes
// nothing.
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

// Goes straight to the settling, so a late success pays and tells the screen as usual, while a
// late failure is settled without telling it.
bool ShopLayer::onLatePurchaseAnswer(int status) {
    log("purchase answer %d after another request", status);
    return settlePurchase(status);
}

bool ShopLayer::settlePurchase(int status) {
    // Returning before the record is taken keeps the purchase open when the status is neither of
    // the two final ones.
    if (status != protocol::kStatusFailed && status != protocol::kStatusDone)
        return false;
    const PurchaseInFlight record = PurchaseInFlight::take(PurchaseInFlight::Kind::Pack);
    SettingsStore& store = SettingsStore::getInstance();
    // With nothing on record there is nothing to pay. The lock is left as it is, and false tells
    // the caller that the answer was not for a pack.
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
    // Counts completed purchases only, unlike the attempt counter, which rises with taps: three
    // taps and one success give 3 and 1.
    store.setIntegerForKey(keys::USER_PURCHASE_COUNTER,
                           store.getIntegerForKey(keys::USER_PURCHASE_COUNTER, 0) + 1);
    // The screen flies the coins to its label, which shows the balance when they land.
    ShopScreen* screen = runningScreen<ShopScreen>();
    // The amount is the one shown when the row was tapped: if it said 500 and the settings changed
    // to 600 before the answer, 500 is credited. With no shop screen running there is no flight to
    // wait for, so the balance is refreshed at once.
    const int credited =
        CoinLedger::credit(record.amount, "coin pack",
                           screen ? CoinLedger::Refresh::AfterFlight : CoinLedger::Refresh::Now);
    ui::playEffect("ka_ching.wav");
    // The screen gets the figure that credit returned, not record.amount, so it works with what
    // the ledger reports.
    if (screen)
        screen->onPurchaseSuccessfull(record.item, credited);
    return true;
}
