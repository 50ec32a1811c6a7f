/*
 * Draws an image view's picture cut to a percentage of its width. The setters only store the state
 * and mark the scene dirty; draw() then takes the same share from the widget's rectangle and from
 * the texture. A clone starts as an empty bar and receives its picture, percentage and direction
 * through copySpecialProperties().
 */
#include "engine/widgets/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

ProgressBar* ProgressBar::create() {
    return makeRef<ProgressBar>();
}

ProgressBar* ProgressBar::create(const std::string& fileName, float percent) {
    return create(fileName, Direction::LEFT, percent);
}

ProgressBar* ProgressBar::create(const std::string& fileName, Direction direction, float percent) {
    return makeRef<ProgressBar>([&](ProgressBar& bar) {
        if (!bar.init())
            return false;
        bar.loadTexture(fileName);
        bar.setDirection(direction);
        bar.setPercent(percent);
        return true;
    });
}

void ProgressBar::setPercent(float percent) {
    // The explicit test is needed because clamp lets a NaN through. Otherwise 130 becomes 100 and
    // -5 becomes 0.
    float clamped = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    if (clamped == mPercent)
        return;
    mPercent = clamped;
    markSceneDirty();
}

void ProgressBar::setDirection(Direction direction) {
    mDirection = direction;
    markSceneDirty();
}

// The direction names the edge the bar grows from. A bar 200 wide at 25 percent fills 50: x runs
// from 0 to 50 for LEFT and from 150 to 200 for RIGHT.
Rect ProgressBar::getFilledRect() const {
    float width = mContentSize.width * mPercent / 100.0f;
    float x = mDirection == Direction::LEFT ? 0.0f : mContentSize.width - width;
    return Rect(x, 0, width, mContentSize.height);
}

void ProgressBar::draw(Renderer& renderer, const Mat4& transform) {
    Rect filled = getFilledRect();
    if (!mTexture || filled.isEmpty())
        return;
    // The same share of the picture as of the widget: the bar is cut, not squeezed.
    float textureWidth = float(mTexture->getPixelsWide());
    // Measured in texture pixels, which need not match the widget's size: a texture 400 wide at 25
    // percent gives 100 pixels, starting at 300 for RIGHT.
    float sourceWidth = textureWidth * mPercent / 100.0f;
    float sourceX = mDirection == Direction::LEFT ? 0.0f : textureWidth - sourceWidth;
    Quad quad{.texture = mTexture.get(),
              .source = Rect(sourceX, 0, sourceWidth, float(mTexture->getPixelsHigh())),
              .rect = filled,
              .color = mDisplayedColor,
              .opacity = mDisplayedOpacity};
    renderer.drawQuad(quad, transform);
}

Widget* ProgressBar::createCloneInstance() const {
    return ProgressBar::create();
}

void ProgressBar::copySpecialProperties(const Widget* model) {
    ImageView::copySpecialProperties(model);
    auto* bar = dynamic_cast<const ProgressBar*>(model);
    if (bar == nullptr)
        return;
    // Assigned directly, as the model's value is already within 0 to 100.
    mPercent = bar->mPercent;
    mDirection = bar->mDirection;
    markSceneDirty();
}

}  // namespace engine
