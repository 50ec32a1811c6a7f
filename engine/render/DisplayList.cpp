// Sections: comparing entries - the damaged region.
#include "engine/render/DisplayList.h"

#include <algorithm>
#include <cstring>

namespace engine {

// --- comparing entries --------------------------------------------------------------------------

namespace {

bool sameHomography(const Homography& a, const Homography& b) {
    return std::equal(a.h, a.h + 9, b.h);
}

bool sameAffine(const AffineTransform& a, const AffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

bool sameSprite(const PlacedSprite& a, const PlacedSprite& b) {
    return a.level == b.level && a.region == b.region && a.tint == b.tint &&
           sameAffine(a.toLevel, b.toLevel);
}

}  // namespace

bool sameDrawing(const DisplayEntry& a, const DisplayList& as, const DisplayEntry& b,
                 const DisplayList& bs) {
    if (a.kind != b.kind || a.blend != b.blend || a.opacity != b.opacity || a.opaque != b.opaque ||
        a.usesCopy != b.usesCopy || a.tint != b.tint || a.color != b.color ||
        a.textureSerial != b.textureSerial || a.textureVersion != b.textureVersion ||
        !(a.source == b.source) || !(a.clip == b.clip) || !(a.box == b.box)) {
        return false;
    }
    if (a.kind == DisplayEntry::Kind::Sprites) {
        if (a.spriteCount != b.spriteCount)
            return false;
        for (std::size_t i = 0; i < a.spriteCount; ++i) {
            if (!sameSprite(as.sprites[a.firstSprite + i], bs.sprites[b.firstSprite + i]))
                return false;
        }
        return true;
    }
    const QuadMapping &m = a.map, &n = b.map;
    return m.aligned == n.aligned && m.region == n.region && m.originX == n.originX &&
           m.originY == n.originY && sameHomography(m.toFrame, n.toFrame);
}

// --- the damaged region -------------------------------------------------------------------------

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A pixel outside every unmatched box is written by the same entries, in the same order, with
// the same pixels in both frames, so it keeps its value.
ListChange compareLists(const DisplayList& before, const DisplayList& now) {
    const auto& old = before.entries;
    const auto& cur = now.entries;
    std::size_t shorter = std::min(old.size(), cur.size());
    std::size_t head = 0;
    while (head < shorter && sameDrawing(old[head], before, cur[head], now))
        ++head;
    std::size_t tail = 0;
    while (tail < shorter - head &&
           sameDrawing(old[old.size() - 1 - tail], before, cur[cur.size() - 1 - tail], now)) {
        ++tail;
    }
    ListChange change;
    change.head = head;
    for (std::size_t i = head; i < old.size() - tail; ++i)
        change.damage = unite(change.damage, old[i].box);
    for (std::size_t i = head; i < cur.size() - tail; ++i)
        change.damage = unite(change.damage, cur[i].box);
    return change;
}

}  // namespace engine
