#pragma once
// Scaled copies of the quads that hold still: a picture drawn scaled (a backdrop at the frame's
// scale, a frame's nine slices, a picture that has popped in) is sampled bilinearly wherever the
// frame changes over it, frame after frame, although its samples stay what they were. Once a quad
// has been composited in two frames from the same source, mapping and box, its samples are kept
// in a copy the size of its box, filled tile by tile where it is drawn, and the quad is
// composited from the copy at 1:1 with the same operator, masks and opacity: exactly the pixels
// of the scaled composite, at the cost of a copy.
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/DisplayList.h"
#include "engine/render/Texture.h"

namespace engine {

class ScaledCopies {
public:
    // The copy of the entry's samples with every tile under `part` filled, or null when the entry
    // is small, has not held still for two frames, or the copies' pixels would pass the limit.
    // `source` is the entry's source image with its transform set (the scaled composite's), whose
    // sample for box pixel (x, y) is at (x + sourceX, y + sourceY) as pixman measures it.
    const Texture* copyFor(const DisplayEntry& entry, const PixelRect& part, pixman_image_t* source,
                           int sourceX, int sourceY, std::uint64_t frame);
    // Copies not drawn in the last five seconds are let go.
    void dropStale(std::uint64_t frame);
    void clear();
    void setMaxPixels(std::size_t pixels) { mMaxPixels = pixels; }
    std::size_t getMaxPixels() const { return mMaxPixels; }
    std::size_t count() const { return mCopies.size(); }
    std::size_t pixels() const { return mPixels; }

    // All that decides a copy's samples, without padding, compared byte for byte.
    struct Key {
        std::uint64_t serial = 0, version = 0;
        PixelRect source, box;
        std::int32_t originX = 0, originY = 0;
        double toFrame[9] = {};
    };

private:
    static constexpr int TILE = 64;
    // A smaller quad (a glyph, a button's slice) costs less sampled again than looked up and
    // copied: measured on the page, copies of those made the frames slower.
    static constexpr std::size_t SMALLEST = 64 * 64;
    struct Copy {
        Key key;
        RefPtr<Texture> pixels;
        std::vector<bool> filled;
        int tilesWide = 0;
        std::uint64_t lastFrame = 0;
    };
    static std::uint64_t hashOf(const Key& key);
    bool makeRoom(std::size_t area, std::uint64_t frame);
    void drop(std::unordered_map<std::uint64_t, Copy>::iterator it);
    std::unordered_map<std::uint64_t, Copy> mCopies;
    // Quads composited once, by key hash: the frame they were last composited in.
    std::unordered_map<std::uint64_t, std::uint64_t> mSeen;
    std::size_t mPixels = 0, mMaxPixels = 0;
};

}  // namespace engine
