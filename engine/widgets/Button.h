#pragma once
// The push-button widget: a normal, a pressed and a disabled picture (each optional but the
// first), optionally stretched as nine-slices by cap insets, and a title drawn with a bitmap
// font. While pressed the button shows its pressed picture; with the pressed action on, the
// picture and the title zoom up by the zoom scale over 0.05 s and snap back on release. A
// button without a pressed picture zooms its normal picture instead. Derived buttons replace
// the looks through the onPressStateChangedTo... hooks and reach the renderers below.
#include <string>

#include "engine/base/Color.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/Widget.h"

namespace engine {

class Button : public Widget {
public:
    // Pictures are files; frame names are looked up as files too.
    enum class TextureResType { LOCAL, PLIST };
    static constexpr float kZoomTime = 0.05f;

    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    bool init() override;
    bool init(const std::string& normal, const std::string& pressed, const std::string& disabled,
              TextureResType type = TextureResType::LOCAL);
    const char* getTypeName() const override { return "Button"; }

    // --- pictures ------------------------------------------------------------------------------
    // An empty or unloadable name leaves that state without a picture.
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getNormalFile() const { return mNormalFile; }
    const std::string& getPressedFile() const { return mPressedFile; }
    const std::string& getDisabledFile() const { return mDisabledFile; }

    // Nine-slice stretching: the button then takes the size it is given.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return mScale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return mCapInsets; }

    void setPressedActionEnabled(bool enabled) { mPressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return mPressedActionEnabled; }
    // Added to the pictures' and the title's scales while pressed (0.1 by default).
    void setZoomScale(float scale) { mZoomScale = scale; }
    float getZoomScale() const { return mZoomScale; }

    // --- title ---------------------------------------------------------------------------------
    void setTitleText(const std::string& text);
    const std::string& getTitleText() const { return mTitleRenderer->getString(); }
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const { return mTitleRenderer->getColor(); }
    // A ".fnt" name is a bitmap font; other names are kept but draw no title.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return mFontName; }
    // Kept for layouts; a bitmap font draws at its own size (scale the title renderer instead).
    void setTitleFontSize(float size) { mFontSize = size; }
    float getTitleFontSize() const { return mFontSize; }

    // --- renderers -----------------------------------------------------------------------------
    NineSliceSprite* getRendererNormal() const { return mNormalRenderer; }
    NineSliceSprite* getRendererClicked() const { return mPressedRenderer; }
    NineSliceSprite* getRendererDisabled() const { return mDisabledRenderer; }
    Label* getTitleRenderer() const { return mTitleRenderer; }

    Size getVirtualRendererSize() const override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

    // Sizes and scales every picture for the widget's size and centres them and the title.
    void adaptRenderers();
    void showOnly(NineSliceSprite* renderer);

    NineSliceSprite* mNormalRenderer = nullptr;
    NineSliceSprite* mPressedRenderer = nullptr;
    NineSliceSprite* mDisabledRenderer = nullptr;
    Label* mTitleRenderer = nullptr;
    bool mNormalTextureLoaded = false;
    bool mPressedTextureLoaded = false;
    bool mDisabledTextureLoaded = false;
    bool mPressedActionEnabled = false;
    bool mScale9Enabled = false;
    bool mPrevIgnoreSize = true;
    float mZoomScale = 0.1f;
    // The pictures' resting scales, from the widget's size (1 when they keep their own).
    float mNormalTextureScaleXInSize = 1, mNormalTextureScaleYInSize = 1;
    float mPressedTextureScaleXInSize = 1, mPressedTextureScaleYInSize = 1;
    float mDisabledTextureScaleXInSize = 1, mDisabledTextureScaleYInSize = 1;

private:
    bool loadInto(NineSliceSprite* renderer, const std::string& file, std::string& name);

    std::string mNormalFile, mPressedFile, mDisabledFile;
    Rect mCapInsets;
    std::string mFontName = "Thonburi";
    float mFontSize = 10;
};

}  // namespace engine
