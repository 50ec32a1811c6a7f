#pragma once
// Shared helpers of every screen: design coordinates mapped into the visible part of the design
// area, the standard text buttons, the running scene's layers by tag, and three string helpers.
#include <string>
#include <vector>

#include "engine/base/Color.h"

namespace engine {
class Node;
class ControlButton;
class NineSliceSprite;
}  // namespace engine

class Utils {
public:
    // Design x in 0..768 and y in 0..1024 onto the visible band; sizes scaled by the frame.
    static float getX(float x);
    static float getY(float y);
    static float getSizeWidth(float w);
    static float getSizeHeight(float h);

    // The running scene's direct child with the tag, for the puzzle and main menu scenes only;
    // null otherwise.
    static engine::Node* layerWithTag(int tag);

    // Replaces every occurrence of `from`, left to right; inserted text is never searched again.
    // An empty `from` changes nothing. Returns `text`.
    static std::string& replaceAll(std::string& text, const std::string& from,
                                   const std::string& to);
    // Non-overlapping occurrences, left to right; 0 for an empty `sub`.
    static int countSubstring(const std::string& text, const std::string& sub);
    // Appends the fields between delimiters to `out`, as a line reader with the delimiter as the
    // line end: two delimiters in a row give an empty field, a trailing one gives no extra field,
    // an empty text gives none.
    static std::vector<std::string>& split(const std::string& text, char delim,
                                           std::vector<std::string>& out);
    static std::vector<std::string> split(const std::string& text, char delim);

    // The standard text buttons: a "fut_w_60.fnt" title at scale size/65 (or the given font and
    // scale) on nine-slice backgrounds per state. Highlighted and disabled may be null.
    static engine::ControlButton* standardButtonWithTitle(
        const std::string& title, engine::NineSliceSprite* normal,
        engine::NineSliceSprite* highlighted, engine::NineSliceSprite* disabled,
        const engine::Color3B& titleColor, const engine::Color3B& highlightedTitleColor, int size);
    static engine::ControlButton* standardButtonWithTitle(const std::string& title,
                                                          engine::NineSliceSprite* normal,
                                                          engine::NineSliceSprite* highlighted,
                                                          engine::NineSliceSprite* disabled,
                                                          int size);
    static engine::ControlButton* standardButtonWithTitle(const std::string& title,
                                                          engine::NineSliceSprite* normal,
                                                          engine::NineSliceSprite* highlighted,
                                                          engine::NineSliceSprite* disabled,
                                                          int size,
                                                          const engine::Color3B& titleColor);
    static engine::ControlButton* standardButtonWithTitleWithBMFont(
        const std::string& font, const std::string& title, engine::NineSliceSprite* normal,
        engine::NineSliceSprite* highlighted, engine::NineSliceSprite* disabled, float scale);
};
