/*
 * Keeps one texture, fetched by file name from the texture cache, and draws it as a single quad
 * stretched over the content size in the displayed colour and opacity. An empty name or a failed
 * load returns before either field changes, so picture and name stay in step. A clone shares the
 * texture of its model and does not go back to the cache.
 */
#include "engine/widgets/ImageView.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

ImageView* ImageView::create() {
    return makeRef<ImageView>();
}

ImageView* ImageView::create(const std::string& fileName) {
    return makeRef<ImageView>([&](ImageView& view) {
        if (!view.init())
            return false;
        view.loadTexture(fileName);
        return true;
    });
}

bool ImageView::init() {
    if (!Widget::init())
        return false;
    mIgnoreSize = true;
    return true;
}

bool ImageView::loadTexture(const std::string& fileName) {
    if (fileName.empty())
        return false;
    Texture* texture = TextureCache::getInstance()->addImage(fileName);
    if (texture == nullptr)
        return false;
    mTexture = texture;
    mFileName = fileName;
    // Applied again after each load because the size may follow the picture, and
    // getVirtualRendererSize now reports the new one.
    setContentSize(mCustomSize);
    markSceneDirty();
    return true;
}

Size ImageView::getVirtualRendererSize() const {
    return mTexture ? mTexture->getContentSize() : Size();
}

void ImageView::draw(Renderer& renderer, const Mat4& transform) {
    if (!mTexture || mContentSize.width <= 0 || mContentSize.height <= 0)
        return;
    Quad quad{.texture = mTexture.get(),
              .rect = Rect(0, 0, mContentSize.width, mContentSize.height),
              .color = mDisplayedColor,
              .opacity = mDisplayedOpacity};
    renderer.drawQuad(quad, transform);
}

Widget* ImageView::createCloneInstance() const {
    return ImageView::create();
}

void ImageView::copySpecialProperties(const Widget* model) {
    auto* view = dynamic_cast<const ImageView*>(model);
    if (view == nullptr)
        return;
    mTexture = view->mTexture;
    mFileName = view->mFileName;
}

}  // namespace engine
