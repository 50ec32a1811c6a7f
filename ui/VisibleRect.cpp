#include "ui/VisibleRect.h"

#include "engine/runtime/Director.h"

using engine::Rect;
using engine::Vec2;

Rect VisibleRect::s_visibleRect;

void VisibleRect::lazyInit() {
    auto* director = engine::Director::getInstance();
    s_visibleRect = Rect(director->getVisibleOrigin(), director->getVisibleSize());
}

Rect VisibleRect::getVisibleRect() {
    lazyInit();
    return s_visibleRect;
}

#define VISIBLE_POINT(name, fx, fy)                                                       \
    Vec2 VisibleRect::name() {                                                            \
        lazyInit();                                                                       \
        const Rect& r = s_visibleRect;                                                    \
        return Vec2(r.origin.x + r.size.width * (fx), r.origin.y + r.size.height * (fy)); \
    }

VISIBLE_POINT(left, 0.0f, 0.5f)
VISIBLE_POINT(right, 1.0f, 0.5f)
VISIBLE_POINT(top, 0.5f, 1.0f)
VISIBLE_POINT(bottom, 0.5f, 0.0f)
VISIBLE_POINT(center, 0.5f, 0.5f)
VISIBLE_POINT(leftTop, 0.0f, 1.0f)
VISIBLE_POINT(rightTop, 1.0f, 1.0f)
VISIBLE_POINT(leftBottom, 0.0f, 0.0f)
VISIBLE_POINT(rightBottom, 1.0f, 0.0f)
