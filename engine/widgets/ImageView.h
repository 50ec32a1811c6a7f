#pragma once
// The image widget: one picture from a file (through the texture cache), drawn over the
// widget's content size, which is the picture's own size unless the widget is told to take a
// size of its own. It takes no touches unless touch is enabled.
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"
#include "engine/widgets/Widget.h"

namespace engine {

class ImageView : public Widget {
public:
    static ImageView* create();
    // An image view that shows nothing when the picture does not load (logged by the cache).
    static ImageView* create(const std::string& fileName);
    bool init() override;
    const char* getTypeName() const override { return "ImageView"; }

    // False (and the picture unchanged) when the file does not load.
    bool loadTexture(const std::string& fileName);
    Texture* getTexture() const { return mTexture.get(); }
    // The name given to loadTexture, for the automation dump.
    const std::string& getFileName() const { return mFileName; }

    Size getVirtualRendererSize() const override;
    void draw(Renderer& renderer, const Mat4& transform) override;
    void addPictures(std::vector<const Texture*>& pictures) const override {
        if (mTexture)
            pictures.push_back(mTexture.get());
    }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

    RefPtr<Texture> mTexture;
    std::string mFileName;
};

}  // namespace engine
