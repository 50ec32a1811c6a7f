/*
 * Answers each query from a fresh snapshot of the director's metrics, so results follow a frame
 * change but two calls may disagree across one.
 */
#include "ui/VisibleRect.h"

#include "ui/ScreenMetrics.h"

using engine::Rect;
using engine::Vec2;
using ui::ScreenMetrics;

Rect VisibleRect::getVisibleRect() {
    return ScreenMetrics::current().visibleRect();
}

// Forwards to the ScreenMetrics method of the same name.
#define VISIBLE_POINT(name)                     \
    Vec2 VisibleRect::name() {                  \
        return ScreenMetrics::current().name(); \
    }

VISIBLE_POINT(left)
VISIBLE_POINT(right)
VISIBLE_POINT(top)
VISIBLE_POINT(bottom)
VISIBLE_POINT(center)
VISIBLE_POINT(leftTop)
VISIBLE_POINT(rightTop)
VISIBLE_POINT(leftBottom)
VISIBLE_POINT(rightBottom)
