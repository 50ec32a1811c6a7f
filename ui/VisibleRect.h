#pragma once
// Named points of the part of the 768 x 1024 design area that is visible on the device. Every
// call refreshes the rectangle from the view, so it always follows the current frame.
#include "engine/base/Geometry.h"

class VisibleRect {
public:
    static engine::Rect getVisibleRect();
    static engine::Vec2 left();
    static engine::Vec2 right();
    static engine::Vec2 top();
    static engine::Vec2 bottom();
    static engine::Vec2 center();
    static engine::Vec2 leftTop();
    static engine::Vec2 rightTop();
    static engine::Vec2 leftBottom();
    static engine::Vec2 rightBottom();

    static engine::Rect s_visibleRect;

private:
    static void lazyInit();
};
