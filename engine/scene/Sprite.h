#pragma once
// A node that shows a texture, or a rectangle of one, over its content size. The texture comes
// from the texture cache (a picture name resolved through the search paths) or is given. The
// content size starts as the rectangle's size; a different content size stretches the picture
// to fill it.
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    // Null when the picture is not found or refused (logged by the cache).
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rect);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);
    // A sprite without a texture: draws nothing until one is set.
    static Sprite* create();

    bool init() override;
    bool initWithFile(const std::string& fileName);
    bool initWithTexture(Texture* texture, const Rect& rect);

    const char* getTypeName() const override { return "Sprite"; }

    // Shows the whole texture and takes its size as the content size.
    void setTexture(Texture* texture);
    // The same from a picture name; a name that does not load keeps the current texture and
    // returns false.
    bool setTexture(const std::string& fileName);
    Texture* getTexture() const { return mTexture.get(); }

    // The texture pixels shown (origin top-left); sets the content size to the rectangle's size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return mTextureRect; }

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return mFlippedX; }
    bool isFlippedY() const { return mFlippedY; }

    void setBlendFunc(BlendMode blend);
    BlendMode getBlendFunc() const { return mBlend; }

    // The picture name the sprite was made from, as given (for the automation dump); the
    // texture's name when it was made from a texture.
    const std::string& getFileName() const { return mFileName; }

    void draw(Renderer& renderer, const Mat4& transform) override;
    void addPictures(std::vector<const Texture*>& pictures) const override {
        if (mTexture)
            pictures.push_back(mTexture.get());
    }

protected:
    RefPtr<Texture> mTexture;
    Rect mTextureRect;
    std::string mFileName;
    bool mFlippedX = false, mFlippedY = false;
    BlendMode mBlend = BlendMode::Normal;
};

}  // namespace engine
