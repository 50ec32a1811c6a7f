// The renderer's scene frames: the scene recorded as a display list, the part of the frame that
// differs from the last one found, and only that part cleared and composited.
//
// Sections: frames - painting entries.
#include <pixman.h>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {
std::size_t areaOf(const PixelRect& r) {
    return r.isEmpty() ? 0 : std::size_t(r.x1 - r.x0) * std::size_t(r.y1 - r.y0);
}
}  // namespace

// --- frames -------------------------------------------------------------------------------------

bool Renderer::renderScene(Node* root) {
    if (!mTarget)
        return false;
    if (mValid && root == mLastRoot && Node::sceneVersion() == mLastVersion)
        return false;
    resetClips();
    mList.clear();
    mRecording = true;
    if (root)
        root->visit(*this, Mat4::identity());
    mRecording = false;
    resetClips();
    const PixelRect whole = frameRect();
    PixelRect damage = whole;
    if (mHaveList && mDamageRegions) {
        damage = damageBetween(mPrevious, mList).intersection(whole);
        // Composited in parts or whole, most of the frame costs the same.
        if (areaOf(damage) * 4 > areaOf(whole) * 3)
            damage = whole;
    }
    mDamage = damage.isEmpty() ? PixelRect{} : damage;
    if (!damage.isEmpty()) {
        mClearPending = true;
        mClearArea = damage;
        for (const DisplayEntry& entry : mList.entries)
            paint(entry, mList, damage);
        prepareTarget(PixelRect{});
    }
    std::swap(mList, mPrevious);
    mHaveList = true;
    mLastRoot = root;
    mLastVersion = Node::sceneVersion();
    mValid = true;
    ++mFramesDrawn;
    dropStaleCopies();
    return true;
}

// --- painting entries ---------------------------------------------------------------------------

void Renderer::submit(const DisplayEntry& entry) {
    if (mRecording) {
        mList.entries.push_back(entry);
        return;
    }
    // Drawn by hand: the frame no longer holds what the last scene's list says.
    mHaveList = false;
    paint(entry, mDirect, frameRect());
    mDirect.clear();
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
    int sourceX = 0, sourceY = 0;
    if (image == nullptr || !setSourceTransform(image, map, sourceX, sourceY))
        return;
    composite(map, image, sourceX, sourceY, entry.tint, entry.opacity, entry.blend, entry.opaque);
}

}  // namespace engine
