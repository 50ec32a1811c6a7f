#include "puzzle/GameParts.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlButton.h"
#include "ui/Utils.h"

using namespace engine;

namespace GameParts {

std::string format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

NineSliceSprite* slice(const std::string& name) {
    return NineSliceSprite::create(name);
}

NineSliceSprite* sliceOrEmpty(const std::string& name) {
    if (NineSliceSprite* sprite = NineSliceSprite::create(name))
        return sprite;
    return makeRef<NineSliceSprite>();
}

Sprite* spriteOrEmpty(const std::string& name) {
    if (Sprite* sprite = Sprite::create(name))
        return sprite;
    return Sprite::create();
}

Label* label(const std::string& font, const std::string& text, float scale) {
    Label* label = Label::createWithBMFont(font, text, TextHAlignment::CENTER);
    if (!label) {
        label = Label::create();
        label->setString(text);
    }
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
        button->setTitleForState(title, Control::State::NORMAL);
    }
    return button;
}

void keepBackgroundSize(ControlButton* button) {
    button->setAdjustBackgroundImage(false);
    for (auto state : {Control::State::NORMAL, Control::State::HIGH_LIGHTED,
                       Control::State::DISABLED, Control::State::SELECTED}) {
        if (NineSliceSprite* background = button->getBackgroundSpriteForState(state)) {
            background->setContentSize(background->getOriginalSize());
        }
    }
    button->needsLayout();
}

}  // namespace GameParts
