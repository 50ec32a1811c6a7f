/*
 * Finds where the non-zero pixels of each row begin and end and keeps the answer between frames. A
 * request stamps its entry with the frame number, and the pixels are scanned again only when
 * serial, version or rectangle differ. dropStale() compares those stamps, so both need the same
 * frame counter.
 */
#include "engine/render/ContentRows.h"

#include <iterator>

namespace engine {

namespace {
constexpr std::uint64_t KEEP_FRAMES = 300;

// Two keys may collide; rowsOf() compares the serial and rectangle too, so a collision costs a new
// scan, not a wrong answer.
std::uint64_t keyOf(std::uint64_t serial, const PixelRect& source) {
    std::uint64_t h = serial * 0x9e3779b97f4a7c15ull;
    for (int v : {source.x0, source.y0, source.x1, source.y1})
        h = (h ^ std::uint32_t(v)) * 1099511628211ull;
    return h;
}
}  // namespace

const ContentRows::Rows& ContentRows::rowsOf(const Texture& texture, const PixelRect& source,
                                             std::uint64_t frame) {
    Rows& rows = mRows[keyOf(texture.getSerial(), source)];
    rows.lastFrame = frame;
    if (rows.serial == texture.getSerial() && rows.version == texture.getVersion() &&
        rows.source == source) {
        return rows;
    }
    const int w = source.x1 - source.x0, h = source.y1 - source.y0;
    rows.serial = texture.getSerial();
    rows.source = source;
    rows.first.assign(std::size_t(h), 0);
    rows.last.assign(std::size_t(h), -1);
    const std::uint32_t* pixels = texture.pixels();
    // Read after the pixels are made: a picture decoded when first drawn changes its version.
    rows.version = texture.getVersion();
    const std::size_t stride = std::size_t(texture.getStride()) / 4;
    std::size_t covered = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels + std::size_t(source.y0 + y) * stride + source.x0;
        int first = 0, last = w - 1;
        while (first < w && row[first] == 0)
            ++first;
        // Stopping at first keeps a row of zeros from running below column 0.
        while (last >= first && row[last] == 0)
            --last;
        // A row of zeros only moves neither end of the spans it is taken with.
        if (first == w)
            last = -1;
        rows.first[std::size_t(y)] = first;
        rows.last[std::size_t(y)] = last;
        if (last >= first)
            covered += std::size_t(last - first + 1);
    }
    // Three quarters in whole numbers: of 1000 pixels, 750 covered is sparse and 751 is not.
    rows.sparse = covered * 4 <= std::size_t(w) * std::size_t(h) * 3;
    return rows;
}

void ContentRows::dropStale(std::uint64_t frame) {
    // Adding to the stamp, rather than subtracting from the frame, avoids unsigned wrap in the
    // first 300 frames.
    for (auto it = mRows.begin(); it != mRows.end();)
        it = it->second.lastFrame + KEEP_FRAMES < frame ? mRows.erase(it) : std::next(it);
}

}  // namespace engine
