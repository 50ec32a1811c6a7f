/*
 * Draws nodes into a texture of its own instead of the screen, through a Renderer made for that
 * texture. init has to succeed first, as the other methods use the texture and renderer it makes.
 * A drawing pass runs begin, visit, end, which drawNodes does in one call. The view rectangle and
 * viewport are kept between passes, and changing either rebuilds the renderer's mapping.
 */
#include "engine/scene/RenderTarget.h"

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/scene/Node.h"

namespace engine {

RenderTarget* RenderTarget::create(int width, int height) {
    return makeRef<RenderTarget>([&](RenderTarget& t) { return t.init(width, height); });
}

bool RenderTarget::init(int width, int height) {
    Texture* texture = Texture::create(width, height);
    if (texture == nullptr)
        return false;
    texture->setName("render target");
    mTexture = texture;
    mRenderer = std::make_unique<Renderer>(texture);
    mViewRect = Rect(0, 0, float(width), float(height));
    mViewport = mViewRect;
    applyMapping();
    return true;
}

void RenderTarget::setViewRect(const Rect& designRect) {
    // Empty rectangles are refused because applyMapping divides by this size.
    if (designRect.isEmpty())
        return;
    mViewRect = designRect;
    applyMapping();
}

void RenderTarget::setVirtualViewport(const Vec2& origin, const Rect& fullRect,
                                      const Rect& fullViewport) {
    if (fullRect.isEmpty() || fullViewport.isEmpty())
        return;
    float kx = fullViewport.size.width / fullRect.size.width;
    float ky = fullViewport.size.height / fullRect.size.height;
    // Shifts the full viewport so that the design point origin falls on pixel (0, 0). With 800
    // design units over 1600 pixels kx is 2, and an origin of x = 100 moves the viewport to -200.
    mViewport = Rect((fullRect.origin.x - origin.x) * kx, (fullRect.origin.y - origin.y) * ky,
                     fullViewport.size.width, fullViewport.size.height);
    applyMapping();
}

// The view rectangle onto the viewport: pixel = design * scale + offset (bottom-up).
void RenderTarget::applyMapping() {
    Vec2 scale(mViewport.size.width / mViewRect.size.width,
               mViewport.size.height / mViewRect.size.height);
    Vec2 offset(mViewport.origin.x - mViewRect.origin.x * scale.x,
                mViewport.origin.y - mViewRect.origin.y * scale.y);
    mRenderer->setDesignMapping(scale, offset);
}

void RenderTarget::begin() {
    mRenderer->setClearColor(mClearColor.toColor4B());
    mRenderer->beginFrame();
    mDrawing = true;
}

void RenderTarget::beginWithClear(const Color4F& color) {
    mClearColor = color;
    begin();
}

void RenderTarget::visit(Node* node) {
    if (node == nullptr)
        return;
    if (!mDrawing) {
        log("render target: a node was visited outside begin and end");
        return;
    }
    Node* parent = node->getParent();
    // Starts from the parent's world transform, so the node appears where it stands in its scene.
    node->visit(*mRenderer, parent ? parent->getNodeToWorldTransform() : Mat4::identity());
}

void RenderTarget::end() {
    mDrawing = false;
}

void RenderTarget::drawNodes(const std::vector<Node*>& nodes) {
    begin();
    for (Node* node : nodes)
        visit(node);
    end();
}

bool RenderTarget::saveToFile(const std::string& fileName, ImageFormat format, bool keepAlpha) {
    std::string path = FileService::getInstance().getWritablePath() + fileName;
    // Alpha is kept only for PNG; another format ignores the caller's keepAlpha.
    return saveImage(*mTexture, path, format, keepAlpha && format == ImageFormat::Png);
}

}  // namespace engine
