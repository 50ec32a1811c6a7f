// One frame shaped like the puzzle screen at 768 x 1024 (a full-screen background, a dim layer,
// 40 nine-slice buttons, 300 glyphs, a particle burst of 200 turned, tinted, additive sparks),
// drawn four ways in one run:
//   (a) by our renderer from the scene graph (its sparks on its threads, and on one thread);
//   (b) by a direct pixman program replaying exactly the fills and composites our renderer
//       issued for that frame (recorded from its display list), every image set up beforehand;
//   (c) by a naive direct pixman painter: the frame cleared, then every quad composited whole
//       from its texture, bilinearly, a tint as two composites, the sparks through pixman's
//       turned path, one thread, every image prepared beforehand;
//   (d) by SDL2's software renderer with linear scaling.
// Each painter's frame is compared with ours (the largest channel difference). Also timed: a
// frame whose scene is marked changed but draws the same (recorded and compared, nothing
// composited), and frames in which one button swells, composited in part and whole. Figures are
// medians of seven repetitions with their range.
//
// Sections: pictures - the scene - the draw list - the painters - ratios.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchResult.h"
#include "bench/FramePeers.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/io/FileService.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

// Frame size in pixels, shared by the scene layout, our renderer and the other painters.
// differences() walks W * H = 786,432 pixels of several framebuffers in step, so a painter set up
// with another size could not be compared.
constexpr int W = 768, H = 1024;

// --- pictures -----------------------------------------------------------------------------------

Texture* picture(int w, int h, auto&& colorAt) {
    // The texture is returned with one reference taken for the caller, who has to release it:
    // writeFont does so once the page is saved, and Scene's destructor does so for the four
    // pictures. colorAt is called once per pixel, row by row.
    Texture* t = Texture::create(w, h);
    t->retain();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            t->setColor(x, y, colorAt(x, y));
    }
    return t;
}

// A rounded panel whose border fades out, like the button backgrounds.
Color4B panelPixel(int x, int y, int w, int h, Color4B fill) {
    // dx and dy say how far the pixel lies outside the inner box that starts 8 pixels in from each
    // side, and are 0 inside it. For w = 120, x = 0 gives 8, x = 8 to 111 gives 0 and x = 119
    // gives 8, so the panel is symmetric.
    float dx = std::max({8.0f - x, x - (w - 9.0f), 0.0f});
    float dy = std::max({8.0f - y, y - (h - 9.0f), 0.0f});
    float d = std::hypot(dx, dy);
    // Coverage falls from 1 to 0 over one pixel around a radius of 8. Halfway along the left side,
    // x = 0 has d = 8 and coverage 0.5 (alpha 127 of 255) and x = 1 is full; at the very corner d
    // is about 11.3 and the pixel is transparent.
    float a = std::clamp(8.5f - d, 0.0f, 1.0f);
    return {fill.r, fill.g, fill.b, std::uint8_t(fill.a * a)};
}

// The scene's source textures. Each holds the reference picture() took and this struct has no
// destructor, so its owner, Scene, releases them.
struct Pictures {
    // As large as the frame, so it can be drawn without scaling. The divisors keep the channels
    // within a byte: 767 / 3 and 1023 / 4 are both 255.
    Texture* background = picture(W, H, [](int x, int y) {
        return Color4B{std::uint8_t(x / 3), std::uint8_t(y / 4), std::uint8_t((x ^ y) & 0x7f), 255};
    });
    // One flat colour, stretched over the whole frame by the scene. Alpha 150 of 255 hides about
    // 59% of the background, so this layer has to be blended at each pixel rather than copied.
    Texture* dim = picture(30, 30, [](int, int) { return Color4B{0, 0, 0, 150}; });
    Texture* button = picture(120, 100, [](int x, int y) {
        return panelPixel(x, y, 120, 100, Color4B{90, 170, 60, 255});
    });
    // A white disc fading linearly from its centre at (15.5, 15.5). Pixel (15, 15) is 0.7 away and
    // gets alpha 243; the corners are 21.9 away, past the radius of 16, and the clamp makes them
    // 0. White lets the particle tint alone decide the colour.
    Texture* spark = picture(32, 32, [](int x, int y) {
        float d = std::hypot(x - 15.5f, y - 15.5f) / 16;
        return Color4B{255, 255, 255, std::uint8_t(255 * std::clamp(1 - d, 0.0f, 1.0f))};
    });
};

// A 60-point font of 36 glyphs (A-Z, 0-9), each an outlined block, written as .fnt + page.
std::string writeFont(const std::string& folder) {
    // Glyph blocks of 40 x 50 sit in cells of 42 x 52, which leaves two transparent pixels between
    // neighbours. Twelve cells take 504 of the page's 512 pixels, and three rows take 156 of its
    // 256. The 42 and 52 here and in the character lines below must change together.
    const int gw = 40, gh = 50, perRow = 12;
    Texture* page = picture(512, 256, [&](int x, int y) {
        int gx = x % 42, gy = y % 52;
        if (gx >= gw || gy >= gh || x / 42 >= perRow)
            return Color4B{0, 0, 0, 0};
        bool edge = gx < 3 || gy < 3 || gx >= gw - 3 || gy >= gh - 3;
        return edge ? Color4B{60, 60, 60, 255} : Color4B{255, 255, 255, 255};
    });
    saveImage(*page, folder + "bench.png", ImageFormat::Png);
    // Gives back the reference picture() took; from here on the font is read from the files.
    page->release();
    std::string fnt =
        "info face=\"Bench\" size=60\ncommon lineHeight=60 base=50 pages=1\n"
        "page id=0 file=\"bench.png\"\nchars count=36\n";
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The index gives the cell: 'M' is 12, so x = 0, y = 52; '0' is 26, so x = 84, y = 104. The id
    // is the character's code, since the char is promoted to int for %d. An advance of 44 is the
    // width of 40 plus the offset of 2 on either side.
    for (int i = 0; i < 36; ++i) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "char id=%d x=%d y=%d width=%d height=%d xoffset=2 yoffset=5 xadvance=44 "
                      "page=0\n",
                      letters[i], (i % perRow) * 42, (i / perRow) * 52, gw, gh);
        fnt += line;
    }
    // The folder is joined to the names without a separator, so it must end in a slash, as the one
    // Bench passes does.
    FileService::getInstance().writeStringToFile(fnt, folder + "bench.fnt");
    return folder + "bench.fnt";
}

// --- the scene ----------------------------------------------------------------------------------

struct Scene {
    // Declared first, so the textures exist before the constructor's body builds nodes from them.
    Pictures pictures;
    Node* root = nullptr;
    int glyphs = 0;
    // A button that swells, as the puzzle screen's do.
    Node* swelling = nullptr;

    explicit Scene(const std::string& font) {
        root = Node::create();
        // Holds the tree for as long as the Scene lives, as no parent node owns the root; the
        // destructor gives this reference back.
        root->retain();
        Sprite* back = Sprite::createWithTexture(pictures.background);
        back->setPosition(W / 2.0f, H / 2.0f);
        // The root's children are added in ascending z-order: -10, -9, 1, 3, 10. collect() stops
        // its first pass at the first child that is not negative, so it needs them in that order,
        // and printBreakdown() picks its layers by these same numbers.
        root->addChild(back, -10);
        NineSliceSprite* dim = NineSliceSprite::createWithTexture(pictures.dim);
        dim->setContentSize(Size(W, H));
        dim->setPosition(W / 2.0f, H / 2.0f);
        root->addChild(dim, -9);
        // 40 buttons, each with a one-letter title; half the titles black.
        for (int i = 0; i < 40; ++i) {
            NineSliceSprite* b = NineSliceSprite::createWithTexture(pictures.button);
            b->setContentSize(Size(200, 120));
            b->setScale(0.6f);
            // Five columns by eight rows, with centres from (90, 140) to (678, 770). At scale 0.6
            // a button of 200 x 120 covers 120 x 72 pixels, so neighbours 147 and 90 apart do not
            // touch. Button 17, the one that swells, is in column 2, row 3, at (384, 410).
            b->setPosition(90 + (i % 5) * 147.0f, 140 + (i / 5) * 90.0f);
            root->addChild(b, 1);
            if (i == 17)
                swelling = b;
            Label* title = Label::createWithBMFont(font, std::string(1, char('A' + i % 26)),
                                                   TextHAlignment::CENTER);
            // Dividing by 0.6 cancels the button's own scale, so the letter is drawn at 40 / 65,
            // about 0.62 of its size in the font. Its position (100, 60) is the middle of the 200
            // x 120 button, in the button's own units.
            title->setScale(40.0f / 65 / 0.6f);
            title->setPosition(100, 60);
            // Black is a tint, not white, so these 20 titles take the two-composite route in
            // NaivePixman while the white ones need a single composite.
            if (i % 2)
                title->setColor(Color3B::BLACK);
            b->addChild(title);
            glyphs += 1;
        }
        // Ten lines of 26 letters.
        for (int i = 0; i < 10; ++i) {
            Label* line =
                Label::createWithBMFont(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", TextHAlignment::CENTER);
            line->setScale(28.0f / 65);
            // Lines are 14 pixels apart, but a 50-pixel glyph at 28 / 65 is about 21.5 high, so
            // neighbouring lines overlap and their glyphs are blended over each other. With the 40
            // titles these 260 letters make the 300 glyphs counted.
            line->setPosition(W / 2.0f, 880 + i * 14.0f);
            if (i % 3 == 0)
                line->setColor(Color3B::GRAY);
            root->addChild(line, 3);
            glyphs += 26;
        }
        // The firework: 200 sparks thrown out of one point half a second ago, turned, tinted,
        // faded and added onto what is there; frozen there for the timing.
        seedRandomEngine(7);
        burst = ParticleSystem::createWithTotalParticles(200);
        ParticleEmitter e = burst->getEmitter();
        e.totalParticles = 200;
        // A rate of 1,000,000 a second for 0.01 s asks for 10,000 sparks, far above the limit of
        // 200, so the burst fills at once.
        e.emissionRate = 1e6f;
        e.duration = 0.01f;
        // The 50 updates of 0.01 s below add up to 0.5 s, well short of this life of 10, so no
        // spark expires before the timing.
        e.life = 10;
        e.angleVar = 180;
        e.speed = 300;
        e.speedVar = 200;
        e.startSize = 32;
        e.startSizeVar = 16;
        e.endSize = ParticleSystem::START_EQUALS_END;
        e.startColor = e.endColor = Color4F{1, 0.75f, 0.12f, 0.73f};
        e.startColorVar = e.endColorVar = Color4F{0, 0.25f, 0.12f, 0.26f};
        e.startSpinVar = 180;
        e.endSpin = 0;
        e.endSpinVar = 180;
        e.blend = BlendMode::Additive;
        burst->setEmitter(e);
        burst->setTexture(pictures.spark);
        burst->setPosition(W / 2.0f, 360);
        root->addChild(burst, 10);
        for (int i = 0; i < 50; ++i)
            burst->update(0.01f);
    }
    // Set to null before the constructor's body runs, although declared after it, so the body's
    // assignment stands. The root owns the node; the pointer is kept so that
    // OurRendererWithoutSparks can hide it.
    ParticleSystem* burst = nullptr;
    // Drops the scene's reference to the tree, then the one picture() took on each of the four
    // textures.
    ~Scene() {
        root->release();
        for (Texture* t : {pictures.background, pictures.dim, pictures.button, pictures.spark}) {
            t->release();
        }
    }
};

// --- the draw list ------------------------------------------------------------------------------

// One quad of the frame as the other two painters draw it, read off the scene once.
struct Item {
    // Borrowed: the painters keep pointers to the texture or its pixels, so the Scene has to
    // outlive the items and the painters built from them. Bench never deletes its Scene.
    const Texture* texture;
    PixelRect source;
    float x0, y0, x1, y1;  // frame pixels, y down
    Color3B tint;
    std::uint8_t opacity;
    BlendMode blend;
    int kind;            // which part of the screen, for the breakdown
    float rotation = 0;  // degrees clockwise about the box's centre (sparks)
};

// Indexed by what kindOf() returns, which is also the number NaivePixman::draw() takes to draw one
// part alone; the order of the names must match.
const char* const KINDS[] = {"background", "dim layer", "buttons", "glyphs", "sparks"};
int kindOf(Node* node) {
    if (dynamic_cast<Label*>(node))
        return 3;
    if (dynamic_cast<ParticleSystem*>(node))
        return 4;
    if (dynamic_cast<Sprite*>(node))
        return 0;
    // What remains in this scene is nine-slice nodes, and the z-order tells them apart: the dim
    // layer is at -9, the buttons at 1.
    if (node->getLocalZOrder() < 0)
        return 1;
    return 2;
}

// Turns a rectangle in a node's own units into a box in frame pixels. Two opposite corners are
// enough because the nodes here are only moved and scaled; a turned node would need all four.
// Taking the minimum and maximum keeps the box upright under a negative scale. The scene's y runs
// up and the frame's down, so a top edge at y = 1000 becomes y0 = 24. The kind is left at 0 for
// collect() to fill in.
void addItem(std::vector<Item>& items, const Texture* texture, Rect source, Rect rect,
             const Mat4& t, Color3B tint, std::uint8_t opacity, BlendMode blend) {
    Vec2 a = t.transformPoint(rect.origin);
    Vec2 b = t.transformPoint(Vec2(rect.getMaxX(), rect.getMaxY()));
    items.push_back(Item{texture,
                         PixelRect{int(source.getMinX()), int(source.getMinY()),
                                   int(source.getMaxX()), int(source.getMaxY())},
                         std::min(a.x, b.x), H - std::max(a.y, b.y), std::max(a.x, b.x),
                         H - std::min(a.y, b.y), tint, opacity, blend, 0});
}

// Cuts the texture at its cap insets into nine quads. The outer rows and columns keep their size
// in texels and the middle ones take the rest: a texture 120 wide with insets from 40 to 80, shown
// 200 wide, gives dx = 0, 40, 160, 200, so the middle 40 texels stretch over 120 units.
void nineSlices(std::vector<Item>& items, NineSliceSprite* s, const Mat4& t) {
    const Texture* tex = s->getTexture();
    Rect in = s->getCapInsets();
    Size size = s->getContentSize();
    float tw = float(tex->getPixelsWide()), th = float(tex->getPixelsHigh());
    float sx[4] = {0, in.getMinX(), in.getMaxX(), tw}, sy[4] = {0, in.getMinY(), in.getMaxY(), th};
    float dx[4] = {0, sx[1], size.width - (tw - sx[2]), size.width};
    float dy[4] = {0, sy[1], size.height - (th - sy[2]), size.height};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            addItem(items, tex, Rect(sx[c], sy[r], sx[c + 1] - sx[c], sy[r + 1] - sy[r]),
                    Rect(dx[c], size.height - dy[r + 1], dx[c + 1] - dx[c], dy[r + 1] - dy[r]), t,
                    s->getDisplayedColor(), s->getDisplayedOpacity(), BlendMode::Normal);
        }
    }
}

// Walks the tree in painting order: children with a negative z-order, then the node itself, then
// its other children. The painters draw the items in list order, so a change here changes what
// covers what. Visibility is not looked at, so the list has to be taken while the whole scene is
// shown, as Bench does.
void collect(std::vector<Item>& items, Node* node, const Mat4& parent) {
    Mat4 t = parent * node->getNodeToParentTransform();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        collect(items, children[i], t);
    }
    // Marks where this node's own quads begin. Taken after the negative children and used before
    // the others are visited, so the kind set below touches only this node's quads and a button
    // does not relabel its title.
    std::size_t first = items.size();
    if (auto* s = dynamic_cast<Sprite*>(node)) {
        addItem(items, s->getTexture(), s->getTextureRect(), Rect(Vec2(), s->getContentSize()), t,
                s->getDisplayedColor(), s->getDisplayedOpacity(), s->getBlendFunc());
    } else if (auto* n = dynamic_cast<NineSliceSprite*>(node)) {
        nineSlices(items, n, t);
    } else if (auto* p = dynamic_cast<ParticleSystem*>(node)) {
        std::vector<SpriteInstance> sparks;
        p->fillSprites(sparks);
        const Texture* tex = p->getTexture();
        Rect whole(0, 0, float(tex->getPixelsWide()), float(tex->getPixelsHigh()));
        for (const SpriteInstance& s : sparks) {
            // The box is the spark before its turn, a square around its centre. The angle is
            // stored beside it, and each painter applies it in its own way.
            Rect box(s.centre.x - s.size / 2, s.centre.y - s.size / 2, s.size, s.size);
            addItem(items, tex, whole, box, t, Color3B{s.color.r, s.color.g, s.color.b}, s.color.a,
                    p->getBlendFunc());
            items.back().rotation = s.rotation;
        }
    } else if (auto* l = dynamic_cast<Label*>(node)) {
        for (const auto& g : l->getPlacedGlyphs()) {
            addItem(items, g.page, g.source, g.rect, t, l->getDisplayedColor(),
                    l->getDisplayedOpacity(), BlendMode::Normal);
        }
    }
    for (std::size_t k = first; k < items.size(); ++k)
        items[k].kind = kindOf(node);
    for (; i < children.size(); ++i)
        collect(items, children[i], t);
}

// --- the painters -------------------------------------------------------------------------------

// (c) The naive painter, every composite prepared: its own source image with its transform, its
// masks, its box.
struct NaivePixman {
    // One prepared call to pixman. sx and sy are where reading starts in the source, or in the
    // space its transform maps from; x, y, w and h are the box in the frame. The mask may be null,
    // for no mask.
    struct Step {
        pixman_op_t op;
        pixman_image_t *source, *mask;
        int sx, sy, x, y, w, h;
        int kind;
    };
    std::vector<Step> steps;
    // Holds one reference for each image made through keep(), including masks that no step ends up
    // using, so the destructor frees them without looking at the steps.
    std::vector<pixman_image_t*> owned;
    Texture* frame = Texture::create(W, H);

    pixman_image_t* keep(pixman_image_t* image) {
        owned.push_back(image);
        return image;
    }
    pixman_image_t* solid(std::uint32_t argb, bool ca) {
        // pixman's colours have 16 bits a channel, and multiplying by 257 spreads a byte over that
        // range exactly: 0xff becomes 0xffff and 0x80 becomes 0x8080.
        pixman_color_t c{std::uint16_t(((argb >> 16) & 0xff) * 257),
                         std::uint16_t(((argb >> 8) & 0xff) * 257),
                         std::uint16_t((argb & 0xff) * 257), std::uint16_t((argb >> 24) * 257)};
        pixman_image_t* image = keep(pixman_image_create_solid_fill(&c));
        // With component alpha, pixman multiplies each source channel by the mask's matching
        // channel rather than by its alpha alone, which is what makes the mask a tint.
        if (ca)
            pixman_image_set_component_alpha(image, 1);
        return image;
    }

    // Does the set-up for each quad once, so that draw() times compositing alone. pixman does not
    // copy the pixels handed to it, so the items' textures must outlive this painter.
    explicit NaivePixman(const std::vector<Item>& items) {
        frame->retain();
        for (const Item& it : items) {
            if (it.rotation != 0) {
                turned(it);
                continue;
            }
            // A pixel belongs to the quad if its centre does. With x0 = 30.5 and x1 = 40.5, pixels
            // 30 to 39 are drawn: centre 30.5 is in and 40.5 is out. Quads that share an edge
            // therefore neither overlap nor leave a gap.
            int x0 = int(std::ceil(it.x0 - 0.5f)), x1 = int(std::ceil(it.x1 - 0.5f));
            int y0 = int(std::ceil(it.y0 - 0.5f)), y1 = int(std::ceil(it.y1 - 0.5f));
            x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, W), y1 = std::min(y1, H);
            if (x1 <= x0 || y1 <= y0)
                continue;
            int sw = it.source.x1 - it.source.x0, sh = it.source.y1 - it.source.y0;
            // The image is a window on the texture: it starts at the source's first texel and
            // keeps the texture's stride. The window's edge is then the image's edge, so the
            // padding set below repeats the glyph's or slice's own border instead of reading its
            // neighbour.
            auto* bits = const_cast<std::uint32_t*>(it.texture->pixels()) +
                         it.source.y0 * it.texture->getPixelsWide() + it.source.x0;
            pixman_image_t* src = keep(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, bits, it.texture->getStride()));
            // Texels per frame pixel, the inverse of the drawn scale: a button title drawn at 40 /
            // 65 gives 1.625. tx and ty are the source position of the box's first pixel corner;
            // they take up the part lost to rounding or to clipping at the frame's edge.
            double a = sw / double(it.x1 - it.x0), d = sh / double(it.y1 - it.y0);
            double tx = (x0 - it.x0) * a, ty = (y0 - it.y0) * d;
            int sx = 0, sy = 0;
            // An unscaled quad on whole texels needs no transform, only an integer offset, so
            // pixman can copy or blend texels without interpolating. The background, as large as
            // the frame, is the quad this matters most for.
            if (a == 1 && d == 1 && tx == std::floor(tx) && ty == std::floor(ty)) {
                sx = int(tx), sy = int(ty);
            } else {
                pixman_f_transform f{{{a, 0, tx}, {0, d, ty}, {0, 0, 1}}};
                pixman_transform fixed;
                pixman_transform_from_pixman_f_transform(&fixed, &f);
                pixman_image_set_transform(src, &fixed);
            }
            pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
            // Full opacity needs no mask, which spares pixman a multiplication at each pixel. The
            // tint already has the opacity multiplied in, so a step uses one mask or the other,
            // never both.
            pixman_image_t* alpha = it.opacity == 255 ? nullptr : solid(it.opacity << 24, false);
            pixman_image_t* tint = solid(Texture::premultiply(Color4B(it.tint, it.opacity)), true);
            Step step{PIXMAN_OP_OVER, src, alpha, sx, sy, x0, y0, x1 - x0, y1 - y0, it.kind};
            if (it.tint == Color3B::WHITE) {
                step.op = it.blend == BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
                steps.push_back(step);
            } else if (it.blend == BlendMode::Additive) {
                step.op = PIXMAN_OP_ADD, step.mask = tint;
                steps.push_back(step);
            } else {
                // A tinted quad takes two composites: the first dims the frame by the quad's alpha
                // times its opacity, the second adds the tinted colour. A single OVER with the
                // component-alpha mask would also scale the dimming by the tint, and a black
                // title, whose colour channels are all 0, would leave the frame unchanged.
                step.op = PIXMAN_OP_OUT_REVERSE;
                steps.push_back(step);
                step.op = PIXMAN_OP_ADD, step.mask = tint;
                steps.push_back(step);
            }
        }
    }
    // A turned spark: its bounding box, sampled through the turn with nothing outside it.
    void turned(const Item& it) {
        double cx = (it.x0 + it.x1) / 2, cy = (it.y0 + it.y1) / 2, size = it.x1 - it.x0;
        double rad = it.rotation * 0.017453292519943295, cs = std::cos(rad), sn = std::sin(rad);
        // Half the side of the upright box around the turned square. A 32-pixel spark at 45
        // degrees needs 16 * 1.414, about 22.6 pixels each way; floor and ceil then round outwards
        // so that no edge pixel is lost.
        double half = size / 2 * (std::fabs(cs) + std::fabs(sn));
        int x0 = std::max(int(std::floor(cx - half)), 0),
            x1 = std::min(int(std::ceil(cx + half)), W);
        int y0 = std::max(int(std::floor(cy - half)), 0),
            y1 = std::min(int(std::ceil(cy + half)), H);
        if (x1 <= x0 || y1 <= y0)
            return;
        int sw = it.source.x1 - it.source.x0, sh = it.source.y1 - it.source.y0;
        auto* bits = const_cast<std::uint32_t*>(it.texture->pixels());
        pixman_image_t* src =
            keep(pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, bits, it.texture->getStride()));
        // pixman's transform leads from the frame to the source, so this is the inverse turn
        // followed by the scale from pixels to texels. At 90 degrees a pixel right of the centre
        // reads from above the source's centre, which is a clockwise turn. The last column sends
        // (cx, cy) to the source's middle.
        double kx = sw / size, ky = sh / size;
        double a = kx * cs, b = kx * sn, d = -ky * sn, e = ky * cs;
        pixman_f_transform f{{{a, b, sw / 2.0 - (a * cx + b * cy)},
                              {d, e, sh / 2.0 - (d * cx + e * cy)},
                              {0, 0, 1}}};
        pixman_transform fixed;
        pixman_transform_from_pixman_f_transform(&fixed, &f);
        pixman_image_set_transform(src, &fixed);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Outside the texture the source reads as transparent, so the corners of the bounding box
        // add nothing. Padding, as used for the upright quads, would smear the texture's edge into
        // them.
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
        pixman_image_t* tint = solid(Texture::premultiply(Color4B(it.tint, it.opacity)), true);
        // The transform is written in frame coordinates, so the source offset is the box's own
        // position. The operator is ADD whatever the item's blend mode, which holds because the
        // only turned items here are the additive sparks.
        steps.push_back(Step{PIXMAN_OP_ADD, src, tint, x0, y0, x0, y0, x1 - x0, y1 - y0, it.kind});
    }
    ~NaivePixman() {
        for (pixman_image_t* image : owned)
            pixman_image_unref(image);
        frame->release();
    }
    // Starts each frame from opaque black, then runs the steps in order. With onlyKind from 0 to 4
    // just that part is drawn, still after the full clear; -1 draws everything.
    void draw(int onlyKind = -1) {
        frame->fill(0xff000000);
        for (const Step& s : steps) {
            if (onlyKind >= 0 && s.kind != onlyKind)
                continue;
            pixman_image_composite32(s.op, s.source, s.mask, frame->image(), s.sx, s.sy, 0, 0, s.x,
                                     s.y, s.w, s.h);
        }
    }
};

// (d) SDL2's software renderer on a surface, straight-alpha textures with blend modes (its
// software renderer refuses custom, premultiplied ones), scaled linearly.
struct SdlSoftware {
    // Declared before the renderer because members are initialised in this order and the renderer
    // draws into this surface. differences() reads the result straight from its pixels.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::map<const Texture*, SDL_Texture*> textures;
    // A reference, not a copy: the list must stay alive and unchanged while this painter is used.
    // Bench keeps it as a member and fills it before building the painters.
    const std::vector<Item>& items;

    // Converts a texture the first time it is asked for and returns the cached one afterwards. The
    // constructor asks for each item's texture, so no conversion falls inside a timed draw().
    SDL_Texture* texture(const Texture* t) {
        auto found = textures.find(t);
        if (found != textures.end())
            return found->second;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, t->getPixelsWide(), t->getPixelsHigh(),
                                                        32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < s->h; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<char*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                Color4B c = t->colorAt(x, y);
                row[x] = std::uint32_t(c.a) << 24 | std::uint32_t(c.r) << 16 |
                         std::uint32_t(c.g) << 8 | c.b;
            }
        }
        SDL_Texture* made = SDL_CreateTextureFromSurface(renderer, s);
        SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
        SDL_FreeSurface(s);
        return textures[t] = made;
    }
    explicit SdlSoftware(const std::vector<Item>& list) : items(list) {
        for (const Item& it : items)
            texture(it.texture);
    }
    ~SdlSoftware() {
        // Textures go before the renderer that made them, as SDL_DestroyRenderer would free them
        // itself, and the surface goes last because the renderer draws into it.
        for (auto& [t, made] : textures)
            SDL_DestroyTexture(made);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void draw() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Item& it : items) {
            SDL_Texture* t = textures[it.texture];
            // Tint, opacity and blend mode belong to the SDL texture, and many items share one, so
            // they are set again for each item; otherwise a white title would inherit the black of
            // the one before it.
            SDL_SetTextureColorMod(t, it.tint.r, it.tint.g, it.tint.b);
            SDL_SetTextureAlphaMod(t, it.opacity);
            SDL_SetTextureBlendMode(
                t, it.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            SDL_Rect src{it.source.x0, it.source.y0, it.source.x1 - it.source.x0,
                         it.source.y1 - it.source.y0};
            SDL_FRect dst{it.x0, it.y0, it.x1 - it.x0, it.y1 - it.y0};
            if (it.rotation != 0) {
                SDL_RenderCopyExF(renderer, t, &src, &dst, it.rotation, nullptr, SDL_FLIP_NONE);
            } else {
                SDL_RenderCopyF(renderer, t, &src, &dst);
            }
        }
        // Runs commands SDL may still hold in its queue, so that their cost falls within the
        // timing and the surface is complete when differences() reads it.
        SDL_RenderFlush(renderer);
    }
};

// Everything the benchmarks share, built once. The order of the constructor's steps matters: the
// font before the scene, the scene before the item list, and the list before the two painters that
// read it. The pointers are never deleted, so the textures the painters refer to last as long as
// the program.
struct Bench {
    std::string folder;
    Scene* scene;
    Renderer renderer;
    std::vector<Item> items;
    NaivePixman* naive;
    SdlSoftware* sdl;
    std::vector<bench::RecordedFrame> recorded{1};
    bench::PixmanReplay *replay, *replayWithoutSparks;

    Bench() {
        folder = (std::filesystem::temp_directory_path() / "bench-render-frame/").string();
        FileService::getInstance().createDirectory(folder);
        scene = new Scene(writeFont(folder));
        renderer.setFrameSize(W, H);
        collect(items, scene->root, Mat4::identity());
        naive = new NaivePixman(items);
        sdl = new SdlSoftware(items);
        // The log is attached for this one frame only, with the sparks visible. Both replays are
        // built from that recording; the second leaves the sparks out.
        renderer.setCompositeLog(&recorded[0].calls);
        renderer.renderScene(scene->root);
        renderer.setCompositeLog(nullptr);
        replay = new bench::PixmanReplay(W, H, recorded);
        replayWithoutSparks = new bench::PixmanReplay(W, H, recorded, false);
    }
    // Built on the first call. The benchmarks call it before their timing loop, so the set-up is
    // not part of a measurement. They all work on this one object, so whatever one of them changes
    // it has to put back.
    static Bench& get() {
        static Bench bench;
        return bench;
    }
};

void OurRenderer(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state) {
        // Makes the renderer draw the whole frame again; the scene has not changed, so without
        // this there would be nothing to composite.
        b.renderer.invalidate();
        b.renderer.renderScene(b.scene->root);
    }
    state.counters["quads"] = double(b.items.size());
    state.counters["threads"] = b.renderer.getBatchThreads();
    state.counters["glyphs"] = double(b.scene->glyphs);
}

// The same with the particle batch drawn by the calling thread alone.
void OurRendererOneThread(benchmark::State& state) {
    Bench& b = Bench::get();
    int threads = b.renderer.getBatchThreads();
    b.renderer.setBatchThreads(1);
    for (auto _ : state) {
        b.renderer.invalidate();
        b.renderer.renderScene(b.scene->root);
    }
    // The renderer is shared, so the thread count goes back to what it was; later benchmarks and
    // the count main() prints depend on it.
    b.renderer.setBatchThreads(threads);
    state.counters["threads"] = 1;
}

void PixmanReplayOfOurComposites(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state)
        b.replay->draw(0);
    state.counters["calls"] = double(b.replay->calls());
}

void PixmanReplayWithoutSparks(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state)
        b.replayWithoutSparks->draw(0);
}

// Our frame with the burst hidden, beside the replay without the sparks' composites.
void OurRendererWithoutSparks(benchmark::State& state) {
    Bench& b = Bench::get();
    b.scene->burst->setVisible(false);
    for (auto _ : state) {
        b.renderer.invalidate();
        b.renderer.renderScene(b.scene->root);
    }
    // Shown again for the benchmarks that follow, which expect the full scene.
    b.scene->burst->setVisible(true);
}

void NaiveDirectPixman(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state)
        b.naive->draw();
    state.counters["composites"] = double(b.naive->steps.size());
}

void SdlSoftwareRenderer(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state)
        b.sdl->draw();
}

// The scene marked changed with nothing drawn differently: the frame is recorded and compared
// with the last, and nothing is composited.
void OurRendererSameDrawing(benchmark::State& state) {
    Bench& b = Bench::get();
    // Brings the renderer's last frame up to date with the scene before timing, so the first timed
    // frame already finds nothing different. There is no invalidate() here, as that would force
    // the whole frame to be drawn.
    b.renderer.renderScene(b.scene->root);
    for (auto _ : state) {
        Node::markSceneDirty();
        benchmark::DoNotOptimize(b.renderer.renderScene(b.scene->root));
    }
}

// One button swelling, frame after frame: only the part of the frame it changes is composited,
// or (damage regions off) the whole frame, as before.
void swellFrames(benchmark::State& state, bool parts) {
    Bench& b = Bench::get();
    b.renderer.setDamageRegions(parts);
    // One whole frame first, in the chosen mode, so that the timed frames are compared with a
    // finished picture of the button at its resting size.
    b.renderer.invalidate();
    b.renderer.renderScene(b.scene->root);
    int step = 0;
    for (auto _ : state) {
        // The scale steps from 0.6 * 1.01 up to 0.6 * 1.19 = 0.714, then falls back to 0.6 on each
        // twentieth frame. Consecutive frames always differ, so each has something to composite.
        step = (step + 1) % 20;
        b.scene->swelling->setScale(0.6f * (1 + 0.01f * float(step)));
        b.renderer.renderScene(b.scene->root);
    }
    // The damage of the last frame drawn, not a mean over the frames; it varies with the step the
    // loop ended on.
    state.counters["damaged_px"] = double(b.renderer.lastDamage().area());
    b.scene->swelling->setScale(0.6f);
    b.renderer.setDamageRegions(true);
    b.renderer.invalidate();
}
void OurRendererSwellWhole(benchmark::State& state) {
    swellFrames(state, false);
}
void OurRendererSwellParts(benchmark::State& state) {
    swellFrames(state, true);
}

// --- ratios -------------------------------------------------------------------------------------

// Keeps every repetition of each benchmark; the figures are their medians, with the range.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by function name and kept sorted, so front() and back() are the fastest and slowest
    // repetition.
    std::map<std::string, std::vector<double>> all;
    std::map<std::string, double> times;  // medians
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips the aggregate rows (mean, median and so on) the library adds for repeated
            // runs, which would otherwise count as repetitions.
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string& name = run.run_name.function_name;
            std::vector<double>& v = all[name];
            v.push_back(run.GetAdjustedRealTime());
            std::sort(v.begin(), v.end());
            // Worked out again after each repetition, so it is right whenever the run ends. With
            // seven values it is the fourth smallest; with an even count it is the upper of the
            // middle two.
            times[name] = v[v.size() / 2];
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // "median (min-max)" in the benchmark's unit.
    std::string range(const std::string& name, const char* unit) {
        // A benchmark that did not run, for example because of a filter on the command line, gets
        // an empty entry here and is shown as "-".
        const std::vector<double>& v = all[name];
        if (v.empty())
            return "-";
        return bench::format("%.2f ", times[name]) + unit + bench::format(" (%.2f", v.front()) +
               bench::format("-%.2f)", v.back());
    }
};

// The largest difference of one channel between our frame and each painter's.
struct Differences {
    int replay = 0, naive = 0, sdl = 0;
    double sdlShare = 0;
};
// Draws the full scene once with each painter and compares the buffers pixel by pixel. Needs the
// scene at rest with the sparks visible, so main() calls it after printBreakdown() has shown the
// layers again. The values returned follow the order of the struct's fields; the last is the share
// of pixels over the threshold of 8.
Differences differences() {
    Bench& b = Bench::get();
    b.renderer.invalidate();
    b.renderer.renderScene(b.scene->root);
    b.naive->draw();
    b.replay->draw(0);
    b.sdl->draw();
    const std::uint32_t* ours = b.renderer.getFramebuffer()->pixels();
    const auto* sdl = static_cast<const std::uint32_t*>(b.sdl->surface->pixels);
    std::size_t n = std::size_t(W) * H;
    return {bench::largestDifference(ours, b.replay->frame()->pixels(), n),
            bench::largestDifference(ours, b.naive->frame->pixels(), n),
            bench::largestDifference(ours, sdl, n), bench::shareDiffering(ours, sdl, n, 8)};
}

}  // namespace

// The function names are the keys main() looks the medians up by, so a renamed benchmark must be
// renamed there too. The unit matters as well: the reporter stores times in it, and main() labels
// them "ms".
BENCHMARK(OurRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(OurRendererOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanReplayOfOurComposites)->Unit(benchmark::kMillisecond);
BENCHMARK(OurRendererWithoutSparks)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanReplayWithoutSparks)->Unit(benchmark::kMillisecond);
BENCHMARK(NaiveDirectPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(SdlSoftwareRenderer)->Unit(benchmark::kMillisecond);
BENCHMARK(OurRendererSameDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(OurRendererSwellWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(OurRendererSwellParts)->Unit(benchmark::kMillisecond);

// Where each painter spends its time, part by part (the clear included in each). Our renderer
// draws one z-layer of the scene at a time: the button titles go with the buttons.
void printBreakdown() {
    Bench& b = Bench::get();
    // Mean of 20 draws in milliseconds, a rough figure for the breakdown; the judged figures come
    // from the repeated benchmarks.
    auto time = [](auto&& draw) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
            draw();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count() /
               20;
    };
    for (int kind = 0; kind < 5; ++kind) {
        std::printf("naive pixman,  %-10s %6.2f ms\n", KINDS[kind],
                    time([&] { b.naive->draw(kind); }));
    }
    // The z-orders Scene gives the root's children, each paired with the name at the same index.
    // The text lines here are layer 3 alone, whereas the naive painter's "glyphs" also include the
    // button titles.
    const int layers[] = {-10, -9, 1, 3, 10};
    const char* names[] = {"background", "dim layer", "buttons", "text lines", "sparks"};
    for (int k = 0; k < 5; ++k) {
        for (Node* child : b.scene->root->getChildren()) {
            child->setVisible(child->getLocalZOrder() == layers[k]);
        }
        std::printf("our renderer,  %-10s %6.2f ms\n", names[k], time([&] {
                        b.renderer.invalidate();
                        b.renderer.renderScene(b.scene->root);
                    }));
    }
    // Shows the layers again; differences() and the benchmarks use the same scene afterwards.
    for (Node* child : b.scene->root->getChildren())
        child->setVisible(true);
}

int main(int argc, char** argv) {
    // Seven repetitions unless asked otherwise; the figures are their medians.
    std::vector<char*> args(argv, argv + argc);
    // args keeps a pointer into this string, so it has to live as long as the arguments are in
    // use; as a local of main() it does.
    std::string repetitions = "--benchmark_repetitions=7";
    bool given = false;
    for (char* a : args)
        given = given || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    if (!given)
        args.push_back(repetitions.data());
    argc = int(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    double load[1] = {0};
    // Read before the program's own heavy work, so it tells how busy the machine already was. It
    // stays 0 if the call fails.
    getloadavg(load, 1);
    printBreakdown();
    Differences diff = differences();
    std::printf(
        "largest channel difference from ours: replay %d, naive pixman %d, SDL2 %d "
        "(%.1f %% of pixels over 8)\n",
        diff.replay, diff.naive, diff.sdl, diff.sdlShare * 100);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a benchmark that did not run yields 0, so the checks for values above 0 below
    // leave out comparisons whose benchmarks were filtered away and keep the ratios from dividing
    // by zero.
    auto& t = reporter.times;
    double ours = t["OurRenderer"], alone = t["OurRendererOneThread"];
    double replay = t["PixmanReplayOfOurComposites"], naive = t["NaiveDirectPixman"];
    double sdl = t["SdlSoftwareRenderer"], same = t["OurRendererSameDrawing"];
    int threads = Bench::get().renderer.getBatchThreads();
    std::printf("\n(medians of the repetitions; load average %.1f at the start)\n", load[0]);
    if (ours > 0 && replay > 0 && naive > 0 && sdl > 0) {
        std::string figure = "ours " + reporter.range("OurRenderer", "ms") + " on " +
                             std::to_string(threads) + " threads, " +
                             reporter.range("OurRendererOneThread", "ms") + " on one";
        double bare = t["OurRendererWithoutSparks"], bareReplay = t["PixmanReplayWithoutSparks"];
        // Judged without the sparks, since there both sides do the same composites and the ratio
        // shows what the renderer adds around them. At most 1.3 means that a replay of 2 ms allows
        // ours 2.6 ms.
        bench::reportResult(
            "puzzle-shaped frame 768 x 1024 without the sparks: ours / pixman replaying our "
            "composites",
            "ours " + reporter.range("OurRendererWithoutSparks", "ms"),
            "replay " + reporter.range("PixmanReplayWithoutSparks", "ms") +
                bench::format(": %.2f", bare / bareReplay),
            "at most 1.3", bare > 0 && bareReplay > 0 && bare / bareReplay <= 1.3);
        bench::reportResult(
            "same with the sparks (ours rasterises them, the replay composites each): ours / "
            "replay",
            figure,
            "replay " + reporter.range("PixmanReplayOfOurComposites", "ms") +
                bench::format(": %.2f", ours / replay) +
                bench::format(", one thread %.2f", alone / replay) +
                bench::format("; largest channel difference %.0f", diff.replay),
            "(reference)", true);
        bench::reportResult("same: naive direct pixman / ours", figure,
                            "naive " + reporter.range("NaiveDirectPixman", "ms") +
                                bench::format(": %.2f", naive / ours) +
                                bench::format(", one thread %.2f", naive / alone) +
                                bench::format("; largest channel difference %.0f", diff.naive),
                            "(reference)", true);
        // The ratio is SDL2's time over ours, so larger is better for us: if ours takes 4 ms, SDL2
        // must take at least 20 ms. The one-thread ratio is printed but not judged.
        bench::reportResult("same: SDL2 software renderer, linear scaling / ours", figure,
                            "SDL2 " + reporter.range("SdlSoftwareRenderer", "ms") +
                                bench::format(": %.2f", sdl / ours) +
                                bench::format(", one thread %.2f", sdl / alone) +
                                bench::format("; largest channel difference %.0f", diff.sdl) +
                                bench::format(", %.1f %% of pixels over 8", diff.sdlShare * 100),
                            "at least 5", sdl / ours >= 5);
        // The cost of finding out that nothing changed, as a share of a full frame: with a full
        // frame of 4 ms it must stay under 0.08 ms.
        bench::reportResult(
            "same: scene marked changed, same drawing (recorded, compared, "
            "nothing composited) / changed frame",
            bench::format("%.2f %%", same / ours * 100) + " (" +
                reporter.range("OurRendererSameDrawing", "ms") + ")",
            "changed frame " + reporter.range("OurRenderer", "ms"), "under 2 %",
            same / ours * 100 < 2);
    }
    // Checked apart from the group above, so a run filtered to the two swelling benchmarks still
    // prints its ratio. Below 1 means that compositing only the changed part is faster.
    double swellWhole = t["OurRendererSwellWhole"], swellParts = t["OurRendererSwellParts"];
    if (swellWhole > 0 && swellParts > 0) {
        bench::reportResult("same: one button swelling, its changed part / the whole frame",
                            bench::format("%.3f", swellParts / swellWhole) + " (parts " +
                                reporter.range("OurRendererSwellParts", "ms") + ")",
                            "whole " + reporter.range("OurRendererSwellWhole", "ms"), "(reference)",
                            true);
    }
    benchmark::Shutdown();
    return 0;
}
