/*
 * Builds the pieces of a dialog and places them again when the screen metrics change. The create
 * functions make loose parts, assembleDialog hangs them in the layer, and the layout functions
 * find them later by z-order or child name instead of through stored pointers. A dialog therefore
 * has to be put together here before placeDialog or layoutRows can work on it, and the names and
 * z-orders have to stay the same on both sides. Both zooms run under one action tag, so the one
 * started last replaces the other.
 */
#include "dialogs/DialogKit.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "ui/ButtonBackground.h"
#include "ui/Pictures.h"
#include "ui/Utils.h"

using namespace engine;

namespace dialogkit {

namespace {
// The panel and the dim background below it, in the dialog's layer.
constexpr int kPanelZOrder = -9, kDimZOrder = -10;
// The parts that a new layout finds again.
constexpr const char* kIconName = "icon";
constexpr const char* kCloseName = "close";
}  // namespace

// The 300 comes off before the scaling: a visible height of 1280 at scale 0.5 gives (1280 - 300) *
// 0.5 = 490.
float usableHeight(const ui::ScreenMetrics& metrics, float scale) {
    return (metrics.visibleSize().height - 300) * scale;
}

float panelWidth(const ui::ScreenMetrics& metrics) {
    return metrics.visibleSize().width - 100;
}

// The cast drops the fraction instead of rounding: size 50 at a layout scale of 0.75 is 37.5 and
// comes out as 37.
int scaledTitleSize(const ui::ScreenMetrics& metrics, int size) {
    return static_cast<int>(metrics.layoutScale() * static_cast<float>(size));
}

NineSliceSprite* createDimBackground(const ui::ScreenMetrics& metrics) {
    NineSliceSprite* dim = NineSliceSprite::create("transbg.png");
    if (!dim)
        return nullptr;
    dim->setPosition(metrics.center());
    dim->setContentSize(metrics.visibleSize());
    return dim;
}

NineSliceSprite* createPanel(const Size& size, const ui::ScreenMetrics& metrics) {
    NineSliceSprite* panel = NineSliceSprite::create("in_app_bg.png");
    if (!panel)
        return nullptr;
    panel->setPosition(metrics.center());
    panel->setContentSize(size);
    return panel;
}

namespace {
// The scale goes on the background sprite and not on the button, so scaleRow and scaleCloseButton
// can later set it again on the same sprites without touching the title.
NineSliceSprite* scaledBackground(const char* picture, float scale) {
    NineSliceSprite* sprite = ui::sliceOrEmpty(picture);
    sprite->setScale(scale);
    return sprite;
}
}  // namespace

ControlButton* createRow(const RowDesc& desc, Handler onClick) {
    NineSliceSprite* normal = scaledBackground("green_btn_bg.png", desc.scale);
    NineSliceSprite* highlighted = scaledBackground("gray_btn_bg.png", desc.scale);
    // Without a disabled background the state stays null here, and the button falls back to its
    // normal one.
    NineSliceSprite* disabled =
        desc.disabledBackground ? scaledBackground("gray_btn_bg.png", desc.scale) : nullptr;
    ControlButton* row =
        desc.twoWhiteTitles
            ? Utils::standardButtonWithTitle(desc.title, normal, highlighted, disabled,
                                             Color3B::WHITE, Color3B::WHITE, desc.titleSize)
            : Utils::standardButtonWithTitle(desc.title, normal, highlighted, disabled,
                                             desc.titleSize);
    if (!row)
        return nullptr;
    ui::keepBackgroundSize(row);
    row->setZoomOnTouchDown(false);
    row->setTag(desc.tag);
    row->addTargetWithActionForControlEvents(std::move(onClick),
                                             Control::EventType::TOUCH_UP_INSIDE);
    return row;
}

// The place is worked out once from the row's size at this moment: a row of 600 x 100 gets its
// icon at (60, 50). The name is what lets scaleRow find the icon and move it when the row's size
// changes.
Node* addRowIcon(ControlButton* row, const std::string& picture) {
    Sprite* icon = ui::spriteOrEmpty(picture);
    const Size& size = row->getContentSize();
    icon->setPosition(size.width / 10, size.height / 2);
    icon->setName(kIconName);
    row->addChild(icon);
    return icon;
}

void scaleRow(ControlButton* row, float backgroundScale, float titleScale) {
    // A state without a background of its own shows the normal one: each sprite is set once.
    for (auto state :
         {Control::State::NORMAL, Control::State::HIGH_LIGHTED, Control::State::DISABLED}) {
        if (NineSliceSprite* sprite = row->getBackgroundSpriteForState(state))
            sprite->setScale(backgroundScale);
    }
    if (Label* title = row->getTitleLabel())
        title->setScale(titleScale);
    // This comes after the new scales and before the icon is placed, because the icon's place is
    // read from the row's content size; in another order the icon would be placed for the old
    // size.
    row->needsLayout();
    if (Node* icon = row->getChildByName(kIconName)) {
        const Size& size = row->getContentSize();
        icon->setPosition(size.width / 10, size.height / 2);
    }
}

ControlButton* createCloseButton(float scale, Handler onClose) {
    NineSliceSprite* normal = scaledBackground("ic_close.png", scale);
    // The pressed picture is larger by a fixed amount, not by a factor: 0.8 becomes 0.82.
    // scaleCloseButton repeats the same 0.02, so the two have to change together.
    NineSliceSprite* pressed = scaledBackground("ic_close.png", scale + 0.02f);
    ControlButton* close = Utils::standardButtonWithTitle("", normal, pressed, nullptr,
                                                          Color3B::WHITE, Color3B::WHITE, 50);
    if (!close)
        return nullptr;
    ui::keepBackgroundSize(close);
    close->setName(kCloseName);
    close->setZoomOnTouchDown(true);
    close->addTargetWithActionForControlEvents(std::move(onClose), Control::EventType::TOUCH_DOWN);
    return close;
}

void scaleCloseButton(Node* panel, float scale) {
    // A panel without a close button, or with a child of another type under that name, gives null
    // here and is left alone.
    auto* close = dynamic_cast<ControlButton*>(panel->getChildByName(kCloseName));
    if (!close)
        return;
    if (NineSliceSprite* normal = close->getBackgroundSpriteForState(Control::State::NORMAL))
        normal->setScale(scale);
    if (NineSliceSprite* pressed = close->getBackgroundSpriteForState(Control::State::HIGH_LIGHTED))
        pressed->setScale(scale + 0.02f);
    close->needsLayout();
}

// Only the close button may be null; the dim background and the panel are used unchecked. The
// panel must have its size already, because the close button's place is taken from its height.
void assembleDialog(Node* layer, Node* dim, Node* panel, ControlButton* close) {
    if (close) {
        close->setPosition(0, panel->getContentSize().height);
        panel->addChild(close);
    }
    layer->addChild(panel, kPanelZOrder);
    layer->addChild(dim, kDimZOrder);
    // The layer starts at 0 because zoomIn scales from the current value up to 1.
    layer->setScale(0);
    layer->setVisible(false);
}

// Rows of height 100 in a panel of height 800 land at y 700, 550 and 400. Each step down uses the
// height of the row being placed, not of the one above it. With no row to place the result is 0.
float stackRows(Node* panel, ControlButton* const* rows, int count) {
    const Size& panelSize = panel->getContentSize();
    float y = 0;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        ControlButton* row = rows[i];
        if (!row)
            continue;
        float h = row->getContentSize().height;
        // The test is on `first` and not on the index, so when leading rows are null the first
        // real one still takes the top place and no gap is left.
        y = first ? panelSize.height - h : y - (h + h * 0.5f);
        first = false;
        row->setPosition(panelSize.width / 2, y);
    }
    return y;
}

// Children are told apart by z-order alone, so another child added straight to the layer at -9 or
// -10 would be resized as if it were the panel or the dim background.
void placeDialog(Node* layer, const ui::ScreenMetrics& metrics, const Size& panelSize) {
    for (Node* child : layer->getChildren()) {
        if (child->getLocalZOrder() == kDimZOrder) {
            child->setPosition(metrics.center());
            child->setContentSize(metrics.visibleSize());
        } else if (child->getLocalZOrder() == kPanelZOrder) {
            child->setContentSize(panelSize);
            child->setPosition(metrics.center());
            if (Node* close = child->getChildByName(kCloseName))
                close->setPosition(0, panelSize.height);
        }
    }
}

float layoutRows(Node* layer, Node* panel, const ui::ScreenMetrics& metrics, float fifths,
                 int titleSize, ControlButton* const* rows, int count) {
    const float scale = metrics.layoutScale();
    // With a usable height of 980, 3.12 fifths make a panel 980 / 5 * 3.12 = 611.52 high.
    placeDialog(layer, metrics,
                Size(panelWidth(metrics), usableHeight(metrics, scale) / 5 * fifths));
    // The rows are scaled before stackRows runs, since it reads their heights, and after
    // placeDialog has given the panel the height they are stacked from.
    for (int i = 0; i < count; ++i) {
        if (rows[i])
            scaleRow(rows[i], scale, metrics.font(static_cast<float>(titleSize)));
    }
    scaleCloseButton(panel, scale);
    return stackRows(panel, rows, count);
}

void zoomIn(Node* layer) {
    // Two zooms at once would both drive the scale. Stopping a zoom-out here also drops its
    // closing callback, so the `after` passed to zoomOut does not run when the dialog is opened
    // again in the middle of closing.
    layer->stopActionByTag(kZoomActionTag);
    layer->setVisible(true);
    Action* zoom = EaseElasticInOut::create(ScaleTo::create(kZoomTime, 1.0f), kZoomPeriod);
    zoom->setTag(kZoomActionTag);
    layer->runAction(zoom);
}

// The layer ends at scale 0 but is still marked visible; hiding it is left to `after`.
void zoomOut(Node* layer, std::function<void()> after) {
    layer->stopActionByTag(kZoomActionTag);
    Action* zoom =
        Sequence::create(EaseElasticInOut::create(ScaleTo::create(kZoomTime, 0.0f), kZoomPeriod),
                         CallFunc::create(std::move(after)));
    // The tag sits on the whole sequence, so stopping it takes the shrinking and the callback
    // together.
    zoom->setTag(kZoomActionTag);
    layer->runAction(zoom);
}

void addDialogLayer(Scene* scene, Layer* dialog, int z, int tag) {
    if (!scene)
        return;
    if (!dialog) {
        log("The dialog layer %d could not be built; its place stays hidden and empty", tag);
        dialog = Layer::create();
        if (!dialog)
            return;
        dialog->setVisible(false);
    }
    scene->addChild(dialog, z, tag);
}

int runningSceneTag() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getTag() : 0;
}

// Any other scene tag gives null, and runningScreen passes that null on through its cast, so
// callers have one check to make.
Node* runningScreenLayer() {
    switch (runningSceneTag()) {
        case kMainMenuSceneTag:
            return Utils::layerWithTag(kMainMenuLayerTag);
        case kGameSceneTag:
            return Utils::layerWithTag(kGameLayerTag);
        default:
            return nullptr;
    }
}

}  // namespace dialogkit
