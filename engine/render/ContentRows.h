#pragma once
// What each row of a picture holds: a cut-out picture (an animal on nothing) is mostly pixels of
// zero, and a pixel of zero composited over the frame, added to it or faded through a mask
// leaves the frame as it was. For each row of a source rectangle, the first and the last column
// holding a pixel that is not zero, learnt once per texture version; the renderer composites a
// large scaled quad that is not opaque in strips of frame rows, each over only the frame columns
// whose samples can reach those columns.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"

namespace engine {

class ContentRows {
public:
    struct Rows {
        std::uint64_t serial = 0, version = 0;
        PixelRect source;
        // Per source row; last < first for a row of zeros only.
        std::vector<std::int32_t> first, last;
        // The rows' spans cover at most three quarters of the rectangle: worth compositing in
        // strips.
        bool sparse = false;
        std::uint64_t lastFrame = 0;
    };
    // The rows of the texture's source rectangle (inside the texture), learnt now if not yet.
    const Rows& rowsOf(const Texture& texture, const PixelRect& source, std::uint64_t frame);
    // Those not asked for in the last five seconds are let go.
    void dropStale(std::uint64_t frame);
    void clear() { mRows.clear(); }
    std::size_t count() const { return mRows.size(); }

private:
    std::unordered_map<std::uint64_t, Rows> mRows;
};

}  // namespace engine
