/*
 * Builds the share dialog and holds a tapped choice back until the dialog has closed. A tap only
 * stores the row's item in the shared mShareItemClickedAt and starts the zoom-out; the callback at
 * its end sends the request, tells the main menu and clears the choice. Zero means that nothing
 * was chosen, so closing with the close button sends nothing. The host's answer arrives in a
 * static function and changes nothing in the dialog.
 */
#include "dialogs/ShareLayer.h"

#include "dialogs/DialogRequest.h"
#include "dialogs/DialogScreens.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"
#include "state/GameState.h"
#include "ui/Sound.h"

using namespace engine;
using namespace dialogkit;

namespace {
// Refers to mShareItemClickedAt by address, so it sees the latest tap.
const DialogRequest kRequest{ShareLayer::kRequestCode, &mShareItemClickedAt,
                             &ShareLayer::onShareActionComplete};

struct Network {
    const char* title;
    const char* icon;
};
// Must stay in the order of kItemCodes: init joins title, icon and item code by index, so moving
// one entry alone would send another network's code.
const Network kNetworks[ShareLayer::kRowCount] = {
    {"Share On Facebook", "icon_facebook.png"},
    {"Share On Google+", "icon_google_plus.png"},
    {"Share On Twitter", "icon_twitter.png"},
    {"Share On Others", "icon_mail.png"},
};
// The panel's height in fifths of the usable height, and the rows' nominal title size.
constexpr float kPanelFifths = 4.2f;
constexpr int kRowTitleSize = 30;
}  // namespace

ShareLayer* ShareLayer::create() {
    return makeRef<ShareLayer>();
}

bool ShareLayer::init() {
    if (!DialogLayer::init())
        return false;
    // The variable lives outside the layer, so a choice left by an earlier instance is dropped
    // here and cannot be sent by this one's first closing.
    mShareItemClickedAt = 0;
    const float scale = mMetrics.layoutScale();
    NineSliceSprite* dim = createDimBackground(mMetrics);
    // With 1000 units of usable height the panel is 1000 / 5 * 4.2 = 840 high; layout hands the
    // same fraction to layoutRows.
    NineSliceSprite* panel = createPanel(
        Size(panelWidth(mMetrics), usableHeight(mMetrics, scale) / 5 * kPanelFifths), mMetrics);
    if (!dim || !panel)
        return false;
    mPanel = panel;
    Node* buttons = Node::create();
    for (int i = 0; i < kRowCount; ++i) {
        RowDesc desc{.title = kNetworks[i].title,
                     .titleSize = scaledTitleSize(mMetrics, kRowTitleSize),
                     .scale = scale,
                     .twoWhiteTitles = true,
                     .tag = kItemCodes[i]};
        // A row that fails stays null in mRows and gets no icon; the others keep their place in
        // the array.
        mRows[i] = createRow(desc, [this](Ref* sender, Control::EventType event) {
            onItemButtonClick(sender, event);
        });
        if (!mRows[i])
            continue;
        addRowIcon(mRows[i], kNetworks[i].icon);
        buttons->addChild(mRows[i]);
    }
    panel->addChild(buttons);
    ControlButton* close = createCloseButton(
        scale, [this](Ref* sender, Control::EventType event) { onCloseShareLayer(sender, event); });
    assembleDialog(this, dim, panel, close);
    layout();
    return true;
}

void ShareLayer::layout() {
    mNextRowY = layoutRows(this, mPanel, mMetrics, kPanelFifths,
                           scaledTitleSize(mMetrics, kRowTitleSize), mRows, kRowCount);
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

// The order matters: the request reads the choice, so the choice is cleared last. Clearing it also
// keeps the next closing without a tap from sending the same share again.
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

// A sender that is not a node is ignored before the sound plays, and the dialog stays open.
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
    // No handler is passed, so no code of this class runs for the status, whether the share
    // succeeded or failed.
    kRequest.complete(status, nullptr);
}
