#pragma once
// What nodes hand the renderer: blend modes, textured quads, squares of a sprite batch, and
// rectangles of frame pixels.
#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class Texture;

enum class BlendMode {
    Normal,    // premultiplied "over"
    Additive,  // the source added to what is there (particles, glows)
};

// One textured rectangle of a node.
struct Quad {
    const Texture* texture = nullptr;
    // The texture pixels shown (origin top-left); empty for the whole texture.
    Rect source{};
    // Where they go, in the node's space (design points, origin bottom-left).
    Rect rect;
    // Tint and opacity multiply the texture's colour.
    Color3B color = Color3B::WHITE;
    std::uint8_t opacity = 255;
    BlendMode blend = BlendMode::Normal;
    bool flipX = false, flipY = false;
    // The tint stays the same frame after frame (text, panels): the renderer may keep a tinted
    // copy of the texture and composite once instead of twice.
    bool steadyTint = false;
};

// One small picture of a batch (particles): a square of `size` points centred on `centre` in
// the node's space, turned `rotation` degrees clockwise, its texture tinted and faded by a
// straight colour (alpha is the opacity).
struct SpriteInstance {
    Vec2 centre;
    float size = 0;
    float rotation = 0;
    Color4B color{255, 255, 255, 255};
};

// A rectangle of frame pixels, half-open.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersection(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

}  // namespace engine
