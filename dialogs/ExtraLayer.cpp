/*
 * Shows a message with a download's progress in a panel that is built for a showing and removed
 * once the closing zoom ends. The panel is built by onInitDialogForDownloadProgress, or ahead of
 * it by prepareDownloadProgress while the dialog is hidden; onOpenExtraLayer then zooms it in.
 * Progress above 99 or a cancel closes the dialog, while a failure leaves it up with a close
 * button. The panel is a child of the dim background and its parts are looked up by tag or name at
 * each use, so progress calls without a panel change nothing on screen.
 */
#include "dialogs/ExtraLayer.h"

#include <algorithm>

#include "dialogs/DialogScreens.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ProgressBar.h"
#include "ui/ButtonBackground.h"
#include "ui/Pictures.h"
#include "ui/Utils.h"

using namespace engine;
using namespace dialogkit;

// These names repeat what init() and buildPanel() ask for, so a picture changed there has to be
// changed here as well. The list is built on the first call, and the returned reference stays
// valid.
const std::vector<std::string>& ExtraLayer::progressPictures() {
    static const std::vector<std::string> pictures{
        "transbg.png",  "in_app_bg.png",          "gray_btn_bg.png",
        "fut_w_60.png", "sliderProgress_nml.png", "sliderProgress_act.png",
        "ic_close.png"};
    return pictures;
}

ExtraLayer* ExtraLayer::create() {
    return makeRef<ExtraLayer>();
}

bool ExtraLayer::init() {
    if (!DialogLayer::init())
        return false;
    mDimBackground = createDimBackground(mMetrics);
    if (!mDimBackground)
        return false;
    // The panel will hang under the dim background and not beside it as assembleDialog would have
    // it, so placeDialog does not fit this dialog and layoutPanel does the placing.
    addChild(mDimBackground, -10);
    setScale(0);
    setVisible(false);
    return true;
}

// The height follows the width scale, not the layout scale that layoutRows uses. A visible size of
// 720 x 1280 at width scale 1 gives 620 x (980 / 5 * 2.2) = 620 x 431.2.
Size ExtraLayer::panelSize() const {
    return Size(panelWidth(mMetrics), usableHeight(mMetrics, mMetrics.widthScale()) / 5 * 2.2f);
}

void ExtraLayer::layout() {
    if (!mDimBackground)
        return;
    // The message or the download's progress stays up, in the new rectangle.
    mDimBackground->setContentSize(mMetrics.visibleSize());
    mDimBackground->setPosition(mMetrics.center());
    layoutPanel();
}

namespace {
ProgressBar* progressBar(const char* picture, const char* name, float percent) {
    // A missing picture gives a bar that draws nothing; the dialog still shows its text.
    ProgressBar* bar = ProgressBar::create(picture);
    bar->setName(name);
    bar->setTag(0);
    bar->setPercent(percent);
    bar->setTouchEnabled(false);
    return bar;
}

// The message plate for the panel's width: a long message wraps at 0.9 of it, and wrapped lines
// get a plate that holds them all (its pictures are drawn at 0.8).
void fitPlate(ControlButton* plate, float panelWidth, float scale) {
    ui::keepBackgroundSize(plate);
    Label* title = plate->getTitleLabel();
    if (!title)
        return;
    // The line width is measured before the title's and the plate's scales are applied, so both
    // are divided out: a panel 620 wide, plate scale 1 and title scale 0.5 allow 558 / 0.5 = 1116.
    // The lower bound of 0.01 keeps a title scale of 0 from dividing by zero.
    title->setMaxLineWidth(panelWidth * 0.9f / (scale * std::max(title->getScale(), 0.01f)));
    if (title->getStringNumLines() > 1) {
        const Size text = title->getBoundingBox().size;
        for (auto state : {Control::State::NORMAL, Control::State::HIGH_LIGHTED}) {
            NineSliceSprite* background = plate->getBackgroundSpriteForState(state);
            if (!background)
                continue;
            const Size picture = background->getContentSize();
            // The background is drawn at 0.8 of its content size, so the size needed on the plate
            // is divided by that: text 400 wide plus 40 of margin needs 440 / 0.8 = 550. The
            // maximum keeps the picture from becoming smaller than it is.
            background->setContentSize(Size(std::max(picture.width, (text.width + 40) / 0.8f),
                                            std::max(picture.height, (text.height + 24) / 0.8f)));
        }
    }
    plate->needsLayout();
}
}  // namespace

void ExtraLayer::prepareDownloadProgress(const std::string& message) {
    // While the dialog is visible its panel is in use, and buildPanel would replace it.
    if (!mDimBackground || isVisible())
        return;
    buildPanel(message);
    // buildPanel can end without a panel, so the flag records what is really there.
    mPanelMadeAhead = panel() != nullptr;
    mPreparedMessage = message;
}

void ExtraLayer::onInitDialogForDownloadProgress(const std::string& message) {
    // Worked out before the two fields are cleared, so a prepared panel is taken at most once, and
    // only for the same message.
    const bool madeAhead = mPanelMadeAhead && mPreparedMessage == message && panel();
    mPanelMadeAhead = false;
    mPreparedMessage.clear();
    if (madeAhead) {
        // buildPanel clears the handler too, so on both paths a cancel handler has to be set after
        // this method.
        mCancelHandler = nullptr;
        return;
    }
    buildPanel(message);
}

void ExtraLayer::buildPanel(const std::string& message) {
    if (!mDimBackground)
        return;
    // A panel still left from an interrupted closing goes, so the layer holds one panel.
    mDimBackground->removeChildByTag(kPanelTag);
    NineSliceSprite* panel = NineSliceSprite::create("in_app_bg.png");
    if (!panel)
        return;
    NineSliceSprite* plateNormal = ui::sliceOrEmpty("gray_btn_bg.png");
    NineSliceSprite* plateHighlighted = ui::sliceOrEmpty("gray_btn_bg.png");
    plateNormal->setScale(0.8f);
    plateHighlighted->setScale(0.8f);
    ControlButton* plate =
        Utils::standardButtonWithTitle(shownMessage(message), plateNormal, plateHighlighted,
                                       nullptr, Color3B::WHITE, Color3B::WHITE, 22);
    // Stays 0 when no plate can be made; layoutPanel then counts no height for it and puts the
    // container at the panel's top edge.
    mPlateLineHeight = 0;
    if (plate) {
        ui::keepBackgroundSize(plate);
        // The dialog is laid out for a plate of one line, however many lines it holds.
        mPlateLineHeight = plate->getContentSize().height;
        if (Label* title = plate->getTitleLabel())
            title->setAlignment(TextHAlignment::CENTER);
        plate->setZoomOnTouchDown(false);
        panel->addChild(plate, 0, kPlateTag);
    }

    Layout* container = Layout::create();
    container->setTouchEnabled(true);
    container->setTag(kContainerTag);
    // The track stands at 100 percent and is added first, so the fill is drawn over it;
    // onDownloadProgress moves only the fill.
    for (ProgressBar* bar : {progressBar("sliderProgress_nml.png", kTrackName, 100),
                             progressBar("sliderProgress_act.png", kFillName, 0)})
        container->addChild(bar);
    panel->addChild(container, 0);

    mPercentLineHeight = 0;
    if (Label* percent = Label::createWithBMFont("fut_w_60.fnt", "0%", TextHAlignment::CENTER)) {
        percent->setAnchorPoint(Vec2(0.5f, 0.6f));
        percent->setColor(Color3B::BLACK);
        mPercentLineHeight = percent->getContentSize().height;
        panel->addChild(percent, 0, kPercentTag);
    }

    ControlButton* close = createCloseButton(
        mMetrics.widthScale(),
        [this](Ref* sender, Control::EventType event) { onCloseExtraLayer(sender, event); });
    if (close) {
        // The button is found in two ways: closeButton() uses this tag, scaleCloseButton the name
        // given by createCloseButton.
        close->setTag(kCloseTag);
        // Hidden until onDownloadFailed shows it; up to then the cancel button is the one on
        // offer.
        close->setVisible(false);
        panel->addChild(close);
    }
    // A handler left from an earlier download must not be run by this panel's cancel button.
    mCancelHandler = nullptr;
    addCancelButton(panel);
    // The panel is attached before the layout, because layoutPanel finds it through the dim
    // background.
    mDimBackground->addChild(panel, 0, kPanelTag);
    layoutPanel();
}

void ExtraLayer::layoutPanel() {
    Node* panel = this->panel();
    if (!panel)
        return;
    const float scale = mMetrics.widthScale();
    const Size panelSize = this->panelSize();
    const Size visible = mMetrics.visibleSize();
    panel->setContentSize(panelSize);
    // The position is in the dim background's own space, which has the visible size, so the centre
    // is half of that and not mMetrics.center().
    panel->setPosition(visible.width / 2, visible.height / 2);
    // The plate and the percentage shrink with the screen as the panel does, so on a narrow
    // screen the plate stays inside the panel and the percentage above the panel's bottom.
    float plateY = panelSize.height, plateHeight = 0;
    if (auto* plate = dynamic_cast<ControlButton*>(panel->getChildByTag(kPlateTag))) {
        fitPlate(plate, panelSize.width, scale);
        plate->setScale(scale);
        plateHeight = mPlateLineHeight * scale;
        plateY = panelSize.height - plateHeight;
        plate->setPosition(panelSize.width / 2, plateY);
    }
    // Works down from the plate: with a panel height of 431.2, scale 1 and a plate line of 80, the
    // plate is at 351.2 and the container at 351.2 - 120 = 231.2. The bars sit 80 / 5 = 16 above
    // the container's origin, and a percentage line of 60 goes to 171.2.
    const float containerY = plateY - (plateHeight + plateHeight * 0.5f);
    if (Node* container = panel->getChildByTag(kContainerTag)) {
        container->setContentSize(Size(panelSize.width, plateHeight));
        container->setPosition(0, containerY);
        for (Node* bar : container->getChildren()) {
            bar->setScale(1.2f * scale);
            bar->setPosition(panelSize.width / 2, plateHeight / 5);
        }
    }
    if (Node* percent = panel->getChildByTag(kPercentTag)) {
        percent->setScale(mMetrics.font(25) * scale);
        percent->setPosition(panelSize.width / 2, containerY - mPercentLineHeight * scale);
    }
    scaleCloseButton(panel, scale);
    if (Node* close = panel->getChildByTag(kCloseTag))
        close->setPosition(0, panelSize.height);
    // A small button in the panel's lower right corner, clear of the centred percentage.
    if (Node* cancel = panel->getChildByTag(kCancelTag)) {
        // At scale 1 in a panel 620 wide, a button of 200 x 80 is drawn at 100 x 40 and placed at
        // (620 - 50 - 24, 20 + 24) = (546, 44).
        const float cancelScale = 0.5f * scale, inset = 24 * scale;
        cancel->setScale(cancelScale);
        const Size size = cancel->getContentSize() * cancelScale;
        cancel->setPosition(panelSize.width - size.width / 2 - inset, size.height / 2 + inset);
    }
}

std::string ExtraLayer::shownMessage(const std::string& message) {
    // Cut at a character boundary: a UTF-8 continuation byte never starts a character.
    std::size_t characters = 0, end = 0;
    // The count goes up only at a byte that starts a character, so the loop stops at the first
    // byte of the character after the last allowed one. In a two-byte character such as C3 A9, the
    // A9 is passed over and never becomes the cut.
    for (; end < message.size(); ++end) {
        if ((static_cast<unsigned char>(message[end]) & 0xC0) != 0x80 &&
            characters++ == kMaxMessageCharacters)
            break;
    }
    // A message of exactly kMaxMessageCharacters runs the loop to its end and is returned whole,
    // without the dots.
    return end < message.size() ? message.substr(0, end) + "..." : message;
}

void ExtraLayer::addCancelButton(Node* panel) {
    ControlButton* cancel = Utils::standardButtonWithTitle(
        kCancelTitle, ui::sliceOrEmpty("gray_btn_bg.png"), ui::sliceOrEmpty("gray_btn_bg.png"),
        nullptr, Color3B::WHITE, Color3B::WHITE, 40);
    if (!cancel)
        return;
    cancel->setAdjustBackgroundImage(true);
    cancel->setMargins(30, 12);
    cancel->addTargetWithActionForControlEvents(
        [this](Ref*, Control::EventType) { onCancelDownload(); },
        Control::EventType::TOUCH_UP_INSIDE);
    panel->addChild(cancel, 0, kCancelTag);
}

void ExtraLayer::setCancelHandler(std::function<void()> handler) {
    mCancelHandler = std::move(handler);
}

// The handler is dropped after its call and the button hidden, so a second touch during the
// closing zoom cannot cancel again.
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
    // Once opened, the panel no longer counts as prepared: progress may have changed it, so the
    // next showing builds a new one.
    mPanelMadeAhead = false;
    mPreparedMessage.clear();
    zoomIn(this);
}

// Looked up at each call and not stored, so no pointer is left behind when the panel is removed.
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
        // Progress that arrives after a failure turns the red label black again.
        label->setColor(Color3B::BLACK);
        label->setString(std::to_string(percent) + "%");
    }
    // 100 closes the dialog without a further call, while 99 still leaves it open.
    if (percent > 99)
        onCloseExtraLayer();
}

// The dialog does not close by itself here, so the failure text stays readable until the close
// button is touched.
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
    // The panel stays in place while the layer shrinks; the cleanup waits for the zoom's end and
    // does not run if an opening stops the zoom first.
    zoomOut(this, [this] { onAfterCloseExtraLayer(); });
}

void ExtraLayer::onCloseExtraLayer(Ref*, Control::EventType) {
    onCloseExtraLayer();
}

void ExtraLayer::onAfterCloseExtraLayer() {
    // Hiding the layer and removing the panel come before the screen is told, so a panel the
    // screen prepares from its callback is accepted and not removed again.
    setVisible(false);
    mCancelHandler = nullptr;
    mPanelMadeAhead = false;
    mPreparedMessage.clear();
    if (mDimBackground && mDimBackground->getChildByTag(kPanelTag))
        mDimBackground->removeChildByTag(kPanelTag);
    // runningScreen would look at the puzzle screen as well, so the scene is checked first to keep
    // this to the main menu.
    if (runningSceneTag() == kMainMenuSceneTag) {
        if (ExtraScreen* screen = runningScreen<ExtraScreen>())
            screen->onAfterCloseExtra();
    }
}
