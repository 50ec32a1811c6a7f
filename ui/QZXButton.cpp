/*
 * Adds press feedback to a button by zooming its pictures and title. The press handlers pick a
 * picture, then either set scales directly or run the action zoomTo builds, depending on whether a
 * pressed picture is loaded and press actions are enabled. Both return to the same resting values:
 * the renderers' in-size scales and mTitleScale.
 */
#include "ui/QZXButton.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/TransformActions.h"
#include "engine/widgets/WidgetFactory.h"

using namespace engine;

void QZXButton::registerWithFactory() {
    // Layouts that name the class "QZXButton" get one from the widget factory.
    WidgetFactory& factory = WidgetFactory::getInstance();
    // The test keeps a repeated call from registering the type twice.
    if (!factory.isRegistered("QZXButton"))
        factory.registerType("QZXButton", [] { return QZXButton::create(); });
}

QZXButton* QZXButton::create() {
    return makeRef<QZXButton>();
}

QZXButton* QZXButton::create(const std::string& normal, const std::string& pressed,
                             const std::string& disabled, TextureResType type) {
    return makeRef<QZXButton>(
        [&](QZXButton& button) { return button.Button::init(normal, pressed, disabled, type); });
}

bool QZXButton::init() {
    mTitleScale = 1.0f;
    mJellyEffect = false;
    return Button::init();
}

// The scale is remembered as well as applied, because a press adds its zoom to it and a release
// returns to it.
void QZXButton::setTitleScale(float scale) {
    mTitleScale = scale;
    getTitleRenderer()->setScale(scale);
}

// With the jelly effect the elastic easing overshoots the target and swings back before settling;
// otherwise the scale runs straight to it.
Action* QZXButton::zoomTo(float scaleX, float scaleY) const {
    if (!mJellyEffect)
        return ScaleTo::create(kZoomTime, scaleX, scaleY);
    return EaseElasticOut::create(ScaleTo::create(kJellyTime, scaleX, scaleY), kJellyPeriod);
}

void QZXButton::onPressStateChangedToPressed() {
    float zoom = getZoomScale();
    Label* title = getTitleRenderer();
    if (!mPressedTextureLoaded) {
        // Without a pressed picture the normal one shows the press by its zoom, at once.
        showOnly(mNormalRenderer);
        mNormalRenderer->stopAllActions();
        mNormalRenderer->setScale(mNormalTextureScaleXInSize + zoom,
                                  mNormalTextureScaleYInSize + zoom);
        title->stopAllActions();
        title->setScale(mTitleScale + zoom);
        return;
    }
    showOnly(mPressedRenderer);
    if (!mPressedActionEnabled)
        return;
    // Zoom is added, not multiplied: a scale of 0.5 with a zoom of 0.1 becomes 0.6.
    float x = mPressedTextureScaleXInSize + zoom, y = mPressedTextureScaleYInSize + zoom;
    mNormalRenderer->stopAllActions();
    mPressedRenderer->stopAllActions();
    mPressedRenderer->runAction(zoomTo(x, y));
    // The normal picture jumps to the pressed target while the pressed one is shown, so a jelly
    // release has an enlarged size to bounce back from.
    mNormalRenderer->setScale(x, y);
    title->stopAllActions();
    title->runAction(zoomTo(mTitleScale + zoom, mTitleScale + zoom));
}

void QZXButton::onPressStateChangedToNormal() {
    showOnly(mNormalRenderer);
    Label* title = getTitleRenderer();
    // In this case the press changed no scale, so swapping the picture is enough.
    if (mPressedTextureLoaded && !mPressedActionEnabled)
        return;
    if (!mPressedTextureLoaded) {
        mNormalRenderer->stopAllActions();
        mNormalRenderer->setScale(mNormalTextureScaleXInSize, mNormalTextureScaleYInSize);
        title->stopAllActions();
        title->setScale(mTitleScale);
        return;
    }
    // Each change stops the running zoom first, so a bounce starts from wherever it had got to.
    mNormalRenderer->stopAllActions();
    mPressedRenderer->stopAllActions();
    title->stopAllActions();
    // Only the jelly effect animates the release; without it the scales snap back at once.
    if (mJellyEffect) {
        mNormalRenderer->runAction(zoomTo(mNormalTextureScaleXInSize, mNormalTextureScaleYInSize));
        mPressedRenderer->runAction(
            zoomTo(mPressedTextureScaleXInSize, mPressedTextureScaleYInSize));
        title->runAction(zoomTo(mTitleScale, mTitleScale));
    } else {
        mNormalRenderer->setScale(mNormalTextureScaleXInSize, mNormalTextureScaleYInSize);
        mPressedRenderer->setScale(mPressedTextureScaleXInSize, mPressedTextureScaleYInSize);
        title->setScale(mTitleScale);
    }
}

Widget* QZXButton::createCloneInstance() const {
    return QZXButton::create();
}
