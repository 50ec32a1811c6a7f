// The renderer's batch of small turned squares (particles), drawn by its own loop: each frame
// pixel whose centre lies inside a square takes the texture point under that centre, sampled
// bilinearly from a copy with a border that repeats the edge pixels (so sampling never reads
// outside and never fades the square's own edge), tinted, and added or blended "over". Squares
// drawn much smaller than the texture read a halved copy, which keeps sampling from skipping
// texels.
//
// Sections: levels - placing one square - the pixel loop - the batch.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/BandWorkers.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr std::uint32_t LANES = 0x00ff00ff;

}  // namespace

// --- levels -------------------------------------------------------------------------------------

// Fills a level's border with copies of its outermost pixels.
void Renderer::repeatEdges(SpriteLevels::Level& level) {
    int w = level.width, h = level.height, pw = w + 2;
    std::uint32_t* p = level.pixels.data();
    for (int y = 1; y <= h; ++y) {
        p[std::size_t(y) * pw] = p[std::size_t(y) * pw + 1];
        p[std::size_t(y) * pw + w + 1] = p[std::size_t(y) * pw + w];
    }
    std::copy(p + pw, p + 2 * pw, p);
    std::copy(p + std::size_t(h) * pw, p + std::size_t(h + 1) * pw, p + std::size_t(h + 1) * pw);
}

const SpriteLevels* Renderer::spriteLevels(const Texture* texture) {
    SpriteLevels& entry = mSpriteLevels[texture];
    entry.lastFrame = mFramesDrawn;
    if (entry.source.get() == texture && entry.version == texture->getVersion())
        return &entry;
    entry.source = const_cast<Texture*>(texture);
    entry.version = texture->getVersion();
    entry.levels.clear();
    int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    SpriteLevels::Level first{w, h, std::vector<std::uint32_t>(std::size_t(w + 2) * (h + 2), 0)};
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = texture->pixels() + std::size_t(y) * w;
        std::copy(row, row + w, first.pixels.begin() + std::ptrdiff_t(y + 1) * (w + 2) + 1);
    }
    repeatEdges(first);
    entry.levels.push_back(std::move(first));
    // Each next level averages two by two pixels of the one before.
    while (entry.levels.back().width > 2 && entry.levels.back().height > 2) {
        const SpriteLevels::Level& big = entry.levels.back();
        int bw = big.width, bh = big.height, sw = bw / 2, sh = bh / 2;
        SpriteLevels::Level small{sw, sh,
                                  std::vector<std::uint32_t>(std::size_t(sw + 2) * (sh + 2))};
        for (int y = 0; y < sh; ++y) {
            const std::uint32_t* top = big.pixels.data() + std::size_t(2 * y + 1) * (bw + 2) + 1;
            const std::uint32_t* bottom = top + (bw + 2);
            std::uint32_t* out = small.pixels.data() + std::size_t(y + 1) * (sw + 2) + 1;
            for (int x = 0; x < sw; ++x) {
                std::uint32_t p[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
                std::uint32_t rb = 0x00020002, ag = 0x00020002;
                for (std::uint32_t q : p) {
                    rb += q & LANES;
                    ag += (q >> 8) & LANES;
                }
                out[x] = ((rb >> 2) & LANES) | (((ag >> 2) & LANES) << 8);
            }
        }
        repeatEdges(small);
        entry.levels.push_back(std::move(small));
    }
    return &entry;
}

// --- placing one square -------------------------------------------------------------------------

namespace {

// The map from a level's pixels (v down) to the node's space for one square.
AffineTransform squareFromLevel(const SpriteInstance& s, int levelWidth, int levelHeight) {
    float rad = s.rotation * 0.017453292519943295f;
    float cs = std::cos(rad), sn = std::sin(rad), half = s.size * 0.5f;
    float kx = s.size / float(levelWidth), ky = s.size / float(levelHeight);
    // Clockwise turn in a y-up space: (x, y) -> (x cos + y sin, -x sin + y cos), applied to
    // (u kx - half, half - v ky).
    return {cs * kx,
            -sn * kx,
            -sn * ky,
            -cs * ky,
            s.centre.x - cs * half + sn * half,
            s.centre.y + sn * half + cs * half};
}

// Narrows [lo, hi) to the steps i where 0 <= p0 + dp * i < limit.
void narrowSpan(double p0, double dp, double limit, int& lo, int& hi) {
    if (dp == 0) {
        if (!(p0 >= 0 && p0 < limit))
            hi = lo;
        return;
    }
    double a = -p0 / dp, b = (limit - p0) / dp;
    if (dp < 0)
        std::swap(a, b);
    // One step of slack each way: the loop checks every pixel anyway.
    lo = std::max(lo, int(std::floor(std::max(a, -1e9))) - 1);
    hi = std::min(hi, int(std::ceil(std::min(b, 1e9))) + 1);
}

}  // namespace

// --- the pixel loop -----------------------------------------------------------------------------

namespace {

// Eight 16-bit lanes: the four channels (b, g, r, a in memory order) of two pixels.
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(8)));

inline Lanes widen(const std::uint32_t* twoPixels) {
    Bytes b;
    std::memcpy(&b, twoPixels, 8);
    return __builtin_convertvector(b, Lanes);
}

inline Lanes widenOne(std::uint32_t pixel) {
    Bytes b{};
    std::memcpy(&b, &pixel, 4);
    return __builtin_convertvector(b, Lanes);
}

inline std::uint32_t narrowOne(Lanes lanes) {
    Bytes b = __builtin_convertvector(lanes, Bytes);
    std::uint32_t pixel;
    std::memcpy(&pixel, &b, 4);
    return pixel;
}

// x * y / 255 rounded, lane by lane (both at most 255).
inline Lanes mul255Lanes(Lanes x, Lanes y) {
    Lanes t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

struct SampleBounds {
    std::int32_t uLow, vLow, uHigh, vHigh;
};

// One row's span of a square: each pixel's bilinear sample (16.16 coordinates in the bordered
// level), tinted, added to or blended over the frame pixel.
template <bool ADDITIVE>
void spanLoop(std::uint32_t* out, int lo, int hi, std::int32_t U, std::int32_t V, std::int32_t dU,
              std::int32_t dV, const SampleBounds& b, const std::uint32_t* texels, int pw,
              std::uint32_t tint) {
    const Lanes tintLanes = widenOne(tint);
    const bool white = tint == 0xffffffff;
    for (int i = lo; i < hi; ++i, U += dU, V += dV) {
        if (U < b.uLow || V < b.vLow || U >= b.uHigh || V >= b.vHigh)
            continue;
        const std::uint32_t* t = texels + std::size_t(V >> 16) * pw + (U >> 16);
        if ((t[0] | t[1] | t[pw] | t[pw + 1]) == 0)
            continue;
        auto fx = std::uint16_t((std::uint32_t(U) >> 8) & 0xff);
        auto fy = std::uint16_t((std::uint32_t(V) >> 8) & 0xff);
        // Down between the rows, then across between the columns.
        Lanes column = (widen(t) * std::uint16_t(256 - fy) + widen(t + pw) * fy) >> 8;
        Lanes across = column * Lanes{std::uint16_t(256 - fx),
                                      std::uint16_t(256 - fx),
                                      std::uint16_t(256 - fx),
                                      std::uint16_t(256 - fx),
                                      fx,
                                      fx,
                                      fx,
                                      fx};
        Lanes sample =
            (across + __builtin_shufflevector(across, across, 4, 5, 6, 7, 0, 1, 2, 3)) >> 8;
        if (!white)
            sample = mul255Lanes(sample, tintLanes);
        Lanes d = widenOne(out[i]);
        Lanes result;
        if constexpr (ADDITIVE) {
            result = sample + d;
            result = result > 255 ? Lanes{} + 255 : result;
        } else {
            Lanes keep = Lanes{} + std::uint16_t(255 - sample[3]);
            result = sample + mul255Lanes(d, keep);
            result = result > 255 ? Lanes{} + 255 : result;
        }
        out[i] = narrowOne(result);
    }
}

}  // namespace

// Where one square lands; false when it cannot show (empty, clear, not finite, off the frame).
bool Renderer::placeSprite(const SpriteLevels& levels, const SpriteInstance& sprite,
                           const AffineTransform& nodeToFrame, PlacedSprite& out) const {
    if (!(sprite.size > 0) || sprite.color.a == 0 || !std::isfinite(sprite.size))
        return false;
    // Frame pixels per texel at full size; each halving of the texture doubles it.
    std::size_t level = 0;
    AffineTransform full =
        nodeToFrame.after(squareFromLevel(sprite, levels.levels[0].width, levels.levels[0].height));
    double perTexel = std::sqrt(std::fabs(double(full.a) * full.d - double(full.b) * full.c));
    while (perTexel < 0.5 && level + 1 < levels.levels.size()) {
        ++level;
        perTexel *= 2;
    }
    const SpriteLevels::Level& l = levels.levels[level];
    AffineTransform toFrame = nodeToFrame.after(squareFromLevel(sprite, l.width, l.height));
    AffineTransform toLevel = toFrame.inverse();
    Rect box = toFrame.apply(Rect(0, 0, float(l.width), float(l.height)));
    constexpr float FAR = 1 << 24;
    if (!(box.getMinX() > -FAR && box.getMaxX() < FAR && box.getMinY() > -FAR &&
          box.getMaxY() < FAR) ||
        !std::isfinite(toLevel.a + toLevel.b + toLevel.c + toLevel.d + toLevel.tx + toLevel.ty)) {
        return false;
    }
    out.region = PixelRect{int(std::floor(box.getMinX())), int(std::floor(box.getMinY())),
                           int(std::ceil(box.getMaxX())), int(std::ceil(box.getMaxY()))}
                     .intersection(mClips.back());
    out.level = &l;
    out.toLevel = toLevel;
    out.tint = Texture::premultiply(sprite.color);
    return !out.region.isEmpty();
}

// Draws the rows of a placed square that belong to the band: rows are dealt out to the bands
// four at a time, so every band gets a share of any batch wherever it lies.
void Renderer::rasterise(const PlacedSprite& sprite, const PixelRect& area, bool additive, int band,
                         int bands, std::uint32_t* frame, int frameWidth) {
    const SpriteLevels::Level& l = *sprite.level;
    const AffineTransform& m = sprite.toLevel;
    const PixelRect& region = sprite.region;
    const int pw = l.width + 2;
    // Bordered sample coordinates: texel centre u + 0.5 sits at u + 1, so a sample point p reads
    // texels floor(p + 0.5) and the one after. A pixel is drawn while 0 <= p < width, that is
    // 0.5 <= p + 0.5 < width + 0.5.
    const double du = m.a, dv = m.b;
    const SampleBounds bounds{1 << 15, 1 << 15, l.width * 65536 + (1 << 15),
                              l.height * 65536 + (1 << 15)};
    const auto dU = std::int32_t(std::lround(du * 65536));
    const auto dV = std::int32_t(std::lround(dv * 65536));
    const int top = std::max(region.y0, area.y0), bottom = std::min(region.y1, area.y1);
    for (int y = top; y < bottom; ++y) {
        if (bands > 1 && (y >> 2) % bands != band)
            continue;
        double cx = region.x0 + 0.5, cy = y + 0.5;
        double u0 = m.a * cx + m.c * cy + m.tx + 0.5;
        double v0 = m.b * cx + m.d * cy + m.ty + 0.5;
        int lo = 0, hi = region.x1 - region.x0;
        narrowSpan(u0 - 0.5, du, l.width, lo, hi);
        narrowSpan(v0 - 0.5, dv, l.height, lo, hi);
        if (lo >= hi)
            continue;
        auto U = std::int32_t(std::lround((u0 + du * lo) * 65536));
        auto V = std::int32_t(std::lround((v0 + dv * lo) * 65536));
        // Narrowed to the area by whole steps from the same start, so the samples are those
        // of the whole span.
        int first = std::max(lo, area.x0 - region.x0);
        hi = std::min(hi, area.x1 - region.x0);
        if (first >= hi)
            continue;
        U = std::int32_t(std::uint32_t(U) + std::uint32_t(dU) * std::uint32_t(first - lo));
        V = std::int32_t(std::uint32_t(V) + std::uint32_t(dV) * std::uint32_t(first - lo));
        lo = first;
        std::uint32_t* out = frame + std::size_t(y) * frameWidth + region.x0;
        if (additive) {
            spanLoop<true>(out, lo, hi, U, V, dU, dV, bounds, l.pixels.data(), pw, sprite.tint);
        } else {
            spanLoop<false>(out, lo, hi, U, V, dU, dV, bounds, l.pixels.data(), pw, sprite.tint);
        }
    }
}

// --- the batch ----------------------------------------------------------------------------------

void Renderer::drawSprites(const Texture* texture, const SpriteInstance* sprites, std::size_t count,
                           const Mat4& transform, BlendMode blend) {
    if (!mTarget || texture == nullptr || sprites == nullptr || count == 0)
        return;
    bool batch = transform.isPlanar() && texture->getPixelsWide() <= SPRITE_BATCH_MAX_SIDE &&
                 texture->getPixelsHigh() <= SPRITE_BATCH_MAX_SIDE;
    if (!batch) {
        // Tilted in 3D or too large to copy: each square as a quad of its own.
        for (std::size_t i = 0; i < count; ++i) {
            const SpriteInstance& s = sprites[i];
            Mat4 at =
                transform * Mat4::translation(s.centre.x, s.centre.y) * Mat4::rotationZ(s.rotation);
            Quad quad;
            quad.texture = texture;
            quad.rect = Rect(-s.size / 2, -s.size / 2, s.size, s.size);
            quad.color = Color3B{s.color.r, s.color.g, s.color.b};
            quad.opacity = s.color.a;
            quad.blend = blend;
            drawQuad(quad, at);
        }
        return;
    }
    const SpriteLevels* levels = spriteLevels(texture);
    AffineTransform frame{mScale.x, 0, 0, -mScale.y, mOffset.x, getFrameHeight() - mOffset.y};
    AffineTransform nodeToFrame = frame.after(transform.toAffine());
    DisplayList& list = mRecording ? mList : mDirect;
    DisplayEntry entry;
    entry.kind = DisplayEntry::Kind::Sprites;
    entry.blend = blend;
    entry.textureSerial = texture->getSerial();
    entry.textureVersion = texture->getVersion();
    entry.clip = mClips.back();
    entry.firstSprite = list.sprites.size();
    for (std::size_t i = 0; i < count; ++i) {
        PlacedSprite placed;
        if (!placeSprite(*levels, sprites[i], nodeToFrame, placed)) {
            ++mStats.quadsSkipped;
            continue;
        }
        list.sprites.push_back(placed);
        entry.box = unite(entry.box, placed.region);
    }
    entry.spriteCount = list.sprites.size() - entry.firstSprite;
    mStats.quadsDrawn += entry.spriteCount;
    if (entry.spriteCount == 0)
        return;
    submit(entry);
}

void Renderer::paintSprites(const DisplayEntry& entry, const DisplayList& list,
                            const PixelRect& area) {
    const PlacedSprite* placed = list.sprites.data() + entry.firstSprite;
    const std::size_t count = entry.spriteCount;
    std::size_t pixelCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        PixelRect r = placed[i].region.intersection(area);
        if (!r.isEmpty())
            pixelCount += std::size_t(r.x1 - r.x0) * std::size_t(r.y1 - r.y0);
    }
    if (pixelCount == 0)
        return;
    prepareTarget(PixelRect{});
    std::uint32_t* pixels = mTarget->pixels();
    const int width = getFrameWidth();
    const bool additive = entry.blend == BlendMode::Additive;
    if (mLog)
        logSprites(placed, count, area, additive);
    // Small batches are not worth waking the workers for.
    constexpr std::size_t SHARED_AREA = 16384;
    if (mBatchThreads <= 1 || pixelCount < SHARED_AREA) {
        for (std::size_t i = 0; i < count; ++i)
            rasterise(placed[i], area, additive, 0, 1, pixels, width);
        return;
    }
    if (!mWorkers || mWorkers->getBands() != mBatchThreads)
        mWorkers = std::make_unique<BandWorkers>(mBatchThreads);
    const int bands = mWorkers->getBands();
    mWorkers->run([&](int band) {
        for (std::size_t i = 0; i < count; ++i)
            rasterise(placed[i], area, additive, band, bands, pixels, width);
    });
}

// Each square as the composite pixman would need for it: its bordered level sampled through the
// map from frame pixels, tinted through a component-alpha mask.
void Renderer::logSprites(const PlacedSprite* placed, std::size_t count, const PixelRect& area,
                          bool additive) {
    for (std::size_t i = 0; i < count; ++i) {
        const PlacedSprite& p = placed[i];
        PixelRect r = p.region.intersection(area);
        if (r.isEmpty())
            continue;
        const SpriteLevels::Level& l = *p.level;
        pixman_image_t* level = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, l.width + 2, l.height + 2, const_cast<std::uint32_t*>(l.pixels.data()),
            (l.width + 2) * 4);
        const AffineTransform& m = p.toLevel;
        pixman_f_transform f{{{m.a, m.c, m.tx + 1}, {m.b, m.d, m.ty + 1}, {0, 0, 1}}};
        pixman_transform_t fixed;
        pixman_transform_from_pixman_f_transform(&fixed, &f);
        logComposite(
            additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER,
            logBits(level, nullptr, &fixed, PIXMAN_FILTER_BILINEAR, PIXMAN_REPEAT_NONE, false),
            solidImage(p.tint, true), p.tint, true, r.x0, r.y0, r);
        mLog->back().square = true;
        pixman_image_unref(level);
    }
}

void Renderer::setBatchThreads(int threads) {
    mBatchThreads = std::clamp(threads, 1, 16);
}

}  // namespace engine
