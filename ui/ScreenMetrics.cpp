/*
 * Computes the visible-area numbers that screens lay themselves out by. The director's rectangle
 * and frame size are copied in at construction, so later calls work on that snapshot.
 */
#include "ui/ScreenMetrics.h"

#include "engine/runtime/Director.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace ui {

ScreenMetrics::ScreenMetrics()
    : ScreenMetrics(Rect(0, 0, kDesignWidth, kDesignHeight), Size(kDesignWidth, kDesignHeight)) {}

// A 1536-pixel frame leaves remainder 0 and keeps scale 1.0; 1080 leaves 312, so the visible width
// over 768 is used.
ScreenMetrics::ScreenMetrics(const Rect& visible, const Size& frame)
    : mVisible(visible), mFrame(frame) {
    // Frames that are a whole multiple of the design width show the pictures at their own size.
    if (static_cast<int>(frame.width) % static_cast<int>(kDesignWidth) != 0)
        mLayoutScale = widthScale();
}

ScreenMetrics ScreenMetrics::current() {
    const engine::Director* director = engine::Director::getInstance();
    return ScreenMetrics(director->getVisibleRect(), director->getFrameSize());
}

// With 600 visible, a need of 1200 gives 0.5.
float ScreenMetrics::fitWidth(float need) const {
    return need > mVisible.size.width && need > 0 ? mVisible.size.width / need : 1.0f;
}

Vec2 ScreenMetrics::at(float fx, float fy) const {
    return Vec2(mVisible.origin.x + mVisible.size.width * fx,
                mVisible.origin.y + mVisible.size.height * fy);
}

}  // namespace ui
