#pragma once
// The part of a frame that changed, as a few rectangles of frame pixels that never overlap. A
// letter flying from the pool to its box changes two small patches far apart; their bounding box
// would be most of the frame. Rectangles that overlap, or whose union wastes little area, are
// merged as they are added, and past MAX_RECTS the pair whose union wastes least is merged, so
// compositing and presenting each rectangle on its own stays cheap.
#include <array>
#include <cstddef>

#include "engine/render/RenderTypes.h"

namespace engine {

std::size_t areaOf(const PixelRect& r);
// The smallest rectangle holding both; an empty one adds nothing.
PixelRect unite(const PixelRect& a, const PixelRect& b);

class DamageRegion {
public:
    static constexpr std::size_t MAX_RECTS = 8;

    DamageRegion() = default;
    explicit DamageRegion(const PixelRect& r) { add(r); }

    // Adds the rectangle's pixels; empty rectangles add nothing.
    void add(const PixelRect& r);
    void add(const DamageRegion& other);
    void clear() { mCount = 0; }
    // Keeps only the pixels inside the bounds.
    void clipTo(const PixelRect& bounds);

    bool isEmpty() const { return mCount == 0; }
    std::size_t size() const { return mCount; }
    const PixelRect* begin() const { return mRects.data(); }
    const PixelRect* end() const { return mRects.data() + mCount; }
    const PixelRect& operator[](std::size_t i) const { return mRects[i]; }
    // The smallest rectangle holding every rectangle (empty when the region is).
    PixelRect bounds() const;
    // The pixels the region holds (its rectangles do not overlap).
    std::size_t area() const;

private:
    void remove(std::size_t i);
    void mergeCheapestPair();

    std::array<PixelRect, MAX_RECTS + 1> mRects{};
    std::size_t mCount = 0;
};

}  // namespace engine
