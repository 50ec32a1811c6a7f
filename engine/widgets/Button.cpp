// The push button. Sections: life, pictures, title, looks of the states, size, clone.
#include "engine/widgets/Button.h"

#include "engine/actions/TransformActions.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"

namespace engine {

// --- life --------------------------------------------------------------------------------------

Button* Button::create() {
    return makeRef<Button>();
}

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled, TextureResType type) {
    return makeRef<Button>(
        [&](Button& button) { return button.init(normal, pressed, disabled, type); });
}

// Builds the four renderers before anything that may use them: the state hooks and adaptRenderers
// use these pointers without a null check, so touch set-up and refreshState come last.
bool Button::init() {
    if (!Widget::init())
        return false;
    mNormalRenderer = makeRef<NineSliceSprite>();
    mPressedRenderer = makeRef<NineSliceSprite>();
    mDisabledRenderer = makeRef<NineSliceSprite>();
    mTitleRenderer = Label::create();
    if (!mNormalRenderer || !mPressedRenderer || !mDisabledRenderer || !mTitleRenderer)
        return false;
    mTitleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    mTitleRenderer->setAlignment(TextHAlignment::CENTER);
    // The pictures share order -2 and the title has -1, so the title is drawn over whichever
    // picture is visible.
    addProtectedChild(mNormalRenderer, -2);
    addProtectedChild(mPressedRenderer, -2);
    addProtectedChild(mDisabledRenderer, -2);
    addProtectedChild(mTitleRenderer, -1);
    mIgnoreSize = true;
    setTouchEnabled(true);
    refreshState();
    return true;
}

bool Button::init(const std::string& normal, const std::string& pressed,
                  const std::string& disabled, TextureResType type) {
    // This is a virtual call, so a derived button's own init() runs before the pictures load.
    if (!init())
        return false;
    loadTextures(normal, pressed, disabled, type);
    return true;
}

// --- pictures ----------------------------------------------------------------------------------

bool Button::loadInto(NineSliceSprite* renderer, const std::string& file, std::string& name) {
    // Cleared first, so an empty or unloadable file leaves an empty name. copySpecialProperties
    // later passes the stored names to loadTextures, where an empty one again means no picture.
    name.clear();
    if (file.empty())
        return false;
    Texture* texture = TextureCache::getInstance()->addImage(file);
    if (texture == nullptr)
        return false;
    renderer->setTexture(texture);
    renderer->setCapInsets(mCapInsets);
    name = file;
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& file, TextureResType) {
    // Only the normal picture counts in getVirtualRendererSize, so this loader sets the size
    // again, while the pressed and disabled loaders just refit their pictures to the present size.
    mNormalTextureLoaded = loadInto(mNormalRenderer, file, mNormalFile);
    // The button's own size follows the normal picture unless it was given one.
    setContentSize(mCustomSize);
    refreshState();
}

void Button::loadTexturePressed(const std::string& file, TextureResType) {
    mPressedTextureLoaded = loadInto(mPressedRenderer, file, mPressedFile);
    adaptRenderers();
    refreshState();
}

void Button::loadTextureDisabled(const std::string& file, TextureResType) {
    mDisabledTextureLoaded = loadInto(mDisabledRenderer, file, mDisabledFile);
    adaptRenderers();
    refreshState();
}

void Button::setScale9Enabled(bool enabled) {
    // Needed for more than speed: enabling twice would store the already changed mIgnoreSize in
    // mPrevIgnoreSize, and disabling could no longer bring back the earlier setting.
    if (enabled == mScale9Enabled)
        return;
    mScale9Enabled = enabled;
    if (enabled) {
        // Stretched pictures fit any size, so the button takes the size it is given.
        mPrevIgnoreSize = mIgnoreSize;
        ignoreContentAdaptWithSize(false);
    } else {
        ignoreContentAdaptWithSize(mPrevIgnoreSize);
    }
    refreshState();
}

void Button::setCapInsets(const Rect& capInsets) {
    mCapInsets = capInsets;
    for (NineSliceSprite* renderer : {mNormalRenderer, mPressedRenderer, mDisabledRenderer})
        renderer->setCapInsets(capInsets);
}

// --- title -------------------------------------------------------------------------------------

void Button::setTitleText(const std::string& text) {
    mTitleRenderer->setString(text);
    // A button without pictures is as large as its title.
    if (!mNormalTextureLoaded)
        setContentSize(mCustomSize);
}

void Button::setTitleColor(const Color3B& color) {
    mTitleRenderer->setColor(color);
    cascadeToProtected(mTitleRenderer);
}

void Button::setTitleFontName(const std::string& fontName) {
    mFontName = fontName;
    // The length test keeps size() - 4 from wrapping round on short names and refuses a bare
    // ".fnt". For "a.fnt", the length 5 passes and the last four characters match. The comparison
    // is case-sensitive.
    bool bitmapFont = fontName.size() > 4 && fontName.compare(fontName.size() - 4, 4, ".fnt") == 0;
    if (!bitmapFont) {
        log("Button: \"%s\" is not a bitmap font; the title is not drawn", fontName.c_str());
        return;
    }
    mTitleRenderer->setBMFontFilePath(fontName);
    // Another font can change the title's size, and without a normal picture the button is
    // measured by its title.
    if (!mNormalTextureLoaded)
        setContentSize(mCustomSize);
}

// --- looks of the states -----------------------------------------------------------------------

void Button::showOnly(NineSliceSprite* renderer) {
    // Expects one of the three renderers; the other two are hidden, so the pictures never overlap.
    mNormalRenderer->setVisible(renderer == mNormalRenderer);
    mPressedRenderer->setVisible(renderer == mPressedRenderer);
    mDisabledRenderer->setVisible(renderer == mDisabledRenderer);
}

void Button::onPressStateChangedToNormal() {
    showOnly(mNormalRenderer);
    // In this case onPressStateChangedToPressed only swapped the pictures and returned before
    // touching a scale, so there is no zoom to undo.
    if (mPressedTextureLoaded && !mPressedActionEnabled)
        return;
    // Actions are stopped before the scales are set; a ScaleTo still running from a short press
    // would otherwise go on zooming after the release.
    mNormalRenderer->stopAllActions();
    mPressedRenderer->stopAllActions();
    mNormalRenderer->setScale(mNormalTextureScaleXInSize, mNormalTextureScaleYInSize);
    mPressedRenderer->setScale(mPressedTextureScaleXInSize, mPressedTextureScaleYInSize);
    mTitleRenderer->stopAllActions();
    mTitleRenderer->setScale(1.0f);
}

void Button::onPressStateChangedToPressed() {
    float zoom = mZoomScale;
    if (!mPressedTextureLoaded) {
        // Without a pressed picture the normal one shows the press by its zoom.
        showOnly(mNormalRenderer);
        mNormalRenderer->stopAllActions();
        // The zoom is added to the resting scale, not multiplied: with 0.1, a picture resting at 1
        // grows by 10 percent to 1.1, but one resting at 2 grows by only 5 percent to 2.1.
        mNormalRenderer->setScale(mNormalTextureScaleXInSize + zoom,
                                  mNormalTextureScaleYInSize + zoom);
        mTitleRenderer->stopAllActions();
        mTitleRenderer->setScale(1.0f + zoom);
        return;
    }
    showOnly(mPressedRenderer);
    if (!mPressedActionEnabled)
        return;
    // The target starts from the resting scale that adaptRenderers stored, not from the current
    // one, so repeated presses do not add up.
    float x = mPressedTextureScaleXInSize + zoom, y = mPressedTextureScaleYInSize + zoom;
    mNormalRenderer->stopAllActions();
    mPressedRenderer->stopAllActions();
    mPressedRenderer->runAction(ScaleTo::create(kZoomTime, x, y));
    // The normal picture is hidden here, so it takes the final scale at once, without an action.
    mNormalRenderer->setScale(x, y);
    mTitleRenderer->stopAllActions();
    mTitleRenderer->runAction(ScaleTo::create(kZoomTime, 1.0f + zoom));
}

void Button::onPressStateChangedToDisabled() {
    // Without a disabled picture the normal one stays on show. The press hooks never scale the
    // disabled renderer, so only the other two are put back to their resting scales below.
    showOnly(mDisabledTextureLoaded ? mDisabledRenderer : mNormalRenderer);
    mNormalRenderer->stopAllActions();
    mPressedRenderer->stopAllActions();
    mNormalRenderer->setScale(mNormalTextureScaleXInSize, mNormalTextureScaleYInSize);
    mPressedRenderer->setScale(mPressedTextureScaleXInSize, mPressedTextureScaleYInSize);
}

// --- size --------------------------------------------------------------------------------------

Size Button::getVirtualRendererSize() const {
    // The normal picture's original size is used, not its content size, because adaptRenderers may
    // have stretched the latter to the button's size.
    if (mNormalTextureLoaded)
        return mNormalRenderer->getOriginalSize();
    if (mTitleRenderer != nullptr)
        return mTitleRenderer->getContentSize();
    return Size();
}

void Button::onSizeChanged() {
    // A size change may arrive before init has made the renderers; there is nothing to fit then.
    if (mNormalRenderer != nullptr)
        adaptRenderers();
}

// Works out each picture's resting scale and keeps it for the press hooks. For a 100x50 picture on
// a 200x50 button, nine-slice mode sets the content size to 200x50 at scale 1. Otherwise the
// picture keeps 100x50 and is scaled by (2, 1), or by (1, 1) when mIgnoreSize is set. The centre
// is (100, 25) in each case.
void Button::adaptRenderers() {
    Size size = mContentSize;
    Vec2 centre(size.width / 2, size.height / 2);
    auto fit = [&](NineSliceSprite* renderer, bool loaded, float& scaleX, float& scaleY) {
        scaleX = scaleY = 1;
        if (loaded) {
            Size original = renderer->getOriginalSize();
            if (mScale9Enabled) {
                renderer->setContentSize(size);
            } else {
                renderer->setContentSize(original);
                // The tests for a positive original size prevent a division by zero; such a
                // picture stays at scale 1.
                if (!mIgnoreSize && original.width > 0 && original.height > 0) {
                    scaleX = size.width / original.width;
                    scaleY = size.height / original.height;
                }
            }
        }
        renderer->setScale(scaleX, scaleY);
        renderer->setPosition(centre);
    };
    fit(mNormalRenderer, mNormalTextureLoaded, mNormalTextureScaleXInSize,
        mNormalTextureScaleYInSize);
    fit(mPressedRenderer, mPressedTextureLoaded, mPressedTextureScaleXInSize,
        mPressedTextureScaleYInSize);
    fit(mDisabledRenderer, mDisabledTextureLoaded, mDisabledTextureScaleXInSize,
        mDisabledTextureScaleYInSize);
    mTitleRenderer->setPosition(centre);
}

// --- clone -------------------------------------------------------------------------------------

Widget* Button::createCloneInstance() const {
    // The copy starts without pictures or title; copySpecialProperties fills them in from the
    // model.
    return Button::create();
}

void Button::copySpecialProperties(const Widget* model) {
    auto* button = dynamic_cast<const Button*>(model);
    if (button == nullptr)
        return;
    // Copied before setScale9Enabled, which reads it when it switches stretching off.
    mPrevIgnoreSize = button->mPrevIgnoreSize;
    setScale9Enabled(button->mScale9Enabled);
    // Assigned directly and before loadTextures, because loadInto hands the insets to each
    // renderer whose picture loads.
    mCapInsets = button->mCapInsets;
    loadTextures(button->mNormalFile, button->mPressedFile, button->mDisabledFile);
    setTitleText(button->getTitleText());
    setTitleColor(button->getTitleColor());
    // Bypasses setTitleFontName, which would log a message for a name that is not a bitmap font,
    // such as the default one. The font file in use is copied separately below.
    mFontName = button->mFontName;
    if (!button->mTitleRenderer->getBMFontFilePath().empty())
        mTitleRenderer->setBMFontFilePath(button->mTitleRenderer->getBMFontFilePath());
    mFontSize = button->mFontSize;
    mPressedActionEnabled = button->mPressedActionEnabled;
    mZoomScale = button->mZoomScale;
}

}  // namespace engine
