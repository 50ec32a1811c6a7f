#pragma once
// A picture cut into nine slices by its cap insets, drawn at any content size: the corners keep
// their size, the edges stretch along their length and the centre both ways. Panels, buttons
// and frames use it so one small picture serves every size.
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class NineSliceSprite : public Node {
public:
    // Cap insets: the rectangle of the centre slice in texture pixels (origin top-left). The zero
    // rectangle means the middle third of each side. Null when the picture does not load.
    static NineSliceSprite* create(const std::string& fileName);
    static NineSliceSprite* create(const std::string& fileName, const Rect& capInsets);
    static NineSliceSprite* createWithTexture(Texture* texture, const Rect& capInsets = Rect());

    bool init() override;
    bool initWithTexture(Texture* texture, const Rect& capInsets);

    const char* getTypeName() const override { return "NineSliceSprite"; }

    void setCapInsets(const Rect& capInsets);
    // The insets in use (the default third when none were given).
    const Rect& getCapInsets() const { return mInsets; }
    // The size of the picture itself; the content size starts there.
    Size getOriginalSize() const;
    // Another name for the content size, as layout code calls it.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    void setTexture(Texture* texture);
    Texture* getTexture() const { return mTexture.get(); }
    // The picture name as given (for the automation dump).
    const std::string& getFileName() const { return mFileName; }

    void draw(Renderer& renderer, const Mat4& transform) override;
    void addPictures(std::vector<const Texture*>& pictures) const override {
        if (mTexture)
            pictures.push_back(mTexture.get());
    }

private:
    static Rect defaultInsets(const Texture& texture);
    Rect clampInsets(const Rect& insets) const;

    RefPtr<Texture> mTexture;
    Rect mInsets;
    std::string mFileName;
};

}  // namespace engine
