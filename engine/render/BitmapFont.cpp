// Sections: reading lines - the font's fields - pages and glyph checks - the font cache.
#include "engine/render/BitmapFont.h"

#include <charconv>
#include <memory>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// A .fnt larger than this is not a font.
constexpr std::size_t MAX_FONT_FILE_BYTES = 8 << 20;

// --- reading lines ------------------------------------------------------------------------------

struct Line {
    std::string tag;
    std::unordered_map<std::string, std::string> fields;
};

// "tag key=value key="quoted value" ..." -> the tag and its fields.
Line splitLine(const std::string& text) {
    // Each pass of the loop below takes in at least one character, so it ends on any text. For
    // `page id=0 file="a b.png"` the tag is page, id is 0 and file is a b.png, its space kept by
    // the quotes.
    Line line;
    std::size_t i = 0, n = text.size();
    auto skipSpace = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
    };
    skipSpace();
    while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        line.tag += text[i++];
    while (true) {
        skipSpace();
        // An unclosed quote leaves i at n + 1, so this has to be >= and not ==.
        if (i >= n)
            break;
        std::string key, value;
        while (i < n && text[i] != '=' && text[i] != ' ' && text[i] != '\t')
            key += text[i++];
        if (i < n && text[i] == '=') {
            ++i;
            if (i < n && text[i] == '"') {
                // Without a closing quote the value runs to the end of the line.
                std::size_t close = text.find('"', i + 1);
                if (close == std::string::npos)
                    close = n;
                value = text.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
                    value += text[i++];
                }
            }
        }
        // A repeated key keeps its last value. A key with no = is stored with an empty value, so
        // it counts as present but readInt() refuses it.
        line.fields[key] = value;
    }
    return line;
}

// Reads an integer field in [low, high]. A missing field gives `fallback` when one is allowed.
bool readInt(const Line& line, const char* key, long long low, long long high, long long& out,
             bool required = true, long long fallback = 0) {
    auto found = line.fields.find(key);
    if (found == line.fields.end()) {
        // The fallback is not held to the range, which lets "pages" fall back to -1 although its
        // lowest accepted value is 0.
        out = fallback;
        return !required;
    }
    const std::string& v = found->second;
    long long value = 0;
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole value must be the number: an empty one, "12px", "+5" or one too large for long
    // long all fail here. The range test that follows is what lets parse() narrow the results to
    // int.
    if (error != std::errc() || end != v.data() + v.size())
        return false;
    if (value < low || value > high)
        return false;
    out = value;
    return true;
}

// A page name must name a file inside the font's own folder.
bool isSafePageName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Whole parts are compared, so "../a.png" and "x/../a.png" are refused while "a..b.png"
        // passes.
        if (part == "..")
            return false;
    }
    return true;
}

// The first code point fills the upper 32 bits and the second the lower, so the pair 65, 86 and
// the pair 86, 65 get different keys.
std::uint64_t pairKey(std::uint32_t first, std::uint32_t second) {
    return (std::uint64_t(first) << 32) | second;
}

}  // namespace

// --- the font's fields --------------------------------------------------------------------------

BitmapFont* BitmapFont::createFromText(const std::string& text, const std::string& fontPath) {
    return makeRef<BitmapFont>([&](BitmapFont& font) {
        // The path has to be set before parsing, which names it in log lines and takes the pages'
        // folder from it.
        font.mPath = fontPath;
        return font.parse(text);
    });
}

// Takes the text line by line into the members, then checks pages and glyphs together at the end,
// so the lines may come in any order. Lines with other tags, blank ones included, are passed over,
// while one bad line of a known tag refuses the whole font.
bool BitmapFont::parse(const std::string& text) {
    const char* name = mPath.c_str();
    const long long side = Texture::MAX_SIDE;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    bool haveCommon = false;
    while (std::getline(lines, raw)) {
        ++number;
        Line line = splitLine(raw);
        // Zeroed afresh for each line, so no value carries over from the line before.
        long long v[9] = {};
        bool ok = true;
        if (line.tag == "info") {
            ok = readInt(line, "size", -side, side, v[0], false);
            // A size of -32 is kept as 32.
            mSize = int(v[0] < 0 ? -v[0] : v[0]);
        } else if (line.tag == "common") {
            // A missing "pages" gives -1, which tells checkPagesAndGlyphs() to count the page
            // lines instead.
            ok = readInt(line, "lineHeight", 1, side, v[0]) &&
                 readInt(line, "base", -side, side, v[1], false) &&
                 readInt(line, "pages", 0, MAX_PAGES, v[2], false, -1);
            mLineHeight = int(v[0]);
            mBase = int(v[1]);
            mDeclaredPages = int(v[2]);
            haveCommon = ok;
        } else if (line.tag == "page") {
            // The count() test comes first because fields["file"] would otherwise insert an empty
            // name. A repeated id keeps the last name.
            ok = readInt(line, "id", 0, MAX_PAGES - 1, v[0]) && line.fields.count("file") &&
                 isSafePageName(line.fields["file"]);
            if (ok)
                mPageNames[int(v[0])] = line.fields["file"];
        } else if (line.tag == "char") {
            ok = readInt(line, "id", 0, MAX_CODE_POINT, v[0]) &&
                 readInt(line, "x", 0, side, v[1]) && readInt(line, "y", 0, side, v[2]) &&
                 readInt(line, "width", 0, side, v[3]) && readInt(line, "height", 0, side, v[4]) &&
                 readInt(line, "xoffset", -side, side, v[5], false) &&
                 readInt(line, "yoffset", -side, side, v[6], false) &&
                 readInt(line, "xadvance", -side, side, v[7]) &&
                 readInt(line, "page", 0, MAX_PAGES - 1, v[8], false);
            if (ok) {
                // A code point given twice keeps its last glyph. The ranges above leave x, y,
                // width, height and page non-negative, which the later page checks rely on.
                mGlyphs[std::uint32_t(v[0])] = Glyph{int(v[1]), int(v[2]), int(v[3]), int(v[4]),
                                                     int(v[5]), int(v[6]), int(v[7]), int(v[8])};
            }
        } else if (line.tag == "kerning") {
            ok = readInt(line, "first", 0, MAX_CODE_POINT, v[0]) &&
                 readInt(line, "second", 0, MAX_CODE_POINT, v[1]) &&
                 readInt(line, "amount", -side, side, v[2]);
            if (ok)
                mKerning[pairKey(std::uint32_t(v[0]), std::uint32_t(v[1]))] = int(v[2]);
        }
        if (!ok) {
            log("font %s refused: bad or out-of-range %s line %d", name, line.tag.c_str(), number);
            return false;
        }
    }
    if (!haveCommon) {
        log("font %s refused: no common line with a line height", name);
        return false;
    }
    if (mGlyphs.empty()) {
        log("font %s refused: it has no glyphs", name);
        return false;
    }
    return checkPagesAndGlyphs();
}

// --- pages and glyph checks ---------------------------------------------------------------------

bool BitmapFont::loadPages(const std::vector<std::string>& names) {
    // The folder keeps its slash: "fonts/a.fnt" gives "fonts/". A path without a slash gives an
    // empty folder, and the page name is then used alone.
    std::string folder;
    if (auto slash = mPath.rfind('/'); slash != std::string::npos)
        folder = mPath.substr(0, slash + 1);
    for (const std::string& page : names) {
        Texture* texture = TextureCache::getInstance()->addImage(folder + page);
        if (texture == nullptr) {
            log("font %s refused: its page %s does not load", mPath.c_str(), page.c_str());
            return false;
        }
        // Pages are appended in the order of the names, which the caller lists by id, so a page's
        // index here is the id that glyphs refer to.
        mPages.emplace_back(texture);
    }
    return true;
}

bool BitmapFont::checkPagesAndGlyphs() {
    const char* name = mPath.c_str();
    // The declared count wins over the page lines seen. With pages=2, ids 0 and 1 must both be
    // named and a page line with id 5 is ignored. With no count, ids 0 and 2 make a count of 2 and
    // fail at the missing id 1.
    int count = mDeclaredPages >= 0 ? mDeclaredPages : int(mPageNames.size());
    std::vector<std::string> names;
    for (int id = 0; id < count; ++id) {
        auto found = mPageNames.find(id);
        if (found == mPageNames.end()) {
            log("font %s refused: page %d is missing", name, id);
            return false;
        }
        names.push_back(found->second);
    }
    // Reached with pages=0, or with no count and no page lines.
    if (names.empty()) {
        log("font %s refused: it has no pages", name);
        return false;
    }
    // The pictures must be loaded before the glyphs are checked, since their sizes are the bounds.
    if (!loadPages(names))
        return false;
    for (const auto& [id, g] : mGlyphs) {
        if (g.page >= int(mPages.size())) {
            log("font %s refused: glyph %u is on page %d, which is missing", name, id, g.page);
            return false;
        }
        const Texture& page = *mPages[std::size_t(g.page)];
        // A glyph may touch the edge but not cross it: on a page 256 wide, x 246 with width 10
        // passes and x 247 is refused.
        if (g.x + g.width > page.getPixelsWide() || g.y + g.height > page.getPixelsHigh()) {
            log("font %s refused: glyph %u lies outside its page", name, id);
            return false;
        }
    }
    return true;
}

// The pointer leads into the font's own map, so it is good only while the font lives.
const Glyph* BitmapFont::getGlyph(std::uint32_t codePoint) const {
    auto found = mGlyphs.find(codePoint);
    return found == mGlyphs.end() ? nullptr : &found->second;
}

int BitmapFont::getKerning(std::uint32_t first, std::uint32_t second) const {
    if (mKerning.empty())
        return 0;
    auto found = mKerning.find(pairKey(first, second));
    return found == mKerning.end() ? 0 : found->second;
}

// An index outside the pages gives null rather than reading past the vector.
Texture* BitmapFont::getPage(int index) const {
    if (index < 0 || std::size_t(index) >= mPages.size())
        return nullptr;
    return mPages[std::size_t(index)].get();
}

// --- the font cache -----------------------------------------------------------------------------

namespace {
// Built on the first call, so it does not depend on the order in which other static objects are
// set up.
std::unordered_map<std::string, RefPtr<BitmapFont>>& fontCache() {
    static std::unordered_map<std::string, RefPtr<BitmapFont>> cache;
    return cache;
}
}  // namespace

BitmapFont* BitmapFont::get(const std::string& fontFile) {
    auto& cache = fontCache();
    // Entries are keyed by full path, so this finds a font only when the caller passes that path
    // itself; it spares the search.
    if (auto held = cache.find(fontFile); held != cache.end())
        return held->second.get();
    FileService& files = FileService::getInstance();
    std::string path = files.fullPathForFilename(fontFile);
    if (path.empty()) {
        log("font %s not found", fontFile.c_str());
        return nullptr;
    }
    // Different names that resolve to one file share one font.
    if (auto held = cache.find(path); held != cache.end())
        return held->second.get();
    // The size is checked before the file is read, so an oversized one is never loaded into
    // memory. The sign is tested first because a negative size means nothing once cast to
    // unsigned.
    std::int64_t size = files.getFileSize(path);
    if (size < 0 || std::uint64_t(size) > MAX_FONT_FILE_BYTES) {
        log("font %s refused: the file cannot be read or is too large", path.c_str());
        return nullptr;
    }
    BitmapFont* font = createFromText(files.getStringFromFile(path), path);
    // A refused font is not remembered, so the next request reads and checks it again.
    if (font == nullptr)
        return nullptr;
    cache.emplace(path, font);
    return font;
}

// Drops the cache's references, so a caller holding only the raw pointer from get() cannot count
// on it afterwards.
void BitmapFont::clearCache() {
    fontCache().clear();
}

}  // namespace engine
