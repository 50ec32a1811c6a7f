// Sections: frame set-up - frames - quad mapping - compositing - clipping.
#include "engine/render/Renderer.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/render/BandWorkers.h"
#include "engine/render/ContentRows.h"
#include "engine/render/ScaledCopies.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// The eye sits at distance visibleHeight / (2 tan 30°) above the visible centre, so a plane at
// z = 0 fills the visible area under a 60° vertical field of view.
constexpr double EYE_DISTANCE_PER_HEIGHT = 0.8660254037844386;

Homography compose(const Homography& a, const Homography& b) {
    Homography r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a.h[row * 3 + k] * b.h[k * 3 + col];
            r.h[row * 3 + col] = sum;
        }
    }
    return r;
}

// The homogeneous weight of a point: negative or zero at or behind the eye.
double weightOf(const Homography& m, double x, double y) {
    return m.h[6] * x + m.h[7] * y + m.h[8];
}

Vec2 applyTo(const Homography& m, double x, double y) {
    double w = weightOf(m, x, y);
    return {float((m.h[0] * x + m.h[1] * y + m.h[2]) / w),
            float((m.h[3] * x + m.h[4] * y + m.h[5]) / w)};
}

// The corners (0, 0), (w, 0), (w, h), (0, h) of a source under an affine map: the sums the map
// makes, without its products by zero.
void placeCorners(const Homography& m, double w, double h, Vec2 out[4]) {
    const double* k = m.h;
    double ux = k[0] * w, uy = k[3] * w, vx = k[1] * h, vy = k[4] * h;
    out[0] = {float(k[2]), float(k[5])};
    out[1] = {float(ux + k[2]), float(uy + k[5])};
    out[2] = {float(ux + vx + k[2]), float(uy + vy + k[5])};
    out[3] = {float(vx + k[2]), float(vy + k[5])};
}

// std::lround of a float, without the library call: exact for every float in int's range, as a
// double holds the float plus one half without rounding. Beyond that range (and for NaN) the
// nearest end of it.
int roundToInt(float v) {
    double d = double(v);
    if (!(d > -2e9 && d < 2e9))
        return d > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return int(d + (d < 0 ? -0.5 : 0.5));
}

// Pixel centres decide coverage: pixel i is covered by [a, b) when a <= i + 0.5 < b, so quads
// that share an edge never overlap or leave a gap.
int firstCovered(double a) {
    return int(std::ceil(a - 0.5));
}

bool nearZero(double v, double scale) {
    return std::fabs(v) <= 1e-6 * scale;
}

}  // namespace

PixelRect PixelRect::intersection(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// --- frame set-up -------------------------------------------------------------------------------

namespace {
int defaultBatchThreads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}
}  // namespace

Renderer::Renderer() : mBatchThreads(defaultBatchThreads()) {
    resetClips();
}

Renderer::Renderer(Texture* target) : mTarget(target), mBatchThreads(defaultBatchThreads()) {
    resetClips();
}

Renderer::~Renderer() {
    for (auto& [key, image] : mSolids)
        pixman_image_unref(image);
}

bool Renderer::setFrameSize(int width, int height) {
    if (mTarget && mTarget->getPixelsWide() == width && mTarget->getPixelsHigh() == height) {
        return true;
    }
    Texture* frame = Texture::create(width, height);
    if (frame == nullptr)
        return false;
    mTarget = frame;
    frame->setName("framebuffer");
    if (mScaledCopies)
        mScaledCopies->clear();
    mValid = false;
    mHaveList = false;
    resetClips();
    clear();
    return true;
}

int Renderer::getFrameWidth() const {
    return mTarget ? mTarget->getPixelsWide() : 0;
}
int Renderer::getFrameHeight() const {
    return mTarget ? mTarget->getPixelsHigh() : 0;
}

void Renderer::setDesignMapping(Vec2 scale, Vec2 offset) {
    if (scale == mScale && offset == mOffset)
        return;
    mScale = scale;
    mOffset = offset;
    if (mScaledCopies)
        mScaledCopies->clear();
    mValid = false;
    mHaveList = false;
}

Rect Renderer::getVisibleRect() const {
    float w = float(getFrameWidth()) / mScale.x, h = float(getFrameHeight()) / mScale.y;
    return {-mOffset.x / mScale.x, -mOffset.y / mScale.y, w, h};
}

void Renderer::setClearColor(Color4B straight) {
    mClearColor = Texture::premultiply(straight);
    mValid = false;
    mHaveList = false;
}

const std::uint32_t* Renderer::pixels() const {
    const Texture* frame = mTarget.get();
    return frame ? frame->pixels() : nullptr;
}
int Renderer::getStride() const {
    return mTarget ? mTarget->getStride() : 0;
}

// --- frames -------------------------------------------------------------------------------------

void Renderer::beginFrame() {
    resetClips();
    clear();
}

void Renderer::clear() {
    if (!mTarget)
        return;
    mHaveList = false;
    mClearPending = false;
    mTarget->fill(mClearColor);
}

void Renderer::clear(Color4B straight) {
    if (!mTarget)
        return;
    mHaveList = false;
    mClearPending = false;
    mTarget->fill(Texture::premultiply(straight));
}

// Called before anything is written to the frame, with the pixels the write replaces whatever
// was there: a picture that covers the whole frame opaquely makes the pending clear needless.
void Renderer::prepareTarget(const PixelRect& overwritten) {
    mTarget->pixelsChanged();
    if (!mClearPending)
        return;
    mClearPending = false;
    if (overwritten == mClearArea)
        return;
    logFill(mClearArea, mClearColor);
    if (mClearArea == frameRect()) {
        mTarget->fill(mClearColor);
    } else {
        const PixelRect& a = mClearArea;
        pixman_fill(mTarget->pixels(), mTarget->getStride() / 4, 32, a.x0, a.y0, a.x1 - a.x0,
                    a.y1 - a.y0, mClearColor);
    }
}

// --- quad mapping -------------------------------------------------------------------------------

namespace {
Homography makeHomography(double a, double b, double c, double d, double e, double f, double g,
                          double h, double i) {
    Homography m;
    double v[9] = {a, b, c, d, e, f, g, h, i};
    std::copy(v, v + 9, m.h);
    return m;
}
}  // namespace

// The map from source pixels to frame pixels: the source onto the rectangle, the node's transform,
// the design mapping. False when a corner lies at or behind the eye. A planar transform keeps the
// last row (0, 0, 1), so every corner lies in front of the eye with a weight of exactly 1; its map
// is the products the general composition makes, without that composition's terms of zero.
bool Renderer::sourceToFrame(const Rect& rect, float sourceWidth, float sourceHeight, bool flipX,
                             bool flipY, const Mat4& transform, bool planar,
                             Homography& toFrame) const {
    double kx = rect.size.width / sourceWidth, ky = rect.size.height / sourceHeight;
    double sx = flipX ? -kx : kx, ox = flipX ? rect.getMaxX() : rect.getMinX();
    double sy = flipY ? ky : -ky, oy = flipY ? rect.getMinY() : rect.getMaxY();
    double frameY = getFrameHeight() - mOffset.y;
    if (planar) {
        AffineTransform a = transform.toAffine();
        double m0 = a.a * sx, m1 = a.c * sy, m2 = a.a * ox + a.c * oy + a.tx;
        double m3 = a.b * sx, m4 = a.d * sy, m5 = a.b * ox + a.d * oy + a.ty;
        double fx = mScale.x, fy = -mScale.y;
        toFrame = makeHomography(fx * m0, fx * m1, fx * m2 + mOffset.x, fy * m3, fy * m4,
                                 fy * m5 + frameY, 0, 0, 1);
        return true;
    }
    Homography source = makeHomography(sx, 0, ox, 0, sy, oy, 0, 0, 1);
    Rect visible = getVisibleRect();
    Homography world = Homography::project(transform, Vec2(visible.getMidX(), visible.getMidY()),
                                           float(visible.size.height * EYE_DISTANCE_PER_HEIGHT));
    Homography nodeFromSource = compose(world, source);
    const double cu[4] = {0, sourceWidth, sourceWidth, 0},
                 cv[4] = {0, 0, sourceHeight, sourceHeight};
    for (int i = 0; i < 4; ++i) {
        if (!(weightOf(nodeFromSource, cu[i], cv[i]) > 1e-9))
            return false;
    }
    Homography frame = makeHomography(mScale.x, 0, mOffset.x, 0, -mScale.y, frameY, 0, 0, 1);
    toFrame = compose(frame, nodeFromSource);
    return true;
}

// Maps a rectangle of the node's space, shown as a source of sourceWidth x sourceHeight pixels,
// onto the frame. False when nothing of it can show: empty, a corner at or behind the eye,
// or outside the frame and the clip.
bool Renderer::mapQuad(const Rect& rect, float sourceWidth, float sourceHeight, bool flipX,
                       bool flipY, const Mat4& transform, Mapping& out) const {
    if (!mTarget || !(rect.size.width > 0) || !(rect.size.height > 0) || !(sourceWidth > 0) ||
        !(sourceHeight > 0)) {
        return false;
    }
    bool planar = transform.isPlanar();
    if (!sourceToFrame(rect, sourceWidth, sourceHeight, flipX, flipY, transform, planar,
                       out.toFrame)) {
        return false;
    }
    const double cu[4] = {0, sourceWidth, sourceWidth, 0},
                 cv[4] = {0, 0, sourceHeight, sourceHeight};
    if (planar) {
        placeCorners(out.toFrame, sourceWidth, sourceHeight, out.corners);
    } else {
        for (int i = 0; i < 4; ++i)
            out.corners[i] = applyTo(out.toFrame, cu[i], cv[i]);
    }
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Vec2& c : out.corners) {
        minX = std::min(minX, double(c.x));
        maxX = std::max(maxX, double(c.x));
        minY = std::min(minY, double(c.y));
        maxY = std::max(maxY, double(c.y));
    }
    // Beyond this a quad is far outside any frame (and its pixel bounds would overflow).
    constexpr double FAR = 1 << 24;
    if (!(minX > -FAR && maxX < FAR && minY > -FAR && maxY < FAR))
        return false;
    const double* m = out.toFrame.h;
    double size = std::max({std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[3]), std::fabs(m[4])});
    bool affine = nearZero(m[6], m[8]) && nearZero(m[7], m[8]);
    out.aligned = affine && ((nearZero(m[1], size) && nearZero(m[3], size)) ||
                             (nearZero(m[0], size) && nearZero(m[4], size)));
    PixelRect bounds{firstCovered(minX), firstCovered(minY), firstCovered(maxX),
                     firstCovered(maxY)};
    out.region = bounds.intersection(mClips.back());
    out.originX = out.region.x0;
    out.originY = out.region.y0;
    return !out.region.isEmpty();
}

// --- compositing --------------------------------------------------------------------------------

namespace {
// Keeps a mask image for one composite; cached solid masks are not owned.
struct MaskImage {
    pixman_image_t* image = nullptr;
    bool owned = false;
    // What the mask holds, for the composite log.
    std::uint32_t color = 0;
    bool componentAlpha = false;
    MaskImage() = default;
    MaskImage(pixman_image_t* i, bool o, std::uint32_t c, bool ca)
        : image(i), owned(o), color(c), componentAlpha(ca) {}
    MaskImage(const MaskImage&) = delete;
    ~MaskImage() {
        if (owned && image)
            pixman_image_unref(image);
    }
};
}  // namespace

pixman_image_t* Renderer::solidImage(std::uint32_t argb, bool componentAlpha) {
    std::uint64_t key = (std::uint64_t(argb) << 1) | (componentAlpha ? 1 : 0);
    if (auto found = mSolids.find(key); found != mSolids.end())
        return found->second;
    if (mSolids.size() >= 1024) {
        for (auto& [k, image] : mSolids)
            pixman_image_unref(image);
        mSolids.clear();
    }
    pixman_color_t c{std::uint16_t(((argb >> 16) & 0xff) * 257),
                     std::uint16_t(((argb >> 8) & 0xff) * 257), std::uint16_t((argb & 0xff) * 257),
                     std::uint16_t((argb >> 24) * 257)};
    pixman_image_t* image = pixman_image_create_solid_fill(&c);
    if (image && componentAlpha)
        pixman_image_set_component_alpha(image, 1);
    if (image)
        mSolids.emplace(key, image);
    return image;
}

// A mask over the mapped region holding `value` on the pixels whose centres lie inside the quad
// and nothing elsewhere: the edges of a turned or tilted quad. An A8 mask holds the top byte of
// value; a component-alpha mask the whole pixel.
pixman_image_t* Renderer::coverageMask(const Mapping& map, std::uint32_t value,
                                       bool componentAlpha) {
    const PixelRect& r = map.region;
    int w = r.x1 - r.x0, h = r.y1 - r.y0;
    int stride = componentAlpha ? w * 4 : (w + 3) & ~3;
    std::vector<std::uint32_t>& scratch = componentAlpha ? mScratch : mScratchA8;
    scratch.assign((std::size_t(stride) * h + 3) / 4, 0);
    auto* bytes = reinterpret_cast<std::uint8_t*>(scratch.data());
    for (int j = 0; j < h; ++j) {
        double yc = r.y0 + j + 0.5, left = INFINITY, right = -INFINITY;
        for (int e = 0; e < 4; ++e) {
            Vec2 p = map.corners[e], q = map.corners[(e + 1) % 4];
            if ((p.y <= yc && yc < q.y) || (q.y <= yc && yc < p.y)) {
                double x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (!(left < right))
            continue;
        int a = std::max(firstCovered(left), r.x0) - r.x0;
        int b = std::min(firstCovered(right), r.x1) - r.x0;
        std::uint8_t* row = bytes + std::size_t(j) * stride;
        for (int i = a; i < b; ++i) {
            if (componentAlpha) {
                reinterpret_cast<std::uint32_t*>(row)[i] = value;
            } else {
                row[i] = std::uint8_t(value >> 24);
            }
        }
    }
    pixman_image_t* mask = pixman_image_create_bits(componentAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_a8, w,
                                                    h, scratch.data(), stride);
    if (mask && componentAlpha)
        pixman_image_set_component_alpha(mask, 1);
    return mask;
}

// Gives the source image the map from frame pixels back to its own pixels. A plain offset (the
// common case of a picture at 1:1) needs no transform at all, which lets pixman copy rows.
bool Renderer::setSourceTransform(pixman_image_t* source, const Mapping& map, int& sourceX,
                                  int& sourceY, pixman_transform_t& applied,
                                  bool& transformed) const {
    Homography inverse;
    if (!map.toFrame.inverse(inverse))
        return false;
    const double* m = inverse.h;
    auto near = [](double v, double target) { return std::fabs(v - target) < 1e-9; };
    double dx = std::round(m[2]), dy = std::round(m[5]);
    bool offsetOnly = near(m[0], 1) && near(m[1], 0) && near(m[3], 0) && near(m[4], 1) &&
                      near(m[6], 0) && near(m[7], 0) && near(m[8], 1) && near(m[2], dx) &&
                      near(m[5], dy) && std::fabs(dx) < 1e8 && std::fabs(dy) < 1e8;
    transformed = !offsetOnly;
    if (offsetOnly) {
        pixman_image_set_transform(source, nullptr);
        sourceX = map.region.x0 + int(dx);
        sourceY = map.region.y0 + int(dy);
    } else {
        // Measure frame pixels from the region's corner so the fixed-point entries stay small.
        Homography local =
            compose(inverse, makeHomography(1, 0, map.originX, 0, 1, map.originY, 0, 0, 1));
        bool affine = local.h[6] == 0 && local.h[7] == 0;
        double norm = affine ? local.h[8] : 0;
        if (!affine) {
            for (double v : local.h)
                norm = std::max(norm, std::fabs(v));
        }
        if (!(norm != 0))
            return false;
        pixman_f_transform f;
        for (int i = 0; i < 9; ++i)
            f.m[i / 3][i % 3] = local.h[i] / norm;
        pixman_transform fixed;
        if (!pixman_transform_from_pixman_f_transform(&fixed, &f))
            return false;
        pixman_image_set_transform(source, &fixed);
        applied = fixed;
        sourceX = map.region.x0 - map.originX;
        sourceY = map.region.y0 - map.originY;
    }
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Edges repeat outwards so bilinear sampling never fades a quad's own border.
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    return true;
}

// Composites the source over the mapped region, tinted and faded. Premultiplied "over" with a
// tint is dst * (1 - a * opacity) + src * tint * opacity: the fade by the source's alpha first
// (out-reverse), then the tinted colour added through a component-alpha mask. An opaque source
// at full opacity replaces what is there, which is a plain copy.
void Renderer::composite(const Mapping& map, pixman_image_t* source, int sourceX, int sourceY,
                         Color3B tint, std::uint8_t opacity, BlendMode blend, bool opaque,
                         const LoggedImage* logged) {
    pixman_image_t* target = mTarget->image();
    const PixelRect& r = map.region;
    int w = r.x1 - r.x0, h = r.y1 - r.y0;
    std::uint32_t alpha = std::uint32_t(opacity) << 24;
    std::uint32_t tinted = Texture::premultiply(Color4B(tint, opacity));
    bool white = tint == Color3B::WHITE;
    bool replaces = opaque && opacity == 255 && blend == BlendMode::Normal && map.aligned;
    prepareTarget(replaces ? r : PixelRect{});
    auto alphaMask = [&]() {
        if (!map.aligned)
            return MaskImage(coverageMask(map, alpha, false), true, alpha, false);
        if (opacity == 255)
            return MaskImage();
        return MaskImage(solidImage(alpha, false), false, alpha, false);
    };
    auto tintMask = [&]() {
        if (!map.aligned)
            return MaskImage(coverageMask(map, tinted, true), true, tinted, true);
        return MaskImage(solidImage(tinted, true), false, tinted, true);
    };
    auto run = [&](pixman_op_t op, const MaskImage& mask) {
        if (mLog && logged) {
            logComposite(op, *logged, mask.image, mask.color, mask.componentAlpha, sourceX, sourceY,
                         r);
        }
        pixman_image_composite32(op, source, mask.image, target, sourceX, sourceY, 0, 0, r.x0, r.y0,
                                 w, h);
    };
    if (replaces) {
        MaskImage mask = white ? MaskImage() : tintMask();
        run(PIXMAN_OP_SRC, mask);
    } else if (white) {
        MaskImage mask = alphaMask();
        run(blend == BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, mask);
    } else if (blend == BlendMode::Additive) {
        MaskImage mask = tintMask();
        run(PIXMAN_OP_ADD, mask);
    } else {
        {
            MaskImage mask = alphaMask();
            run(PIXMAN_OP_OUT_REVERSE, mask);
        }
        MaskImage mask = tintMask();
        run(PIXMAN_OP_ADD, mask);
    }
}

// One premultiplied colour over the mapped region: a fill where it replaces what is there, a
// solid composite otherwise, through the coverage mask when the quad is turned.
void Renderer::drawFlat(const Mapping& map, std::uint32_t color, BlendMode blend) {
    const PixelRect& r = map.region;
    int w = r.x1 - r.x0, h = r.y1 - r.y0;
    bool replaces = (color >> 24) == 0xff && blend == BlendMode::Normal && map.aligned;
    prepareTarget(replaces ? r : PixelRect{});
    if (replaces) {
        logFill(r, color);
        pixman_fill(mTarget->pixels(), mTarget->getStride() / 4, 32, r.x0, r.y0, w, h, color);
        return;
    }
    if (color == 0)
        return;
    pixman_image_t* source = solidImage(color, false);
    MaskImage mask = map.aligned
                         ? MaskImage()
                         : MaskImage(coverageMask(map, 0xff000000, false), true, 0xff000000, false);
    if (mLog) {
        pixman_op_t op = blend == BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
        logComposite(op, logSolid(color, false), mask.image, mask.color, false, 0, 0, r);
    }
    pixman_image_composite32(blend == BlendMode::Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, source,
                             mask.image, mTarget->image(), 0, 0, 0, 0, r.x0, r.y0, w, h);
}

namespace {
// x * y / 255 rounded, the way pixman multiplies 8-bit channels.
std::uint32_t mul255(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied pixel tinted and faded, as the component-alpha composite would leave it.
std::uint32_t tintPixel(std::uint32_t argb, std::uint32_t tintMask) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= mul255((argb >> shift) & 0xff, (tintMask >> shift) & 0xff) << shift;
    return out;
}
}  // namespace

// A copy of the texture with every pixel tinted, kept while the texture is drawn with that
// tint; remade when the texture's pixels change. Null for textures too large to copy: a copy is
// of the whole texture, and a font page of 1024 x 1024 tinted in three colours would hold 12 MB
// for a few glyphs, so larger pages take the two composites instead.
const Texture* Renderer::tintedCopy(const Texture* texture, Color3B tint) {
    constexpr std::size_t MAX_PIXELS = std::size_t(512) * 512;
    constexpr std::size_t MAX_COPIES = 64;
    int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
    if (std::size_t(w) * h > MAX_PIXELS)
        return nullptr;
    std::uint32_t key = Texture::premultiply(Color4B(tint, 255));
    Tinted& entry = mTinted[{texture, key}];
    if (!entry.copy || entry.version != texture->getVersion()) {
        if (!entry.copy && mTinted.size() > MAX_COPIES) {
            mTinted.erase({texture, key});
            return nullptr;
        }
        if (!entry.copy)
            entry.copy = Texture::create(w, h);
        if (!entry.copy) {
            mTinted.erase({texture, key});
            return nullptr;
        }
        pixman_image_t* mask = solidImage(key, true);
        pixman_image_set_transform(texture->image(), nullptr);
        pixman_image_set_filter(texture->image(), PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, texture->image(), mask, entry.copy->image(), 0, 0,
                                 0, 0, 0, 0, w, h);
        entry.copy->pixelsChanged();
        entry.source = const_cast<Texture*>(texture);
        entry.version = texture->getVersion();
    }
    entry.lastFrame = mFramesDrawn;
    return entry.copy.get();
}

// Copies (tinted, bordered) not drawn for a while, or whose texture nobody else holds, are let go.
void Renderer::dropStaleCopies() {
    constexpr std::uint64_t KEEP_FRAMES = 120;
    if (mScaledCopies)
        mScaledCopies->dropStale(mFramesDrawn);
    if (mContentRows)
        mContentRows->dropStale(mFramesDrawn);
    for (auto it = mTinted.begin(); it != mTinted.end();) {
        const Tinted& t = it->second;
        bool unused = t.lastFrame + KEEP_FRAMES < mFramesDrawn;
        bool orphan = t.source && t.source->getReferenceCount() == 1;
        it = unused || orphan ? mTinted.erase(it) : std::next(it);
    }
    for (auto it = mSpriteLevels.begin(); it != mSpriteLevels.end();) {
        const SpriteLevels& l = it->second;
        bool unused = l.lastFrame + KEEP_FRAMES < mFramesDrawn;
        bool orphan = l.source && l.source->getReferenceCount() == 1;
        it = unused || orphan ? mSpriteLevels.erase(it) : std::next(it);
    }
}

void Renderer::drawQuad(const Quad& quad, const Mat4& transform) {
    if (quad.texture == nullptr || quad.opacity == 0) {
        ++mStats.quadsSkipped;
        return;
    }
    if (reuseQuad(quad, transform)) {
        ++mStats.quadsDrawn;
        return;
    }
    QuadInput input = quadInput(quad, transform, mClips.back());
    int tw = quad.texture->getPixelsWide(), th = quad.texture->getPixelsHigh();
    PixelRect whole{0, 0, tw, th};
    PixelRect src = whole;
    if (!(quad.source.size == Size())) {
        const Rect& s = quad.source;
        src = PixelRect{roundToInt(s.getMinX()), roundToInt(s.getMinY()), roundToInt(s.getMaxX()),
                        roundToInt(s.getMaxY())}
                  .intersection(whole);
    }
    DisplayEntry& entry = newEntry();
    Mapping& map = entry.map;
    if (src.isEmpty() || !mapQuad(quad.rect, float(src.x1 - src.x0), float(src.y1 - src.y0),
                                  quad.flipX, quad.flipY, transform, map)) {
        dropEntry();
        ++mStats.quadsSkipped;
        return;
    }
    if (mRecording) {
        mInputs.resize(mList.entries.size() - 1);
        mInputs.push_back(input);
    }
    entry.textureSerial = quad.texture->getSerial();
    entry.textureVersion = quad.texture->getVersion();
    entry.given = quad.texture;
    entry.givenTint = quad.color;
    entry.opacity = quad.opacity;
    entry.source = src;
    entry.blend = quad.blend;
    entry.clip = mClips.back();
    entry.box = map.region;
    int sw = src.x1 - src.x0, sh = src.y1 - src.y0;
    Texture::Coverage cover = quad.texture->coverage(src.x0, src.y0, sw, sh);
    ++mStats.quadsDrawn;
    if (cover.uniform) {
        // Sampling one colour gives that colour: no need to sample.
        std::uint32_t tintMask = Texture::premultiply(Color4B(quad.color, quad.opacity));
        entry.kind = DisplayEntry::Kind::Flat;
        entry.color = tintPixel(cover.color, tintMask);
        commitEntry();
        return;
    }
    entry.drawn = quad.texture;
    entry.tint = quad.color;
    if (quad.steadyTint && entry.tint != Color3B::WHITE) {
        if (const Texture* copy = tintedCopy(quad.texture, entry.tint)) {
            entry.drawn = copy;
            entry.tint = Color3B::WHITE;
            entry.usesCopy = true;
        }
    }
    entry.opacity = quad.opacity;
    entry.opaque = cover.opaque;
    commitEntry();
}

void Renderer::drawSolidRect(const Rect& rect, const Mat4& transform, Color4B color,
                             BlendMode blend) {
    QuadInput input;
    input.transform = transform;
    input.rect = rect;
    input.clip = mClips.back();
    input.color = std::uint32_t(color.r) | std::uint32_t(color.g) << 8 |
                  std::uint32_t(color.b) << 16 | std::uint32_t(color.a) << 24;
    input.flags = RECT_INPUT | std::uint32_t(blend) << 1;
    if (color.a != 0 && lastEntryFrom(input)) {
        takeLastEntry();
        ++mStats.quadsDrawn;
        return;
    }
    DisplayEntry& entry = newEntry();
    if (color.a == 0 ||
        !mapQuad(rect, rect.size.width, rect.size.height, false, false, transform, entry.map)) {
        dropEntry();
        ++mStats.quadsSkipped;
        return;
    }
    if (mRecording) {
        mInputs.resize(mList.entries.size() - 1);
        mInputs.push_back(input);
    }
    entry.kind = DisplayEntry::Kind::Flat;
    entry.color = Texture::premultiply(color);
    entry.blend = blend;
    entry.clip = mClips.back();
    entry.box = entry.map.region;
    ++mStats.quadsDrawn;
    commitEntry();
}

// --- clipping -----------------------------------------------------------------------------------

void Renderer::resetClips() {
    mClips.assign(1, PixelRect{0, 0, getFrameWidth(), getFrameHeight()});
}

void Renderer::pushClip(const Rect& rect, const Mat4& transform) {
    // The clip is the rectangle's pixel bounds; mapQuad already intersects with the current one.
    Mapping map;
    if (mapQuad(rect, 1, 1, false, false, transform, map)) {
        mClips.push_back(map.region);
    } else {
        mClips.push_back(PixelRect{});
    }
}

void Renderer::popClip() {
    if (mClips.size() > 1)
        mClips.pop_back();
}

}  // namespace engine
