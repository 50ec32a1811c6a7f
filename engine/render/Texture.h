#pragma once
// A picture in memory: premultiplied ARGB32 pixels (one native-endian uint32 per pixel, alpha in
// the top byte) held by a pixman image, so the renderer composites it without conversion.
// Texture pixels are design points (the content scale is 1).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

typedef union pixman_image pixman_image_t;

namespace engine {

// Pixel memory from std::malloc / std::calloc, freed with std::free: what a decoder fills on any
// thread and a texture takes over without copying.
struct FreePixels {
    void operator()(std::uint32_t* pixels) const;
};
using PixelMemory = std::unique_ptr<std::uint32_t, FreePixels>;

class Texture : public Ref {
public:
    // The largest side a texture may have; larger requests are refused.
    static constexpr int MAX_SIDE = 16384;

    // A new texture of the given size, every pixel transparent. Null when the size is not
    // positive, above MAX_SIDE, or the memory cannot be had.
    static Texture* create(int width, int height);
    // A texture that takes over width x height premultiplied pixels (rows of `width`). Null, and
    // the pixels freed, when the size is refused as by create().
    static Texture* createWithPixels(int width, int height, PixelMemory pixels);
    // A texture of a known size whose pixels are made by `decode` when first needed (drawn,
    // read or written): pictures that are loaded but not shown cost neither the time nor the
    // memory of their pixels. When `decode` fails or gives another size, the pixels stay
    // transparent (its own log line says why).
    // `step`, when given, makes some of the pixels at a time (for about the milliseconds it is
    // given) and says when it is done; `decode` then gives the picture at once.
    static Texture* createDecodedLater(int width, int height, std::function<Texture*()> decode,
                                       std::function<bool(double)> step = {});
    // Whether the pixels are still to be made.
    bool isPending() const { return bool(mDecode); }
    // Makes some of the pending pixels, for about `budgetMs` where the texture decodes in steps,
    // else all of them; true once nothing is pending.
    bool decodeSome(double budgetMs) const;

    int getPixelsWide() const { return mWidth; }
    int getPixelsHigh() const { return mHeight; }
    Size getContentSize() const { return Size(float(mWidth), float(mHeight)); }
    // Bytes between the starts of two rows.
    int getStride() const { return mStride; }
    // The bytes of pixel memory held (none while pending).
    std::size_t getByteSize() const {
        return mPixels ? std::size_t(mStride) * std::size_t(mHeight) : 0;
    }

    // Writable pixels: taking them counts as a change (what was learnt about them is forgotten).
    std::uint32_t* pixels() {
        decodePending();
        pixelsChanged();
        return mPixels;
    }
    const std::uint32_t* pixels() const {
        decodePending();
        return mPixels;
    }
    // Premultiplied 0xAARRGGBB at (x, y), origin top-left; 0 outside the texture.
    std::uint32_t pixelAt(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t argb);
    // The same as straight (not premultiplied) colour.
    Color4B colorAt(int x, int y) const;
    void setColor(int x, int y, Color4B straight);
    // Sets every pixel to one premultiplied value.
    void fill(std::uint32_t argb);

    // The key the texture cache holds it under (its full path), or a name given by its maker.
    const std::string& getName() const { return mName; }
    void setName(const std::string& name) { mName = name; }

    // The pixman image over the pixels, for the renderer. Its transform, filter and repeat are
    // set by whoever composites from it.
    pixman_image_t* image() const {
        decodePending();
        return mImage;
    }
    // A pixman image over a sub-rectangle (pixels, origin top-left) that shares these pixels;
    // kept while the texture lives so glyphs and slices cost no allocation per frame. Null when
    // the rectangle is empty or leaves the texture.
    pixman_image_t* subImage(int x, int y, int width, int height) const;
    // What the pixels of a sub-rectangle are like, learnt once per rectangle until the pixels
    // change: all one colour (a flat panel centre, a dim layer) lets the renderer fill instead
    // of sampling; all opaque lets it copy instead of blending.
    struct Coverage {
        bool uniform = false;
        bool opaque = false;
        std::uint32_t color = 0;  // the colour when uniform
    };
    // All false for a rectangle that is empty or leaves the texture.
    Coverage coverage(int x, int y, int width, int height) const;
    // Forgets what was learnt about the pixels; whoever writes them without setPixel or fill
    // calls it (the renderer drawing into the texture does).
    void pixelsChanged() const { ++mVersion; }
    // Counts changes of the pixels, so copies made from them know when they are stale.
    std::uint64_t getVersion() const { return mVersion; }
    // A number no other texture of this run has: a texture made where another one was freed is
    // still told apart from it.
    std::uint64_t getSerial() const { return mSerial; }

    // Premultiplies a straight colour the way every pixel is stored.
    static std::uint32_t premultiply(Color4B straight);
    static Color4B unpremultiply(std::uint32_t argb);

    Texture() = default;

protected:
    ~Texture() override;
    bool init(int width, int height);

private:
    void decodePending() const {
        if (mDecode)
            decodeNow();
    }
    void decodeNow() const;
    mutable std::function<Texture*()> mDecode;
    mutable std::function<bool(double)> mDecodeStep;
    int mWidth = 0, mHeight = 0, mStride = 0;
    mutable std::uint32_t* mPixels = nullptr;
    mutable pixman_image_t* mImage = nullptr;
    std::string mName;
    struct SubRect {
        pixman_image_t* view = nullptr;
        // The version the coverage was learnt at; 0 for never (versions start at 1).
        std::uint64_t learnt = 0;
        Coverage coverage;
    };
    mutable std::uint64_t mVersion = 1;
    const std::uint64_t mSerial = nextSerial();
    static std::uint64_t nextSerial();
    static constexpr std::size_t MAX_SUB_RECTS = 4096;
    SubRect& subRect(int x, int y, int width, int height) const;
    struct SubRectKey {
        int x, y, width, height;
        bool operator==(const SubRectKey&) const = default;
    };
    // Every glyph of a font page is a rectangle of its own, looked up for each quad drawn.
    struct SubRectHash {
        std::size_t operator()(const SubRectKey& k) const {
            std::uint64_t a = std::uint64_t(std::uint32_t(k.x)) << 32 | std::uint32_t(k.y);
            std::uint64_t b = std::uint64_t(std::uint32_t(k.width)) << 32 | std::uint32_t(k.height);
            return std::size_t((a * 0x9e3779b97f4a7c15ull) ^ (b * 0xc2b2ae3d27d4eb4full));
        }
    };
    mutable std::unordered_map<SubRectKey, SubRect, SubRectHash> mSubRects;
};

}  // namespace engine
