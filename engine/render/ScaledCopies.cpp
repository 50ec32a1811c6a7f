#include "engine/render/ScaledCopies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
// A copy outlives a screen that goes and comes back (the next puzzle, built anew, draws the same
// backdrop and frame); one that a newer copy needs the room of goes first.
constexpr std::uint64_t KEEP_FRAMES = 300;
constexpr std::size_t MAX_COPIES = 256;
}  // namespace

// Lets go of the copies longest unused, none drawn in this frame or the last, until `area` more
// pixels and one more copy fit.
bool ScaledCopies::makeRoom(std::size_t area, std::uint64_t frame) {
    while (mCopies.size() >= MAX_COPIES || mPixels + area > mMaxPixels) {
        auto oldest = mCopies.end();
        for (auto it = mCopies.begin(); it != mCopies.end(); ++it) {
            if (it->second.lastFrame + 1 < frame &&
                (oldest == mCopies.end() || it->second.lastFrame < oldest->second.lastFrame)) {
                oldest = it;
            }
        }
        if (oldest == mCopies.end())
            return false;
        drop(oldest);
    }
    return true;
}

void ScaledCopies::drop(std::unordered_map<std::uint64_t, Copy>::iterator it) {
    const PixelRect& b = it->second.key.box;
    mPixels -= std::size_t(b.x1 - b.x0) * std::size_t(b.y1 - b.y0);
    mCopies.erase(it);
}

std::uint64_t ScaledCopies::hashOf(const Key& key) {
    static_assert(sizeof(Key) == 2 * 8 + 2 * sizeof(PixelRect) + 2 * 4 + 9 * 8,
                  "a copy's key has no padding");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof key; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

const Texture* ScaledCopies::copyFor(const DisplayEntry& entry, const PixelRect& part,
                                     pixman_image_t* source, int sourceX, int sourceY,
                                     std::uint64_t frame) {
    if (mMaxPixels == 0 || entry.drawn == nullptr || areaOf(entry.box) < SMALLEST)
        return nullptr;
    Key key;
    key.serial = entry.drawn->getSerial();
    key.version = entry.drawn->getVersion();
    key.source = entry.source;
    key.box = entry.box;
    key.originX = entry.map.originX;
    key.originY = entry.map.originY;
    std::memcpy(key.toFrame, entry.map.toFrame.h, sizeof key.toFrame);
    std::uint64_t hash = hashOf(key);
    auto found = mCopies.find(hash);
    if (found != mCopies.end() && std::memcmp(&found->second.key, &key, sizeof key) != 0)
        return nullptr;
    const PixelRect& box = entry.box;
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (found == mCopies.end()) {
        // Made on the second frame that composites the quad as it was.
        auto [seen, first] = mSeen.try_emplace(hash, frame);
        bool steady = !first && seen->second != frame && seen->second + 3 >= frame;
        seen->second = frame;
        std::size_t area = std::size_t(w) * std::size_t(h);
        if (!steady || area > mMaxPixels || !makeRoom(area, frame))
            return nullptr;
        // Only filled tiles are ever read, so the memory is not cleared first: clearing a
        // backdrop's copy (a phone's frame, 5 MB) cost the page milliseconds in its frame.
        Texture* pixels = Texture::createWithPixels(
            w, h, PixelMemory(static_cast<std::uint32_t*>(std::malloc(area * 4))));
        if (pixels == nullptr)
            return nullptr;
        mSeen.erase(hash);
        Copy copy;
        copy.key = key;
        copy.pixels = pixels;
        copy.pixels->setName("scaled copy");
        copy.tilesWide = (w + TILE - 1) / TILE;
        copy.filled.assign(std::size_t(copy.tilesWide) * ((h + TILE - 1) / TILE), false);
        found = mCopies.emplace(hash, std::move(copy)).first;
        mPixels += area;
    }
    Copy& copy = found->second;
    copy.lastFrame = frame;
    // The tiles under the part not filled yet get the scaled composite's samples.
    const int tx0 = (part.x0 - box.x0) / TILE, tx1 = (part.x1 - box.x0 - 1) / TILE;
    const int ty0 = (part.y0 - box.y0) / TILE, ty1 = (part.y1 - box.y0 - 1) / TILE;
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            std::size_t at = std::size_t(ty) * copy.tilesWide + tx;
            if (copy.filled[at])
                continue;
            copy.filled[at] = true;
            int x = tx * TILE, y = ty * TILE;
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, copy.pixels->image(),
                                     x + sourceX, y + sourceY, 0, 0, x, y, std::min(TILE, w - x),
                                     std::min(TILE, h - y));
            copy.pixels->pixelsChanged();
        }
    }
    return copy.pixels.get();
}

void ScaledCopies::dropStale(std::uint64_t frame) {
    for (auto it = mCopies.begin(); it != mCopies.end();) {
        auto next = std::next(it);
        if (it->second.lastFrame + KEEP_FRAMES < frame)
            drop(it);
        it = next;
    }
    for (auto it = mSeen.begin(); it != mSeen.end();)
        it = it->second + 3 < frame ? mSeen.erase(it) : std::next(it);
}

void ScaledCopies::clear() {
    mCopies.clear();
    mSeen.clear();
    mPixels = 0;
}

}  // namespace engine
