#include "engine/render/DamageRegion.h"

#include <algorithm>
#include <limits>

namespace engine {

std::size_t areaOf(const PixelRect& r) {
    return r.isEmpty() ? 0 : std::size_t(r.x1 - r.x0) * std::size_t(r.y1 - r.y0);
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

namespace {

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The pixels the union of two rectangles that do not overlap holds beyond theirs.
std::size_t waste(const PixelRect& a, const PixelRect& b) {
    return areaOf(unite(a, b)) - areaOf(a) - areaOf(b);
}

// Each rectangle costs a pass over the frame's entries and a few composites of its own: a union
// that wastes less than a small square, or a quarter of what the two hold, costs less than two.
bool worthMerging(const PixelRect& a, const PixelRect& b) {
    constexpr std::size_t SMALL_WASTE = 32 * 32;
    if (overlap(a, b))
        return true;
    std::size_t wasted = waste(a, b);
    return wasted <= SMALL_WASTE || wasted * 4 <= areaOf(a) + areaOf(b);
}

}  // namespace

void DamageRegion::add(const PixelRect& added) {
    if (added.isEmpty())
        return;
    PixelRect r = added;
    // A merged rectangle is larger and may now be worth merging with one passed before.
    for (std::size_t i = 0; i < mCount;) {
        if (worthMerging(r, mRects[i])) {
            r = unite(r, mRects[i]);
            remove(i);
            i = 0;
        } else {
            ++i;
        }
    }
    mRects[mCount++] = r;
    if (mCount > MAX_RECTS)
        mergeCheapestPair();
}

void DamageRegion::add(const DamageRegion& other) {
    for (const PixelRect& r : other)
        add(r);
}

void DamageRegion::clipTo(const PixelRect& bounds) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mCount; ++i) {
        PixelRect r = mRects[i].intersection(bounds);
        if (!r.isEmpty())
            mRects[kept++] = r;
    }
    mCount = kept;
}

PixelRect DamageRegion::bounds() const {
    PixelRect all;
    for (const PixelRect& r : *this)
        all = unite(all, r);
    return all;
}

std::size_t DamageRegion::area() const {
    std::size_t sum = 0;
    for (const PixelRect& r : *this)
        sum += areaOf(r);
    return sum;
}

void DamageRegion::remove(std::size_t i) {
    mRects[i] = mRects[mCount - 1];
    --mCount;
}

// Merges the two rectangles whose union adds the fewest pixels; the union may then overlap
// others, which it takes in as it is added again.
void DamageRegion::mergeCheapestPair() {
    std::size_t bestI = 0, bestJ = 1, best = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < mCount; ++i) {
        for (std::size_t j = i + 1; j < mCount; ++j) {
            std::size_t w = waste(mRects[i], mRects[j]);
            if (w < best) {
                best = w;
                bestI = i;
                bestJ = j;
            }
        }
    }
    PixelRect merged = unite(mRects[bestI], mRects[bestJ]);
    remove(bestJ);
    remove(bestI);
    add(merged);
}

}  // namespace engine
