#pragma once
// Named points of the part of the 768 x 1024 design area that is visible on the device, read
// from the director at every call. A screen lays itself out by its own ui::ScreenMetrics
// instead; this is for code that has no screen at hand.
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
};
