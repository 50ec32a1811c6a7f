// fontgen: renders the glyphs of a TrueType/OpenType font into one bitmap-font page (PNG) and
// writes the text descriptor (.fnt) that the game's bitmap-font labels read.
//
//   fontgen --font FILE --out DIR/NAME [--size 60] [--face NAME] [--chars 32-126,160-255]
//           [--fill RRGGBB[AA] | --gradient C1,C2,...] [--outline PX --outline-color C]
//           [--shadow DX,DY --shadow-color C] [--tracking PX]
//
// Sections: 1. options  2. colours  3. glyph rendering  4. page packing  5. kerning
//           6. output (PNG, .fnt)  7. main
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- 1. options

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

struct Options {
    std::string fontPath;
    std::string outBase;  // DIR/NAME: writes NAME.fnt and NAME.png into DIR
    std::string face;     // face name written to the descriptor; the font's own when empty
    int size = 60;
    std::vector<std::pair<int, int>> ranges{{32, 126}};
    std::vector<Rgba> fill{Rgba{}};  // one colour, or gradient stops from cap top to baseline
    float outline = 0;
    Rgba outlineColor{0, 0, 0, 1};
    int shadowX = 0, shadowY = 0;
    Rgba shadowColor{0, 0, 0, 0.5f};
    int tracking = 0;
    int padding = 2;
};

// Reads a whole option value as a number (std::stoi or std::stof), naming the option when the
// value is not one.
template <typename T>
T toNumber(const std::string& key, const std::string& value,
           T (*parse)(const std::string&, size_t*)) {
    size_t used = 0;
    T v{};
    try {
        v = parse(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != value.size()) {
        throw std::runtime_error("bad number for " + key + ": " + value);
    }
    return v;
}

int toInt(const std::string& key, const std::string& value) {
    return toNumber<int>(key, value,
                         [](const std::string& s, size_t* n) { return std::stoi(s, n); });
}

float toFloat(const std::string& key, const std::string& value) {
    return toNumber<float>(key, value,
                           [](const std::string& s, size_t* n) { return std::stof(s, n); });
}

Rgba parseColor(const std::string& text) {
    std::string hex = text[0] == '#' ? text.substr(1) : text;
    if ((hex.size() != 6 && hex.size() != 8) ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw std::runtime_error("bad colour '" + text + "' (want RRGGBB or RRGGBBAA)");
    }
    auto channel = [&](int i) { return std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.0f; };
    return Rgba{channel(0), channel(1), channel(2), hex.size() == 8 ? channel(3) : 1.0f};
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);)
        parts.push_back(part);
    return parts;
}

std::vector<std::pair<int, int>> parseRanges(const std::string& text) {
    std::vector<std::pair<int, int>> ranges;
    for (const std::string& part : split(text, ',')) {
        auto dash = part.find('-');
        int lo = toInt("--chars", part.substr(0, dash));
        int hi = dash == std::string::npos ? lo : toInt("--chars", part.substr(dash + 1));
        if (lo < 0 || hi < lo || hi > 0x10FFFF)
            throw std::runtime_error("bad range " + part);
        ranges.emplace_back(lo, hi);
    }
    return ranges;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("missing value after " + key);
        std::string value = argv[++i];
        if (key == "--font")
            o.fontPath = value;
        else if (key == "--out")
            o.outBase = value;
        else if (key == "--face")
            o.face = value;
        else if (key == "--size")
            o.size = toInt(key, value);
        else if (key == "--chars")
            o.ranges = parseRanges(value);
        else if (key == "--fill")
            o.fill = {parseColor(value)};
        else if (key == "--gradient") {
            o.fill.clear();
            for (const std::string& c : split(value, ','))
                o.fill.push_back(parseColor(c));
        } else if (key == "--outline")
            o.outline = toFloat(key, value);
        else if (key == "--outline-color")
            o.outlineColor = parseColor(value);
        else if (key == "--shadow") {
            auto xy = split(value, ',');
            if (xy.size() != 2)
                throw std::runtime_error("--shadow wants DX,DY");
            o.shadowX = toInt(key, xy[0]);
            o.shadowY = toInt(key, xy[1]);
        } else if (key == "--shadow-color")
            o.shadowColor = parseColor(value);
        else if (key == "--tracking")
            o.tracking = toInt(key, value);
        else
            throw std::runtime_error("unknown option " + key);
    }
    if (o.fontPath.empty() || o.outBase.empty())
        throw std::runtime_error("--font and --out are required");
    if (o.size < 4 || o.size > 512)
        throw std::runtime_error("--size out of range");
    if (o.outline < 0 || o.outline > 32)
        throw std::runtime_error("--outline out of range");
    if (o.fill.empty())
        throw std::runtime_error("--gradient needs at least one colour");
    return o;
}

// ---------------------------------------------------------------- 2. colours

// Premultiplied colour, the form layers are composited in.
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

Premul premul(const Rgba& c, float coverage) {
    float a = c.a * coverage;
    return Premul{c.r * a, c.g * a, c.b * a, a};
}

// Colour of the fill at a height relative to the baseline (y grows downwards): the stops are
// spread evenly from the top of the capitals to the baseline, so every glyph of a line shares
// one gradient whatever its own height.
Rgba fillAt(const std::vector<Rgba>& stops, float y, float capHeight) {
    if (stops.size() == 1)
        return stops[0];
    float t = std::clamp((y + capHeight) / capHeight, 0.0f, 1.0f) * (stops.size() - 1);
    size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
    float f = t - i;
    const Rgba& a = stops[i];
    const Rgba& b = stops[i + 1];
    return Rgba{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                a.a + (b.a - a.a) * f};
}

// ---------------------------------------------------------------- 3. glyph rendering

// An 8-bit coverage mask placed relative to the pen: left and top are pixel offsets from the
// pen position on the baseline, y growing downwards.
struct Mask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> alpha;
    uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return alpha[static_cast<size_t>(y) * width + x];
    }
};

// A rendered glyph: straight-alpha RGBA pixels and the metrics the descriptor needs.
struct Glyph {
    int id = 0;
    int left = 0, top = 0, width = 0, height = 0;
    int advance = 0;
    std::vector<uint8_t> rgba;
    int pageX = 0, pageY = 0;
};

// Renders an FT_Glyph to a coverage mask; takes ownership of the glyph.
Mask rasterize(FT_Glyph glyph) {
    Mask m;
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        throw std::runtime_error("glyph rasterization failed");
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bm = bg->bitmap;
    m.left = bg->left;
    m.top = -bg->top;
    m.width = static_cast<int>(bm.width);
    m.height = static_cast<int>(bm.rows);
    m.alpha.resize(static_cast<size_t>(m.width) * m.height);
    for (int y = 0; y < m.height; ++y) {
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + m.width, m.alpha.begin() + static_cast<size_t>(y) * m.width);
    }
    FT_Done_Glyph(glyph);
    return m;
}

// A canvas of premultiplied pixels covering a box relative to the pen.
struct Canvas {
    int left, top, width, height;
    std::vector<Premul> px;

    // Draws a mask shifted by (dx, dy) over what is there, colour chosen per canvas row.
    void draw(const Mask& m, int dx, int dy, const std::function<Rgba(float)>& colorAtY) {
        for (int y = 0; y < height; ++y) {
            float baseY = top + y + 0.5f;
            Rgba c = colorAtY(baseY);
            for (int x = 0; x < width; ++x) {
                uint8_t a = m.at(left + x - m.left - dx, top + y - m.top - dy);
                if (a == 0)
                    continue;
                Premul s = premul(c, a / 255.0f);
                Premul& d = px[static_cast<size_t>(y) * width + x];
                float k = 1 - s.a;
                d = Premul{s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
            }
        }
    }
};

class Renderer {
public:
    Renderer(FT_Face face, const Options& o) : mFace(face), mOptions(o) {
        if (o.outline > 0) {
            FT_Stroker_New(face->glyph->library, &mStroker);
            FT_Stroker_Set(mStroker, static_cast<FT_Fixed>(std::lround(o.outline * 64)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
        // The height of the capitals anchors the fill gradient; 'H' is flat-topped in every
        // Latin font, so its box is the cap height.
        mCapHeight = o.size * 0.7f;
        if (FT_Load_Char(face, 'H', FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            if (box.yMax > 0)
                mCapHeight = box.yMax / 64.0f;
        }
    }
    ~Renderer() {
        if (mStroker)
            FT_Stroker_Done(mStroker);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    std::optional<Glyph> render(int codepoint) const;

private:
    // A glyph's fill and outline masks, shifted right by dx pixels, and its advance in pixels;
    // false when the face has no such glyph.
    bool shape(int codepoint, int dx, Mask& fill, Mask& outer, int& advance) const;

    FT_Face mFace;
    const Options& mOptions;
    FT_Stroker mStroker = nullptr;
    float mCapHeight;
};

// Crops a canvas to its visible pixels and turns it into a glyph with straight alpha.
void cropInto(const Canvas& c, Glyph& g) {
    int x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (c.px[static_cast<size_t>(y) * c.width + x].a * 255 < 0.5f)
                continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0)
        return;  // nothing visible: a space
    g.left = c.left + x0;
    g.top = c.top + y0;
    g.width = x1 - x0 + 1;
    g.height = y1 - y0 + 1;
    g.rgba.resize(static_cast<size_t>(g.width) * g.height * 4);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const Premul& p = c.px[static_cast<size_t>(y + y0) * c.width + x + x0];
            uint8_t* out = &g.rgba[(static_cast<size_t>(y) * g.width + x) * 4];
            auto un = [&](float v) { return p.a > 0 ? std::clamp(v / p.a, 0.0f, 1.0f) : 0.0f; };
            out[0] = static_cast<uint8_t>(std::lround(un(p.r) * 255));
            out[1] = static_cast<uint8_t>(std::lround(un(p.g) * 255));
            out[2] = static_cast<uint8_t>(std::lround(un(p.b) * 255));
            out[3] = static_cast<uint8_t>(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255));
        }
    }
}

// The greater coverage of two masks, over the box holding both.
Mask merge(const Mask& a, const Mask& b) {
    Mask m;
    m.left = std::min(a.left, b.left);
    m.top = std::min(a.top, b.top);
    m.width = std::max(a.left + a.width, b.left + b.width) - m.left;
    m.height = std::max(a.top + a.height, b.top + b.height) - m.top;
    m.alpha.resize(static_cast<size_t>(m.width) * m.height);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const int px = m.left + x, py = m.top + y;
            m.alpha[static_cast<size_t>(y) * m.width + x] =
                std::max(a.at(px - a.left, py - a.top), b.at(px - b.left, py - b.top));
        }
    }
    return m;
}

// Letters a face may lack that are two of its letters side by side: the Dutch IJ.
const std::map<int, std::pair<int, int>> kLetterPairs = {{0x132, {'I', 'J'}}, {0x133, {'i', 'j'}}};

bool Renderer::shape(int codepoint, int dx, Mask& fill, Mask& outer, int& advance) const {
    FT_UInt index = FT_Get_Char_Index(mFace, codepoint);
    if (index == 0)
        return false;
    if (FT_Load_Glyph(mFace, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return false;
    advance = static_cast<int>(std::lround(mFace->glyph->linearHoriAdvance / 65536.0));
    FT_Glyph shape;
    if (FT_Get_Glyph(mFace->glyph, &shape) != 0)
        return false;
    FT_Glyph border = nullptr;
    if (mStroker && FT_Glyph_Copy(shape, &border) == 0) {
        FT_Glyph_StrokeBorder(&border, mStroker, 0, 1);
    }
    fill = rasterize(shape);
    outer = border ? rasterize(border) : fill;
    fill.left += dx;
    outer.left += dx;
    return true;
}

std::optional<Glyph> Renderer::render(int codepoint) const {
    Mask fill, outer;
    int advance = 0;
    if (!shape(codepoint, 0, fill, outer, advance)) {
        auto pair = kLetterPairs.find(codepoint);
        Mask secondFill, secondOuter;
        int secondAdvance = 0;
        if (pair == kLetterPairs.end() || !shape(pair->second.first, 0, fill, outer, advance) ||
            !shape(pair->second.second, advance, secondFill, secondOuter, secondAdvance)) {
            return std::nullopt;
        }
        fill = merge(fill, secondFill);
        outer = merge(outer, secondOuter);
        advance += secondAdvance;
    }
    Glyph g;
    g.id = codepoint;
    g.advance = advance + mOptions.tracking;
    const bool border = mStroker != nullptr;

    // The canvas holds the outlined shape and its shadow.
    const Options& o = mOptions;
    int left = std::min(outer.left, outer.left + o.shadowX);
    int top = std::min(outer.top, outer.top + o.shadowY);
    int right = std::max(outer.left, outer.left + o.shadowX) + outer.width;
    int bottom = std::max(outer.top, outer.top + o.shadowY) + outer.height;
    Canvas c{left, top, right - left, bottom - top, {}};
    c.px.resize(static_cast<size_t>(c.width) * c.height);

    if (o.shadowX != 0 || o.shadowY != 0) {
        c.draw(outer, o.shadowX, o.shadowY, [&](float) { return o.shadowColor; });
    }
    if (border)
        c.draw(outer, 0, 0, [&](float) { return o.outlineColor; });
    c.draw(fill, 0, 0, [&](float y) { return fillAt(o.fill, y, mCapHeight); });
    cropInto(c, g);
    return g;
}

// ---------------------------------------------------------------- 4. page packing

// Shelf packing: glyphs sorted by height fill rows left to right; each glyph keeps `padding`
// empty pixels to its right and below, and the page keeps them along its top and left edges,
// so filtering a scaled glyph never pulls in its neighbour.
bool shelfPack(std::vector<Glyph*>& order, int pageW, int pageH, int padding) {
    int x = padding, y = padding, shelf = 0;
    for (Glyph* g : order) {
        if (g->width == 0)
            continue;
        if (x + g->width + padding > pageW) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        if (x + g->width + padding > pageW || y + g->height + padding > pageH)
            return false;
        g->pageX = x;
        g->pageY = y;
        x += g->width + padding;
        shelf = std::max(shelf, g->height);
    }
    return true;
}

// Finds the smallest power-of-two page (by area, then the squarer one) that holds every glyph.
std::pair<int, int> packPage(std::vector<Glyph>& glyphs, int padding) {
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs)
        order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
        return a->height != b->height ? a->height > b->height : a->width > b->width;
    });
    std::vector<std::pair<int, int>> sizes;
    for (int w = 32; w <= 4096; w *= 2) {
        for (int h = w / 2; h <= w * 2 && h <= 4096; h *= 2)
            sizes.emplace_back(w, h);
    }
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        long areaA = static_cast<long>(a.first) * a.second,
             areaB = static_cast<long>(b.first) * b.second;
        if (areaA != areaB)
            return areaA < areaB;
        return std::abs(a.first - a.second) < std::abs(b.first - b.second);
    });
    for (auto [w, h] : sizes) {
        if (shelfPack(order, w, h, padding))
            return {w, h};
    }
    throw std::runtime_error("glyphs do not fit a 4096 x 4096 page");
}

// ---------------------------------------------------------------- 5. kerning

using Kerning = std::map<std::pair<int, int>, int>;

// Pair kerning from the font's legacy 'kern' table, in whole pixels.
Kerning kernTable(FT_Face face, const std::vector<int>& ids) {
    Kerning k;
    for (int a : ids) {
        for (int b : ids) {
            FT_Vector d;
            if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b),
                               FT_KERNING_UNFITTED, &d) != 0) {
                continue;
            }
            int px = static_cast<int>(std::lround(d.x / 64.0));
            if (px != 0)
                k[{a, b}] = px;
        }
    }
    return k;
}

// Pair kerning from the OpenType positioning table: each pair is shaped on its own and the
// change of the first glyph's advance (plus any shift of the second) is the pair's kerning.
Kerning kernShaped(const std::string& path, int size, const std::vector<int>& ids) {
    Kerning k;
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    float scale = static_cast<float>(size) / hb_face_get_upem(face);
    hb_buffer_t* buf = hb_buffer_create();
    for (int a : ids) {
        hb_codepoint_t ga;
        if (!hb_font_get_nominal_glyph(font, a, &ga))
            continue;
        hb_position_t solo = hb_font_get_glyph_h_advance(font, ga);
        for (int b : ids) {
            hb_buffer_clear_contents(buf);
            uint32_t text[2] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
            hb_buffer_add_utf32(buf, text, 2, 0, 2);
            hb_buffer_guess_segment_properties(buf);
            hb_shape(font, buf, nullptr, 0);
            unsigned n = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
            // A ligature or substituted glyph is not a plain pair: a bitmap font cannot show it.
            if (n != 2 || info[0].codepoint != ga)
                continue;
            int units = pos[0].x_advance - solo + pos[1].x_offset;
            int px = static_cast<int>(std::lround(units * scale));
            if (px != 0)
                k[{a, b}] = px;
        }
    }
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return k;
}

// ---------------------------------------------------------------- 6. output

void writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("PNG encoding failed for " + path);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * w * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

struct Metrics {
    int lineHeight, base, pageW, pageH;
};

void writeFnt(const std::string& path, const std::string& face, const std::string& pageFile,
              const Options& o, const Metrics& m, const std::vector<Glyph>& glyphs,
              const Kerning& kerning) {
    std::ofstream out(path);
    out << "info face=\"" << face << "\" size=" << o.size
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1"
           " padding=0,0,0,0 spacing=1,1\n";
    out << "common lineHeight=" << m.lineHeight << " base=" << m.base << " scaleW=" << m.pageW
        << " scaleH=" << m.pageH << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << pageFile << "\"\n";
    out << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& g : glyphs) {
        out << "char id=" << g.id << " x=" << g.pageX << " y=" << g.pageY << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.left << " yoffset=" << m.base + g.top
            << " xadvance=" << g.advance << " page=0 chnl=15\n";
    }
    if (!kerning.empty()) {
        out << "kernings count=" << kerning.size() << "\n";
        for (const auto& [pair, amount] : kerning) {
            out << "kerning first=" << pair.first << " second=" << pair.second
                << " amount=" << amount << "\n";
        }
    }
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// ---------------------------------------------------------------- 7. main

std::string faceName(FT_Face face) {
    std::string name = face->family_name ? face->family_name : "font";
    std::string style = face->style_name ? face->style_name : "";
    if (!style.empty() && style != "Regular")
        name += " " + style;
    return name;
}

// Line metrics: the font's ascender and descender, widened by what the outline and shadow add
// above and below every glyph so that stacked lines do not touch.
Metrics lineMetrics(FT_Face face, const Options& o) {
    int grow = static_cast<int>(std::ceil(o.outline));
    int asc = static_cast<int>(std::lround(face->size->metrics.ascender / 64.0));
    int desc = static_cast<int>(std::lround(-face->size->metrics.descender / 64.0));
    int base = asc + grow + std::max(0, -o.shadowY);
    return Metrics{base + desc + grow + std::max(0, o.shadowY), base, 0, 0};
}

void run(const Options& o) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0)
        throw std::runtime_error("FreeType did not start");
    FT_Face face;
    if (FT_New_Face(lib, o.fontPath.c_str(), 0, &face) != 0) {
        throw std::runtime_error("cannot open font " + o.fontPath);
    }
    FT_Set_Pixel_Sizes(face, 0, o.size);

    std::vector<Glyph> glyphs;
    {
        Renderer renderer(face, o);
        for (auto [lo, hi] : o.ranges) {
            for (int c = lo; c <= hi; ++c) {
                if (auto g = renderer.render(c))
                    glyphs.push_back(std::move(*g));
                else if (c < 128)
                    std::fprintf(stderr, "fontgen: the font has no glyph %d\n", c);
            }
        }
    }
    std::vector<int> ids;
    for (const Glyph& g : glyphs)
        ids.push_back(g.id);
    Kerning kerning =
        FT_HAS_KERNING(face) ? kernTable(face, ids) : kernShaped(o.fontPath, o.size, ids);

    Metrics m = lineMetrics(face, o);
    std::tie(m.pageW, m.pageH) = packPage(glyphs, o.padding);
    std::vector<uint8_t> page(static_cast<size_t>(m.pageW) * m.pageH * 4, 0);
    for (const Glyph& g : glyphs) {
        for (int y = 0; y < g.height; ++y) {
            std::copy_n(g.rgba.begin() + static_cast<size_t>(y) * g.width * 4, g.width * 4,
                        page.begin() + (static_cast<size_t>(g.pageY + y) * m.pageW + g.pageX) * 4);
        }
    }
    std::string name = o.outBase.substr(o.outBase.find_last_of('/') + 1);
    writePng(o.outBase + ".png", m.pageW, m.pageH, page);
    writeFnt(o.outBase + ".fnt", o.face.empty() ? faceName(face) : o.face, name + ".png", o, m,
             glyphs, kerning);
    std::printf("fontgen: %s.fnt: %zu glyphs, %zu kerning pairs, page %dx%d\n", o.outBase.c_str(),
                glyphs.size(), kerning.size(), m.pageW, m.pageH);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(parseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
