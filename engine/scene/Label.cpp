/*
 * Turns a text and a bitmap font into placed glyphs and draws them. Setting the font, or changing
 * the text, alignment or line width, reruns layout, which decodes the text, breaks it into lines,
 * measures them and refills mPlaced. draw and addPictures just read that list, so a new setting
 * that affects positions must call layout too. Positions are in the label's own space with y
 * upward and the first line on top.
 */
#include "engine/scene/Label.h"

#include <algorithm>

namespace engine {

Label* Label::create() {
    return makeRef<Label>();
}

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text,
                               TextHAlignment alignment, int maxLineWidth,
                               const Vec2& imageOffset) {
    return makeRef<Label>([&](Label& label) {
        if (!label.init() || !label.setBMFontFilePath(fontFile, imageOffset))
            return false;
        // Assigned directly instead of through the setters, so that the text is laid out once, by
        // setString.
        label.mAlignment = alignment;
        label.mMaxLineWidth = float(std::max(maxLineWidth, 0));
        label.setString(text);
        return true;
    });
}

bool Label::init() {
    if (!Node::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Label::setBMFontFilePath(const std::string& fontFile, const Vec2& imageOffset) {
    BitmapFont* font = BitmapFont::get(fontFile);
    // An unknown font leaves the label's present font and layout untouched.
    if (font == nullptr)
        return false;
    mFont = font;
    mFontFile = fontFile;
    mImageOffset = imageOffset;
    layout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == mText)
        return;
    mText = text;
    layout();
}

void Label::setAlignment(TextHAlignment alignment) {
    if (alignment == mAlignment)
        return;
    mAlignment = alignment;
    layout();
}

void Label::setMaxLineWidth(float width) {
    width = std::max(width, 0.0f);
    if (width == mMaxLineWidth)
        return;
    mMaxLineWidth = width;
    layout();
}

float Label::getLineHeight() const {
    return mFont ? float(mFont->getLineHeight()) : 0.0f;
}

// Adds up advances and the kerning between neighbours: advances 10 and 12 with kerning -1 give 21.
// Codes without a glyph are skipped and kerning joins the glyphs around them; layout must follow
// the same rules or aligned lines would miss their edge. Needs a font, which layout checks first.
float Label::measure(const std::vector<std::uint32_t>& line) const {
    float width = 0;
    const Glyph* previous = nullptr;
    std::uint32_t previousCode = 0;
    for (std::uint32_t code : line) {
        const Glyph* glyph = mFont->getGlyph(code);
        if (glyph == nullptr)
            continue;
        if (previous)
            width += float(mFont->getKerning(previousCode, code));
        width += float(glyph->xAdvance);
        previous = glyph;
        previousCode = code;
    }
    return width;
}

// Lines end at each "\n"; under a width limit a line also ends at the last space that keeps it
// within the limit. A word longer than the limit gets a line of its own.
std::vector<std::vector<std::uint32_t>> Label::breakLines(
    const std::vector<std::uint32_t>& text) const {
    // Starting with one paragraph makes "a\n" two lines, the second empty. Dropping "\r" makes
    // "\r\n" a single break.
    std::vector<std::vector<std::uint32_t>> paragraphs(1);
    for (std::uint32_t code : text) {
        if (code == '\n') {
            paragraphs.emplace_back();
        } else if (code != '\r') {
            paragraphs.back().push_back(code);
        }
    }
    if (mMaxLineWidth <= 0)
        return paragraphs;
    std::vector<std::vector<std::uint32_t>> lines;
    for (const auto& paragraph : paragraphs) {
        std::vector<std::uint32_t> line, word;
        auto flushWord = [&] {
            std::vector<std::uint32_t> candidate = line;
            if (!candidate.empty())
                candidate.push_back(' ');
            candidate.insert(candidate.end(), word.begin(), word.end());
            // With a limit of 100, a line of 60, a space of 10 and a word of 40 make 110 without
            // kerning, so the line is stored and the word starts the next. An empty line takes a
            // word of any width, so no empty line is stored ahead of a long word.
            if (!line.empty() && measure(candidate) > mMaxLineWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = std::move(candidate);
            }
            word.clear();
        };
        for (std::uint32_t code : paragraph) {
            if (code == ' ') {
                flushWord();
            } else {
                word.push_back(code);
            }
        }
        // The last word has no space after it to flush it. An empty paragraph still stores its
        // empty line, which keeps blank lines.
        flushWord();
        lines.push_back(line);
    }
    return lines;
}

void Label::layout() {
    mPlaced.clear();
    mLineCount = 0;
    if (!mFont || mText.empty()) {
        setContentSize(Size());
        markSceneDirty();
        return;
    }
    auto lines = breakLines(decodeUtf8(mText));
    float lineHeight = float(mFont->getLineHeight());
    std::vector<float> widths;
    float widest = 0;
    for (const auto& line : lines) {
        widths.push_back(measure(line));
        widest = std::max(widest, widths.back());
    }
    mLineCount = int(lines.size());
    float height = lineHeight * float(lines.size());
    float share = mAlignment == TextHAlignment::LEFT     ? 0
                  : mAlignment == TextHAlignment::CENTER ? 0.5f
                                                         : 1.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines align within the widest line, not the width limit: a line of 120 beside one of 200
        // starts at 0, 40 or 80 for left, centre or right.
        float x = (widest - widths[i]) * share;
        // Three lines of height 20 have their tops at 60, 40 and 20. Glyph offsets run down from
        // there: offset 3 and height 12 put the first line's glyph bottom at 45.
        float top = height - lineHeight * float(i);
        bool first = true;
        std::uint32_t previous = 0;
        for (std::uint32_t code : lines[i]) {
            const Glyph* g = mFont->getGlyph(code);
            if (g == nullptr)
                continue;
            if (!first)
                x += float(mFont->getKerning(previous, code));
            // A glyph without area, as a space may be, gets no quad but still advances x.
            if (g->width > 0 && g->height > 0) {
                mPlaced.push_back(PlacedGlyph{
                    mFont->getPage(g->page),
                    Rect(float(g->x) + mImageOffset.x, float(g->y) + mImageOffset.y,
                         float(g->width), float(g->height)),
                    Rect(x + float(g->xOffset), top - float(g->yOffset) - float(g->height),
                         float(g->width), float(g->height))});
            }
            x += float(g->xAdvance);
            previous = code;
            first = false;
        }
    }
    setContentSize(Size(widest, height));
    markSceneDirty();
}

void Label::addPictures(std::vector<const Texture*>& pictures) const {
    for (const PlacedGlyph& glyph : mPlaced) {
        // Lists a page once however many glyphs use it, and keeps pages the caller has already
        // gathered.
        if (glyph.page && std::find(pictures.begin(), pictures.end(), glyph.page) == pictures.end())
            pictures.push_back(glyph.page);
    }
}

void Label::draw(Renderer& renderer, const Mat4& transform) {
    Quad quad;
    quad.color = mDisplayedColor;
    quad.opacity = mDisplayedOpacity;
    quad.steadyTint = true;
    for (const PlacedGlyph& glyph : mPlaced) {
        quad.texture = glyph.page;
        quad.source = glyph.source;
        quad.rect = glyph.rect;
        renderer.drawQuad(quad, transform);
    }
}

}  // namespace engine
