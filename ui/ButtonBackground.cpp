/*
 * Gives a button's four state backgrounds their original picture size, then asks the button to lay
 * itself out again.
 */
#include "ui/ButtonBackground.h"

#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/ControlButton.h"

namespace ui {

using engine::Control;

void keepBackgroundSize(engine::ControlButton* button) {
    if (button == nullptr)
        return;
    button->setAdjustBackgroundImage(false);
    for (auto state : {Control::State::NORMAL, Control::State::HIGH_LIGHTED,
                       Control::State::DISABLED, Control::State::SELECTED}) {
        engine::NineSliceSprite* background = button->getBackgroundSpriteForState(state);
        // A missing background counts as size 0, so the test below also guards against the null
        // pointer.
        const engine::Size picture = background ? background->getOriginalSize() : engine::Size();
        if (picture.width > 0 && picture.height > 0)
            background->setContentSize(picture);
    }
    button->needsLayout();
}

}  // namespace ui
