// The renderer's scene frames: the scene recorded as a display list, the rectangles of the frame
// that differ from the last one found, and only those cleared and composited.
//
// Sections: frames - the cached layer - painting entries - scaled copies.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/render/ContentRows.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledCopies.h"
#include "engine/scene/Node.h"

namespace engine {

// --- frames -------------------------------------------------------------------------------------

bool Renderer::renderScene(Node* root) {
    if (!mTarget)
        return false;
    if (mValid && root == mLastRoot && Node::sceneVersion() == mLastVersion)
        return false;
    resetClips();
    mList.clear();
    mInputs.clear();
    mSquares.clear();
    mCopiedHead = 0;
    // Without damage regions every frame is composited whole from its own list.
    mSharing = mHaveList && mDamageRegions;
    mShared = mSharedSprites = mSharedSquares = 0;
    mRecording = true;
    if (root)
        root->visit(*this, Mat4::identity());
    mRecording = false;
    resetClips();
    if (mSharing && mShared == mPrevious.entries.size()) {
        // Every entry is the last frame's at its place: the frame keeps its pixels and its list.
        mSharing = false;
        mDamage.clear();
        mLastHead = mShared;
        finishFrame(root);
        return true;
    }
    ownList();
    const PixelRect whole = frameRect();
    DamageRegion damage(whole);
    std::size_t head = 0;
    if (mHaveList && mDamageRegions) {
        ListChange change = compareLists(mPrevious, mList, mCopiedHead);
        damage = change.damage;
        damage.clipTo(whole);
        head = change.head;
        // Composited in parts or whole, most of the frame costs the same.
        if (damage.area() * 4 > areaOf(whole) * 3)
            damage = DamageRegion(whole);
    }
    mDamage = damage;
    if (!damage.isEmpty()) {
        mPaintingScene = true;
        bool fromLayer = keepLayer(head, damage);
        for (const PixelRect& part : damage)
            paintPart(part, fromLayer);
        mPaintingScene = false;
    }
    mLastHead = mHaveList && mDamageRegions ? head : 0;
    mInputs.resize(mList.entries.size());
    std::swap(mList, mPrevious);
    std::swap(mInputs, mPreviousInputs);
    std::swap(mSquares, mPreviousSquares);
    finishFrame(root);
    return true;
}

void Renderer::finishFrame(Node* root) {
    mHaveList = true;
    mLastRoot = root;
    mLastVersion = Node::sceneVersion();
    mValid = true;
    ++mFramesDrawn;
    dropStaleCopies();
}

// Composites one rectangle of the frame: the cached layer's pixels copied and the entries above
// it, or the clear colour and every entry.
void Renderer::paintPart(const PixelRect& part, bool fromLayer) {
    std::size_t first = 0;
    if (fromLayer) {
        // The unchanged first entries come from the layer: one copy instead of their composites.
        first = mLayerEntries;
        if (mLog) {
            logComposite(PIXMAN_OP_SRC,
                         logBits(mLayer->image(), mLayer.get(), nullptr, PIXMAN_FILTER_NEAREST,
                                 PIXMAN_REPEAT_NONE, false),
                         nullptr, 0, false, part.x0, part.y0, part);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, mLayer->image(), nullptr, mTarget->image(), part.x0,
                                 part.y0, 0, 0, part.x0, part.y0, part.x1 - part.x0,
                                 part.y1 - part.y0);
        mTarget->pixelsChanged();
        mLayerUsed = mFramesDrawn;
    } else {
        mClearPending = true;
        mClearArea = part;
    }
    for (std::size_t i = first; i < mList.entries.size(); ++i)
        paint(mList.entries[i], mList, part);
    prepareTarget(PixelRect{});
}

// --- the cached layer ---------------------------------------------------------------------------

// Whether this frame starts from the cached layer, made, grown or mended here. The layer is the
// frame as the first entries of the list leave it. Where one of those entries differs from the
// last frame's entry at its place (a button swelling under a dialog), the layer is composited
// again in that part only, so it stays right whatever changes under the top of the list. It is
// made, or grown, when the same first entries were shared by the last three lists (a steady
// backdrop under something that moves) and the change covers half the frame or more, or taken
// from the frame itself when something opens over the last frame's drawing (takeLayerFromFrame),
// and let go after a second without use, so a still screen does not keep a second frame.
bool Renderer::keepLayer(std::size_t head, const DamageRegion& damage) {
    constexpr std::uint64_t KEEP_FRAMES = 60;
    bool sized = mLayer && mLayer->getPixelsWide() == getFrameWidth() &&
                 mLayer->getPixelsHigh() == getFrameHeight();
    // Without the last frame's list there is nothing to mend the layer from.
    bool compared = mHaveList && mDamageRegions && mPrevious.entries.size() >= mLayerEntries &&
                    mList.entries.size() >= mLayerEntries;
    if (mLayer && (!sized || !compared || mLayerUsed + KEEP_FRAMES < mFramesDrawn))
        dropLayer();
    bool large = areaOf(frameRect()) >= mLayerMinPixels;
    bool taken = !mLayer && compared && large && takeLayerFromFrame();
    if (mLayer && !taken)
        mendLayer();
    bool steady = head > 0 && mLastHead >= head;
    if (mLayer && (!steady || head <= mLayerEntries))
        return true;
    // Made or grown only where the change is large: the making composites those entries over the
    // whole frame, at most twice what this frame would cost without it.
    if (!steady || !large || damage.area() * 2 < areaOf(frameRect()))
        return mLayer != nullptr;
    buildLayer(head);
    return mLayer != nullptr;
}

// Something opens over a screen (a dialog): the last frame's list, but for entries at its end
// that this list no longer has at their place (the button that opened it, hidden), is the start
// of this one, and differs from it in a small part only (a pulsing button). The frame as it
// stands, composited again where those entries differ or are gone, is then the layer of them:
// had for one copy instead of compositing the screen again under each frame of the dialog.
bool Renderer::takeLayerFromFrame() {
    const std::size_t shown = mPrevious.entries.size();
    if (shown == 0 || mList.entries.size() <= shown)
        return false;
    // The entries at the end drawn from other pictures than this list's at their places are
    // gone; one from the same picture changed (the pulsing button) and stays.
    std::size_t kept = shown;
    while (kept > 0) {
        const DisplayEntry &before = mPrevious.entries[kept - 1], &now = mList.entries[kept - 1];
        if ((before.kind == now.kind && before.given == now.given) ||
            sameDrawing(before, mPrevious, now, mList)) {
            break;
        }
        --kept;
    }
    if (kept == 0)
        return false;
    DamageRegion changed;
    for (std::size_t i = 0; i < shown; ++i) {
        const DisplayEntry& before = mPrevious.entries[i];
        if (i >= kept) {
            changed.add(before.box);
        } else if (!sameDrawing(before, mPrevious, mList.entries[i], mList)) {
            changed.add(before.box);
            changed.add(mList.entries[i].box);
        }
    }
    changed.clipTo(frameRect());
    if (changed.area() * 4 > areaOf(frameRect()))
        return false;
    // The copy below writes every pixel, so the layer's memory is not cleared first: clearing a
    // phone's frame (5 MB) cost the page as much as the copy.
    const std::size_t width = std::size_t(getFrameWidth()), height = std::size_t(getFrameHeight());
    mLayer = Texture::createWithPixels(
        getFrameWidth(), getFrameHeight(),
        PixelMemory(static_cast<std::uint32_t*>(std::malloc(width * height * 4))));
    if (!mLayer)
        return false;
    mLayer->setName("cached layer");
    const PixelRect whole = frameRect();
    if (mLog) {
        mLogIntoLayer = true;
        logComposite(PIXMAN_OP_SRC,
                     // The frame's pixels as they are now: the frame changes after the copy.
                     logBits(mTarget->image(), nullptr, nullptr, PIXMAN_FILTER_NEAREST,
                             PIXMAN_REPEAT_NONE, false),
                     nullptr, 0, false, 0, 0, whole);
        mLogIntoLayer = false;
    }
    pixman_image_composite32(PIXMAN_OP_SRC, mTarget->image(), nullptr, mLayer->image(), 0, 0, 0, 0,
                             0, 0, whole.x1, whole.y1);
    mLayer->pixelsChanged();
    mLayerEntries = kept;
    mLayerUsed = mFramesDrawn;
    repaintLayer(changed);
    return true;
}

// Composites the layer's entries again where they differ from the last frame's, entry by entry.
void Renderer::mendLayer() {
    DamageRegion changed;
    for (std::size_t i = 0; i < mLayerEntries; ++i) {
        const DisplayEntry &before = mPrevious.entries[i], &now = mList.entries[i];
        if (!sameDrawing(before, mPrevious, now, mList)) {
            changed.add(before.box);
            changed.add(now.box);
        }
    }
    changed.clipTo(frameRect());
    repaintLayer(changed);
}

// Composites the layer's entries of this frame's list into the layer, in those parts only.
void Renderer::repaintLayer(const DamageRegion& parts) {
    if (parts.isEmpty())
        return;
    std::swap(mTarget, mLayer);
    mLogIntoLayer = true;
    for (const PixelRect& part : parts) {
        mClearPending = true;
        mClearArea = part;
        for (std::size_t i = 0; i < mLayerEntries; ++i)
            paint(mList.entries[i], mList, part);
        prepareTarget(PixelRect{});
    }
    mLogIntoLayer = false;
    std::swap(mTarget, mLayer);
}

// Composites the list's first entries over the whole layer, as a whole frame would begin; a
// layer that holds fewer of them gets the rest on top.
void Renderer::buildLayer(std::size_t entries) {
    std::size_t from = mLayer ? mLayerEntries : 0;
    if (!mLayer) {
        mLayer = Texture::create(getFrameWidth(), getFrameHeight());
        if (!mLayer)
            return;
        mLayer->setName("cached layer");
    }
    std::swap(mTarget, mLayer);
    mLogIntoLayer = true;
    mClearPending = from == 0;
    mClearArea = frameRect();
    for (std::size_t i = from; i < entries; ++i)
        paint(mList.entries[i], mList, frameRect());
    prepareTarget(PixelRect{});
    mLogIntoLayer = false;
    std::swap(mTarget, mLayer);
    mLayerEntries = entries;
    mLayerUsed = mFramesDrawn;
}

void Renderer::dropLayer() {
    mLayer = nullptr;
    mLayerEntries = 0;
}

// --- the composite log ---------------------------------------------------------------------------

void Renderer::logFill(const PixelRect& rect, std::uint32_t color) {
    if (!mLog)
        return;
    LoggedCall call;
    call.kind = LoggedCall::Kind::Fill;
    call.intoLayer = mLogIntoLayer;
    call.rect = rect;
    call.color = color;
    mLog->push_back(std::move(call));
}

void Renderer::logComposite(pixman_op_t op, LoggedImage source, pixman_image_t* mask,
                            std::uint32_t maskColor, bool componentAlpha, int sourceX, int sourceY,
                            const PixelRect& rect) {
    LoggedCall call;
    call.intoLayer = mLogIntoLayer;
    call.op = op;
    call.source = std::move(source);
    if (mask && pixman_image_get_data(mask)) {
        call.mask = logBits(mask, nullptr, nullptr, PIXMAN_FILTER_NEAREST, PIXMAN_REPEAT_NONE,
                            componentAlpha);
    } else if (mask) {
        call.mask = logSolid(maskColor, componentAlpha);
    }
    call.sourceX = sourceX;
    call.sourceY = sourceY;
    call.rect = rect;
    mLog->push_back(std::move(call));
}

// --- painting entries ---------------------------------------------------------------------------

void Renderer::submit(const DisplayEntry& entry) {
    if (mRecording) {
        ownList();
        mList.entries.push_back(entry);
        return;
    }
    // Drawn by hand: the frame no longer holds what the last scene's list says.
    mHaveList = false;
    paint(entry, mDirect, frameRect());
    mDirect.clear();
}

// The entry a draw fills in place (in the frame's list while a scene is visited), then commits
// or drops: an entry is the size of a few cache lines, and a frame records thousands.
DisplayEntry& Renderer::newEntry() {
    if (mRecording)
        ownList();
    DisplayList& list = mRecording ? mList : mDirect;
    return list.entries.emplace_back();
}

void Renderer::dropEntry() {
    DisplayList& list = mRecording ? mList : mDirect;
    list.entries.pop_back();
}

void Renderer::commitEntry() {
    if (mRecording)
        return;
    mHaveList = false;
    paint(mDirect.entries.back(), mDirect, frameRect());
    mDirect.clear();
}

Renderer::QuadInput Renderer::quadInput(const Quad& quad, const Mat4& transform,
                                        const PixelRect& clip) {
    static_assert(
        sizeof(QuadInput) == sizeof(Mat4) + 2 * sizeof(Rect) + 5 * 8 + sizeof(PixelRect) + 2 * 4,
        "an entry's input has no padding");
    QuadInput in;
    in.transform = transform;
    in.source = quad.source;
    in.rect = quad.rect;
    in.texture = quad.texture;
    in.serial = quad.texture->getSerial();
    in.version = quad.texture->getVersion();
    in.clip = clip;
    in.color = quadColor(quad);
    in.flags = quadFlags(quad);
    return in;
}

namespace {

// Whether two runs of bytes agree, read as 32-bit words: a frame compares hundreds of inputs, each
// too short for a library call to pay. Words no wider than the floats and counts the inputs are
// made of let each read take its value straight from the write that made it.
template <std::size_t... WORD>
bool sameWordsAt(const unsigned char* a, const unsigned char* b, std::index_sequence<WORD...>) {
    auto word = [](const unsigned char* p, std::size_t i) {
        std::uint32_t w;
        std::memcpy(&w, p + 4 * i, 4);
        return w;
    };
    return ((word(a, WORD) ^ word(b, WORD)) | ...) == 0;
}

template <std::size_t BYTES>
bool sameWords(const void* a, const void* b) {
    static_assert(BYTES % 4 == 0, "whole words");
    return sameWordsAt(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b),
                       std::make_index_sequence<BYTES / 4>());
}

}  // namespace

// The entry at the next place of the last frame's list, when it was drawn from the same input:
// its mapping, its coverage and any tinted copy are what they were, as the design mapping and the
// frame size have not changed since (either change lets the list go). The squares a batch was
// given are compared by its caller.
const DisplayEntry* Renderer::lastEntryFrom(const QuadInput& input) const {
    constexpr std::size_t COMPARED = offsetof(QuadInput, firstSquare);
    std::size_t at = recordedEntries();
    if (!mRecording || !mHaveList || at >= mPreviousInputs.size() ||
        !sameWords<COMPARED>(&mPreviousInputs[at], &input)) {
        return nullptr;
    }
    return &mPrevious.entries[at];
}

// While the list is still the last one's, taking its next entry is counting it; otherwise the
// entry is copied, a batch's squares with it.
void Renderer::takeLastEntry() {
    std::size_t at = recordedEntries();
    const DisplayEntry& last = mPrevious.entries[at];
    const QuadInput& input = mPreviousInputs[at];
    const bool batch = last.kind == DisplayEntry::Kind::Sprites;
    if (mSharing) {
        ++mShared;
        if (batch) {
            mSharedSprites = last.firstSprite + last.spriteCount;
            mSharedSquares = std::size_t(input.firstSquare + input.squares);
        }
        return;
    }
    DisplayEntry& entry = mList.entries.emplace_back(last);
    mInputs.resize(at);
    QuadInput& in = mInputs.emplace_back(input);
    if (batch) {
        const auto placed = mPrevious.sprites.begin() + std::ptrdiff_t(last.firstSprite);
        entry.firstSprite = mList.sprites.size();
        mList.sprites.insert(mList.sprites.end(), placed,
                             placed + std::ptrdiff_t(last.spriteCount));
        const auto given = mPreviousSquares.begin() + std::ptrdiff_t(input.firstSquare);
        in.firstSquare = mSquares.size();
        mSquares.insert(mSquares.end(), given, given + std::ptrdiff_t(input.squares));
    }
    if (mCopiedHead == at)
        ++mCopiedHead;
}

void Renderer::ownList() {
    if (!mSharing)
        return;
    mSharing = false;
    const auto shared = std::ptrdiff_t(mShared);
    mList.entries.assign(mPrevious.entries.begin(), mPrevious.entries.begin() + shared);
    mList.sprites.assign(mPrevious.sprites.begin(),
                         mPrevious.sprites.begin() + std::ptrdiff_t(mSharedSprites));
    mInputs.assign(mPreviousInputs.begin(), mPreviousInputs.begin() + shared);
    mSquares.assign(mPreviousSquares.begin(),
                    mPreviousSquares.begin() + std::ptrdiff_t(mSharedSquares));
    mCopiedHead = mShared;
}

// Whether a quad's input would be `last`, told without making it: the same bytes field by field.
bool Renderer::sameQuadInput(const QuadInput& last, const Quad& quad, const Mat4& transform,
                             const PixelRect& clip) {
    return last.flags == quadFlags(quad) && last.color == quadColor(quad) &&
           last.texture == quad.texture && last.serial == quad.texture->getSerial() &&
           last.version == quad.texture->getVersion() && last.clip == clip &&
           sameWords<sizeof(Rect)>(&last.source, &quad.source) &&
           sameWords<sizeof(Rect)>(&last.rect, &quad.rect) &&
           sameWords<sizeof(Mat4)>(&last.transform, &transform) && last.squares == 0;
}

// A quad drawn from the same input as the entry at its place in the last list takes that entry
// again. One with a steady tint looks its copy up again, which also keeps it for the frames to
// come; one that had none may get one now.
bool Renderer::reuseQuad(const Quad& quad, const Mat4& transform) {
    std::size_t at = recordedEntries();
    if (!mRecording || !mHaveList || at >= mPreviousInputs.size() ||
        !sameQuadInput(mPreviousInputs[at], quad, transform, mClips.back())) {
        return false;
    }
    const DisplayEntry* last = &mPrevious.entries[at];
    bool mayCopy =
        last->kind == DisplayEntry::Kind::Quad && quad.steadyTint && quad.color != Color3B::WHITE;
    if (mayCopy && (!last->usesCopy || tintedCopy(quad.texture, quad.color) != last->drawn))
        return false;
    takeLastEntry();
    return true;
}

// Composites the part of the entry inside the area.
void Renderer::paint(const DisplayEntry& entry, const DisplayList& list, const PixelRect& area) {
    PixelRect part = entry.box.intersection(area);
    if (part.isEmpty())
        return;
    if (entry.kind == DisplayEntry::Kind::Sprites) {
        paintSprites(entry, list, part);
        return;
    }
    Mapping map = entry.map;
    map.region = part;
    if (entry.kind == DisplayEntry::Kind::Flat) {
        drawFlat(map, entry.color, entry.blend);
        return;
    }
    const PixelRect& src = entry.source;
    pixman_image_t* image = entry.drawn->subImage(src.x0, src.y0, src.x1 - src.x0, src.y1 - src.y0);
    if (image == nullptr || paintContentStrips(entry, part, image))
        return;
    paintQuad(entry, part, image);
}

// Composites the part of a quad entry from its source image (or the copy of its samples).
void Renderer::paintQuad(const DisplayEntry& entry, const PixelRect& part, pixman_image_t* image) {
    Mapping map = entry.map;
    map.region = part;
    int sourceX = 0, sourceY = 0;
    pixman_transform_t applied;
    bool transformed = false;
    if (!setSourceTransform(image, map, sourceX, sourceY, applied, transformed))
        return;
    if (transformed && map.aligned && mPaintingScene) {
        if (const Texture* copy = scaledCopy(entry, part, image)) {
            pixman_image_t* samples = copy->image();
            pixman_image_set_transform(samples, nullptr);
            pixman_image_set_filter(samples, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_set_repeat(samples, PIXMAN_REPEAT_NONE);
            LoggedImage logged;
            if (mLog) {
                logged = logBits(samples, copy, nullptr, PIXMAN_FILTER_NEAREST, PIXMAN_REPEAT_NONE,
                                 false);
            }
            composite(map, samples, part.x0 - entry.box.x0, part.y0 - entry.box.y0, entry.tint,
                      entry.opacity, entry.blend, entry.opaque, mLog ? &logged : nullptr);
            return;
        }
    }
    LoggedImage logged;
    if (mLog) {
        logged = logBits(image, entry.drawn, transformed ? &applied : nullptr,
                         PIXMAN_FILTER_BILINEAR, PIXMAN_REPEAT_PAD, false);
    }
    composite(map, image, sourceX, sourceY, entry.tint, entry.opacity, entry.blend, entry.opaque,
              mLog ? &logged : nullptr);
}

// A large part of a scaled quad that is not opaque, in strips of frame rows: each strip over
// the frame columns whose bilinear samples can reach a source pixel that is not zero in the
// source rows the strip samples; the rest of the strip would composite zeros, which leave the
// frame as it was (over, add, and the fade and tint masks all keep a pixel under zero). The
// bounds are widened by a source pixel and a frame pixel each way against rounding, and a span
// that reaches the source's edge runs to the part's edge (the edges repeat outwards). False when
// the quad is composited whole: opaque, turned, small, or with little of it zero.
bool Renderer::paintContentStrips(const DisplayEntry& entry, const PixelRect& part,
                                  pixman_image_t* image) {
    constexpr std::size_t SMALLEST = 128 * 128;
    constexpr int STRIP = 32;
    const double* m = entry.map.toFrame.h;
    if (!mSkipZeroColumns || entry.opaque || !entry.map.aligned || m[1] != 0 || m[3] != 0 ||
        m[6] != 0 || m[7] != 0 || !(m[0] != 0) || !(m[4] != 0) || !(m[8] > 0) ||
        areaOf(part) < SMALLEST) {
        return false;
    }
    if (!mContentRows)
        mContentRows = std::make_unique<ContentRows>();
    const ContentRows::Rows& rows = mContentRows->rowsOf(*entry.drawn, entry.source, mFramesDrawn);
    if (!rows.sparse)
        return false;
    const int w = entry.source.x1 - entry.source.x0, h = entry.source.y1 - entry.source.y0;
    // Frame x = (m0 u + m2) / m8, frame y = (m4 v + m5) / m8 for source point (u, v).
    auto sourceV = [&](double y) { return (y * m[8] - m[5]) / m[4]; };
    auto frameX = [&](double u) { return (m[0] * u + m[2]) / m[8]; };
    for (int y0 = part.y0; y0 < part.y1; y0 += STRIP) {
        const int y1 = std::min(part.y1, y0 + STRIP);
        double va = sourceV(y0), vb = sourceV(y1);
        int lo = int(std::floor(std::min(va, vb) - 0.5)) - 1;
        int hi = int(std::floor(std::max(va, vb) + 0.5)) + 1;
        lo = std::clamp(lo, 0, h - 1);
        hi = std::clamp(hi, 0, h - 1);
        int first = w, last = -1;
        for (int r = lo; r <= hi; ++r) {
            first = std::min(first, rows.first[std::size_t(r)]);
            last = std::max(last, rows.last[std::size_t(r)]);
        }
        if (last < first)
            continue;
        // Source column c is sampled from u in [c - 0.5, c + 1.5).
        int x0 = part.x0, x1 = part.x1;
        double ua = frameX(first - 1.5), ub = frameX(last + 2.5);
        double left = std::floor(std::min(ua, ub)) - 1, right = std::ceil(std::max(ua, ub)) + 1;
        bool reachesLow = first == 0, reachesHigh = last == w - 1;
        // Which frame side a source edge lies on depends on the flip.
        bool lowOnLeft = m[0] > 0;
        if (!(lowOnLeft ? reachesLow : reachesHigh))
            x0 = int(std::clamp(left, double(part.x0), double(part.x1)));
        if (!(lowOnLeft ? reachesHigh : reachesLow))
            x1 = int(std::clamp(right, double(part.x0), double(part.x1)));
        if (x1 > x0)
            paintQuad(entry, PixelRect{x0, y0, x1, y1}, image);
    }
    return true;
}

// --- scaled copies ------------------------------------------------------------------------------

// The copy of a still scaled quad's samples to composite the part from; null to sample it.
// `image` has the quad's transform set.
const Texture* Renderer::scaledCopy(const DisplayEntry& entry, const PixelRect& part,
                                    pixman_image_t* image) {
    constexpr std::size_t MOST_PIXELS = 3000000;
    std::size_t limit = mScaledCopyMax == TWO_FRAMES
                            ? std::min(2 * areaOf(frameRect()), MOST_PIXELS)
                            : mScaledCopyMax;
    if (limit == 0)
        return nullptr;
    if (!mScaledCopies)
        mScaledCopies = std::make_unique<ScaledCopies>();
    mScaledCopies->setMaxPixels(limit);
    return mScaledCopies->copyFor(entry, part, image, entry.box.x0 - entry.map.originX,
                                  entry.box.y0 - entry.map.originY, mFramesDrawn);
}

std::size_t Renderer::getScaledCopies() const {
    return mScaledCopies ? mScaledCopies->count() : 0;
}

std::size_t Renderer::getScaledCopyPixels() const {
    return mScaledCopies ? mScaledCopies->pixels() : 0;
}

}  // namespace engine
