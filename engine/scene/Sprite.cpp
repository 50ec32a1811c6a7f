/*
 * Keeps a texture, the rectangle shown of it and the node's content size in step, and turns them
 * into one quad per draw. File names are resolved through the texture cache; the paths that set a
 * texture end in setTextureRect, which sets the content size. Setters that change the look mark
 * the scene dirty, and the flip and blend setters skip that when the value is unchanged.
 */
#include "engine/scene/Sprite.h"

#include "engine/render/TextureCache.h"

namespace engine {

Sprite* Sprite::create() {
    return makeRef<Sprite>();
}

Sprite* Sprite::create(const std::string& fileName) {
    return makeRef<Sprite>([&](Sprite& s) { return s.initWithFile(fileName); });
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect) {
    return makeRef<Sprite>([&](Sprite& s) {
        // A failed load gives null here, which initWithTexture refuses.
        Texture* texture = TextureCache::getInstance()->addImage(fileName);
        if (!s.initWithTexture(texture, rect))
            return false;
        // Assigned after initWithTexture, which has just stored the texture's own name in
        // mFileName.
        s.mFileName = fileName;
        return true;
    });
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    return makeRef<Sprite>([&](Sprite& s) {
        return texture && s.initWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
    });
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    return makeRef<Sprite>([&](Sprite& s) { return s.initWithTexture(texture, rect); });
}

bool Sprite::init() {
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance()->addImage(fileName);
    if (texture == nullptr)
        return false;
    if (!initWithTexture(texture, Rect(Vec2(), texture->getContentSize())))
        return false;
    mFileName = fileName;
    return true;
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    // The null test comes first, so a missing texture fails before any node set-up runs.
    if (texture == nullptr || !init())
        return false;
    mTexture = texture;
    mFileName = texture->getName();
    setTextureRect(rect);
    return true;
}

void Sprite::setTexture(Texture* texture) {
    if (texture == mTexture.get())
        return;
    mTexture = texture;
    // A null texture leaves the rectangle, content size and file name as they were; draw then
    // shows nothing.
    if (texture) {
        mFileName = texture->getName();
        setTextureRect(Rect(Vec2(), texture->getContentSize()));
    }
    markSceneDirty();
}

bool Sprite::setTexture(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance()->addImage(fileName);
    if (texture == nullptr)
        return false;
    setTexture(texture);
    // Replaces the texture's own name, which the call above may have stored, with the name as
    // given.
    mFileName = fileName;
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    mTextureRect = rect;
    setContentSize(rect.size);
    markSceneDirty();
}

void Sprite::setFlippedX(bool flipped) {
    if (flipped == mFlippedX)
        return;
    mFlippedX = flipped;
    markSceneDirty();
}

void Sprite::setFlippedY(bool flipped) {
    if (flipped == mFlippedY)
        return;
    mFlippedY = flipped;
    markSceneDirty();
}

void Sprite::setBlendFunc(BlendMode blend) {
    if (blend == mBlend)
        return;
    mBlend = blend;
    markSceneDirty();
}

void Sprite::draw(Renderer& renderer, const Mat4& transform) {
    if (!mTexture)
        return;
    // The source is in texture pixels and the target is the content size, so a 64x64 source on a
    // 128x64 sprite is drawn at double width.
    renderer.drawQuad(Quad{.texture = mTexture.get(),
                           .source = mTextureRect,
                           .rect = Rect(Vec2(), mContentSize),
                           .color = mDisplayedColor,
                           .opacity = mDisplayedOpacity,
                           .blend = mBlend,
                           .flipX = mFlippedX,
                           .flipY = mFlippedY},
                      transform);
}

}  // namespace engine
