#pragma once
// A text drawn with a bitmap font: lines broken at "\n" and, under a width limit, at spaces;
// each line aligned left, centred or right within the widest line. The content size is the
// laid-out text (widest line x number of lines x line height); the glyphs are tinted by the
// label's colour and faded by its opacity. Scale the label to change the text size.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Utf8.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };

class Label : public Node {
public:
    // A label without a font: it shows nothing until setBMFontFilePath.
    static Label* create();
    // Null when the font is not found or refused. A width limit of 0 means none; the image
    // offset shifts every glyph's place on its page (fonts packed into a larger picture).
    static Label* createWithBMFont(const std::string& fontFile, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT,
                                   int maxLineWidth = 0, const Vec2& imageOffset = Vec2());

    bool init() override;
    const char* getTypeName() const override { return "Label"; }

    // False (and the font unchanged) when the font does not load.
    bool setBMFontFilePath(const std::string& fontFile, const Vec2& imageOffset = Vec2());
    const std::string& getBMFontFilePath() const { return mFontFile; }
    BitmapFont* getFont() const { return mFont.get(); }

    void setString(const std::string& text);
    const std::string& getString() const { return mText; }
    void setAlignment(TextHAlignment alignment);
    TextHAlignment getTextAlignment() const { return mAlignment; }
    // In the font's pixels (before the label's scale); 0 for none.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return mMaxLineWidth; }
    float getLineHeight() const;
    int getStringNumLines() const { return mLineCount; }

    // One glyph as laid out: where its pixels sit on its page and where it goes in the label.
    struct PlacedGlyph {
        const Texture* page = nullptr;
        Rect source;
        Rect rect;
    };
    const std::vector<PlacedGlyph>& getPlacedGlyphs() const { return mPlaced; }

    void draw(Renderer& renderer, const Mat4& transform) override;
    void addPictures(std::vector<const Texture*>& pictures) const override;

private:
    void layout();
    std::vector<std::vector<std::uint32_t>> breakLines(
        const std::vector<std::uint32_t>& text) const;
    float measure(const std::vector<std::uint32_t>& line) const;

    RefPtr<BitmapFont> mFont;
    std::string mFontFile;
    std::string mText;
    TextHAlignment mAlignment = TextHAlignment::LEFT;
    float mMaxLineWidth = 0;
    Vec2 mImageOffset;
    int mLineCount = 0;
    std::vector<PlacedGlyph> mPlaced;
};

}  // namespace engine
