// The standard text buttons: control buttons whose title is a bitmap-font label.
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"
#include "ui/ScreenMetrics.h"
#include "ui/Utils.h"

using namespace engine;

namespace {

// Shared builder behind every standard button. Returns null when no label at all can be created or
// the control button itself fails, so callers have to check before touching the result. Only the
// title colour given here is applied; a separate highlighted colour is the caller's job.
ControlButton* makeButton(const std::string& font, const std::string& title,
                          NineSliceSprite* normal, NineSliceSprite* highlighted,
                          NineSliceSprite* disabled, float scale, const Color3B& color) {
    Label* label = Label::createWithBMFont(font, title, TextHAlignment::CENTER, 0, Vec2());
    if (label == nullptr) {
        // A button without its font still works; it shows no title.
        log("standard button: the font \"%s\" does not load; \"%s\" has no visible title",
            font.c_str(), title.c_str());
        // The control button is built around a label, so a plain one stands in when the font
        // fails. Alignment and text are set by hand because this factory takes neither.
        label = Label::create();
        if (label == nullptr)
            return nullptr;
        label->setAlignment(TextHAlignment::CENTER);
        label->setString(title);
    }
    label->setScale(scale);
    label->setColor(color);
    ControlButton* button = ControlButton::create(label, normal);
    if (button == nullptr)
        return nullptr;
    // The anchor lies 6% of the label's height above its middle, so the title sits slightly lower
    // than an exactly centred one would.
    button->setLabelAnchorPoint(Vec2(0.5f, 0.56f));
    // A null sprite is skipped rather than passed on, which leaves that state without a background
    // of its own.
    if (highlighted != nullptr)
        button->setBackgroundSpriteForState(highlighted, Control::State::HIGH_LIGHTED);
    if (disabled != nullptr)
        button->setBackgroundSpriteForState(disabled, Control::State::DISABLED);
    return button;
}

}  // namespace

ControlButton* Utils::standardButtonWithTitle(const std::string& title, NineSliceSprite* normal,
                                              NineSliceSprite* highlighted,
                                              NineSliceSprite* disabled, const Color3B& titleColor,
                                              const Color3B& highlightedTitleColor, int size) {
    // The nominal size becomes a label scale through the font unit: size 39 gives 39/65 = 0.6.
    ControlButton* button = makeButton("fut_w_60.fnt", title, normal, highlighted, disabled,
                                       float(size) * ui::kFontUnit, titleColor);
    // This needs the finished button, since the colour belongs to one control state and not to the
    // label.
    if (button != nullptr)
        button->setTitleColorForState(highlightedTitleColor, Control::State::HIGH_LIGHTED);
    return button;
}

ControlButton* Utils::standardButtonWithTitle(const std::string& title, NineSliceSprite* normal,
                                              NineSliceSprite* highlighted,
                                              NineSliceSprite* disabled, int size) {
    return standardButtonWithTitle(title, normal, highlighted, disabled, Color3B::WHITE,
                                   Color3B::GRAY, size);
}

// Here the title colour follows the size, unlike in the full overload, and the highlighted title
// is fixed to gray.
ControlButton* Utils::standardButtonWithTitle(const std::string& title, NineSliceSprite* normal,
                                              NineSliceSprite* highlighted,
                                              NineSliceSprite* disabled, int size,
                                              const Color3B& titleColor) {
    return standardButtonWithTitle(title, normal, highlighted, disabled, titleColor, Color3B::GRAY,
                                   size);
}

ControlButton* Utils::standardButtonWithTitleWithBMFont(const std::string& font,
                                                        const std::string& title,
                                                        NineSliceSprite* normal,
                                                        NineSliceSprite* highlighted,
                                                        NineSliceSprite* disabled, float scale) {
    // The scale is used as given, without the font unit, and the title is green with no
    // highlighted colour set.
    return makeButton(font, title, normal, highlighted, disabled, scale, Color3B::GREEN);
}
