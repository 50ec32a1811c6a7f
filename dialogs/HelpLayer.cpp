/*
 * Builds the help dialog and runs each request from the tap to the payout. A tap stores the row's
 * item in the shared mHelpItemClickedAt, puts a record on file that pays or is empty, and only
 * then asks the host through the request object. The answer comes back through a static function,
 * so it needs no living dialog: it takes the record, and the record together with the network's
 * asked flag decides whether coins are credited. An answer that another request has overtaken goes
 * through the same settling but tells no screen. Winning a puzzle clears the flags and re-marks a
 * record still waiting.
 */
#include "dialogs/HelpLayer.h"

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
// Holds the address of mHelpItemClickedAt, not its value, so the request object sees whatever row
// was tapped last.
const DialogRequest kRequest{HelpLayer::kRequestCode, &mHelpItemClickedAt,
                             &HelpLayer::onHelpActionComplete};

// The index of an entry matters beyond its order on screen: init, layout and onResetButtonState
// use it for the row, its coin and its amount alike, and init assigns the four button members by
// position.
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
// The panel's height in fifths of the usable height, and the rows' nominal title size.
constexpr float kPanelFifths = 4.2f;
constexpr int kRowTitleSize = 30;
}  // namespace

HelpLayer* HelpLayer::create() {
    return makeRef<HelpLayer>();
}

// The null result is how the callers tell a row that cannot pay. onResetButtonState passes only
// the first three networks, so it can hand the key straight to the store.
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
    if (!DialogLayer::init())
        return false;
    const float scale = mMetrics.layoutScale();
    NineSliceSprite* dim = createDimBackground(mMetrics);
    // The panel takes 4.2 of five parts of the usable height: with 1000 units usable it is 1000 /
    // 5 * 4.2 = 840 high. layout passes the same kPanelFifths to layoutRows, and the two must
    // agree.
    NineSliceSprite* panel = createPanel(
        Size(panelWidth(mMetrics), usableHeight(mMetrics, scale) / 5 * kPanelFifths), mMetrics);
    if (!dim || !panel)
        return false;
    mPanel = panel;
    Node* buttons = Node::create();
    ControlButton* rows[4] = {};
    // A row that cannot be created is skipped and its pointers stay null, while the others keep
    // their index. That is why the loops here and in layout and onResetButtonState check each
    // pointer before using it.
    for (int i = 0; i < 4; ++i) {
        const bool named = i < 3;
        RowDesc desc{.title = kNetworks[i].title,
                     .titleSize = scaledTitleSize(mMetrics, kRowTitleSize),
                     .scale = scale,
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
        if ((mRewardCoins[i] = Sprite::create("c1.png")))
            rows[i]->addChild(mRewardCoins[i]);
        mRewardLabels[i] = Label::createWithBMFont("fut_w_60.fnt", std::to_string(kReward),
                                                   TextHAlignment::CENTER);
        if (mRewardLabels[i]) {
            // The label is placed by a point at 65% of its height instead of its middle: a label
            // 60 high has 39 units on one side of the row's centre line and 21 on the other.
            mRewardLabels[i]->setAnchorPoint(Vec2(0.5f, 0.65f));
            rows[i]->addChild(mRewardLabels[i]);
        }
    }
    mFacebookButton = rows[0];
    mGplusButton = rows[1];
    mTwitterButton = rows[2];
    mOthersButton = rows[3];
    panel->addChild(buttons);
    ControlButton* close = createCloseButton(
        scale, [this](Ref* sender, Control::EventType event) { onCloseHelpLayer(sender, event); });
    assembleDialog(this, dim, panel, close);
    // Runs last because it works on the finished tree and on the members set above; the coins and
    // amounts have no position until then.
    layout();
    return true;
}

void HelpLayer::layout() {
    ControlButton* const rows[] = {mFacebookButton, mGplusButton, mTwitterButton, mOthersButton};
    mNextRowY = layoutRows(this, mPanel, mMetrics, kPanelFifths,
                           scaledTitleSize(mMetrics, kRowTitleSize), rows, 4);
    // The named networks' rows show what they pay on their right.
    for (int i = 0; i < 3; ++i) {
        if (!rows[i])
            continue;
        // Read after layoutRows has run, so the coin and amount follow the row's current size.
        // With a row 600 wide, a coin 80 wide and a layout scale of 1, the coin's position is 600
        // - 80 * 0.5 * 1.5 = 540 and the amount's is 300 + 200 = 500.
        const float w = rows[i]->getContentSize().width, h = rows[i]->getContentSize().height;
        if (Sprite* coin = mRewardCoins[i]) {
            const float coinWidth = coin->getContentSize().width;
            coin->setPosition(w - coinWidth * 0.5f * mMetrics.layoutScale() * 1.5f, h / 2);
        }
        if (Label* reward = mRewardLabels[i]) {
            reward->setScale(mMetrics.font(30));
            reward->setPosition(w / 2 + w / 3, h / 2);
        }
    }
}

// The second argument is ignored. The flags are read again at each opening, so rewards reopened by
// a won puzzle show up without rebuilding the dialog.
void HelpLayer::onOpenHelpLayer(const std::string& path, bool) {
    mPicturePath = path;
    setVisible(true);
    onResetButtonState();
    zoomIn(this);
}

void HelpLayer::onResetButtonState() {
    SettingsStore& store = SettingsStore::getInstance();
    for (int i = 0; i < 3; ++i) {
        // A flag that was never stored reads as false, so on a new installation all three networks
        // show their reward.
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

// Runs as zoomOut's callback. It forgets the tapped item but leaves the purchase record alone, so
// a request still waiting for its answer can pay after the dialog has gone.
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
    // The tag was set from kNetworks in init, so it is the item itself and not a row index.
    mHelpItemClickedAt = row->getTag();
    // A network that still pays in this puzzle is on record before the host is asked; any other
    // request replaces the record with none, so its answer cannot pay an earlier one.
    const char* asked = askedKeyForItem(mHelpItemClickedAt);
    // Example: the first Facebook tap of a puzzle records 5 coins. After its success has set the
    // flag, a second tap records nothing, and its success credits nothing.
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

// Settles only: the running screen is not told. The result lets the caller know whether the answer
// belonged to a help request on record.
bool HelpLayer::onLateHelpAnswer(int status) {
    log("help answer %d after another request", status);
    return settleHelp(status);
}

// The mail flag is cleared with the others although askedKeyForItem never returns it, so it has no
// part in any payout here.
void HelpLayer::resetAskedFlags() {
    SettingsStore& store = SettingsStore::getInstance();
    for (const char* key : {keys::ASKED_FOR_HELP_FACEBOOK, keys::ASKED_FOR_HELP_TWITTER,
                            keys::ASKED_FOR_HELP_GPLUS, keys::ASKED_FOR_HELP_MAIL}) {
        store.setBoolForKey(key, false);
    }
    // Without this mark, a late success would set the flag just cleared and use up the next
    // puzzle's reward. A record already marked is left as it is, so winning several puzzles in a
    // row does not write it again.
    PurchaseInFlight record = PurchaseInFlight::load(PurchaseInFlight::Kind::Help);
    if (record.inFlight() && record.origin != kAskedInAWonPuzzle) {
        record.origin = kAskedInAWonPuzzle;
        PurchaseInFlight::keep(PurchaseInFlight::Kind::Help, record);
    }
}

bool HelpLayer::settleHelp(int status) {
    // Any other status returns before the record is taken, so the request stays open for a proper
    // answer.
    if (status != protocol::kStatusFailed && status != protocol::kStatusDone)
        return false;
    const PurchaseInFlight record = PurchaseInFlight::take(PurchaseInFlight::Kind::Help);
    SettingsStore& store = SettingsStore::getInstance();
    const char* asked = askedKeyForItem(record.item);
    // A request of a puzzle since won was asked while its network still paid there; the flag
    // now belongs to the next puzzle and stays as it is.
    const bool thisPuzzle = record.origin != kAskedInAWonPuzzle;
    // Four cases pay nothing: no record, a failure, an item without a flag, and a network already
    // paid in this puzzle. The result is still true if a record was found, because the answer did
    // belong to it.
    if (!record.inFlight() || status == protocol::kStatusFailed || !asked ||
        (thisPuzzle && store.getBoolForKey(asked, false))) {
        store.flush();
        return record.inFlight();
    }
    if (thisPuzzle)
        store.setBoolForKey(asked, true);
    CoinLedger::credit(record.amount, "help");
    return true;
}

void HelpLayer::onHelpAnswer(int status, int item) {
    // Paid whichever screen runs now; only the dialog's closing needs the puzzle screen, and an
    // answer finding another scene tells nobody.
    settleHelp(status);
    // The result of settleHelp is not needed here: a success from the others row has nothing on
    // record and pays nothing, yet the puzzle screen still hears of it with its item.
    HelpScreen* screen = runningSceneTag() == kGameSceneTag ? runningScreen<HelpScreen>() : nullptr;
    if (screen && status == protocol::kStatusFailed)
        screen->onHelpFail();
    else if (screen && status == protocol::kStatusDone)
        screen->onHelpSuccessful(item);
}
