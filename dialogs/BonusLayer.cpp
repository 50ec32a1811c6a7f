/*
 * Runs the dialog that gives coins for watching a video, liking, following, subscribing, sharing
 * or rating. init() builds the three standing rows, and each opening rebuilds the optional ones
 * from the stored switches before everything is laid out. A click first records the offer with
 * beginOffer() and then sends it through kRequest; the answer reaches onBonusAnswer(), which
 * settles the record and then tells the game screen. mBonusItemClickedAt ties these steps
 * together: it holds the item awaiting an answer, and clicks are ignored while it is nonzero.
 * Finished offers are remembered as flags in SettingsStore.
 */
#include "dialogs/BonusLayer.h"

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

using namespace engine;
using namespace dialogkit;

namespace {
// Holds the address of mBonusItemClickedAt, so the request and the click guard in
// onItemButtonClick() work on the same variable.
const DialogRequest kRequest{BonusLayer::kRequestCode, &mBonusItemClickedAt,
                             &BonusLayer::onBonusActionComplete};

// The item number is also the row's tag, which is how a click or a rebuild finds its offer again.
// Coin amounts are not kept here but come from coinsForItem().
struct Offer {
    int item;
    const char* icon;
    const char* text;
};
const Offer kOffers[] = {
    {BonusLayer::kVideoItem, "icon_video_ad.png", "See a video ad"},
    {BonusLayer::kFacebookItem, "icon_facebook.png", "Facebook like!"},
    {BonusLayer::kTwitterItem, "icon_twitter.png", "Twitter follow!"},
    {BonusLayer::kSubscribeItem, "icon_subscribe.png", "Join Our Club"},
    {BonusLayer::kGplusShareItem, "icon_google_plus.png", "Google+ Share"},
    {BonusLayer::kRateItem, "icon_rateus.png", "Rate The App"},
};

// An item missing from the table gives null, and buildOfferRow() then builds no row.
const Offer* offerFor(int item) {
    for (const Offer& offer : kOffers) {
        if (offer.item == item)
            return &offer;
    }
    return nullptr;
}

// A key never stored reads as false, so an unknown offer counts as not done and an unknown switch
// as off.
bool flag(const char* key) {
    return SettingsStore::getInstance().getBoolForKey(key, false);
}

// Whether an optional offer gets a row: switched on and not done yet.
bool optionalShown(int item) {
    switch (item) {
        case BonusLayer::kSubscribeItem:
            return !flag(keys::SUBSCRIBE_US_DONE) && flag(keys::GAME_SCENE_SUBSCRIBE_US_OFFER);
        case BonusLayer::kGplusShareItem:
            return !flag(keys::GPLUS_SHARE_DONE) && flag(keys::GAME_SCENE_GPLUS_SHARE_OFFER);
        case BonusLayer::kRateItem:
            return !flag(keys::GAME_RATE_GIVEN) && flag(keys::GAME_SCENE_RATE_US_SP_OFFER);
        default:
            // The video, Facebook and Twitter rows are not optional: init() builds them once,
            // whatever the switches say.
            return false;
    }
}

// The nominal size of the rows' (empty) titles, and the names of a row's parts.
constexpr int kRowTitleSize = 50;
// placeOfferParts() finds the parts again by these names, so a part added under another name would
// never be positioned.
constexpr const char* kTextName = "text";
constexpr const char* kAmountName = "amount";
constexpr const char* kCoinName = "coin";

// Leaves a missing or hidden row untouched, so callers can pass an optional row that was not
// built.
void setRowEnabled(ControlButton* row, bool enabled) {
    if (row && row->isVisible())
        row->setEnabled(enabled);
}
}  // namespace

BonusLayer* BonusLayer::create() {
    return makeRef<BonusLayer>();
}

// The video and rating rewards can be changed through the store, with a default behind them; the
// others are constants. An unknown item is worth 0. Both the amount shown on optional rows and the
// amount recorded in beginOffer() come from here.
int BonusLayer::coinsForItem(int item) {
    switch (item) {
        case kVideoItem:
            return GameState::storedReward(keys::VIDEO_AD_REWARD_VALUE, keys::kDefaultVideoReward);
        case kRateItem:
            return GameState::storedReward(keys::RATE_SP_OFFER_REWARD_AMOUNT,
                                           keys::kDefaultRateReward);
        case kFacebookItem:
            return kFacebookCoins;
        case kTwitterItem:
            return kTwitterCoins;
        case kSubscribeItem:
            return kSubscribeCoins;
        case kGplusShareItem:
            return kGplusShareCoins;
        default:
            return 0;
    }
}

// Null for an unknown item tells settleOffer() that there is no flag to set.
const char* BonusLayer::doneKeyForItem(int item) {
    switch (item) {
        case kVideoItem:
            return keys::SAW_VIDEO_AD;
        case kFacebookItem:
            return keys::LIKED_ON_FB;
        case kTwitterItem:
            return keys::FOLLOWED_ON_TWT;
        case kRateItem:
            return keys::GAME_RATE_GIVEN;
        case kGplusShareItem:
            return keys::GPLUS_SHARE_DONE;
        case kSubscribeItem:
            return keys::SUBSCRIBE_US_DONE;
        default:
            return nullptr;
    }
}

// True only when every listed flag is set. The switches of the three optional offers are in the
// list too, so one offer that is switched off makes the result false even if the other offers are
// done.
bool BonusLayer::allOffersDone() {
    for (const char* key : {keys::SAW_VIDEO_AD, keys::GAME_SCENE_RATE_US_SP_OFFER,
                            keys::GAME_RATE_GIVEN, keys::GAME_SCENE_GPLUS_SHARE_OFFER,
                            keys::GPLUS_SHARE_DONE, keys::GAME_SCENE_SUBSCRIBE_US_OFFER,
                            keys::SUBSCRIBE_US_DONE, keys::LIKED_ON_FB, keys::FOLLOWED_ON_TWT}) {
        if (!flag(key))
            return false;
    }
    return true;
}

bool BonusLayer::init() {
    if (!DialogLayer::init())
        return false;
    mBonusItemClickedAt = 0;
    mRowUnits = kBaseRowUnits;
    mNextRowY = 0;
    mPanelSize =
        Size(panelWidth(mMetrics), usableHeight(mMetrics, mMetrics.layoutScale()) / 5 * mRowUnits);
    NineSliceSprite* dim = createDimBackground(mMetrics);
    mPanel = createPanel(mPanelSize, mMetrics);
    if (!dim || !mPanel)
        return false;
    // Only the standing rows are built here; the optional ones wait for onOpenBonusLayer(),
    // because their switches may differ at each opening.
    mButtonsNode = Node::create();
    mVideoAdButton = buildOfferRow(kVideoItem, coinsForItem(kVideoItem), &mVideoAdAmountLabel);
    mFacebookButton = buildOfferRow(kFacebookItem, kFacebookCoins, nullptr);
    mTwitterButton = buildOfferRow(kTwitterItem, kTwitterCoins, nullptr);
    for (ControlButton* row : {mVideoAdButton, mFacebookButton, mTwitterButton}) {
        if (row)
            mButtonsNode->addChild(row);
    }
    mCloseButton = createCloseButton(
        mMetrics.layoutScale(),
        [this](Ref* sender, Control::EventType event) { onCloseBonusLayer(sender, event); });
    mPanel->addChild(mButtonsNode);
    assembleDialog(this, dim, mPanel, mCloseButton);
    layout();
    return true;
}

void BonusLayer::layout() {
    // The three rows, then the optional ones shown, from the panel's top.
    ControlButton* const rows[] = {mVideoAdButton,   mFacebookButton,   mTwitterButton,
                                   mSubscribeButton, mGplusShareButton, mRateButton};
    // Entries may be null for optional offers not shown, and the order of the array is the order
    // handed to the row layout.
    mNextRowY = layoutRows(this, mPanel, mMetrics, mRowUnits, kRowTitleSize, rows, 6);
    mPanelSize = mPanel->getContentSize();
    // The parts are placed from the row's current size, so this has to follow layoutRows().
    for (ControlButton* row : rows) {
        if (row)
            placeOfferParts(row);
    }
}

// Builds one row with icon, text, amount and coin, or returns null if the item is unknown or the
// row cannot be made. A part that fails to load is left out and the row still works. When
// amountLabel is given it receives the label, which may be null; it is not written if no row was
// made.
ControlButton* BonusLayer::buildOfferRow(int item, int amount, Label** amountLabel) {
    const Offer* offer = offerFor(item);
    RowDesc desc{.title = "",
                 .titleSize = kRowTitleSize,
                 .scale = mMetrics.layoutScale(),
                 .disabledBackground = true,
                 .tag = item};
    ControlButton* row = offer ? createRow(desc,
                                           [this](Ref* sender, Control::EventType event) {
                                               onItemButtonClick(sender, event);
                                           })
                               : nullptr;
    if (!row)
        return nullptr;
    addRowIcon(row, offer->icon);
    if (Label* text =
            Label::createWithBMFont("fut_w_60.fnt", offer->text, TextHAlignment::CENTER)) {
        text->setName(kTextName);
        row->addChild(text);
    }
    Label* amountText =
        Label::createWithBMFont("fut_w_60.fnt", std::to_string(amount), TextHAlignment::CENTER);
    if (amountText) {
        amountText->setName(kAmountName);
        row->addChild(amountText);
    }
    if (amountLabel)
        *amountLabel = amountText;
    if (Sprite* coin = Sprite::create("c1.png")) {
        coin->setName(kCoinName);
        row->addChild(coin);
    }
    placeOfferParts(row);
    return row;
}

void BonusLayer::placeOfferParts(ControlButton* row) {
    const float w = row->getContentSize().width, h = row->getContentSize().height;
    Node* icon = row->getChildByName("icon");
    const float iconWidth = icon ? icon->getContentSize().width : 0;
    // The text wraps where it would grow wider than the row: the row's width in the label's own
    // units, since the label is drawn at 0.35 of its size.
    constexpr float kTextScale = 0.35f;
    if (auto* text = dynamic_cast<Label*>(row->getChildByName(kTextName))) {
        // A row 700 wide gives a limit of 700 / 0.35 = 2000 label units, cut to a whole number.
        text->setMaxLineWidth(static_cast<float>(static_cast<int>(w / kTextScale)));
        text->setScale(kTextScale);
        text->setPosition(w / 2 - iconWidth / 2, h / 2);
    }
    if (Node* amount = row->getChildByName(kAmountName)) {
        amount->setScale(kTextScale);
        // The amount sits at five sixths of the width: 350 + 233 = 583 in a row 700 wide.
        amount->setPosition(w / 2 + w / 3, h / 2);
    }
    if (Node* coin = row->getChildByName(kCoinName))
        coin->setPosition(w - coin->getContentSize().width * 0.5f * mMetrics.layoutScale() * 1.5f,
                          h / 2);
}

// Stacks the three standing rows downwards with half a row between them. With a panel 500 high and
// rows of 80, the positions are 420, 300 and 180. A missing row takes no space.
void BonusLayer::onAdjustButtonArrangement() {
    const float x = mPanelSize.width / 2;
    bool first = true;
    for (ControlButton* row : {mVideoAdButton, mFacebookButton, mTwitterButton}) {
        if (!row)
            continue;
        float h = row->getContentSize().height;
        mNextRowY = first ? mPanelSize.height - h : mNextRowY - (h + h * 0.5f);
        first = false;
        row->setPosition(x, mNextRowY);
    }
}

// Removes the earlier row even when the offer is no longer shown, so reopening never leaves two
// rows with one tag. The caller must store the result, null included, since its old pointer may no
// longer be valid. Rebuilding also picks up a changed reward amount.
ControlButton* BonusLayer::rebuildOptionalRow(int item, bool shown) {
    if (Node* old = mButtonsNode->getChildByTag(item))
        mButtonsNode->removeChild(old);
    if (!shown)
        return nullptr;
    ControlButton* row = buildOfferRow(item, coinsForItem(item), nullptr);
    if (row)
        mButtonsNode->addChild(row);
    return row;
}

void BonusLayer::onOpenBonusLayer() {
    mBonusItemClickedAt = 0;
    mRowUnits = kBaseRowUnits;
    mNextRowY = 0;
    const bool subscribe = optionalShown(kSubscribeItem);
    const bool gplus = optionalShown(kGplusShareItem);
    const bool rate = optionalShown(kRateItem);
    // Each optional offer shown makes the panel one unit taller: with two of them, mRowUnits is
    // kBaseRowUnits + 2. This must be known before layout(), which also reads the three row
    // pointers set below.
    mRowUnits += (subscribe ? 1.0f : 0) + (gplus ? 1.0f : 0) + (rate ? 1.0f : 0);
    mSubscribeButton = rebuildOptionalRow(kSubscribeItem, subscribe);
    mGplusShareButton = rebuildOptionalRow(kGplusShareItem, gplus);
    mRateButton = rebuildOptionalRow(kRateItem, rate);
    layout();
    setVisible(true);
    onResetButtonState();
    zoomIn(this);
}

void BonusLayer::onResetButtonState() {
    // The video row is set whether visible or not; the others go through setRowEnabled(), which
    // skips hidden rows.
    if (mVideoAdButton)
        mVideoAdButton->setEnabled(!flag(keys::SAW_VIDEO_AD));
    setRowEnabled(mFacebookButton, !flag(keys::LIKED_ON_FB));
    setRowEnabled(mTwitterButton, !flag(keys::FOLLOWED_ON_TWT));
    setRowEnabled(mSubscribeButton, !flag(keys::SUBSCRIBE_US_DONE));
    setRowEnabled(mGplusShareButton, !flag(keys::GPLUS_SHARE_DONE));
    // With the rating offer switched off, its row keeps whatever state it has.
    if (flag(keys::GAME_SCENE_RATE_US_SP_OFFER))
        setRowEnabled(mRateButton, !flag(keys::GAME_RATE_GIVEN));
}

void BonusLayer::onCloseBonusLayer() {
    // Hiding and notifying the screen are left to the callback, so the dialog stays visible while
    // it zooms out.
    zoomOut(this, [this] { onAfterCloseBonusLayer(); });
}

void BonusLayer::onCloseBonusLayer(Ref*, Control::EventType) {
    onCloseBonusLayer();
}

void BonusLayer::onAfterCloseBonusLayer() {
    setVisible(false);
    // The scene tag is checked first, so only the game scene is told that the dialog closed and
    // whether all offers are done.
    if (runningSceneTag() == kGameSceneTag) {
        if (BonusScreen* screen = runningScreen<BonusScreen>())
            screen->onAfterCloseBonus(allOffersDone());
    }
    mBonusItemClickedAt = 0;
}

void BonusLayer::onItemButtonClick(Ref* sender, Control::EventType) {
    auto* row = dynamic_cast<Node*>(sender);
    // Zero means that nothing is pending, so item numbers must be nonzero. A second click is
    // dropped until the answer, a close or a reopening clears the value.
    if (mBonusItemClickedAt != 0 || !row)
        return;
    ui::playEffect("click.wav");
    if (row->getTag() == kVideoItem) {
        SettingsStore& store = SettingsStore::getInstance();
        store.setIntegerForKey(keys::VIDEO_AD_REQUEST,
                               store.getIntegerForKey(keys::VIDEO_AD_REQUEST, 0) + 1);
        // Video requests are counted at the click and written out before the request is sent;
        // successes are counted separately in settleOffer().
        store.flush();
    }
    mBonusItemClickedAt = row->getTag();
    // The record has to exist before the request goes out, because an answer that finds none pays
    // nothing.
    beginOffer(mBonusItemClickedAt, kTag);
    onCallNativeBonusMethod(kRequestCode, mBonusItemClickedAt);
}

void BonusLayer::onCallNativeBonusMethod(int code, int item) {
    kRequest.send(code, item);
}

void BonusLayer::onBonusActionComplete(void* status) {
    kRequest.complete(status, &BonusLayer::onBonusAnswer);
}

// The screen is told the item that came with the answer, while the payment follows the item and
// amount in the record.
void BonusLayer::onBonusAnswer(int status, int item) {
    // The offer is paid whichever screen runs now; only the dialog's closing needs its own.
    settleOffer(status);
    BonusScreen* screen =
        runningSceneTag() == kGameSceneTag ? runningScreen<BonusScreen>() : nullptr;
    if (screen && status == protocol::kStatusFailed)
        screen->onBonusFail();
    else if (screen && status == protocol::kStatusDone)
        screen->onBonusSuccessful(item);
}

// Returns true if a recorded offer was settled, which includes one that failed and paid nothing.
bool BonusLayer::onLateOfferAnswer(int status) {
    log("offer answer %d after another request", status);
    return settleOffer(status);
}

// The reward is fixed here, so a change to the stored amount while the request is pending does not
// alter what gets paid. The origin tells settleOffer() whether the offer came from this dialog.
void BonusLayer::beginOffer(int item, int origin) {
    PurchaseInFlight::begin(PurchaseInFlight::Kind::Offer, {item, coinsForItem(item), origin});
}

bool BonusLayer::settleOffer(int status) {
    // Any other status is not a final answer: the record and the click guard stay as they are.
    if (status != protocol::kStatusFailed && status != protocol::kStatusDone)
        return false;
    const PurchaseInFlight record = PurchaseInFlight::take(PurchaseInFlight::Kind::Offer);
    SettingsStore& store = SettingsStore::getInstance();
    if (record.inFlight())
        mBonusItemClickedAt = 0;
    // A failed offer pays nothing but still returns true, as its record was settled. An answer
    // without a record returns false.
    if (!record.inFlight() || status == protocol::kStatusFailed) {
        store.flush();
        return record.inFlight();
    }
    // The win overlay's video is no offer of this dialog: it leaves the video row as it is.
    const char* done = doneKeyForItem(record.item);
    if (done && record.origin == kTag)
        store.setBoolForKey(done, true);
    // Counted for every paid video, whatever its origin, unlike the done flag above.
    if (record.item == kVideoItem)
        store.setIntegerForKey(keys::VIDEO_AD_SUCCESS,
                               store.getIntegerForKey(keys::VIDEO_AD_SUCCESS, 0) + 1);
    const int credited = CoinLedger::credit(record.amount, "free coins offer");
    // The total grows by what the ledger reports as credited, not by the recorded amount: a total
    // of 120 with 50 credited becomes 170.
    store.setIntegerForKey(keys::TOTAL_BONUS_COIN,
                           store.getIntegerForKey(keys::TOTAL_BONUS_COIN, 0) + credited);
    store.flush();
    return true;
}
