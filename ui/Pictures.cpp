/*
 * Tries to create an element from the named picture and, when that yields null, creates one of the
 * same class without a picture instead.
 */
#include "ui/Pictures.h"

#include "engine/base/Ref.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"

namespace ui {

engine::Sprite* spriteOrEmpty(const std::string& name) {
    if (engine::Sprite* sprite = engine::Sprite::create(name))
        return sprite;
    return engine::Sprite::create();
}

engine::NineSliceSprite* sliceOrEmpty(const std::string& name) {
    if (engine::NineSliceSprite* sprite = engine::NineSliceSprite::create(name))
        return sprite;
    return engine::makeRef<engine::NineSliceSprite>();
}

}  // namespace ui
