#include "dialogs/ExtraLayer.h"

#include <algorithm>

#include "dialogs/DialogScreens.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ProgressBar.h"
#include "ui/ButtonBackground.h"
#include "ui/Utils.h"

using namespace engine;
using namespace dialogkit;

ExtraLayer* ExtraLayer::create() {
    return makeRef<ExtraLayer>();
}

bool ExtraLayer::init() {
    if (!Layer::init())
        return false;
    mMetrics = ui::ScreenMetrics::current();
    mDimBackground = createDimBackground(mMetrics);
    if (!mDimBackground)
        return false;
    addChild(mDimBackground, -10);
    setScale(0);
    setVisible(false);
    return true;
}

Size ExtraLayer::panelSize() const {
    return Size(panelWidth(mMetrics), usableHeight(mMetrics, mMetrics.widthScale()) / 5 * 2.2f);
}

void ExtraLayer::onVisibleRectChanged(const Rect& visibleBefore, const Size& frameBefore) {
    Layer::onVisibleRectChanged(visibleBefore, frameBefore);
    const float scaleBefore = mMetrics.widthScale();
    mMetrics = ui::ScreenMetrics::current();
    const float scale = mMetrics.widthScale();
    if (!mDimBackground)
        return;
    // The message or the download's progress stays up, in the new rectangle.
    const Size visible = mMetrics.visibleSize();
    mDimBackground->setContentSize(visible);
    mDimBackground->setPosition(mMetrics.center());
    if (Node* panel = mDimBackground->getChildByTag(kPanelTag)) {
        relayoutPanel(panel, panelSize(), scaleBefore > 0 ? scale / scaleBefore : 1.0f);
        panel->setPosition(visible.width / 2, visible.height / 2);
    }
}

namespace {
ProgressBar* progressBar(const char* picture, const char* name, float percent, float scale) {
    // A missing picture gives a bar that draws nothing; the dialog still shows its text.
    ProgressBar* bar = ProgressBar::create(picture);
    bar->setName(name);
    bar->setTag(0);
    bar->setPercent(percent);
    bar->setTouchEnabled(false);
    bar->setScale(scale);
    return bar;
}
}  // namespace

void ExtraLayer::onInitDialogForDownloadProgress(const std::string& message) {
    if (!mDimBackground)
        return;
    // A panel still left from an interrupted closing goes, so the layer holds one panel.
    mDimBackground->removeChildByTag(kPanelTag);
    const float scale = mMetrics.widthScale();
    const Size panelSize = this->panelSize();
    NineSliceSprite* panel = NineSliceSprite::create("in_app_bg.png");
    if (!panel)
        return;
    panel->setContentSize(panelSize);
    const Size dimSize = mDimBackground->getContentSize();
    panel->setPosition(dimSize.width / 2, dimSize.height / 2);

    NineSliceSprite* plateNormal = NineSliceSprite::create("gray_btn_bg.png");
    NineSliceSprite* plateHighlighted = NineSliceSprite::create("gray_btn_bg.png");
    ControlButton* plate = nullptr;
    if (plateNormal && plateHighlighted) {
        plateNormal->setScale(0.8f);
        plateHighlighted->setScale(0.8f);
        plate = Utils::standardButtonWithTitle(shownMessage(message), plateNormal, plateHighlighted,
                                               nullptr, Color3B::WHITE, Color3B::WHITE, 22);
    }
    // The plate and the percentage shrink with the screen as the panel does, so on a narrow
    // screen the plate stays inside the panel and the percentage above the panel's bottom.
    float plateY = panelSize.height, plateHeight = 0;
    if (plate) {
        ui::keepBackgroundSize(plate);
        // The dialog is laid out for a plate of one line, however many lines it holds.
        const float oneLineHeight = plate->getContentSize().height;
        // A long message wraps at the panel's width instead of running off it.
        if (Label* title = plate->getTitleLabel()) {
            title->setAlignment(TextHAlignment::CENTER);
            title->setMaxLineWidth(panelSize.width * 0.9f /
                                   (scale * std::max(title->getScale(), 0.01f)));
            // Wrapped lines get a plate that holds them all (its pictures are drawn at 0.8).
            if (title->getStringNumLines() > 1) {
                Size text = title->getBoundingBox().size;
                Size grown(
                    std::max(plateNormal->getContentSize().width, (text.width + 40) / 0.8f),
                    std::max(plateNormal->getContentSize().height, (text.height + 24) / 0.8f));
                plateNormal->setContentSize(grown);
                plateHighlighted->setContentSize(grown);
            }
            plate->needsLayout();
        }
        plate->setZoomOnTouchDown(false);
        plate->setScale(scale);
        plateHeight = oneLineHeight * scale;
        plateY = panelSize.height - plateHeight;
        plate->setPosition(panelSize.width / 2, plateY);
        panel->addChild(plate, 0);
    }

    Layout* container = Layout::create();
    container->setTouchEnabled(true);
    container->setTag(kContainerTag);
    container->setContentSize(Size(panelSize.width, plateHeight));
    const float containerY = plateY - (plateHeight + plateHeight * 0.5f);
    container->setPosition(0, containerY);
    const Vec2 barAt(panelSize.width / 2, plateHeight / 5);
    for (ProgressBar* bar : {progressBar("sliderProgress_nml.png", kTrackName, 100, 1.2f * scale),
                             progressBar("sliderProgress_act.png", kFillName, 0, 1.2f * scale)}) {
        bar->setPosition(barAt);
        container->addChild(bar);
    }
    panel->addChild(container, 0);

    if (Label* percent = Label::createWithBMFont("fut_w_60.fnt", "0%", TextHAlignment::CENTER)) {
        percent->setScale(mMetrics.font(25) * scale);
        percent->setAnchorPoint(Vec2(0.5f, 0.6f));
        percent->setColor(Color3B::BLACK);
        percent->setPosition(panelSize.width / 2,
                             containerY - percent->getContentSize().height * scale);
        panel->addChild(percent, 0, kPercentTag);
    }

    ControlButton* close = createCloseButton(
        scale, [this](Ref* sender, Control::EventType event) { onCloseExtraLayer(sender, event); });
    if (close) {
        close->setPosition(0, panelSize.height);
        close->setTag(kCloseTag);
        close->setVisible(false);
        panel->addChild(close);
    }
    mCancelHandler = nullptr;
    addCancelButton(panel, 0);
    mDimBackground->addChild(panel, 0, kPanelTag);
}

std::string ExtraLayer::shownMessage(const std::string& message) {
    // Cut at a character boundary: a UTF-8 continuation byte never starts a character.
    std::size_t characters = 0, end = 0;
    for (; end < message.size(); ++end) {
        if ((static_cast<unsigned char>(message[end]) & 0xC0) != 0x80 &&
            characters++ == kMaxMessageCharacters)
            break;
    }
    return end < message.size() ? message.substr(0, end) + "..." : message;
}

void ExtraLayer::addCancelButton(Node* panel, float bottom) {
    NineSliceSprite* normal = NineSliceSprite::create("gray_btn_bg.png");
    NineSliceSprite* pressed = NineSliceSprite::create("gray_btn_bg.png");
    if (!normal || !pressed)
        return;
    ControlButton* cancel = Utils::standardButtonWithTitle(kCancelTitle, normal, pressed, nullptr,
                                                           Color3B::WHITE, Color3B::WHITE, 40);
    if (!cancel)
        return;
    // A small button in the panel's lower right corner, clear of the centred percentage.
    cancel->setAdjustBackgroundImage(true);
    cancel->setMargins(30, 12);
    const float scale = 0.5f * mMetrics.widthScale();
    cancel->setScale(scale);
    const Size size = cancel->getContentSize() * scale;
    const float inset = 24 * mMetrics.widthScale();
    cancel->setPosition(panel->getContentSize().width - size.width / 2 - inset,
                        bottom + size.height / 2 + inset);
    cancel->addTargetWithActionForControlEvents(
        [this](Ref*, Control::EventType) { onCancelDownload(); },
        Control::EventType::TOUCH_UP_INSIDE);
    panel->addChild(cancel, 0, kCancelTag);
}

void ExtraLayer::setCancelHandler(std::function<void()> handler) {
    mCancelHandler = std::move(handler);
}

void ExtraLayer::onCancelDownload() {
    if (mCancelHandler)
        mCancelHandler();
    mCancelHandler = nullptr;
    if (Node* cancel = cancelButton())
        cancel->setVisible(false);
    onCloseExtraLayer();
}

Node* ExtraLayer::cancelButton() const {
    Node* p = panel();
    return p ? p->getChildByTag(kCancelTag) : nullptr;
}

void ExtraLayer::onOpenExtraLayer() {
    zoomIn(this);
}

Node* ExtraLayer::panel() const {
    return mDimBackground ? mDimBackground->getChildByTag(kPanelTag) : nullptr;
}

Label* ExtraLayer::percentLabel() const {
    Node* p = panel();
    return p ? dynamic_cast<Label*>(p->getChildByTag(kPercentTag)) : nullptr;
}

Node* ExtraLayer::fill() const {
    Node* p = panel();
    Node* container = p ? p->getChildByTag(kContainerTag) : nullptr;
    return container ? container->getChildByName(kFillName) : nullptr;
}

Node* ExtraLayer::closeButton() const {
    Node* p = panel();
    return p ? p->getChildByTag(kCloseTag) : nullptr;
}

void ExtraLayer::onDownloadProgress(int percent) {
    if (auto* bar = dynamic_cast<ProgressBar*>(fill()))
        bar->setPercent(static_cast<float>(percent));
    if (Label* label = percentLabel()) {
        label->setColor(Color3B::BLACK);
        label->setString(std::to_string(percent) + "%");
    }
    if (percent > 99)
        onCloseExtraLayer();
}

void ExtraLayer::onDownloadFailed() {
    if (Label* label = percentLabel()) {
        label->setColor(Color3B::RED);
        label->setString(kFailureText);
    }
    if (Node* close = closeButton())
        close->setVisible(true);
    // Nothing is left to cancel.
    if (Node* cancel = cancelButton())
        cancel->setVisible(false);
    mCancelHandler = nullptr;
}

void ExtraLayer::onCloseExtraLayer() {
    zoomOut(this, [this] { onAfterCloseExtraLayer(); });
}

void ExtraLayer::onCloseExtraLayer(Ref*, Control::EventType) {
    onCloseExtraLayer();
}

void ExtraLayer::onAfterCloseExtraLayer() {
    setVisible(false);
    mCancelHandler = nullptr;
    if (mDimBackground && mDimBackground->getChildByTag(kPanelTag))
        mDimBackground->removeChildByTag(kPanelTag);
    if (runningSceneTag() == kMainMenuSceneTag) {
        if (ExtraScreen* screen = runningScreen<ExtraScreen>())
            screen->onAfterCloseExtra();
    }
}
