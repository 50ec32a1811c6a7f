/*
 * Paints recorded frames again with pixman and with SDL2, so that the results can be compared with
 * the renderer's own pixels. keepList() fills a RecordedFrame's entries, squares and kept textures
 * from the renderer's last display list; the composite log in it is filled separately.
 * PixmanReplay needs only that log and turns it into ready steps when constructed, while
 * NaivePixman and SdlSoftware read the entries and squares at each draw(). Colours are
 * premultiplied ARGB words throughout, except where SDL wants straight alpha. Recorded frames must
 * outlive an SdlSoftware that has seen them, because it caches textures by pixel address.
 */
#pragma once
// The peers our renderer's frames are measured against, each fed from frames our renderer drew:
//   - PixmanReplay: a direct pixman program issuing exactly the fills and composites our
//     renderer issued for those frames (its composite log), every image set up beforehand;
//   - NaivePixman: every entry of each frame's display list composited whole with pixman, the
//     way a painter without our shortcuts would (a clear, each quad sampled bilinearly from the
//     texture the node gave, a tint as two composites, no damage regions, one thread);
//   - SdlSoftware: the same entries drawn by SDL2's software renderer with linear scaling.
// Each paints into its own frame; largestDifference() compares a frame with ours.
#include <SDL2/SDL.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/CompositeLog.h"
#include "engine/render/DisplayList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace bench {

using engine::DisplayEntry;
using engine::PixelRect;
using engine::Texture;

// One frame as our renderer drew it: its composites and its display list, with what the list
// points at kept alive (textures) or copied (the sprite batches' bordered pictures).
struct RecordedFrame {
    // The only part PixmanReplay reads; keepList() does not touch it.
    engine::CompositeLog calls;
    // Plain copies whose texture pointers stay valid through the references in kept.
    std::vector<DisplayEntry> entries;
    struct Square {
        // Holds (width + 2) x (height + 2) pixels, since width and height leave out the border of
        // one pixel on each side. Squares cut from the same level share one copy.
        std::shared_ptr<std::vector<std::uint32_t>> pixels;  // bordered
        int width = 0, height = 0;
        // Maps frame positions to level positions, the direction pixman wants; SdlSoftware has to
        // invert it.
        engine::AffineTransform toLevel;
        PixelRect region;
        std::uint32_t tint = 0;
        bool additive = false;
    };
    std::vector<Square> squares;
    std::vector<engine::RefPtr<Texture>> kept;
};

// Copies the display list of the frame the renderer drew last into `frame`.
inline void keepList(const engine::Renderer& renderer, RecordedFrame& frame) {
    const engine::DisplayList& list = renderer.lastList();
    // Keyed by the level's address, so a level used by many sprites is copied once per call. The
    // copy is needed because the list only points at the level.
    std::map<const void*, std::shared_ptr<std::vector<std::uint32_t>>> levels;
    for (const DisplayEntry& e : list.entries) {
        frame.entries.push_back(e);
        if (e.given)
            frame.kept.emplace_back(const_cast<Texture*>(e.given));
        // Only sprite batches have squares to copy; the other kinds are complete once the entry
        // and its texture are kept.
        if (e.kind != DisplayEntry::Kind::Sprites)
            continue;
        for (std::size_t i = 0; i < e.spriteCount; ++i) {
            // Sprites of all batches lie in one array; the entry names its own stretch by first
            // index and count.
            const engine::PlacedSprite& p = list.sprites[e.firstSprite + i];
            auto& copy = levels[p.level];
            if (!copy)
                copy = std::make_shared<std::vector<std::uint32_t>>(p.level->pixels);
            // The blend mode belongs to the batch, so it is written into each of its squares,
            // which are later drawn without their entry.
            frame.squares.push_back({copy, p.level->width, p.level->height, p.toLevel, p.region,
                                     p.tint, e.blend == engine::BlendMode::Additive});
        }
    }
}

// The largest difference of one channel between two frames of the same size.
inline int largestDifference(const std::uint32_t* a, const std::uint32_t* b, std::size_t pixels) {
    int worst = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        // Shifts 0, 8, 16 and 24 visit blue, green, red and alpha, so a difference in alpha counts
        // as well. The result is 0 for identical frames.
        for (int s = 0; s < 32; s += 8)
            worst = std::max(worst, std::abs(int((a[i] >> s) & 0xff) - int((b[i] >> s) & 0xff)));
    }
    return worst;
}

// The share of pixels with a channel more than `threshold` away.
inline double shareDiffering(const std::uint32_t* a, const std::uint32_t* b, std::size_t pixels,
                             int threshold) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int s = 0; s < 32; s += 8) {
            if (std::abs(int((a[i] >> s) & 0xff) - int((b[i] >> s) & 0xff)) > threshold) {
                ++count;
                // A pixel counts once, however many of its channels differ. A difference equal to
                // the threshold does not count.
                break;
            }
        }
    }
    // With 3 of 12 pixels over the threshold this is 0.25; an empty frame gives 0 instead of
    // dividing by zero.
    return pixels ? double(count) / double(pixels) : 0;
}

// Makes a one-colour image that the caller must unref. With componentAlpha each channel of the
// mask scales the same channel of the source; without it only the mask's alpha is used.
inline pixman_image_t* solidFill(std::uint32_t argb, bool componentAlpha) {
    // Pixman takes 16-bit channels, and multiplying by 257 spreads 8 bits over the full range: 255
    // becomes 65535 and 128 becomes 32896.
    pixman_color_t c{std::uint16_t(((argb >> 16) & 0xff) * 257),
                     std::uint16_t(((argb >> 8) & 0xff) * 257), std::uint16_t((argb & 0xff) * 257),
                     std::uint16_t((argb >> 24) * 257)};
    pixman_image_t* image = pixman_image_create_solid_fill(&c);
    if (componentAlpha)
        pixman_image_set_component_alpha(image, 1);
    return image;
}

// --- the replay ---------------------------------------------------------------------------------

class PixmanReplay {
public:
    // `squares`: the sprite batches' squares too, as pixman composites.
    PixmanReplay(int width, int height, const std::vector<RecordedFrame>& frames,
                 bool squares = true)
        : mFrame(Texture::create(width, height)), mLayer(Texture::create(width, height)) {
        for (const RecordedFrame& f : frames) {
            for (const engine::LoggedCall& call : f.calls) {
                if (call.square && !squares)
                    continue;
                // The images are built here, so draw() only issues calls. The values follow the
                // order of Step's fields, which must change together with this list.
                mSteps.push_back({call.kind == engine::LoggedCall::Kind::Fill, call.intoLayer,
                                  call.op, engine::makeLoggedImage(call.source),
                                  engine::makeLoggedImage(call.mask), call.sourceX, call.sourceY,
                                  call.rect, call.color});
            }
            // Stores the index one past the frame's last step, also for a frame without calls.
            // Frames of 4 and 3 calls give 4 and 7, so draw(1) runs steps 4 to 6.
            mFrameEnds.push_back(mSteps.size());
        }
    }
    ~PixmanReplay() {
        // The steps own their images; a step may have no source or no mask.
        for (Step& s : mSteps) {
            if (s.source)
                pixman_image_unref(s.source);
            if (s.mask)
                pixman_image_unref(s.mask);
        }
    }
    std::size_t frames() const { return mFrameEnds.size(); }
    std::size_t calls() const { return mSteps.size(); }
    // Issues the calls of frame i.
    void draw(std::size_t i) {
        // i must be below frames(). Nothing is cleared here, so pixels the calls do not touch keep
        // what earlier draws left, and frames that build on one another must be drawn in order.
        std::size_t begin = i == 0 ? 0 : mFrameEnds[i - 1];
        for (std::size_t k = begin; k < mFrameEnds[i]; ++k) {
            const Step& s = mSteps[k];
            Texture* into = s.intoLayer ? mLayer.get() : mFrame.get();
            const PixelRect& r = s.rect;
            if (s.fill) {
                // pixman_fill counts the stride in 32-bit words, hence the division by 4; the 32
                // is the bits per pixel. It overwrites the pixels without blending.
                pixman_fill(into->pixels(), into->getStride() / 4, 32, r.x0, r.y0, r.x1 - r.x0,
                            r.y1 - r.y0, s.color);
            } else if (s.source) {
                // The mask is read from its own origin and may be null. A step that is neither a
                // fill nor has a source draws nothing.
                pixman_image_composite32(s.op, s.source, s.mask, into->image(), s.sourceX,
                                         s.sourceY, 0, 0, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            }
        }
    }
    const Texture* frame() const { return mFrame.get(); }

private:
    struct Step {
        bool fill, intoLayer;
        pixman_op_t op;
        pixman_image_t *source, *mask;
        int sourceX, sourceY;
        PixelRect rect;
        std::uint32_t color;
    };
    engine::RefPtr<Texture> mFrame, mLayer;
    std::vector<Step> mSteps;
    std::vector<std::size_t> mFrameEnds;
};

// --- the naive painter --------------------------------------------------------------------------

class NaivePixman {
public:
    NaivePixman(int width, int height, std::uint32_t clear)
        : mFrame(Texture::create(width, height)), mClear(clear) {}
    void draw(const RecordedFrame& f) {
        // Each draw starts from a full clear, so its result does not depend on the frame drawn
        // before.
        mFrame->fill(mClear);
        // Sprite entries are passed over here because their sprites are in f.squares, which are
        // painted after all the quads and flats.
        for (const DisplayEntry& e : f.entries) {
            if (e.kind == DisplayEntry::Kind::Quad)
                quad(e);
            else if (e.kind == DisplayEntry::Kind::Flat)
                flat(e);
        }
        for (const RecordedFrame::Square& s : f.squares)
            square(s);
    }
    const Texture* frame() const { return mFrame.get(); }

private:
    // The source offset equals the target position, so a source's transform receives frame
    // coordinates: for a region starting at (10, 20), the first sample is the transformed (10,
    // 20). The masks are solid and need no offset.
    void run(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask, const PixelRect& r) {
        pixman_image_composite32(op, source, mask, mFrame->image(), r.x0, r.y0, 0, 0, r.x0, r.y0,
                                 r.x1 - r.x0, r.y1 - r.y0);
    }
    // The given texture sampled through the inverse of its map; its tint and opacity as masks.
    void quad(const DisplayEntry& e) {
        const PixelRect& s = e.source;
        // Wraps just the source rectangle without copying: the pointer skips y0 rows and x0 pixels
        // while the stride stays that of the whole texture. Position (0, 0) of src is therefore
        // the rectangle's corner.
        pixman_image_t* src =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, s.x1 - s.x0, s.y1 - s.y0,
                                     const_cast<std::uint32_t*>(e.given->pixels()) +
                                         std::size_t(s.y0) * e.given->getPixelsWide() + s.x0,
                                     e.given->getStride());
        engine::Homography inverse;
        // Pixman asks where each target pixel comes from, so it needs the map from frame to
        // source. A map that cannot be inverted draws nothing, and src is released before leaving.
        if (!e.map.toFrame.inverse(inverse)) {
            pixman_image_unref(src);
            return;
        }
        pixman_f_transform f;
        // The nine values run row by row: i = 5 goes to row 1, column 2.
        for (int i = 0; i < 9; ++i)
            f.m[i / 3][i % 3] = inverse.h[i];
        pixman_transform_t fixed;
        pixman_transform_from_pixman_f_transform(&fixed, &f);
        pixman_image_set_transform(src, &fixed);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // PAD repeats the edge pixels, so bilinear samples at the border of an aligned quad do not
        // mix with transparency. NONE lets the edges of other quads fade out.
        pixman_image_set_repeat(src, e.map.aligned ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
        std::uint32_t tint = Texture::premultiply(engine::Color4B(e.givenTint, e.opacity));
        bool add = e.blend == engine::BlendMode::Additive;
        if (e.givenTint == engine::Color3B::WHITE) {
            // Without a tint one composite is enough, and at full opacity it needs no mask.
            pixman_image_t* alpha = e.opacity == 255 ? nullptr : solidFill(e.opacity << 24, false);
            run(add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, src, alpha, e.map.region);
            if (alpha)
                pixman_image_unref(alpha);
        } else {
            // A tint takes two passes: the first fades the backdrop by source alpha times opacity,
            // the second adds the tinted source. An opaque white source with red tint and opacity
            // 128 over white leaves 127 in each colour channel, then adds 128 to red alone, giving
            // 255, 127, 127. Additive blending keeps the backdrop, so it skips the first pass.
            pixman_image_t* alpha = solidFill(e.opacity << 24, false);
            pixman_image_t* mask = solidFill(tint, true);
            if (!add)
                run(PIXMAN_OP_OUT_REVERSE, src, alpha, e.map.region);
            run(PIXMAN_OP_ADD, src, mask, e.map.region);
            pixman_image_unref(alpha);
            pixman_image_unref(mask);
        }
        pixman_image_unref(src);
    }
    // The colour is already premultiplied and is laid over the region as it is, without a
    // transform.
    void flat(const DisplayEntry& e) {
        pixman_image_t* src = solidFill(e.color, false);
        run(e.blend == engine::BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, src, nullptr,
            e.map.region);
        pixman_image_unref(src);
    }
    void square(const RecordedFrame::Square& s) {
        pixman_image_t* level = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.width + 2, s.height + 2,
                                                         s.pixels->data(), (s.width + 2) * 4);
        const engine::AffineTransform& m = s.toLevel;
        // The + 1 moves level coordinates into the bordered picture, where level pixel (0, 0) lies
        // at (1, 1). Sampling just outside the level then reads the border.
        pixman_f_transform f{{{m.a, m.c, m.tx + 1}, {m.b, m.d, m.ty + 1}, {0, 0, 1}}};
        pixman_transform_t fixed;
        pixman_transform_from_pixman_f_transform(&fixed, &f);
        pixman_image_set_transform(level, &fixed);
        pixman_image_set_filter(level, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_t* tint = solidFill(s.tint, true);
        // The sprite's region may reach past the frame, so it is cut to it, and an empty rest is
        // not composited.
        PixelRect r =
            s.region.intersection({0, 0, mFrame->getPixelsWide(), mFrame->getPixelsHigh()});
        if (!r.isEmpty())
            run(s.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, level, tint, r);
        pixman_image_unref(tint);
        pixman_image_unref(level);
    }
    engine::RefPtr<Texture> mFrame;
    std::uint32_t mClear;
};

// --- SDL2's software renderer -------------------------------------------------------------------

class SdlSoftware {
public:
    SdlSoftware(int width, int height, std::uint32_t clear) : mClear(clear) {
        // The same 32-bit layout as the other painters' frames, so the pixels can be compared word
        // by word.
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        // Draws straight into the surface's memory, which is why pixels() needs no read-back.
        mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        // Premultiplied "over" where SDL's software renderer takes it; otherwise its own blend of
        // straight-alpha copies, which is the same arithmetic.
        mPremultiplied = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        // Adds source to target with both factors one, for additive entries whose pixels are
        // premultiplied.
        mPremultipliedAdd = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE,
                                                       SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                       SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        // Composing a blend mode does not tell whether this renderer supports it; setting it on a
        // texture does. The answer decides how texture() stores pixels and how modulate() scales
        // and blends them, so it must be known before the first texture is made.
        SDL_Texture* probe =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
        mTakesPremultiplied = probe && SDL_SetTextureBlendMode(probe, mPremultiplied) == 0;
        if (probe)
            SDL_DestroyTexture(probe);
    }
    ~SdlSoftware() {
        // The textures go before the renderer, which would otherwise destroy them itself and leave
        // these pointers dangling. The surface goes last because the renderer draws into it.
        for (auto& [key, t] : mTextures)
            SDL_DestroyTexture(t);
        SDL_DestroyRenderer(mRenderer);
        SDL_FreeSurface(mSurface);
    }
    bool takesPremultiplied() const { return mTakesPremultiplied; }
    // Textures are made once, before any timing.
    void prepare(const RecordedFrame& f) {
        // texture() is called only to fill the cache. draw() makes the same calls and then finds
        // everything ready; a frame not prepared still draws, but pays for its textures there.
        for (const DisplayEntry& e : f.entries) {
            if (e.kind == DisplayEntry::Kind::Quad)
                texture(e.given->pixels(), e.given->getPixelsWide(), e.given->getPixelsHigh(),
                        e.given->getPixelsWide());
        }
        for (const RecordedFrame::Square& s : f.squares)
            squareTexture(s);
    }
    void draw(const RecordedFrame& f) {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        // SDL's draw colour is not premultiplied, so the clear colour is converted first.
        Straight c = straight(mClear);
        SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
        SDL_RenderClear(mRenderer);
        for (const DisplayEntry& e : f.entries) {
            if (e.kind == DisplayEntry::Kind::Quad)
                quad(e);
            else if (e.kind == DisplayEntry::Kind::Flat)
                flat(e);
        }
        for (const RecordedFrame::Square& s : f.squares)
            square(s);
        // SDL may queue the drawing commands; flushing carries them out, so the surface holds the
        // finished frame when draw() returns.
        SDL_RenderFlush(mRenderer);
    }
    const std::uint32_t* pixels() const {
        // Points into the surface itself: the next draw() changes the contents and the destructor
        // frees them.
        return static_cast<const std::uint32_t*>(mSurface->pixels);
    }

private:
    struct Straight {
        std::uint8_t r, g, b, a;
    };
    // Divides the alpha out again, rounding to nearest: channel 64 at alpha 128 gives (64 * 255 +
    // 64) / 128 = 128. Alpha 0 gives 0 instead of a division by zero, and the cap at 255 catches a
    // channel larger than its alpha.
    static Straight straight(std::uint32_t p) {
        std::uint32_t a = p >> 24;
        auto un = [a](std::uint32_t v) {
            return std::uint8_t(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
        };
        return {un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), std::uint8_t(a)};
    }
    // Returns the cached texture for this address or makes one. Size and contents are not compared
    // on a hit, so the pixels must neither change nor be freed and reused while this object lives.
    // rowPixels is separate from w because a bordered picture has longer rows.
    SDL_Texture* texture(const std::uint32_t* pixels, int w, int h, int rowPixels) {
        auto found = mTextures.find(pixels);
        if (found != mTextures.end())
            return found->second;
        SDL_Texture* t =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        std::vector<std::uint32_t> rows(std::size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = pixels[std::size_t(y) * rowPixels + x];
                // Converted once, when the texture is made, so the cost does not fall on each
                // draw.
                if (!mTakesPremultiplied) {
                    Straight s = straight(p);
                    p = std::uint32_t(s.a) << 24 | std::uint32_t(s.r) << 16 |
                        std::uint32_t(s.g) << 8 | s.b;
                }
                rows[std::size_t(y) * w + x] = p;
            }
        }
        // The rows were packed without gaps, so the pitch is w * 4 bytes whatever the source's row
        // length.
        SDL_UpdateTexture(t, nullptr, rows.data(), w * 4);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return mTextures[pixels] = t;
    }
    // Skips one full row and one pixel: at width 8 the picture starts at index 11. Squares sharing
    // a level copy share that address and so the texture.
    SDL_Texture* squareTexture(const RecordedFrame::Square& s) {
        // The bordered picture without its border.
        return texture(s.pixels->data() + (s.width + 2) + 1, s.width, s.height, s.width + 2);
    }
    // Premultiplied pixels take the tint and the opacity on their colour as well.
    void modulate(SDL_Texture* t, engine::Color3B tint, std::uint8_t opacity,
                  engine::BlendMode blend) {
        // Tint 200 at opacity 128 becomes (200 * 128 + 127) / 255 = 100. With straight alpha the
        // tint stays as it is, because SDL's blend multiplies by alpha itself.
        auto by = [&](std::uint8_t v) {
            return mTakesPremultiplied ? std::uint8_t((v * opacity + 127) / 255) : v;
        };
        // Modulation and blend mode stay with the texture, and entries share cached textures, so
        // everything is set anew for each draw.
        SDL_SetTextureColorMod(t, by(tint.r), by(tint.g), by(tint.b));
        SDL_SetTextureAlphaMod(t, opacity);
        bool add = blend == engine::BlendMode::Additive;
        if (mTakesPremultiplied)
            SDL_SetTextureBlendMode(t, add ? mPremultipliedAdd : mPremultiplied);
        else
            SDL_SetTextureBlendMode(t, add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    }
    // Corners 0, 1, 3 of the mapped source give the box, its turn and its mirroring.
    void copyEx(SDL_Texture* t, const SDL_Rect* src, engine::Vec2 c0, engine::Vec2 c1,
                engine::Vec2 c3) {
        // Width and height are the lengths of the edges from corner 0 to corners 1 and 3. The
        // fourth corner is not looked at, so a skew or perspective is drawn as a turned rectangle.
        float w = std::hypot(c1.x - c0.x, c1.y - c0.y), h = std::hypot(c3.x - c0.x, c3.y - c0.y);
        // Corners 1 and 3 end a diagonal, so their midpoint is the centre. SDL turns the box about
        // its centre when given no pivot, so dst is the unturned box placed around that point.
        float cx = (c1.x + c3.x) / 2, cy = (c1.y + c3.y) / 2;
        // The direction of the edge from corner 0 to corner 1, turned from radians into the
        // degrees SDL expects.
        double angle = std::atan2(c1.y - c0.y, c1.x - c0.x) * 57.29577951308232;
        // The sign tells on which side of the first edge corner 3 lies. With corners (0,0), (10,0)
        // and (0,5) it is 50 and nothing is flipped; with (0,-5) it is -50, and the picture is
        // mirrored vertically.
        float cross = (c1.x - c0.x) * (c3.y - c0.y) - (c1.y - c0.y) * (c3.x - c0.x);
        SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
        SDL_RenderCopyExF(mRenderer, t, src, &dst, angle, nullptr,
                          cross < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }
    void quad(const DisplayEntry& e) {
        SDL_Texture* t = texture(e.given->pixels(), e.given->getPixelsWide(),
                                 e.given->getPixelsHigh(), e.given->getPixelsWide());
        modulate(t, e.givenTint, e.opacity, e.blend);
        SDL_Rect src{e.source.x0, e.source.y0, e.source.x1 - e.source.x0,
                     e.source.y1 - e.source.y0};
        SDL_Rect clip{e.clip.x0, e.clip.y0, e.clip.x1 - e.clip.x0, e.clip.y1 - e.clip.y0};
        // The copy covers the whole mapped quad, so the clip keeps it inside the entry's bounds.
        // It is lifted afterwards, or it would also cut the flats and squares that follow.
        SDL_RenderSetClipRect(mRenderer, &clip);
        copyEx(t, &src, e.map.corners[0], e.map.corners[1], e.map.corners[3]);
        SDL_RenderSetClipRect(mRenderer, nullptr);
    }
    void flat(const DisplayEntry& e) {
        Straight c = straight(e.color);
        // Fills use the renderer's own blend mode, which draw() leaves at NONE for the clear, so
        // each flat sets it.
        SDL_SetRenderDrawBlendMode(mRenderer, e.blend == engine::BlendMode::Additive
                                                  ? SDL_BLENDMODE_ADD
                                                  : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
        SDL_Rect r{e.map.region.x0, e.map.region.y0, e.map.region.x1 - e.map.region.x0,
                   e.map.region.y1 - e.map.region.y0};
        SDL_RenderFillRect(mRenderer, &r);
    }
    void square(const RecordedFrame::Square& s) {
        SDL_Texture* t = squareTexture(s);
        // The tint carries the opacity in premultiplied form; it is split into a straight colour
        // and an alpha because modulate() applies the opacity itself.
        Straight c = straight(s.tint);
        modulate(t, engine::Color3B{c.r, c.g, c.b}, c.a,
                 s.additive ? engine::BlendMode::Additive : engine::BlendMode::Normal);
        // Inverted to bring the picture's corners into the frame. They are passed as top left, top
        // right and bottom left, the corners 0, 1 and 3 that copyEx() expects.
        engine::AffineTransform toFrame = s.toLevel.inverse();
        float w = float(s.width), h = float(s.height);
        copyEx(t, nullptr, toFrame.apply(engine::Vec2(0, 0)), toFrame.apply(engine::Vec2(w, 0)),
               toFrame.apply(engine::Vec2(0, h)));
    }
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_BlendMode mPremultiplied{}, mPremultipliedAdd{};
    bool mTakesPremultiplied = false;
    std::uint32_t mClear;
    // Owns the textures, keyed by the address of their first pixel; quads and squares share it.
    std::map<const std::uint32_t*, SDL_Texture*> mTextures;
};

}  // namespace bench
