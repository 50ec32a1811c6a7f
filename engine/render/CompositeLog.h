#pragma once
// What a frame asked of pixman, call by call, for benchmarks that issue exactly the same work
// straight to pixman: every fill and composite the renderer made, with the source and mask as
// they were set up (pixels, transform, filter, repeat), and the squares of sprite batches, which
// the renderer rasterises itself, as the composites pixman would need for them.
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"

namespace engine {

struct LoggedImage {
    enum class Kind : std::uint8_t { None, Bits, Solid };
    Kind kind = Kind::None;
    // Bits: the pixels of `owner` (kept alive) or of `copy` (coverage masks, which the renderer
    // reuses), of the pixman format given.
    RefPtr<Texture> owner;
    std::vector<std::uint32_t> copy;
    const std::uint32_t* bits = nullptr;
    pixman_format_code_t format = PIXMAN_a8r8g8b8;
    int width = 0, height = 0, stride = 0;
    bool transformed = false;
    pixman_transform_t transform{};
    pixman_filter_t filter = PIXMAN_FILTER_NEAREST;
    pixman_repeat_t repeat = PIXMAN_REPEAT_NONE;
    bool componentAlpha = false;
    // Solid: premultiplied ARGB.
    std::uint32_t color = 0;
};

struct LoggedCall {
    enum class Kind : std::uint8_t { Fill, Composite };
    Kind kind = Kind::Composite;
    // Into the frame, or into the renderer's cached layer while it is made.
    bool intoLayer = false;
    // A square of a sprite batch, which the renderer rasterises itself rather than through pixman.
    bool square = false;
    pixman_op_t op = PIXMAN_OP_OVER;
    LoggedImage source, mask;
    int sourceX = 0, sourceY = 0, maskX = 0, maskY = 0;
    // Fill: the rectangle and its colour; composite: the destination rectangle.
    PixelRect rect;
    std::uint32_t color = 0;
};

using CompositeLog = std::vector<LoggedCall>;

// A logged copy of a bits image's set-up: its pixels shared with `owner`, or copied when it
// has none.
LoggedImage logBits(pixman_image_t* image, const Texture* owner,
                    const pixman_transform_t* transform, pixman_filter_t filter,
                    pixman_repeat_t repeat, bool componentAlpha);
LoggedImage logSolid(std::uint32_t color, bool componentAlpha);

// A pixman image made from a logged one, as the renderer had set it up; null for none.
pixman_image_t* makeLoggedImage(const LoggedImage& image);

}  // namespace engine
