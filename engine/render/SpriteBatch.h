#pragma once
// The renderer's own records for sprite batches (particles); see Renderer::drawSprites.
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"

namespace engine {

// A batch texture copied with a one-pixel border repeating its edges, at full size and halved
// again and again down to a few pixels.
struct SpriteLevels {
    struct Level {
        int width = 0, height = 0;          // without the border
        std::vector<std::uint32_t> pixels;  // (width + 2) x (height + 2)
        // The same pixels read two at a time: entry (x, y) holds the bytes of pixel (x, y) and of
        // the one right of it interleaved, channel by channel, so one load gives both texels a
        // bilinear sample takes from a row.
        std::vector<std::uint64_t> pairs;
    };
    RefPtr<Texture> source;
    std::uint64_t version = 0, lastFrame = 0;
    std::vector<Level> levels;
};

// One square of a batch placed on the frame: the level it reads, the map from frame pixels
// to that level's pixels, the frame pixels it may touch, its premultiplied tint.
struct PlacedSprite {
    const SpriteLevels::Level* level = nullptr;
    AffineTransform toLevel;
    PixelRect region;
    std::uint32_t tint = 0;
};

// Fills a level's pairs from its pixels.
void prepareSampling(SpriteLevels::Level& level);

// Whether the pixel loop may take eight pixels at a time where the processor can (it does unless
// told not to); the pixels are the same either way.
void allowWideSpriteLanes(bool allowed);

// Draws the pixels of a placed square that lie in `area` onto a frame of premultiplied pixels:
// each pixel whose centre lies inside the square takes the level's bilinear sample under that
// centre, tinted, added to or blended over what is there. The pixels do not depend on how the
// frame is divided into areas.
void drawSpriteRows(const PlacedSprite& sprite, const PixelRect& area, bool additive,
                    std::uint32_t* frame, int frameWidth);

}  // namespace engine
