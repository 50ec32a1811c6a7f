/*
 * Draws an optional solid rectangle behind a widget's children and can clip the whole subtree to
 * the content size. Each setter marks the scene dirty so that the change gets drawn. The clip is
 * set up in visit, around the base class's traversal, while draw only paints the background.
 */
#include "engine/widgets/Layout.h"

#include "engine/render/Renderer.h"

namespace engine {

Layout* Layout::create() {
    return makeRef<Layout>();
}

bool Layout::init() {
    if (!Widget::init())
        return false;
    // A container takes the size it is given and lays out from its lower-left corner.
    setAnchorPoint(Vec2());
    return true;
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    mColorType = type;
    markSceneDirty();
}

void Layout::setBackGroundColor(const Color3B& color) {
    mBackGroundColor = color;
    markSceneDirty();
}

void Layout::setBackGroundColorOpacity(std::uint8_t opacity) {
    mBackGroundOpacity = opacity;
    markSceneDirty();
}

void Layout::setClippingEnabled(bool enabled) {
    mClipping = enabled;
    markSceneDirty();
}

void Layout::visit(Renderer& renderer, const Mat4& parentTransform) {
    // A hidden container draws nothing that needs a clip, so it skips the push and pop.
    if (!mClipping || !mVisible) {
        Widget::visit(renderer, parentTransform);
        return;
    }
    Mat4 transform = parentTransform * getNodeToParentTransform();
    renderer.pushClip(Rect(0, 0, mContentSize.width, mContentSize.height), transform);
    // The base visit takes the parent's transform; the combined one above serves only to place the
    // clip. Each push needs its pop after the children are done.
    Widget::visit(renderer, parentTransform);
    renderer.popClip();
}

void Layout::draw(Renderer& renderer, const Mat4& transform) {
    if (mColorType != BackGroundColorType::SOLID || mContentSize.width <= 0 ||
        mContentSize.height <= 0) {
        return;
    }
    // Adding 127 before the division rounds to the nearest value: 128 times 127 gives 64, where
    // plain division would give 63. A factor of 255 leaves the other unchanged.
    auto alpha =
        static_cast<std::uint8_t>((unsigned(mBackGroundOpacity) * mDisplayedOpacity + 127) / 255);
    Color3B c = mBackGroundColor;
    Color3B tint = mDisplayedColor;
    Color4B color(static_cast<std::uint8_t>((unsigned(c.r) * tint.r + 127) / 255),
                  static_cast<std::uint8_t>((unsigned(c.g) * tint.g + 127) / 255),
                  static_cast<std::uint8_t>((unsigned(c.b) * tint.b + 127) / 255), alpha);
    renderer.drawSolidRect(Rect(0, 0, mContentSize.width, mContentSize.height), transform, color);
}

Widget* Layout::createCloneInstance() const {
    return Layout::create();
}

void Layout::copySpecialProperties(const Widget* model) {
    auto* layout = dynamic_cast<const Layout*>(model);
    if (layout == nullptr)
        return;
    setBackGroundColorType(layout->mColorType);
    setBackGroundColor(layout->mBackGroundColor);
    setBackGroundColorOpacity(layout->mBackGroundOpacity);
    // This setter is virtual, so a derived container's own handling runs for the clone too.
    setClippingEnabled(layout->mClipping);
}

}  // namespace engine
