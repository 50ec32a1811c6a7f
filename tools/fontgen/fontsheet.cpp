// fontsheet: reads bitmap fonts back (.fnt + page PNG) to check them and to draw sample sheets.
//
//   fontsheet --check FONT.fnt...
//       fails when a descriptor is malformed, its page is missing or not a power of two, a glyph
//       lies outside the page or overlaps another, or a printable ASCII character is missing.
//   fontsheet --out SHEET.png [--width PX] ITEM...
//       ITEM is one of  --bg RRGGBB           background of the rows that follow
//                       --page FONT.fnt       the font's page, on a checkerboard
//                       --text FONT.fnt SCALE RRGGBB TEXT   a line of text, tinted (\n breaks)
//       Text is laid out as a label lays it out (offsets, advances, kerning, line height) and
//       drawn scaled with bilinear filtering, tinted by multiplying.
//
// Sections: 1. descriptor  2. PNG  3. checks  4. drawing  5. main
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- 1. descriptor

struct Char {
    // The box x, y, width, height is in page pixels; drawText adds xoffset and yoffset, scaled, to
    // the pen to place its top-left corner, and xadvance then moves the pen on.
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

// Pixels run row by row from the top, four floats each, so px holds width * height * 4 values and
// pixel (x, y) starts at (y * width + x) * 4.
struct Image {
    int width = 0, height = 0;
    std::vector<float> px;  // premultiplied RGBA, 0..1
};

// The scaleW, scaleH and pages values are what the descriptor claims, while page holds the decoded
// picture; problems() compares the two. Numbers that no line supplies stay 0.
struct Font {
    std::string path;
    int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pages = 0;
    std::string pageFile;
    std::map<int, Char> chars;
    std::map<std::pair<int, int>, int> kerning;
    Image page;
};

// Splits a descriptor line into its tag and key=value pairs (values may be quoted).
std::map<std::string, std::string> fields(const std::string& line, std::string& tag) {
    // Walks the line with i at the end of the last value. For `char id=65 x=3` the tag is "char"
    // and the map gets id -> 65 and x -> 3; a line without a space is all tag and gives an empty
    // map.
    std::map<std::string, std::string> out;
    size_t i = line.find(' ');
    tag = line.substr(0, i);
    while (i != std::string::npos && i < line.size()) {
        i = line.find_first_not_of(' ', i);
        if (i == std::string::npos)
            break;
        size_t eq = line.find('=', i);
        if (eq == std::string::npos)
            throw std::runtime_error("no '=' in: " + line);
        std::string key = line.substr(i, eq - i);
        size_t end;
        // A quoted value runs to the next quote, so it may contain spaces, and the quotes
        // themselves are dropped; an unquoted one ends at the next space or at the end of the
        // line.
        if (line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            if (end == std::string::npos)
                throw std::runtime_error("open quote in: " + line);
            out[key] = line.substr(eq + 2, end - eq - 2);
            ++end;
        } else {
            end = line.find(' ', eq);
            out[key] = line.substr(eq + 1, end == std::string::npos ? end : end - eq - 1);
        }
        i = end;
    }
    return out;
}

// Reads a required integer field; an absent key throws instead of passing as 0.
int num(const std::map<std::string, std::string>& f, const std::string& key) {
    auto it = f.find(key);
    if (it == f.end())
        throw std::runtime_error("missing " + key);
    size_t used = 0;
    int v = std::stoi(it->second, &used);
    // stoi stops quietly at the first character that is not a digit, so "12px" would read as 12;
    // comparing the 2 characters used with the length of 4 rejects it.
    if (used != it->second.size())
        throw std::runtime_error("bad number " + key + "=" + it->second);
    return v;
}

Image readPng(const std::string& path);

Font readFont(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    Font font;
    font.path = path;
    // The defaults differ on purpose: -1 can never equal a map size, so a descriptor without a
    // chars line fails, while 0 lets a font without kerning leave out its kernings line.
    int declared = -1, declaredKerning = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        std::string tag;
        auto f = fields(line, tag);
        if (tag == "common") {
            font.lineHeight = num(f, "lineHeight"), font.base = num(f, "base");
            font.scaleW = num(f, "scaleW"), font.scaleH = num(f, "scaleH");
            font.pages = num(f, "pages");
        } else if (tag == "page") {
            font.pageFile = f.at("file");
        } else if (tag == "chars") {
            declared = num(f, "count");
        } else if (tag == "char") {
            Char c{num(f, "x"),       num(f, "y"),       num(f, "width"),   num(f, "height"),
                   num(f, "xoffset"), num(f, "yoffset"), num(f, "xadvance")};
            // emplace leaves an existing entry alone and reports false, which is how a repeated id
            // is noticed.
            if (!font.chars.emplace(num(f, "id"), c).second) {
                throw std::runtime_error("char " + f.at("id") + " appears twice");
            }
        } else if (tag == "kernings") {
            declaredKerning = num(f, "count");
        } else if (tag == "kerning") {
            // A repeated pair overwrites the earlier amount, so the map ends up smaller than the
            // declared count and the check after the loop fails.
            font.kerning[{num(f, "first"), num(f, "second")}] = num(f, "amount");
        } else if (tag != "info") {
            throw std::runtime_error("unknown line: " + line);
        }
    }
    if (declared != static_cast<int>(font.chars.size()))
        throw std::runtime_error("chars count is wrong");
    if (declaredKerning != static_cast<int>(font.kerning.size())) {
        throw std::runtime_error("kernings count is wrong");
    }
    // The page is looked up beside the descriptor: "res/a.fnt" gives "res/". Without a slash
    // find_last_of returns npos, npos + 1 wraps to 0, and the directory is empty, meaning the
    // current one.
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    font.page = readPng(dir + font.pageFile);
    return font;
}

// ---------------------------------------------------------------- 2. PNG

Image readPng(const std::string& path) {
    // libpng's simplified API needs the struct zeroed and its version set before the first call.
    // That call fills in width and height; the format must be chosen before PNG_IMAGE_SIZE, which
    // depends on it.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        throw std::runtime_error("cannot read " + path);
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> raw(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, raw.data(), 0, nullptr)) {
        throw std::runtime_error("cannot decode " + path);
    }
    Image out{static_cast<int>(img.width), static_cast<int>(img.height), {}};
    out.px.resize(raw.size());
    // PNG stores straight alpha, so colour is multiplied by alpha here. Red 255 at alpha 128
    // becomes about 0.5, and the bilinear filter can then blend with transparent neighbours
    // without picking up their hidden colour.
    for (size_t i = 0; i < raw.size(); i += 4) {
        float a = raw[i + 3] / 255.0f;
        for (int k = 0; k < 3; ++k)
            out.px[i + k] = raw[i + k] / 255.0f * a;
        out.px[i + 3] = a;
    }
    return out;
}

// Writes the floats out as they are, without dividing colour by alpha. That is right for an opaque
// image, where premultiplied and straight colour are equal, and drawSheet keeps its sheet opaque.
void writePng(const std::string& path, const Image& im) {
    std::vector<uint8_t> raw(im.px.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // The clamp must come before the cast, since a value above 255 would wrap round in a byte.
        // Rounding takes 0.5 to 128.
        raw[i] = static_cast<uint8_t>(std::lround(std::clamp(im.px[i], 0.0f, 1.0f) * 255));
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = im.width;
    img.height = im.height;
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, path.c_str(), 0, raw.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path);
    }
}

// ---------------------------------------------------------------- 3. checks

bool powerOfTwo(int v) {
    // A power of two has a single bit set, and subtracting 1 clears it: 64 & 63 is 0, while 96 &
    // 95 is 64. The v > 0 test is needed because 0 would pass the bit test.
    return v > 0 && (v & (v - 1)) == 0;
}

// Returns the problems found in a font; none means it is fit to ship.
std::vector<std::string> problems(const Font& f) {
    // Problems are collected rather than thrown, so one run lists them all for a font that could
    // be read.
    std::vector<std::string> out;
    if (f.pages != 1)
        out.push_back("pages is not 1");
    if (f.page.width != f.scaleW || f.page.height != f.scaleH)
        out.push_back("page size differs from scaleW/scaleH");
    if (!powerOfTwo(f.scaleW) || !powerOfTwo(f.scaleH))
        out.push_back("page is not a power of two");
    if (f.lineHeight <= 0 || f.base <= 0 || f.base > f.lineHeight)
        out.push_back("bad line metrics");
    // The range 32 to 126 is printable ASCII and includes the space, which needs an entry even
    // though it has nothing to draw.
    for (int c = 32; c <= 126; ++c) {
        if (!f.chars.count(c))
            out.push_back("missing char " + std::to_string(c));
    }
    // Holds the non-empty boxes already visited, so each pair of glyphs is compared once and an
    // overlap is reported under the higher id.
    std::vector<std::pair<int, Char>> boxes;
    for (const auto& [id, c] : f.chars) {
        std::string name = "char " + std::to_string(id);
        if (c.xadvance <= 0)
            out.push_back(name + " has no advance");
        // Empty boxes occupy no page area, so they skip the bounds and overlap tests, but only
        // after their advance has been checked.
        if (c.width == 0 || c.height == 0)
            continue;
        if (c.x < 0 || c.y < 0 || c.x + c.width > f.scaleW || c.y + c.height > f.scaleH) {
            out.push_back(name + " lies outside the page");
        }
        for (const auto& [otherId, o] : boxes) {
            // Two boxes overlap when they cross on both axes. The comparisons are strict, so
            // neighbours may touch: a box at x 0 of width 8 and one at x 8 do not collide, since 8
            // < 8 is false.
            if (c.x < o.x + o.width && o.x < c.x + c.width && c.y < o.y + o.height &&
                o.y < c.y + c.height) {
                out.push_back(name + " overlaps char " + std::to_string(otherId));
            }
        }
        boxes.emplace_back(id, c);
    }
    for (const auto& [pair, amount] : f.kerning) {
        if (!f.chars.count(pair.first) || !f.chars.count(pair.second)) {
            out.push_back("kerning names a missing char");
        }
    }
    return out;
}

// ---------------------------------------------------------------- 4. drawing

struct Rgb {
    float r, g, b;
};

Rgb parseRgb(const std::string& hex) {
    if (hex.size() != 6)
        throw std::runtime_error("bad colour " + hex);
    // Each channel is two hex digits scaled to 0..1, so "ff8000" gives 1, about 0.5, and 0. The
    // length check above keeps the three substrings within the text.
    auto ch = [&](int i) { return std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.0f; };
    return Rgb{ch(0), ch(1), ch(2)};
}

// Bilinear sample of the page at a point in page pixels, clamped to the glyph's own box the
// way a texture sub-rectangle is sampled.
void sample(const Image& im, float x, float y, const Char& c, float out[4]) {
    // Pixel centres lie at half positions, so subtracting 0.5 turns a point into a pixel index
    // plus a fraction. For a glyph at x 10 of width 4 the index stays within 10..13, which keeps
    // neighbouring glyphs from bleeding in. The box must be at least one pixel wide and high, or
    // the clamp limits cross.
    x = std::clamp(x - 0.5f, static_cast<float>(c.x), c.x + c.width - 1.0f);
    y = std::clamp(y - 0.5f, static_cast<float>(c.y), c.y + c.height - 1.0f);
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    // On the glyph's last column or row the fraction is 0, so the next pixel has no weight; the
    // min only keeps its index inside the page.
    int x1 = std::min(x0 + 1, im.width - 1), y1 = std::min(y0 + 1, im.height - 1);
    float fx = x - x0, fy = y - y0;
    for (int k = 0; k < 4; ++k) {
        auto p = [&](int px, int py) {
            return im.px[(static_cast<size_t>(py) * im.width + px) * 4 + k];
        };
        float top = p(x0, y0) + (p(x1, y0) - p(x0, y0)) * fx;
        float bottom = p(x0, y1) + (p(x1, y1) - p(x0, y1)) * fx;
        out[k] = top + (bottom - top) * fy;
    }
}

// Draws premultiplied source pixels over the sheet at (x, y), tinted by multiplying.
void drawGlyph(Image& sheet, const Font& f, const Char& c, float ox, float oy, float s, Rgb tint) {
    // Rounding outwards covers partly touched pixels. With ox 4.6, width 3 and scale 1 the columns
    // are 4 to 7; the centre of column 4 falls left of the glyph and is skipped below.
    int x0 = static_cast<int>(std::floor(ox)), y0 = static_cast<int>(std::floor(oy));
    int x1 = static_cast<int>(std::ceil(ox + c.width * s)),
        y1 = static_cast<int>(std::ceil(oy + c.height * s));
    // Clipping the loops to the sheet lets a glyph or page run past the edges without writing
    // outside the pixel array.
    for (int y = std::max(0, y0); y < std::min(sheet.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(sheet.width, x1); ++x) {
            // Maps the centre of the sheet pixel back to page pixels. At scale 2 with ox 10, sheet
            // column 10 gives (10.5 - 10) / 2, a quarter of a pixel into the glyph.
            float u = c.x + (x + 0.5f - ox) / s, v = c.y + (y + 0.5f - oy) / s;
            if (u < c.x || v < c.y || u > c.x + c.width || v > c.y + c.height)
                continue;
            float p[4];
            sample(f.page, u, v, c, p);
            float* d = &sheet.px[(static_cast<size_t>(y) * sheet.width + x) * 4];
            // Source colour already carries its alpha, so only the destination is weighted.
            // Half-transparent white tinted pure red over white gives 0.5 + 0.5 red and 0 + 0.5
            // green and blue. The tint leaves alpha alone.
            float k = 1 - p[3];
            d[0] = p[0] * tint.r + d[0] * k;
            d[1] = p[1] * tint.g + d[1] * k;
            d[2] = p[2] * tint.b + d[2] * k;
            d[3] = p[3] + d[3] * k;
        }
    }
}

// Decodes UTF-8 into code points; a malformed byte stands for itself.
std::vector<int> codepoints(const std::string& text) {
    std::vector<int> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = text[i];
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one. For C3 A9 the length is 2, the lead keeps 3, and (3 << 6) | 0x29 makes E9.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        int cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        // Checking the length first keeps the loop from reading past the end when the text stops
        // in the middle of a sequence.
        bool ok = len > 0 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
            cp = (cp << 6) | (text[i + k] & 0x3F);
        }
        out.push_back(ok ? cp : b);
        // After a malformed sequence only one byte is consumed, so the bytes behind it are decoded
        // afresh.
        i += ok ? len : 1;
    }
    return out;
}

// Lays out text from the label's top-left corner; returns the height used.
float drawText(Image& sheet, const Font& f, float left, float top, float s, Rgb tint,
               const std::string& text) {
    float penX = left, penY = top;
    // No code point is -1, so the first glyph of a line finds no kerning pair.
    int prev = -1;
    for (int ch : codepoints(text)) {
        if (ch == '\n') {
            penX = left, penY += f.lineHeight * s, prev = -1;
            continue;
        }
        // A character the font lacks takes no room and leaves prev unchanged, so the glyphs on
        // either side of it are kerned as neighbours.
        auto it = f.chars.find(ch);
        if (it == f.chars.end())
            continue;
        // Kerning shifts the pen before the glyph is placed, so it moves this glyph and everything
        // after it on the line.
        auto kern = f.kerning.find({prev, ch});
        if (kern != f.kerning.end())
            penX += kern->second * s;
        const Char& c = it->second;
        if (c.width > 0)
            drawGlyph(sheet, f, c, penX + c.xoffset * s, penY + c.yoffset * s, s, tint);
        penX += c.xadvance * s;
        prev = ch;
    }
    return penY - top + f.lineHeight * s;
}

// One horizontal band of the sheet. A page row uses only bg and font; scale, tint and text matter
// to text rows. The font is borrowed and must outlive the row.
struct Row {
    Rgb bg;
    const Font* font;
    bool page;
    float scale;
    Rgb tint;
    std::string text;
};

// The extra 8 pixels are the 4 above and 4 below the content that drawSheet leaves. Two lines of
// height 65 at scale 0.5 need 65 + 8 = 73.
int rowHeight(const Row& r) {
    if (r.page)
        return r.font->scaleH + 8;
    int lines = 1 + static_cast<int>(std::count(r.text.begin(), r.text.end(), '\n'));
    return static_cast<int>(std::ceil(lines * r.font->lineHeight * r.scale)) + 8;
}

void drawSheet(const std::string& out, int width, const std::vector<Row>& rows) {
    // Heights are summed first because the sheet is allocated once; the drawing loop calls the
    // same rowHeight, so the bands fill it exactly.
    int height = 0;
    for (const Row& r : rows)
        height += rowHeight(r);
    Image sheet{width, height, std::vector<float>(static_cast<size_t>(width) * height * 4)};
    int y = 0;
    for (const Row& r : rows) {
        int h = rowHeight(r);
        for (int py = y; py < y + h; ++py) {
            for (int px = 0; px < width; ++px) {
                // A checkerboard behind pages shows their transparent parts.
                bool dark = r.page && ((px / 8 + py / 8) % 2 == 0);
                float shade = r.page ? (dark ? 0.35f : 0.5f) : 1.0f;
                float* d = &sheet.px[(static_cast<size_t>(py) * width + px) * 4];
                // The opaque background gives d[3] = 1, and blending keeps it there, since a + 1 *
                // (1 - a) is 1.
                d[0] = r.bg.r * shade, d[1] = r.bg.g * shade, d[2] = r.bg.b * shade, d[3] = 1;
            }
        }
        if (r.page) {
            // The whole page is drawn as one big glyph at scale 1 with a white tint, which leaves
            // its colours as they are. A page wider than the sheet is cropped.
            Char whole{0, 0, r.font->scaleW, r.font->scaleH, 0, 0, 0};
            drawGlyph(sheet, *r.font, whole, 4, y + 4, 1, Rgb{1, 1, 1});
        } else {
            drawText(sheet, *r.font, 8, y + 4, r.scale, r.tint, r.text);
        }
        y += h;
    }
    writePng(out, sheet);
}

// ---------------------------------------------------------------- 5. main

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by n is converted, and the extra ++i swallows the n; other
        // backslashes are kept as typed.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n')
            out += '\n', ++i;
        else
            out += s[i];
    }
    return out;
}

int check(int argc, char** argv) {
    int bad = 0;
    for (int i = 2; i < argc; ++i) {
        // The try sits inside the loop, so an unreadable font is counted and the remaining ones
        // are still checked.
        try {
            Font f = readFont(argv[i]);
            auto found = problems(f);
            for (const std::string& p : found)
                std::fprintf(stderr, "%s: %s\n", argv[i], p.c_str());
            bad += !found.empty();
            if (found.empty())
                std::printf("%s: %zu chars, %zu kerning pairs, ok\n", argv[i], f.chars.size(),
                            f.kerning.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            ++bad;
        }
    }
    return bad == 0 ? 0 : 1;
}

int sheet(int argc, char** argv) {
    std::string out;
    int width = 1024;
    Rgb bg{0.2f, 0.2f, 0.25f};
    std::map<std::string, Font> fonts;
    // Reads each font once per path. Rows keep pointers to the result, which stay valid because
    // inserting into a std::map does not move its existing elements.
    auto font = [&](const std::string& p) -> const Font& {
        if (!fonts.count(p))
            fonts.emplace(p, readFont(p));
        return fonts.at(p);
    };
    std::vector<Row> rows;
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        // Captures i by reference, so taking a value also advances the option loop past it.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error("missing value after " + key);
            return argv[++i];
        };
        if (key == "--out")
            out = next();
        else if (key == "--width")
            width = std::stoi(next());
        else if (key == "--bg")
            bg = parseRgb(next());
        else if (key == "--page")
            rows.push_back(Row{bg, &font(next()), true, 1, {}, {}});
        else if (key == "--text") {
            // The four values are consumed in command-line order, so these calls must keep their
            // sequence.
            const Font* f = &font(next());
            float scale = std::stof(next());
            Rgb tint = parseRgb(next());
            rows.push_back(Row{bg, f, false, scale, tint, unescape(next())});
        } else
            throw std::runtime_error("unknown option " + key);
    }
    if (out.empty())
        throw std::runtime_error("--out is required");
    drawSheet(out, width, rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The check mode is recognised only as the first argument; otherwise all arguments are
        // parsed as sheet options, and errors thrown there end up in the handler below with exit
        // code 1.
        if (argc > 1 && std::string(argv[1]) == "--check")
            return check(argc, argv);
        return sheet(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontsheet: %s\n", e.what());
        return 1;
    }
}
