#pragma once
// The CPU renderer: composites textured quads with pixman into a premultiplied ARGB32 frame.
// Nodes draw in design points (origin bottom-left) through their node-to-world transform; the
// renderer maps design points onto frame pixels (origin top-left) with the director's
// cover-and-crop scale and offset. A transform with a 3D rotation is seen in perspective from an
// eye above the centre of the visible area. Each quad is composited only over its own pixels
// (its bounding box clipped to the frame and the clip stack); what lies outside costs nothing.
// A scene's frame is first recorded as a display list; only the few rectangles where it differs
// from the last frame's list are cleared and composited again, with exactly the pixels of a whole
// redraw.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Matrix.h"
#include "engine/base/Ref.h"
#include "engine/render/CompositeLog.h"
#include "engine/render/DamageRegion.h"
#include "engine/render/DisplayList.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture.h"

namespace engine {

class Node;
class BandWorkers;
class ScaledCopies;
class ContentRows;

class Renderer {
public:
    // A renderer with its own frame (allocated by setFrameSize).
    Renderer();
    // A renderer that draws into the given texture (render targets).
    explicit Renderer(Texture* target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- frame set-up ------------------------------------------------------------------------
    // Allocates a frame of the size (cleared to the clear colour); keeps the design mapping.
    bool setFrameSize(int width, int height);
    int getFrameWidth() const;
    int getFrameHeight() const;
    // A design point p lands on frame pixel (p.x * scale.x + offset.x,
    // frameHeight - (p.y * scale.y + offset.y)). The director's cover-and-crop gives one scale
    // and offset = -visibleOrigin * scale.
    void setDesignMapping(float scale, Vec2 offset) {
        setDesignMapping(Vec2(scale, scale), offset);
    }
    void setDesignMapping(Vec2 scale, Vec2 offset);
    Vec2 getDesignScale() const { return mScale; }
    Vec2 getDesignOffset() const { return mOffset; }
    // The design rectangle the frame shows.
    Rect getVisibleRect() const;
    void setClearColor(Color4B straight);

    // --- frames ------------------------------------------------------------------------------
    // Clears and draws the whole scene. Does nothing and returns false when the scene graph has
    // not changed (Node::sceneVersion) and neither root nor set-up did since the last frame.
    bool renderScene(Node* root);
    // Makes the next renderScene draw the whole frame even when nothing changed.
    void invalidate() {
        mValid = false;
        mHaveList = false;
    }
    // The rectangles of frame pixels the last frame drawn composited (none when its list matched
    // the one before); the rest of the frame kept its pixels.
    const DamageRegion& lastDamage() const { return mDamage; }
    // Off: every renderScene composites the whole frame (for comparisons).
    void setDamageRegions(bool on) {
        mDamageRegions = on;
        mHaveList = false;
    }
    std::uint64_t getFramesDrawn() const { return mFramesDrawn; }
    // While set, every fill and composite of the frames drawn is appended to the log (null:
    // none), for benchmarks that issue the same work straight to pixman.
    void setCompositeLog(CompositeLog* log) { mLog = log; }
    // The display list of the last frame drawn.
    const DisplayList& lastList() const { return mPrevious; }
    // The cached layer costs a second frame of memory; it is kept only for frames of at least
    // this many pixels, where compositing a whole frame again costs milliseconds (phones).
    void setCachedLayerMinPixels(std::size_t pixels) { mLayerMinPixels = pixels; }
    // The entries of the list the cached layer holds (0: none is kept).
    std::size_t getCachedLayerEntries() const { return mLayer ? mLayerEntries : 0; }
    // A scene's scaled quads that hold still are composited from copies of their samples
    // (ScaledCopies.h), of at most this many pixels in all; 0, the default, turns them off, so a
    // renderer keeps no pixels beyond its frame and cached layer unless asked. TWO_FRAMES
    // is twice the frame's pixels (a backdrop and a picture frame over it), at most 3,000,000
    // (12 MB): a larger frame keeps its backdrop in the cached layer. The page's renderers,
    // on one thread, use it.
    static constexpr std::size_t TWO_FRAMES = std::size_t(-1);
    void setScaledCopyMaxPixels(std::size_t pixels) { mScaledCopyMax = pixels; }
    // A large scaled quad that is not opaque is composited in strips of frame rows, each over
    // only the columns whose samples can reach a pixel that is not zero (ContentRows.h): a
    // cut-out picture popping in costs the pixels of its figure, not of its box. The same pixels
    // either way; off by default, on for the page's renderers.
    void setZeroColumnsSkipped(bool on) { mSkipZeroColumns = on; }
    // The scaled copies kept and their pixels.
    std::size_t getScaledCopies() const;
    std::size_t getScaledCopyPixels() const;

    // --- drawing -----------------------------------------------------------------------------
    // Starts a frame by hand (render targets): no clip, cleared to the clear colour.
    void beginFrame();
    void clear();
    void clear(Color4B straight);
    void drawQuad(const Quad& quad, const Mat4& transform);
    // Many turned squares of one small texture (at most SPRITE_BATCH_MAX_SIDE pixels a side),
    // sampled bilinearly from a copy with a border (and halved copies for squares
    // drawn much smaller than the texture), without pixman: particles. Larger textures and
    // tilted transforms draw each square as a quad.
    static constexpr int SPRITE_BATCH_MAX_SIDE = 512;
    void drawSprites(const Texture* texture, const SpriteInstance* sprites, std::size_t count,
                     const Mat4& transform, BlendMode blend);
    // Threads that share a large batch, each drawing a band of rows (1: the calling thread
    // alone). Starts at the hardware's threads, at most 4. The pixels do not depend on it.
    void setBatchThreads(int threads);
    int getBatchThreads() const { return mBatchThreads; }
    // A rectangle of one colour (straight alpha), in the node's space.
    void drawSolidRect(const Rect& rect, const Mat4& transform, Color4B color,
                       BlendMode blend = BlendMode::Normal);
    // Limits drawing to a rectangle of a node's space (its frame-pixel bounds) until popClip;
    // clips nest by intersection.
    void pushClip(const Rect& rect, const Mat4& transform);
    void popClip();
    std::size_t getClipDepth() const { return mClips.size() - 1; }
    PixelRect getClipRect() const { return mClips.back(); }

    // --- the frame ---------------------------------------------------------------------------
    Texture* getFramebuffer() const { return mTarget.get(); }
    const std::uint32_t* pixels() const;
    int getStride() const;

    // Counts since construction, for tests and benchmarks.
    struct Stats {
        std::uint64_t quadsDrawn = 0;    // quads that reached pixman
        std::uint64_t quadsSkipped = 0;  // quads outside the frame or clip, behind the eye, empty
    };
    const Stats& getStats() const { return mStats; }

private:
    using Mapping = QuadMapping;
    bool sourceToFrame(const Rect& rect, float sourceWidth, float sourceHeight, bool flipX,
                       bool flipY, const Mat4& transform, bool planar, Homography& toFrame) const;
    bool mapQuad(const Rect& rect, float sourceWidth, float sourceHeight, bool flipX, bool flipY,
                 const Mat4& transform, Mapping& out) const;
    bool setSourceTransform(pixman_image_t* source, const Mapping& map, int& sourceX, int& sourceY,
                            pixman_transform_t& applied, bool& transformed) const;
    void composite(const Mapping& map, pixman_image_t* source, int sourceX, int sourceY,
                   Color3B tint, std::uint8_t opacity, BlendMode blend, bool opaque,
                   const LoggedImage* logged);
    void logFill(const PixelRect& rect, std::uint32_t color);
    void logSprites(const PlacedSprite* placed, std::size_t count, const PixelRect& area,
                    bool additive);
    void logComposite(pixman_op_t op, LoggedImage source, pixman_image_t* mask,
                      std::uint32_t maskColor, bool componentAlpha, int sourceX, int sourceY,
                      const PixelRect& rect);
    void drawFlat(const Mapping& map, std::uint32_t premultiplied, BlendMode blend);
    // Recorded into the frame's list while a scene is visited, composited at once otherwise.
    void submit(const DisplayEntry& entry);
    DisplayEntry& newEntry();
    void dropEntry();
    void commitEntry();
    // All that decides an entry (a quad, a one-colour rectangle, a batch with its squares given
    // beside it), without padding, so two are compared byte for byte (a float that compares equal
    // but differs in its bits only makes the entry be worked out again).
    struct QuadInput {
        Mat4 transform;
        Rect source, rect;
        const Texture* texture = nullptr;
        std::uint64_t serial = 0, version = 0;
        PixelRect clip;
        std::uint32_t color = 0;    // tint and opacity
        std::uint32_t flags = 0;    // what drew it, blend, flips, steady tint; 0: nothing recorded
        std::uint64_t squares = 0;  // batches: the squares given
        // Batches: where their squares start in the list's store of squares given. Not compared:
        // an earlier batch of another size moves it.
        std::uint64_t firstSquare = 0;
    };
    static constexpr std::uint32_t QUAD_INPUT = 1, RECT_INPUT = 1 << 11, BATCH_INPUT = 1 << 12;
    static QuadInput quadInput(const Quad& quad, const Mat4& transform, const PixelRect& clip);
    static std::uint32_t quadColor(const Quad& quad) {
        return std::uint32_t(quad.color.r) | std::uint32_t(quad.color.g) << 8 |
               std::uint32_t(quad.color.b) << 16 | std::uint32_t(quad.opacity) << 24;
    }
    static std::uint32_t quadFlags(const Quad& quad) {
        return QUAD_INPUT | std::uint32_t(quad.blend) << 1 | std::uint32_t(quad.flipX) << 8 |
               std::uint32_t(quad.flipY) << 9 | std::uint32_t(quad.steadyTint) << 10;
    }
    static bool sameQuadInput(const QuadInput& last, const Quad& quad, const Mat4& transform,
                              const PixelRect& clip);
    bool reuseQuad(const Quad& quad, const Mat4& transform);
    // The last frame's entry at the place of the next one, when it was drawn from this input.
    const DisplayEntry* lastEntryFrom(const QuadInput& input) const;
    // The last frame's entry at the place of the next one taken again, with its squares.
    void takeLastEntry();
    // Entries recorded so far this frame, shared with the last list or not.
    std::size_t recordedEntries() const { return mSharing ? mShared : mList.entries.size(); }
    // Copies the entries shared with the last list into this frame's: the list differs from here.
    void ownList();
    void paint(const DisplayEntry& entry, const DisplayList& list, const PixelRect& area);
    void paintPart(const PixelRect& part, bool fromLayer);
    // What every scene frame ends with, whether it composited or not.
    void finishFrame(Node* root);
    bool keepLayer(std::size_t head, const DamageRegion& damage);
    void buildLayer(std::size_t entries);
    bool takeLayerFromFrame();
    void mendLayer();
    void repaintLayer(const DamageRegion& parts);
    void dropLayer();
    void paintSprites(const DisplayEntry& entry, const DisplayList& list, const PixelRect& area);
    const Texture* scaledCopy(const DisplayEntry& entry, const PixelRect& part,
                              pixman_image_t* image);
    void paintQuad(const DisplayEntry& entry, const PixelRect& part, pixman_image_t* image);
    bool paintContentStrips(const DisplayEntry& entry, const PixelRect& part,
                            pixman_image_t* image);
    PixelRect frameRect() const { return {0, 0, getFrameWidth(), getFrameHeight()}; }
    void prepareTarget(const PixelRect& overwritten);
    const Texture* tintedCopy(const Texture* texture, Color3B tint);
    void dropStaleCopies();
    static void repeatEdges(SpriteLevels::Level& level);
    const SpriteLevels* spriteLevels(const Texture* texture);
    bool placeSprite(const SpriteLevels& levels, const SpriteInstance& sprite,
                     const AffineTransform& nodeToFrame, PlacedSprite& out) const;
    pixman_image_t* coverageMask(const Mapping& map, std::uint32_t value, bool componentAlpha);
    pixman_image_t* solidImage(std::uint32_t argb, bool componentAlpha);
    void resetClips();

    RefPtr<Texture> mTarget;
    Vec2 mScale{1, 1};
    Vec2 mOffset;
    std::uint32_t mClearColor = 0xff000000;
    std::vector<PixelRect> mClips;
    // Backing memory of the coverage masks of turned quads (component-alpha and A8).
    std::vector<std::uint32_t> mScratch, mScratchA8;
    std::unordered_map<std::uint64_t, pixman_image_t*> mSolids;
    // Tinted copies of textures drawn with a steady tint, by texture and tint.
    struct Tinted {
        RefPtr<Texture> source, copy;
        std::uint64_t version = 0, lastFrame = 0;
    };
    std::map<std::pair<const Texture*, std::uint32_t>, Tinted> mTinted;
    std::map<const Texture*, SpriteLevels> mSpriteLevels;
    int mBatchThreads = 1;
    std::unique_ptr<BandWorkers> mWorkers;
    // renderScene clears only when the first thing drawn does not cover the whole area drawn.
    bool mClearPending = false;
    PixelRect mClearArea;
    // This frame's list while it is recorded, the last frame's, and a scratch list for drawing
    // outside a scene.
    DisplayList mList, mPrevious, mDirect;
    // What made each quad entry of the two lists (flags 0 for other entries), by index: a quad
    // drawn from the same input as the entry at its place last frame takes a copy of that entry.
    std::vector<QuadInput> mInputs, mPreviousInputs;
    // How many first entries of this frame's list are such copies, each at its own place: the
    // comparison with the last list starts after them.
    std::size_t mCopiedHead = 0;
    // The squares each batch of the two lists was given, in the order of their entries.
    std::vector<SpriteInstance> mSquares, mPreviousSquares;
    // While every entry recorded so far is a copy of the last list's at its place, none is
    // copied: the list is the last one's first mShared entries (with their first mSharedSprites
    // squares placed and mSharedSquares given) until an entry differs. A frame that draws the
    // same thus copies nothing and compares nothing but the inputs.
    bool mSharing = false;
    std::size_t mShared = 0, mSharedSprites = 0, mSharedSquares = 0;
    bool mRecording = false;
    // mPrevious describes the frame's pixels.
    bool mHaveList = false;
    bool mDamageRegions = true;
    DamageRegion mDamage;
    // The cached layer: the frame as the first mLayerEntries entries of the list leave it, mended
    // where they change, so a changed part starts from a copy of it instead of compositing them
    // again. mLastHead: the entries the last two lists shared from the start.
    RefPtr<Texture> mLayer;
    std::size_t mLayerEntries = 0, mLastHead = 0;
    std::uint64_t mLayerUsed = 0;
    std::size_t mLayerMinPixels = 1500000;
    CompositeLog* mLog = nullptr;
    bool mLogIntoLayer = false;
    std::unique_ptr<ScaledCopies> mScaledCopies;
    std::size_t mScaledCopyMax = 0;
    std::unique_ptr<ContentRows> mContentRows;
    bool mSkipZeroColumns = false;
    // Set while a scene's frame is composited: only its quads have copies made.
    bool mPaintingScene = false;

    bool mValid = false;
    Node* mLastRoot = nullptr;
    std::uint64_t mLastVersion = 0;
    std::uint64_t mFramesDrawn = 0;
    Stats mStats;
};

}  // namespace engine
