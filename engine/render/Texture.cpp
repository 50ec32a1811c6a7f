/*
 * Keeps a picture as premultiplied pixels with a pixman image laid over them, made either at
 * creation or on first use. The eager factories fill mPixels and mImage straight away, while
 * createDecodedLater stores only a size and callbacks that decodeNow runs later. Methods taking
 * coordinates check them first, then settle any pending decode, then touch the pixels, so a
 * request outside the picture never starts a decode. Writes raise mVersion, which is how coverage
 * knows that a stored answer is stale.
 */
#include "engine/render/Texture.h"

#include <pixman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

Texture* Texture::create(int width, int height) {
    return makeRef<Texture>([&](Texture& t) { return t.init(width, height); });
}

bool Texture::init(int width, int height) {
    // The upper bound also keeps the arithmetic small: at 16384 a side, the stride is 65536 bytes
    // and the whole picture 2^30 bytes.
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) {
        return false;
    }
    mWidth = width;
    mHeight = height;
    // Rows carry no padding, and the `y * mWidth + x` indexing elsewhere depends on that.
    mStride = width * 4;
    // Zeroed memory is transparent black in premultiplied ARGB.
    mPixels = static_cast<std::uint32_t*>(std::calloc(std::size_t(width) * height, 4));
    if (mPixels == nullptr) {
        return false;
    }
    // pixman only borrows memory passed to it, so mPixels stays this object's to free.
    mImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, mPixels, mStride);
    return mImage != nullptr;
}

void FreePixels::operator()(std::uint32_t* pixels) const {
    std::free(pixels);
}

Texture* Texture::createWithPixels(int width, int height, PixelMemory pixels) {
    return makeRef<Texture>([&](Texture& t) {
        if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE || !pixels)
            return false;
        t.mWidth = width;
        t.mHeight = height;
        t.mStride = width * 4;
        // From here the destructor frees the memory. A refusal above leaves it in `pixels`, which
        // frees it when the call ends.
        t.mPixels = pixels.release();
        t.mImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, t.mPixels, t.mStride);
        return t.mImage != nullptr;
    });
}

Texture* Texture::createDecodedLater(int width, int height, std::function<Texture*()> decode,
                                     std::function<bool(double)> step) {
    return makeRef<Texture>([&](Texture& t) {
        if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE || !decode)
            return false;
        t.mWidth = width;
        t.mHeight = height;
        t.mStride = width * 4;
        t.mDecode = std::move(decode);
        t.mDecodeStep = std::move(step);
        return true;
    });
}

bool Texture::decodeSome(double budgetMs) const {
    if (!mDecode)
        return true;
    // A step that returns false has more slices to go, so the texture stays pending and the caller
    // must come again.
    if (mDecodeStep && !mDecodeStep(budgetMs))
        return false;
    decodeNow();
    return true;
}

// The decoded picture's pixels become this texture's; a failed one leaves them transparent.
void Texture::decodeNow() const {
    // The callback is taken out and both members cleared before it runs, so the texture no longer
    // counts as pending and a nested access cannot start the decode again. The explicit null is
    // needed because a moved-from std::function has an unspecified state.
    std::function<Texture*()> decode = std::move(mDecode);
    mDecode = nullptr;
    mDecodeStep = nullptr;
    Texture* made = decode();
    // A result that is itself still pending has null pixels and is rejected. One with
    // sub-rectangle entries is rejected too, since their views would go on pointing into memory
    // that now belongs to this texture.
    if (made && made->mWidth == mWidth && made->mHeight == mHeight && made->mPixels &&
        made->mStride == mStride && made->mSubRects.empty()) {
        // Pixels and image move as a pair because the image points into the pixels. `made`
        // receives the nulls this texture held while pending.
        std::swap(mPixels, made->mPixels);
        std::swap(mImage, made->mImage);
    } else {
        mPixels = static_cast<std::uint32_t*>(std::calloc(std::size_t(mWidth) * mHeight, 4));
        if (mPixels)
            mImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, mWidth, mHeight, mPixels, mStride);
    }
    pixelsChanged();
}

std::uint64_t Texture::nextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

Texture::~Texture() {
    // Views and image point into mPixels, so they are released before the memory is. All of these
    // may be null if the texture was never decoded.
    for (auto& [rect, sub] : mSubRects) {
        if (sub.view)
            pixman_image_unref(sub.view);
    }
    if (mImage)
        pixman_image_unref(mImage);
    std::free(mPixels);
}

std::uint32_t Texture::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    decodePending();
    return mPixels[std::size_t(y) * mWidth + x];
}

void Texture::setPixel(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    decodePending();
    mPixels[std::size_t(y) * mWidth + x] = argb;
    pixelsChanged();
}

Color4B Texture::colorAt(int x, int y) const {
    return unpremultiply(pixelAt(x, y));
}

void Texture::setColor(int x, int y, Color4B straight) {
    setPixel(x, y, premultiply(straight));
}

void Texture::fill(std::uint32_t argb) {
    decodePending();
    // pixman_fill counts its stride in 32-bit words, not bytes, hence the division.
    pixman_fill(mPixels, mStride / 4, 32, 0, 0, mWidth, mHeight, argb);
    pixelsChanged();
}

Texture::SubRect& Texture::subRect(int x, int y, int width, int height) const {
    SubRectKey key{x, y, width, height};
    // Rectangles that keep changing (a bar filling up) would otherwise pile up views.
    if (mSubRects.size() >= MAX_SUB_RECTS && mSubRects.find(key) == mSubRects.end()) {
        for (auto& [rect, sub] : mSubRects) {
            if (sub.view)
                pixman_image_unref(sub.view);
        }
        mSubRects.clear();
    }
    return mSubRects[key];
}

pixman_image_t* Texture::subImage(int x, int y, int width, int height) const {
    // Subtracting avoids the overflow that `x + width` could hit. With mWidth 100 and width 30,
    // the largest x accepted is 70.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > mWidth - width || y > mHeight - height) {
        return nullptr;
    }
    decodePending();
    if (x == 0 && y == 0 && width == mWidth && height == mHeight)
        return mImage;
    SubRect& sub = subRect(x, y, width, height);
    if (sub.view == nullptr) {
        // The view has its own size but the parent's stride, so each row steps over the rest of
        // the full row. In a texture 10 wide, a view at (2, 3) starts at pixel 32.
        sub.view = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                            mPixels + std::size_t(y) * mWidth + x, mStride);
    }
    return sub.view;
}

Texture::Coverage Texture::coverage(int x, int y, int width, int height) const {
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > mWidth - width || y > mHeight - height) {
        return {};
    }
    decodePending();
    SubRect& sub = subRect(x, y, width, height);
    // A fresh entry has learnt 0, which no version equals, so it falls through to the scan.
    if (sub.learnt == mVersion)
        return sub.coverage;
    const std::uint32_t* first = mPixels + std::size_t(y) * mWidth + x;
    // ANDing all pixels leaves 0xff in the top byte only if every alpha is 0xff; a single 0x80
    // brings it down to 0x80 or less.
    std::uint32_t color = *first, alphas = 0xffffffff;
    bool uniform = true;
    for (int row = 0; row < height; ++row) {
        const std::uint32_t* p = first + std::size_t(row) * mWidth;
        for (int col = 0; col < width; ++col) {
            uniform = uniform && p[col] == color;
            alphas &= p[col];
        }
    }
    sub.coverage = Coverage{uniform, (alphas >> 24) == 0xff, color};
    sub.learnt = mVersion;
    return sub.coverage;
}

namespace {
// x * y / 255, rounded, in 8 bits.
std::uint8_t mul255(unsigned x, unsigned y) {
    // Gives the rounded quotient without dividing. For 200 and 128, t is 25728, adding t >> 8
    // (100) makes 25828, and the final shift yields 100; 255 and 255 give exactly 255.
    unsigned t = x * y + 128;
    return std::uint8_t((t + (t >> 8)) >> 8);
}
}  // namespace

std::uint32_t Texture::premultiply(Color4B c) {
    return (std::uint32_t(c.a) << 24) | (std::uint32_t(mul255(c.r, c.a)) << 16) |
           (std::uint32_t(mul255(c.g, c.a)) << 8) | mul255(c.b, c.a);
}

Color4B Texture::unpremultiply(std::uint32_t argb) {
    unsigned a = argb >> 24;
    if (a == 0)
        return {0, 0, 0, 0};
    auto channel = [a](unsigned v) {
        // Adding a / 2 rounds to nearest. The trip back can lose a little: red 200 at alpha 128 is
        // stored as 100 and returns as 199. The clamp below handles a channel larger than its
        // alpha, such as 200 at alpha 100, which works out at 510.
        unsigned straight = (v * 255 + a / 2) / a;
        return std::uint8_t(straight > 255 ? 255 : straight);
    };
    return {channel((argb >> 16) & 0xff), channel((argb >> 8) & 0xff), channel(argb & 0xff),
            std::uint8_t(a)};
}

}  // namespace engine
