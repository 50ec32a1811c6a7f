#pragma once
// Bitmap fonts in the AngelCode text format (.fnt): lines of "tag key=value ..." with the tags
// info, common, page, chars, char, kernings and kerning, plus one or more page pictures named
// relative to the .fnt file's folder. Fonts arrive with downloaded packs too, so a font is
// checked as it is read: its pages must all be named and load, every glyph must lie inside its
// page, ids must be code points (0 to 0x10FFFF), and a page name must stay inside the font's
// folder (no "..", not absolute). A font that fails any check is refused with a log line.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

struct Glyph {
    // The glyph's pixels on its page (origin top-left).
    int x = 0, y = 0, width = 0, height = 0;
    // From the pen position (left, top of the line) to the glyph's top-left corner, y down.
    int xOffset = 0, yOffset = 0;
    int xAdvance = 0;
    int page = 0;
};

class BitmapFont : public Ref {
public:
    // The font of a .fnt name resolved through the search paths, read once and kept in the font
    // cache by its full path. Null when it is not found or refused.
    static BitmapFont* get(const std::string& fontFile);
    static void clearCache();
    // Reads a font from its text; `fontPath` is the full path the pages are relative to.
    static BitmapFont* createFromText(const std::string& text, const std::string& fontPath);

    const Glyph* getGlyph(std::uint32_t codePoint) const;
    // The extra advance between two code points (usually negative), 0 when none is given.
    int getKerning(std::uint32_t first, std::uint32_t second) const;
    int getLineHeight() const { return mLineHeight; }
    int getBase() const { return mBase; }
    // The nominal size of the "info" line (absolute: some tools write it negative).
    int getSize() const { return mSize; }
    Texture* getPage(int index) const;
    std::size_t getPageCount() const { return mPages.size(); }
    std::size_t getGlyphCount() const { return mGlyphs.size(); }
    const std::string& getPath() const { return mPath; }

    static constexpr std::uint32_t MAX_CODE_POINT = 0x10ffff;
    static constexpr int MAX_PAGES = 64;

    BitmapFont() = default;

private:
    bool parse(const std::string& text);
    bool loadPages(const std::vector<std::string>& names);
    bool checkPagesAndGlyphs();

    std::string mPath;
    int mLineHeight = 0, mBase = 0, mSize = 0;
    std::unordered_map<std::uint32_t, Glyph> mGlyphs;
    std::unordered_map<std::uint64_t, int> mKerning;
    std::vector<RefPtr<Texture>> mPages;
    // Page ids and names from the file, before the pictures are loaded.
    int mDeclaredPages = -1;
    std::unordered_map<int, std::string> mPageNames;
};

}  // namespace engine
