#include "dialogs/HelpLayer.h"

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

using namespace engine;
using namespace dialogkit;

namespace {
const DialogRequest kRequest{HelpLayer::kRequestCode, &mHelpItemClickedAt,
                             &HelpLayer::onHelpActionComplete};

struct Network {
    int item;
    const char* title;
    const char* icon;
};
// The three named networks first (they pay), then the others row.
const Network kNetworks[] = {
    {HelpLayer::kFacebookItem, "Share By Facebook", "icon_facebook.png"},
    {HelpLayer::kGplusItem, "Share By Google+", "icon_google_plus.png"},
    {HelpLayer::kTwitterItem, "Share By Twitter", "icon_twitter.png"},
    {HelpLayer::kOthersItem, "Share By Others", "icon_mail.png"},
};
}  // namespace

HelpLayer* HelpLayer::create() {
    return makeRef<HelpLayer>();
}

const char* HelpLayer::askedKeyForItem(int item) {
    switch (item) {
        case kFacebookItem:
            return keys::ASKED_FOR_HELP_FACEBOOK;
        case kGplusItem:
            return keys::ASKED_FOR_HELP_GPLUS;
        case kTwitterItem:
            return keys::ASKED_FOR_HELP_TWITTER;
        default:
            return nullptr;
    }
}

bool HelpLayer::init() {
    if (!Layer::init())
        return false;
    Director* director = Director::getInstance();
    mScaleFactor = layoutScale();
    mVisibleSize = director->getVisibleSize();
    mVisibleOrigin = director->getVisibleOrigin();

    NineSliceSprite* dim = createDimBackground();
    NineSliceSprite* panel = createPanel(Size(panelWidth(), usableHeight(mScaleFactor) / 5 * 4.2f));
    if (!dim || !panel)
        return false;
    Node* buttons = Node::create();
    ControlButton* rows[4] = {};
    for (int i = 0; i < 4; ++i) {
        const bool named = i < 3;
        RowDesc desc{.title = kNetworks[i].title,
                     .titleSize = static_cast<int>(mScaleFactor * 30),
                     .scale = mScaleFactor,
                     .disabledBackground = named,
                     .tag = kNetworks[i].item};
        rows[i] = createRow(desc, [this](Ref* sender, Control::EventType event) {
            onItemButtonClick(sender, event);
        });
        if (!rows[i])
            continue;
        addRowIcon(rows[i], kNetworks[i].icon);
        buttons->addChild(rows[i]);
        if (!named)
            continue;
        const float w = rows[i]->getContentSize().width, h = rows[i]->getContentSize().height;
        if ((mRewardCoins[i] = Sprite::create("c1.png"))) {
            float coinWidth = mRewardCoins[i]->getContentSize().width;
            mRewardCoins[i]->setPosition(w - coinWidth * 0.5f * mScaleFactor * 1.5f, h / 2);
            rows[i]->addChild(mRewardCoins[i]);
        }
        mRewardLabels[i] = Label::createWithBMFont("fut_w_60.fnt", std::to_string(kReward),
                                                   TextHAlignment::CENTER);
        if (mRewardLabels[i]) {
            mRewardLabels[i]->setScale(30 * mFontUnit);
            mRewardLabels[i]->setAnchorPoint(Vec2(0.5f, 0.65f));
            mRewardLabels[i]->setPosition(w / 2 + w / 3, h / 2);
            rows[i]->addChild(mRewardLabels[i]);
        }
    }
    mFacebookButton = rows[0];
    mGplusButton = rows[1];
    mTwitterButton = rows[2];
    mOthersButton = rows[3];
    mNextRowY = stackRows(panel, rows, 4);
    panel->addChild(buttons);
    ControlButton* close = createCloseButton(
        mScaleFactor,
        [this](Ref* sender, Control::EventType event) { onCloseHelpLayer(sender, event); });
    assembleDialog(this, dim, panel, close);
    return true;
}

void HelpLayer::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    // Open or not, the dialog keeps what it shows; only its places follow the new rectangle.
    relayoutDialog(this, visibleBefore, frameBefore);
    mScaleFactor = layoutScale();
    mVisibleSize = Director::getInstance()->getVisibleSize();
    mVisibleOrigin = Director::getInstance()->getVisibleOrigin();
}

void HelpLayer::onOpenHelpLayer(const std::string& path, bool) {
    mPicturePath = path;
    setVisible(true);
    onResetButtonState();
    zoomIn(this);
}

void HelpLayer::onResetButtonState() {
    SettingsStore& store = SettingsStore::getInstance();
    for (int i = 0; i < 3; ++i) {
        bool open = !store.getBoolForKey(askedKeyForItem(kNetworks[i].item), false);
        if (mRewardCoins[i])
            mRewardCoins[i]->setVisible(open);
        if (mRewardLabels[i])
            mRewardLabels[i]->setVisible(open);
    }
}

void HelpLayer::onCloseHelpLayer() {
    zoomOut(this, [this] { onAfterCloseHelpLayer(); });
}

void HelpLayer::onCloseHelpLayer(Ref*, Control::EventType) {
    onCloseHelpLayer();
}

void HelpLayer::onAfterCloseHelpLayer() {
    setVisible(false);
    if (runningSceneTag() == kGameSceneTag) {
        if (HelpScreen* screen = runningScreen<HelpScreen>())
            screen->onAfterCloseHelp();
    }
    mHelpItemClickedAt = 0;
}

void HelpLayer::onItemButtonClick(Ref* sender, Control::EventType) {
    auto* row = dynamic_cast<Node*>(sender);
    if (!row)
        return;
    ui::playEffect("click.wav");
    mHelpItemClickedAt = row->getTag();
    // A network that still pays in this puzzle is on record before the host is asked; any other
    // request replaces the record with none, so its answer cannot pay an earlier one.
    const char* asked = askedKeyForItem(mHelpItemClickedAt);
    const bool pays = asked && !SettingsStore::getInstance().getBoolForKey(asked, false);
    PurchaseInFlight::begin(
        PurchaseInFlight::Kind::Help,
        pays ? PurchaseInFlight{mHelpItemClickedAt, kReward, kTag} : PurchaseInFlight{});
    onCallNativeHelpMethod(kRequestCode, mHelpItemClickedAt);
}

void HelpLayer::onCallNativeHelpMethod(int code, int item) {
    kRequest.send(code, item);
}

void HelpLayer::onHelpActionComplete(void* status) {
    kRequest.complete(status, &HelpLayer::onHelpAnswer);
}

bool HelpLayer::onLateHelpAnswer(int status) {
    log("help answer %d after another request", status);
    return settleHelp(status);
}

bool HelpLayer::settleHelp(int status) {
    if (status != protocol::kStatusFailed && status != protocol::kStatusDone)
        return false;
    const PurchaseInFlight record = PurchaseInFlight::take(PurchaseInFlight::Kind::Help);
    SettingsStore& store = SettingsStore::getInstance();
    const char* asked = askedKeyForItem(record.item);
    if (!record.inFlight() || status == protocol::kStatusFailed || !asked ||
        store.getBoolForKey(asked, false)) {
        store.flush();
        return record.inFlight();
    }
    store.setBoolForKey(asked, true);
    CoinLedger::credit(record.amount, "help");
    return true;
}

void HelpLayer::onHelpAnswer(int status, int item) {
    // Paid whichever screen runs now; only the dialog's closing needs the puzzle screen, and an
    // answer finding another scene tells nobody.
    settleHelp(status);
    HelpScreen* screen = runningSceneTag() == kGameSceneTag ? runningScreen<HelpScreen>() : nullptr;
    if (screen && status == protocol::kStatusFailed)
        screen->onHelpFail();
    else if (screen && status == protocol::kStatusDone)
        screen->onHelpSuccessful(item);
}
