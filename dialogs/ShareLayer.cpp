#include "dialogs/ShareLayer.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/DialogScreens.h"
#include "engine/runtime/Director.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"
#include "state/GameState.h"
#include "ui/Sound.h"

using namespace engine;
using namespace dialogkit;

namespace {
const DialogRequest kRequest{ShareLayer::kRequestCode, &mShareItemClickedAt,
                             &ShareLayer::onShareActionComplete};

struct Network {
    const char* title;
    const char* icon;
};
const Network kNetworks[ShareLayer::kRowCount] = {
    {"Share On Facebook", "icon_facebook.png"},
    {"Share On Google+", "icon_google_plus.png"},
    {"Share On Twitter", "icon_twitter.png"},
    {"Share On Others", "icon_mail.png"},
};
}  // namespace

ShareLayer* ShareLayer::create() {
    return makeRef<ShareLayer>();
}

bool ShareLayer::init() {
    if (!Layer::init())
        return false;
    mShareItemClickedAt = 0;
    Director* director = Director::getInstance();
    mScaleFactor = layoutScale();
    mVisibleSize = director->getVisibleSize();
    mVisibleOrigin = director->getVisibleOrigin();

    NineSliceSprite* dim = createDimBackground();
    NineSliceSprite* panel = createPanel(Size(panelWidth(), usableHeight(mScaleFactor) / 5 * 4.2f));
    if (!dim || !panel)
        return false;
    Node* buttons = Node::create();
    ControlButton* rows[kRowCount] = {};
    for (int i = 0; i < kRowCount; ++i) {
        RowDesc desc{.title = kNetworks[i].title,
                     .titleSize = static_cast<int>(mScaleFactor * 30),
                     .scale = mScaleFactor,
                     .twoWhiteTitles = true,
                     .tag = kItemCodes[i]};
        rows[i] = createRow(desc, [this](Ref* sender, Control::EventType event) {
            onItemButtonClick(sender, event);
        });
        if (!rows[i])
            continue;
        addRowIcon(rows[i], kNetworks[i].icon);
        buttons->addChild(rows[i]);
    }
    mNextRowY = stackRows(panel, rows, kRowCount);
    panel->addChild(buttons);
    ControlButton* close = createCloseButton(
        mScaleFactor,
        [this](Ref* sender, Control::EventType event) { onCloseShareLayer(sender, event); });
    assembleDialog(this, dim, panel, close);
    return true;
}

void ShareLayer::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    // Open or not, the dialog keeps what it shows; only its places follow the new rectangle.
    relayoutDialog(this, visibleBefore, frameBefore);
    mScaleFactor = layoutScale();
    mVisibleSize = Director::getInstance()->getVisibleSize();
    mVisibleOrigin = Director::getInstance()->getVisibleOrigin();
}

void ShareLayer::onOpenShareLayer() {
    zoomIn(this);
}

void ShareLayer::onCloseShareLayer() {
    zoomOut(this, [this] { onAfterCloseShareLayer(); });
}

void ShareLayer::onCloseShareLayer(Ref*, Control::EventType) {
    onCloseShareLayer();
}

void ShareLayer::onAfterCloseShareLayer() {
    setVisible(false);
    if (mShareItemClickedAt > 0)
        onCallNativeShareMethod(kRequestCode, mShareItemClickedAt);
    if (runningSceneTag() == kMainMenuSceneTag) {
        if (ShareScreen* screen = runningScreen<ShareScreen>())
            screen->onAfterCloseShare();
    }
    mShareItemClickedAt = 0;
}

void ShareLayer::onItemButtonClick(Ref* sender, Control::EventType) {
    auto* row = dynamic_cast<Node*>(sender);
    if (!row)
        return;
    ui::playEffect("click.wav");
    // A later tap while the dialog zooms out replaces the choice; one request goes out.
    mShareItemClickedAt = row->getTag();
    onCloseShareLayer();
}

void ShareLayer::onCallNativeShareMethod(int code, int item) {
    kRequest.send(code, item);
}

// Sharing pays nothing: the answer only ends the choice.
void ShareLayer::onShareActionComplete(void* status) {
    kRequest.complete(status, nullptr);
}
