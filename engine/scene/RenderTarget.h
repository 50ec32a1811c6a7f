#pragma once
// An off-screen picture that nodes are drawn into, through the same renderer as the screen (a
// capture shows what the player sees), and that can be saved as a PNG or JPEG file in the
// writable path. By default design point (x, y) lands on pixel (x, height - y): the design
// rectangle (0, 0, width, height) fills the picture.
//
//   RenderTarget* target = RenderTarget::create(768, 1024);
//   target->beginWithClear(Color4F{1, 0, 0, 0});
//   target->visit(background);
//   target->visit(frame);
//   target->end();
//   target->saveToFile("quizgame.png", ImageFormat::Png);
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class Node;

class RenderTarget : public Ref {
public:
    // Null when the size is not positive or too large for a texture.
    static RenderTarget* create(int width, int height);

    int getPixelsWide() const { return mTexture->getPixelsWide(); }
    int getPixelsHigh() const { return mTexture->getPixelsHigh(); }
    Texture* getTexture() const { return mTexture.get(); }
    Renderer& getRenderer() { return *mRenderer; }

    // The colour begin() clears to (straight alpha; stored premultiplied, so a colour with alpha
    // 0 clears to transparent).
    void setClearColor(const Color4F& color) { mClearColor = color; }
    const Color4F& getClearColor() const { return mClearColor; }

    // The design rectangle that fills the whole picture (it may be squashed to fit).
    void setViewRect(const Rect& designRect);
    const Rect& getViewRect() const { return mViewRect; }
    // The view rectangle is drawn into a part of the picture only: the pixel rectangle (origin
    // bottom-left) whose size is fullViewport's and whose corner is (fullRect.origin - origin)
    // scaled by fullViewport.size / fullRect.size. The picture is then a window at `origin` onto
    // a larger virtual screen; with origin and both rectangles' origins at 0 and fullViewport the
    // picture's size, it is the whole picture.
    void setVirtualViewport(const Vec2& origin, const Rect& fullRect, const Rect& fullViewport);

    // Starts drawing: no clip, every pixel the clear colour.
    void begin();
    void beginWithClear(const Color4F& color);
    // Draws a node and its children where they stand in the scene (with the transform of its
    // parents), or at the origin when it has no parent. Only between begin and end.
    void visit(Node* node);
    void end();
    bool isDrawing() const { return mDrawing; }
    // begin, visit each node in order, end.
    void drawNodes(const std::vector<Node*>& nodes);

    // Writes the picture to the writable path under the name; JPEG never keeps alpha. False on
    // failure (logged). The full path written is getWritablePath() + fileName.
    bool saveToFile(const std::string& fileName, ImageFormat format, bool keepAlpha = true);

    RenderTarget() = default;

private:
    bool init(int width, int height);
    void applyMapping();

    RefPtr<Texture> mTexture;
    std::unique_ptr<Renderer> mRenderer;
    Color4F mClearColor{0, 0, 0, 0};
    Rect mViewRect;
    Rect mViewport;  // pixels, origin bottom-left
    bool mDrawing = false;
};

}  // namespace engine
