// The control button. Sections: life, title, backgrounds, size and layout, zoom.
#include "engine/widgets/ControlButton.h"

#include <algorithm>

#include "engine/actions/TransformActions.h"

namespace engine {

// --- life --------------------------------------------------------------------------------------

ControlButton* ControlButton::create() {
    return makeRef<ControlButton>();
}

ControlButton* ControlButton::create(Label* title, NineSliceSprite* background) {
    return create(title, background, true);
}

ControlButton* ControlButton::create(Label* title, NineSliceSprite* background,
                                     bool adjustBackground) {
    return makeRef<ControlButton>([&](ControlButton& button) {
        return button.initWithLabelAndBackgroundSprite(title, background, adjustBackground);
    });
}

// The empty label is there because the initialiser refuses a null title; the button then has no
// text until setTitleForState gives it some.
ControlButton* ControlButton::create(NineSliceSprite* background) {
    return makeRef<ControlButton>([&](ControlButton& button) {
        return button.initWithLabelAndBackgroundSprite(Label::create(), background, true);
    });
}

bool ControlButton::init() {
    return initWithLabelAndBackgroundSprite(Label::create(), nullptr, true);
}

// Returns false for a null title before Control::init runs, so makeRef gets a failed initialiser.
// A null background is accepted and leaves the map of backgrounds empty.
bool ControlButton::initWithLabelAndBackgroundSprite(Label* title, NineSliceSprite* background,
                                                     bool adjustBackground) {
    if (title == nullptr || !Control::init())
        return false;
    // With this flag up, the needsLayout calls made by the setters below return at once. The
    // button is therefore measured a single time, when both the title and the background are in
    // place. The flag must drop before the explicit call at the end, or that one would be skipped
    // too.
    mLayingOut = true;
    mAdjustBackgroundImage = adjustBackground;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setTitleLabel(title);
    if (background != nullptr)
        setBackgroundSpriteForState(background, State::NORMAL);
    mLayingOut = false;
    needsLayout();
    return true;
}

// --- title -------------------------------------------------------------------------------------

void ControlButton::setTitleForState(const std::string& title, State state) {
    mTitles[state] = title;
    // A new normal title can change what is shown in another state, because a state with no title
    // of its own falls back to it.
    if (getState() == state || state == State::NORMAL)
        needsLayout();
}

// An entry counts as the state's own even when its string is empty, so setting "" for a state
// blanks the title there instead of falling back to the normal one.
std::string ControlButton::getTitleForState(State state) const {
    auto found = mTitles.find(state);
    if (found != mTitles.end())
        return found->second;
    found = mTitles.find(State::NORMAL);
    return found != mTitles.end() ? found->second : std::string();
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    mTitleColors[state] = color;
    if (getState() == state || state == State::NORMAL)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto found = mTitleColors.find(state);
    if (found != mTitleColors.end())
        return found->second;
    found = mTitleColors.find(State::NORMAL);
    return found != mTitleColors.end() ? found->second : Color3B::WHITE;
}

// Null and the present label are ignored, so once a label is set mTitleLabel is never null again.
// Titles and colours stored for states other than the normal one are kept and apply to the new
// label.
void ControlButton::setTitleLabel(Label* label) {
    if (label == nullptr || label == mTitleLabel)
        return;
    if (mTitleLabel != nullptr)
        removeProtectedChild(mTitleLabel);
    mTitleLabel = label;
    // The label goes in at order 1 and the backgrounds at order 0, which keeps the text above
    // them.
    addProtectedChild(label, 1);
    // The layout writes the stored title and colour back to the label. Without these two lines the
    // new label would take on the text and colour of the one it replaces.
    mTitles[State::NORMAL] = label->getString();
    mTitleColors[State::NORMAL] = label->getColor();
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchor) {
    mTitleLabel->setAnchorPoint(anchor);
    needsLayout();
}

// --- backgrounds -------------------------------------------------------------------------------

void ControlButton::setBackgroundSpriteForState(NineSliceSprite* sprite, State state) {
    // For example, with sprite A serving normal and highlighted, giving highlighted a sprite B
    // leaves A a child, since normal still uses it; giving normal B as well then removes A.
    // Clearing a state that has no entry of its own returns early, as both pointers are null.
    auto own = mBackgrounds.find(state);
    NineSliceSprite* old = own != mBackgrounds.end() ? own->second : nullptr;
    if (old == sprite)
        return;
    // The same sprite may serve several states: it is added once and let go with its last one.
    if (sprite != nullptr) {
        // The search must come before the map is written, or it would find the entry just made and
        // the sprite would never be added as a child.
        bool shown = std::any_of(mBackgrounds.begin(), mBackgrounds.end(),
                                 [sprite](const auto& entry) { return entry.second == sprite; });
        if (!shown)
            addProtectedChild(sprite, 0);
        // Hidden until the layout picks the background of the current state, so a sprite for
        // another state does not show.
        sprite->setVisible(false);
        mBackgrounds[state] = sprite;
    } else {
        mBackgrounds.erase(state);
    }
    if (old != nullptr) {
        // The map has already changed here, so only the other states can still hold the old
        // sprite.
        bool stillUsed = std::any_of(mBackgrounds.begin(), mBackgrounds.end(),
                                     [old](const auto& entry) { return entry.second == old; });
        if (!stillUsed)
            removeProtectedChild(old);
    }
    // setPreferredSize resizes only the sprites present when it is called; one that arrives later
    // gets the size here.
    if (sprite != nullptr && mPreferredSize.width > 0 && mPreferredSize.height > 0)
        sprite->setContentSize(mPreferredSize);
    needsLayout();
}

NineSliceSprite* ControlButton::getBackgroundSpriteForState(State state) const {
    auto found = mBackgrounds.find(state);
    if (found != mBackgrounds.end())
        return found->second;
    found = mBackgrounds.find(State::NORMAL);
    return found != mBackgrounds.end() ? found->second : nullptr;
}

NineSliceSprite* ControlButton::getBackgroundSprite() const {
    return getBackgroundSpriteForState(getState());
}

// --- size and layout ---------------------------------------------------------------------------

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    mAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setPreferredSize(const Size& size) {
    mPreferredSize = size;
    if (size.width > 0 && size.height > 0) {
        // Left on, the adjustment would have the next layout size the background to the title
        // again and undo the preferred size.
        mAdjustBackgroundImage = false;
        for (auto& [state, sprite] : mBackgrounds)
            sprite->setContentSize(size);
    }
    needsLayout();
}

void ControlButton::setMargins(int horizontal, int vertical) {
    mMarginH = horizontal;
    mMarginV = vertical;
    needsLayout();
}

void ControlButton::showState() {
    needsLayout();
    // Being highlighted is not enough: a button disabled while held gets false here and shrinks
    // back.
    zoom(mHighlighted && mEnabled);
}

// Brings the children in line with the current state, then takes the union of their boxes as the
// button's size. The setters and state changes all end here, and a call made while mLayingOut is
// up does nothing.
void ControlButton::needsLayout() {
    if (mLayingOut || mTitleLabel == nullptr)
        return;
    mLayingOut = true;
    State state = getState();
    mTitleLabel->setString(getTitleForState(state));
    mTitleLabel->setColor(getTitleColorForState(state));
    cascadeToProtected(mTitleLabel);
    NineSliceSprite* background = getBackgroundSpriteForState(state);
    // Comparing pointers, not keys, keeps a sprite that serves several states visible in each of
    // them.
    for (auto& [key, sprite] : mBackgrounds)
        sprite->setVisible(sprite == background);

    // Both are centred on the button, so their boxes are measured about a common centre.
    mTitleLabel->setPosition(Vec2());
    Rect box = mTitleLabel->getBoundingBox();
    if (background != nullptr) {
        if (mAdjustBackgroundImage) {
            Size title = box.size;
            // A title of 100 by 20 with the default margins of 24 and 12 gives a background of 148
            // by 44, the margin counting once on each side.
            background->setContentSize(
                Size(title.width + 2.0f * mMarginH, title.height + 2.0f * mMarginV));
        }
        background->setPosition(Vec2());
        box = box.unionWithRect(background->getBoundingBox());
    }
    // The qualified call goes straight to Node's version and past any override of it further down
    // the class chain.
    Node::setContentSize(box.size);
    Vec2 centre(box.size.width / 2, box.size.height / 2);
    mTitleLabel->setPosition(centre);
    if (background != nullptr)
        background->setPosition(centre);
    markSceneDirty();
    mLayingOut = false;
}

// --- zoom --------------------------------------------------------------------------------------

void ControlButton::onExit() {
    // A button that is shrinking back already has mZoomedIn false but is not at its resting scale
    // yet, so the running action is checked as well.
    bool zoomed = mZoomedIn || getActionByTag(kZoomActionTag) != nullptr;
    Control::onExit();
    if (zoomed) {
        stopActionByTag(kZoomActionTag);
        mZoomedIn = false;
        setScale(mRestScaleX, mRestScaleY);
    }
}

void ControlButton::zoom(bool in) {
    if (!mZoomOnTouchDown || in == mZoomedIn)
        return;
    // The resting scale is the one the button had when the press began; a press that comes
    // while the button is still shrinking back keeps the earlier one.
    if (in && getActionByTag(kZoomActionTag) == nullptr) {
        mRestScaleX = getScaleX();
        mRestScaleY = getScaleY();
    }
    mZoomedIn = in;
    // The earlier zoom must end first, or two actions would drive the scale towards different
    // goals.
    stopActionByTag(kZoomActionTag);
    float ratio = in ? mScaleRatio : 1.0f;
    Action* action = ScaleTo::create(kZoomTime, mRestScaleX * ratio, mRestScaleY * ratio);
    if (action == nullptr)
        return;
    action->setTag(kZoomActionTag);
    runAction(action);
}

}  // namespace engine
