#pragma once
// Small builders the puzzle screen uses for its elements. A picture or font that cannot be
// loaded gives an empty element (logged by the texture cache) rather than none, so the screen
// stays whole and usable with a damaged resource.
#include <string>

#include "engine/base/Color.h"

namespace engine {
class ControlButton;
class Label;
class NineSliceSprite;
class Sprite;
}  // namespace engine

namespace GameParts {

// printf-style text.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A nine-slice of the picture; null when it does not load (the screen may do without it).
engine::NineSliceSprite* slice(const std::string& name);
// The same, or an empty nine-slice that draws nothing.
engine::NineSliceSprite* sliceOrEmpty(const std::string& name);
// A sprite of the picture, or an empty one that draws nothing.
engine::Sprite* spriteOrEmpty(const std::string& name);

// A centred bitmap-font label, anchor (0.5, 0.65), at the given scale; an empty label when the
// font does not load.
engine::Label* label(const std::string& font, const std::string& text, float scale);

// A standard text button (Utils::standardButtonWithTitle); a bare button when that fails.
engine::ControlButton* button(const std::string& title, engine::NineSliceSprite* normal,
                              engine::NineSliceSprite* highlighted,
                              engine::NineSliceSprite* disabled, const engine::Color3B& titleColor,
                              const engine::Color3B& highlightedTitleColor, int size);

// Turns the background adjustment off and gives every state's background its picture's own size
// back (the adjustment had fitted it to the title while it was on).
void keepBackgroundSize(engine::ControlButton* button);

}  // namespace GameParts
