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

#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr std::uint32_t LANES = 0x00ff00ff;

// Two 8-bit channels (in 16-bit lanes) from a towards b by f / 256.
inline std::uint32_t lerpLanes(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    return ((a * (256 - f) + b * f) >> 8) & LANES;
}

// Two channels times x / 255, rounded.
inline std::uint32_t mulLanes(std::uint32_t lanes, std::uint32_t x) {
    std::uint32_t t = lanes * x + 0x00800080;
    return ((t + ((t >> 8) & LANES)) >> 8) & LANES;
}

// Two channel pairs added, each channel saturating at 255.
inline std::uint32_t addLanes(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a + b;
    t |= 0x01000100 - ((t >> 8) & 0x00010001);
    return t & LANES;
}

inline std::uint32_t mul255(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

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

const Renderer::SpriteLevels* Renderer::spriteLevels(const Texture* texture) {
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

void Renderer::drawSpriteInstance(const SpriteLevels& levels, const SpriteInstance& sprite,
                                  const AffineTransform& nodeToFrame, BlendMode blend) {
    if (!(sprite.size > 0) || sprite.color.a == 0 || !std::isfinite(sprite.size)) {
        ++mStats.quadsSkipped;
        return;
    }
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
        ++mStats.quadsSkipped;
        return;
    }
    PixelRect region =
        PixelRect{int(std::floor(box.getMinX())) - 1, int(std::floor(box.getMinY())) - 1,
                  int(std::ceil(box.getMaxX())) + 1, int(std::ceil(box.getMaxY())) + 1}
            .intersection(mClips.back());
    if (region.isEmpty()) {
        ++mStats.quadsSkipped;
        return;
    }
    prepareTarget(PixelRect{});
    ++mStats.quadsDrawn;

    const std::uint32_t tint = Texture::premultiply(sprite.color);
    const bool white = tint == 0xffffffff, additive = blend == BlendMode::Additive;
    const std::uint32_t tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff,
                        ta = tint >> 24;
    const int pw = l.width + 2;
    const std::uint32_t* texels = l.pixels.data();
    std::uint32_t* frame = mTarget->pixels();
    const int frameWidth = getFrameWidth();
    // Bordered sample coordinates: texel centre u + 0.5 sits at u + 1, so a sample point p reads
    // texels floor(p + 0.5) and the one after. A pixel is drawn while 0 <= p < width, that is
    // 0.5 <= p + 0.5 < width + 0.5.
    const double du = toLevel.a, dv = toLevel.b;
    const std::int32_t uLow = 1 << 15, vLow = 1 << 15;
    const std::int32_t uHigh = l.width * 65536 + (1 << 15), vHigh = l.height * 65536 + (1 << 15);
    for (int y = region.y0; y < region.y1; ++y) {
        double cx = region.x0 + 0.5, cy = y + 0.5;
        double u0 = toLevel.a * cx + toLevel.c * cy + toLevel.tx + 0.5;
        double v0 = toLevel.b * cx + toLevel.d * cy + toLevel.ty + 0.5;
        int lo = 0, hi = region.x1 - region.x0;
        narrowSpan(u0 - 0.5, du, l.width, lo, hi);
        narrowSpan(v0 - 0.5, dv, l.height, lo, hi);
        if (lo >= hi)
            continue;
        auto U = std::int32_t(std::lround((u0 + du * lo) * 65536));
        auto V = std::int32_t(std::lround((v0 + dv * lo) * 65536));
        const auto dU = std::int32_t(std::lround(du * 65536));
        const auto dV = std::int32_t(std::lround(dv * 65536));
        std::uint32_t* out = frame + std::size_t(y) * frameWidth + region.x0;
        for (int i = lo; i < hi; ++i, U += dU, V += dV) {
            if (U < uLow || V < vLow || U >= uHigh || V >= vHigh)
                continue;
            const std::uint32_t* t = texels + std::size_t(V >> 16) * pw + (U >> 16);
            std::uint32_t t00 = t[0], t01 = t[1], t10 = t[pw], t11 = t[pw + 1];
            if ((t00 | t01 | t10 | t11) == 0)
                continue;
            std::uint32_t fx = (std::uint32_t(U) >> 8) & 0xff, fy = (std::uint32_t(V) >> 8) & 0xff;
            std::uint32_t rb = lerpLanes(lerpLanes(t00 & LANES, t01 & LANES, fx),
                                         lerpLanes(t10 & LANES, t11 & LANES, fx), fy);
            std::uint32_t ag = lerpLanes(lerpLanes((t00 >> 8) & LANES, (t01 >> 8) & LANES, fx),
                                         lerpLanes((t10 >> 8) & LANES, (t11 >> 8) & LANES, fx), fy);
            if (!white) {
                rb = (mul255(rb >> 16, tr) << 16) | mul255(rb & 0xff, tb);
                ag = (mul255(ag >> 16, ta) << 16) | mul255(ag & 0xff, tg);
            }
            std::uint32_t d = out[i];
            if (!additive) {
                std::uint32_t keep = 255 - (ag >> 16);
                rb = addLanes(rb, mulLanes(d & LANES, keep));
                ag = addLanes(ag, mulLanes((d >> 8) & LANES, keep));
            } else {
                rb = addLanes(rb, d & LANES);
                ag = addLanes(ag, (d >> 8) & LANES);
            }
            out[i] = rb | (ag << 8);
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
    for (std::size_t i = 0; i < count; ++i)
        drawSpriteInstance(*levels, sprites[i], nodeToFrame, blend);
}

}  // namespace engine
