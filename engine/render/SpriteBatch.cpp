// The renderer's batch of small turned squares (particles), drawn by its own loop: each frame
// pixel whose centre lies inside a square takes the texture point under that centre, sampled
// bilinearly from a copy with a border that repeats the edge pixels (so sampling never reads
// outside and never fades the square's own edge), tinted, and added or blended "over". Squares
// drawn much smaller than the texture read a halved copy, which keeps sampling from skipping
// texels. The pixel loop is in SpriteSpans.cpp; large batches are shared by band threads.
//
// Sections: levels - placing one square - the batch.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/BandWorkers.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr std::uint32_t LANES = 0x00ff00ff;
static_assert(sizeof(SpriteInstance) == 5 * 4, "the squares given have no padding");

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
    SpriteLevels::Level first{
        w, h, std::vector<std::uint32_t>(std::size_t(w + 2) * (h + 2), 0), {}};
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = texture->pixels() + std::size_t(y) * w;
        std::copy(row, row + w, first.pixels.begin() + std::ptrdiff_t(y + 1) * (w + 2) + 1);
    }
    repeatEdges(first);
    prepareSampling(first);
    entry.levels.push_back(std::move(first));
    // Each next level averages two by two pixels of the one before.
    while (entry.levels.back().width > 2 && entry.levels.back().height > 2) {
        const SpriteLevels::Level& big = entry.levels.back();
        int bw = big.width, bh = big.height, sw = bw / 2, sh = bh / 2;
        SpriteLevels::Level small{
            sw, sh, std::vector<std::uint32_t>(std::size_t(sw + 2) * (sh + 2)), {}};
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
        prepareSampling(small);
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
    // A square a pixel steps thousands of texels across is a fraction of a pixel (its level
    // is at most a few hundred texels): nothing to see, and steps the pixel loop need not hold.
    constexpr float LONGEST_STEP = 4096;
    if (std::max({std::fabs(toLevel.a), std::fabs(toLevel.b), std::fabs(toLevel.c),
                  std::fabs(toLevel.d)}) > LONGEST_STEP) {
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
    QuadInput input;
    input.transform = transform;
    input.texture = texture;
    input.serial = texture->getSerial();
    input.version = texture->getVersion();
    input.clip = mClips.back();
    input.flags = BATCH_INPUT | std::uint32_t(blend) << 1;
    input.squares = count;
    if (mRecording) {
        // The squares given are compared whole: every one of them decides the batch's pixels.
        const DisplayEntry* last = lastEntryFrom(input);
        if (last &&
            std::memcmp(mPreviousSquares.data() + mPreviousInputs[recordedEntries()].firstSquare,
                        sprites, count * sizeof(SpriteInstance)) == 0) {
            mStats.quadsDrawn += last->spriteCount;
            mStats.quadsSkipped += count - last->spriteCount;
            takeLastEntry();
            return;
        }
        ownList();
    }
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
    if (mRecording) {
        mInputs.resize(mList.entries.size());
        input.firstSquare = mSquares.size();
        mInputs.push_back(input);
        mSquares.insert(mSquares.end(), sprites, sprites + count);
    }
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
    constexpr std::size_t SHARED_AREA = 32768;
    if (mBatchThreads <= 1 || pixelCount < SHARED_AREA) {
        for (std::size_t i = 0; i < count; ++i)
            drawSpriteRows(placed[i], area, additive, pixels, width);
        return;
    }
    if (!mWorkers || mWorkers->getThreads() != mBatchThreads)
        mWorkers = std::make_unique<BandWorkers>(mBatchThreads);
    // Bands of rows, a few for each thread, each taken by whichever thread is free first.
    const PixelRect box = entry.box.intersection(area);
    const int rows = box.y1 - box.y0;
    const int bands = std::min(rows, 4 * mBatchThreads);
    mWorkers->run(bands, double(pixelCount), [&](int band) {
        PixelRect part = box;
        part.y0 = box.y0 + rows * band / bands;
        part.y1 = box.y0 + rows * (band + 1) / bands;
        for (std::size_t i = 0; i < count; ++i)
            drawSpriteRows(placed[i], part, additive, pixels, width);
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
