#include "engine/scene/NineSliceSprite.h"

#include <algorithm>
#include <cmath>

#include "engine/render/TextureCache.h"

namespace engine {

NineSliceSprite* NineSliceSprite::create(const std::string& fileName) {
    return create(fileName, Rect());
}

NineSliceSprite* NineSliceSprite::create(const std::string& fileName, const Rect& capInsets) {
    return makeRef<NineSliceSprite>([&](NineSliceSprite& s) {
        if (!s.initWithTexture(TextureCache::getInstance()->addImage(fileName), capInsets)) {
            return false;
        }
        s.mFileName = fileName;
        return true;
    });
}

NineSliceSprite* NineSliceSprite::createWithTexture(Texture* texture, const Rect& capInsets) {
    return makeRef<NineSliceSprite>(
        [&](NineSliceSprite& s) { return s.initWithTexture(texture, capInsets); });
}

bool NineSliceSprite::init() {
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool NineSliceSprite::initWithTexture(Texture* texture, const Rect& capInsets) {
    if (texture == nullptr || !init())
        return false;
    mTexture = texture;
    mFileName = texture->getName();
    setCapInsets(capInsets);
    setContentSize(texture->getContentSize());
    return true;
}

Rect NineSliceSprite::defaultInsets(const Texture& texture) {
    // Whole pixels, so the three slices of a side cover it without a gap.
    int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
    int x0 = w / 3, y0 = h / 3;
    return Rect(float(x0), float(y0), float(w - 2 * x0), float(h - 2 * y0));
}

// Keeps the centre slice inside the picture and on whole pixels, so the slices read texture
// pixels only and meet without a gap.
Rect NineSliceSprite::clampInsets(const Rect& insets) const {
    float w = float(mTexture->getPixelsWide()), h = float(mTexture->getPixelsHigh());
    float x0 = std::clamp(std::round(insets.getMinX()), 0.0f, w);
    float y0 = std::clamp(std::round(insets.getMinY()), 0.0f, h);
    float x1 = std::clamp(std::round(insets.getMaxX()), x0, w);
    float y1 = std::clamp(std::round(insets.getMaxY()), y0, h);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void NineSliceSprite::setCapInsets(const Rect& capInsets) {
    if (!mTexture)
        return;
    mInsets = capInsets == Rect() ? defaultInsets(*mTexture) : clampInsets(capInsets);
    markSceneDirty();
}

Size NineSliceSprite::getOriginalSize() const {
    return mTexture ? mTexture->getContentSize() : Size();
}

void NineSliceSprite::setContentSize(const Size& size) {
    Node::setContentSize(Size(std::max(size.width, 0.0f), std::max(size.height, 0.0f)));
    markSceneDirty();
}

void NineSliceSprite::setTexture(Texture* texture) {
    if (texture == nullptr || texture == mTexture.get())
        return;
    mTexture = texture;
    mFileName = texture->getName();
    setCapInsets(Rect());
}

namespace {
// Cuts one side into three spans of the source and of the destination. Caps keep their size;
// when the destination is shorter than both caps, the caps shrink in proportion and the
// centre vanishes.
void slices(float total, float low, float mid, float size, float src[4], float dst[4]) {
    float high = total - low - mid;
    src[0] = 0;
    src[1] = low;
    src[2] = low + mid;
    src[3] = total;
    float caps = low + high;
    float shrink = caps > size && caps > 0 ? size / caps : 1;
    dst[0] = 0;
    dst[1] = low * shrink;
    dst[2] = size - high * shrink;
    dst[3] = size;
}
}  // namespace

void NineSliceSprite::draw(Renderer& renderer, const Mat4& transform) {
    if (!mTexture || mContentSize.width <= 0 || mContentSize.height <= 0)
        return;
    float tw = float(mTexture->getPixelsWide()), th = float(mTexture->getPixelsHigh());
    float sx[4], dx[4], sy[4], dy[4];
    slices(tw, mInsets.getMinX(), mInsets.size.width, mContentSize.width, sx, dx);
    slices(th, mInsets.getMinY(), mInsets.size.height, mContentSize.height, sy, dy);
    Quad quad;
    quad.texture = mTexture.get();
    quad.color = mDisplayedColor;
    quad.opacity = mDisplayedOpacity;
    quad.steadyTint = true;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float srcW = sx[col + 1] - sx[col], srcH = sy[row + 1] - sy[row];
            float dstW = dx[col + 1] - dx[col], dstH = dy[row + 1] - dy[row];
            if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
                continue;
            quad.source = Rect(sx[col], sy[row], srcW, srcH);
            // Texture rows run downwards, node space upwards: the top slice row sits highest.
            quad.rect = Rect(dx[col], mContentSize.height - dy[row + 1], dstW, dstH);
            renderer.drawQuad(quad, transform);
        }
    }
}

}  // namespace engine
