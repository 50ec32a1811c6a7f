#pragma once
// A frame's display list: every draw of the frame, recorded before anything is composited, with
// all that decides its pixels and the frame pixels it may touch. Two frames' lists compared entry
// by entry tell which part of the frame can differ; only that part is composited again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Matrix.h"
#include "engine/render/DamageRegion.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SpriteBatch.h"

namespace engine {

class Texture;

// Where a quad of source pixels lands on the frame.
struct QuadMapping {
    // Source pixel (u, v), v down, to frame pixel.
    Homography toFrame;
    Vec2 corners[4];
    // The quad's edges run along the pixel grid (scale, flip, quarter turns, no perspective).
    bool aligned = false;
    // The frame pixels to composite: the quad's pixels inside the frame and the clip.
    PixelRect region;
    // The corner frame pixels are measured from when sampling: the region's corner before any
    // narrowing to a damaged part, so a part composites exactly the pixels of the whole.
    int originX = 0, originY = 0;
};

struct DisplayEntry {
    // Made by hand so that an entry made in place in a list is not first filled with zeros:
    // a frame makes thousands, and every member has its own starting value.
    DisplayEntry() {}
    enum class Kind : std::uint8_t {
        Quad,     // a texture sampled through the mapping
        Flat,     // one premultiplied colour through the mapping
        Sprites,  // a batch of placed squares
    };
    Kind kind = Kind::Quad;
    BlendMode blend = BlendMode::Normal;
    std::uint8_t opacity = 255;
    bool opaque = false;    // quads: the source rectangle has no transparent pixel
    bool usesCopy = false;  // quads: drawn from a tinted copy of the texture
    Color3B tint = Color3B::WHITE;
    std::uint32_t color = 0;  // flats: the premultiplied colour
    // The texture the node gave, told apart by serial and version; what is composited (the
    // texture or its tinted copy) is `drawn`.
    std::uint64_t textureSerial = 0, textureVersion = 0;
    const Texture* drawn = nullptr;
    // The texture and tint the node gave, before any shortcut (a fill, a tinted copy): what a
    // painter without them would sample, for comparisons.
    const Texture* given = nullptr;
    Color3B givenTint = Color3B::WHITE;
    PixelRect source;
    QuadMapping map;
    // Sprites: the batch's squares in the renderer's store.
    std::size_t firstSprite = 0, spriteCount = 0;
    PixelRect clip;
    // Every frame pixel the entry may write.
    PixelRect box;
};

// The entries of one frame and the squares of its batches.
struct DisplayList {
    std::vector<DisplayEntry> entries;
    std::vector<PlacedSprite> sprites;
    void clear() {
        entries.clear();
        sprites.clear();
    }
};

// Whether two entries (each with its list's squares) put the same pixels in the same place.
bool sameDrawing(const DisplayEntry& a, const DisplayList& as, const DisplayEntry& b,
                 const DisplayList& bs);

// How a frame's list differs from the last one's.
struct ListChange {
    // The part of the frame where the two lists' pixels can differ: the boxes of the entries of
    // either list left unmatched by a run of entries both lists draw in the same order (the
    // longest, unless they differ by many entries).
    DamageRegion damage;
    // How many entries the lists share from their start.
    std::size_t head = 0;
};
// `known`: how many first entries of `now` the caller knows to be copies of those of `before`.
ListChange compareLists(const DisplayList& before, const DisplayList& now, std::size_t known = 0);

}  // namespace engine
