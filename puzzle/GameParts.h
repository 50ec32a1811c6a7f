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

// A nine-slice of the picture; null when it does not load (a button's background the button
// does without: its title still shows).
engine::NineSliceSprite* slice(const std::string& name);

// A centred bitmap-font label, anchor (0.5, 0.65), at the given scale; an empty label when the
// font does not load.
engine::Label* label(const std::string& font, const std::string& text, float scale);

// A standard text button (Utils::standardButtonWithTitle); a bare button when that fails.
engine::ControlButton* button(const std::string& title, engine::NineSliceSprite* normal,
                              engine::NineSliceSprite* highlighted,
                              engine::NineSliceSprite* disabled, const engine::Color3B& titleColor,
                              const engine::Color3B& highlightedTitleColor, int size);

}  // namespace GameParts
