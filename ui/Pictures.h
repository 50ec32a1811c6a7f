#pragma once
// The one rule for a picture that does not load (a damaged or missing resource): the screen gets
// an empty element of the same kind in its place, which draws nothing and has no size. The
// screen stays whole and usable, its members are never null for a picture, and the texture cache
// has already logged the file.
#include <string>

namespace engine {
class NineSliceSprite;
class Sprite;
}  // namespace engine

namespace ui {

// A sprite of the picture, or an empty one.
engine::Sprite* spriteOrEmpty(const std::string& name);
// A nine-slice of the picture, or an empty one.
engine::NineSliceSprite* sliceOrEmpty(const std::string& name);

}  // namespace ui
