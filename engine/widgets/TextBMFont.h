#pragma once
// The bitmap-font text widget: a text drawn with a bitmap font, sized to the text, centred on
// the widget. A text without a font shows nothing until one is set.
#include <string>

#include "engine/scene/Label.h"
#include "engine/widgets/Widget.h"

namespace engine {

class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    // A text that shows nothing when the font does not load (logged).
    static TextBMFont* create(const std::string& text, const std::string& fontFile);
    bool init() override;
    const char* getTypeName() const override { return "TextBMFont"; }

    // False (and the font unchanged) when the font does not load.
    bool setFntFile(const std::string& fontFile);
    const std::string& getFntFile() const { return mLabel->getBMFontFilePath(); }
    void setString(const std::string& text);
    const std::string& getString() const { return mLabel->getString(); }
    // The number of code points.
    std::size_t getStringLength() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    Label* getVirtualRenderer() const { return mLabel; }

    Size getVirtualRendererSize() const override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    void fitToText();
    Label* mLabel = nullptr;
};

}  // namespace engine
