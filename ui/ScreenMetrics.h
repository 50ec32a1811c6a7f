#pragma once
// The measures a screen lays itself out by: the visible part of the 768 x 1024 design area, its
// named points, the layout scale and the font unit. A screen or dialog takes them once when it is
// built and again when the frame changes size, and reads them from its own copy in between, so
// a screen laid out again for a new frame uses the very numbers a screen built fresh there does.
#include "engine/base/Geometry.h"

namespace ui {

// The design area every screen is laid out in, in points.
inline constexpr float kDesignWidth = 768, kDesignHeight = 1024;
// The bitmap fonts are drawn at 60 points: a label of nominal size N is scaled by N x this unit.
inline constexpr float kFontUnit = 1.0f / 65;

class ScreenMetrics {
public:
    // The whole design area on a frame of its own size.
    ScreenMetrics();
    // For a visible rectangle (design points) on a frame (pixels).
    ScreenMetrics(const engine::Rect& visible, const engine::Size& frame);
    // The director's visible rectangle and frame size of now.
    static ScreenMetrics current();

    const engine::Rect& visibleRect() const { return mVisible; }
    const engine::Size& visibleSize() const { return mVisible.size; }
    const engine::Vec2& visibleOrigin() const { return mVisible.origin; }
    const engine::Size& frameSize() const { return mFrame; }

    // The visible width / 768.
    float widthScale() const { return mVisible.size.width / kDesignWidth; }
    // 1.0, or the width scale when the frame's pixel width is not a whole multiple of 768: the
    // scale of the stretched backgrounds, the level badge and the dialogs' rows.
    float layoutScale() const { return mLayoutScale; }
    float fontUnit() const { return kFontUnit; }
    // The label scale of a text of nominal size `size`.
    float font(float size) const { return size * kFontUnit; }
    // 1.0 when `need` points fit across the visible width, else the scale at which they do.
    float fitWidth(float need) const;

    // Named points of the visible rectangle.
    engine::Vec2 center() const { return at(0.5f, 0.5f); }
    engine::Vec2 left() const { return at(0, 0.5f); }
    engine::Vec2 right() const { return at(1, 0.5f); }
    engine::Vec2 top() const { return at(0.5f, 1); }
    engine::Vec2 bottom() const { return at(0.5f, 0); }
    engine::Vec2 leftTop() const { return at(0, 1); }
    engine::Vec2 rightTop() const { return at(1, 1); }
    engine::Vec2 leftBottom() const { return at(0, 0); }
    engine::Vec2 rightBottom() const { return at(1, 0); }
    // The point at the shares (fx, fy) of the visible width and height.
    engine::Vec2 at(float fx, float fy) const;

    bool operator==(const ScreenMetrics&) const = default;

private:
    engine::Rect mVisible;
    engine::Size mFrame;
    float mLayoutScale = 1.0f;
};

}  // namespace ui
