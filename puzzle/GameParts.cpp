/*
 * Builds the puzzle screen's slices, labels and buttons through the shared helpers; when the usual
 * creation of a label or button yields null, a plain one carrying the same text takes its place.
 */
#include "puzzle/GameParts.h"

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "ui/Pictures.h"
#include "ui/Utils.h"

using namespace engine;

namespace GameParts {

NineSliceSprite* slice(const std::string& name) {
    return ui::sliceOrEmpty(name);
}

Label* label(const std::string& font, const std::string& text, float scale) {
    Label* label = Label::createWithBMFont(font, text, TextHAlignment::CENTER);
    if (!label) {
        label = Label::create();
        label->setString(text);
    }
    // The set position falls 0.65 along the height instead of at the middle, a shift of 0.15: 9
    // units for a label 60 high.
    label->setAnchorPoint(Vec2(0.5f, 0.65f));
    label->setScale(scale);
    return label;
}

ControlButton* button(const std::string& title, NineSliceSprite* normal,
                      NineSliceSprite* highlighted, NineSliceSprite* disabled,
                      const Color3B& titleColor, const Color3B& highlightedTitleColor, int size) {
    ControlButton* button = Utils::standardButtonWithTitle(title, normal, highlighted, disabled,
                                                           titleColor, highlightedTitleColor, size);
    if (!button) {
        button = ControlButton::create();
        // The fallback keeps only the normal title; backgrounds, colours and size are dropped.
        button->setTitleForState(title, Control::State::NORMAL);
    }
    return button;
}

}  // namespace GameParts
