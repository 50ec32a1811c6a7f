// Sections: comparing entries - the damaged region.
#include "engine/render/DisplayList.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    // The box first: most entries that differ lie elsewhere.
    if (!(a.box == b.box) || a.kind != b.kind || a.blend != b.blend || a.opacity != b.opacity ||
        a.opaque != b.opaque || a.usesCopy != b.usesCopy || a.tint != b.tint ||
        a.color != b.color || a.textureSerial != b.textureSerial ||
        a.textureVersion != b.textureVersion || !(a.source == b.source) || !(a.clip == b.clip)) {
        return false;
    }
    // A tinted copy is told apart by the tint it was made with: its texture's serial and version
    // are those of the texture the node gave, whatever the tint.
    if (a.usesCopy && a.givenTint != b.givenTint)
        return false;
    if (a.kind == DisplayEntry::Kind::Sprites) {
        if (a.spriteCount != b.spriteCount)
            return false;
        for (std::size_t i = 0; i < a.spriteCount; ++i) {
            if (!sameSprite(as.sprites[a.firstSprite + i], bs.sprites[b.firstSprite + i]))
                return false;
        }
        return true;
    }
    // A quad's region and its origin are its box, and its alignment follows from the map. The
    // corners of a turned quad decide its edges, and a one-colour rectangle's map does not hold
    // its size: they are compared too.
    const QuadMapping &m = a.map, &n = b.map;
    // A one-colour rectangle along the pixel grid fills its region, which is its box, whatever
    // map took it there: a dimming scaled with its dialog past the frame's edges draws the same.
    if (a.kind == DisplayEntry::Kind::Flat && m.aligned && n.aligned)
        return true;
    if (!sameHomography(m.toFrame, n.toFrame))
        return false;
    if (m.aligned)
        return true;
    for (int i = 0; i < 4; ++i) {
        if (!(m.corners[i] == n.corners[i]))
            return false;
    }
    return true;
}

// --- the damaged region -------------------------------------------------------------------------

namespace {

// How many entries the lists may differ by (each entry removed or added counts once) before the
// comparison stops looking for the entries they still share between the changes.
constexpr int MAX_EDITS = 64;
constexpr int UNREACHED = -1;

// The entries between the lists' common start and common end.
struct Middle {
    const DisplayList& before;
    const DisplayList& now;
    std::size_t head;
    int n, m;  // old and new entries
    bool same(int x, int y) const {
        return sameDrawing(before.entries[head + x], before, now.entries[head + y], now);
    }
    const PixelRect& oldBox(int x) const { return before.entries[head + x].box; }
    const PixelRect& newBox(int y) const { return now.entries[head + y].box; }
};

// One step of the shortest-edit search: how far along diagonal k (old entries passed minus new
// ones) an edit of d steps reaches before its run of shared entries, from the row of d - 1 steps,
// and whether its last step added a new entry (else it removed an old one).
bool stepInto(const int* prev, int k, int d, const Middle& mid, int& x, bool& added) {
    int fromAbove = k + 1 <= d - 1 ? prev[k + 1] : UNREACHED;
    if (fromAbove != UNREACHED && fromAbove - k > mid.m)
        fromAbove = UNREACHED;
    int fromLeft = k - 1 >= 1 - d ? prev[k - 1] : UNREACHED;
    if (fromLeft != UNREACHED && ++fromLeft > mid.n)
        fromLeft = UNREACHED;
    if (fromAbove == UNREACHED && fromLeft == UNREACHED)
        return false;
    added = fromLeft == UNREACHED || (fromAbove != UNREACHED && fromAbove >= fromLeft);
    x = added ? fromAbove : fromLeft;
    return true;
}

// The shortest edit from the old middle to the new one, searched diagonal by diagonal: the
// boxes of the entries it removes and adds go into the damage. False when it takes more than
// MAX_EDITS steps. The rows of the search are kept in storage that outlives the frame.
bool addEdits(const Middle& mid, DamageRegion& damage) {
    constexpr int WIDTH = 2 * MAX_EDITS + 1;
    thread_local std::vector<int> rows;
    rows.resize(std::size_t(WIDTH) * (MAX_EDITS + 1));
    auto row = [&](int d) { return rows.data() + std::size_t(d) * WIDTH + MAX_EDITS; };
    int steps = -1;
    for (int d = 0; d <= MAX_EDITS && steps < 0; ++d) {
        int* v = row(d);
        for (int k = -d; k <= d; k += 2) {
            int x = 0;
            bool added = false;
            if (d > 0 && !stepInto(row(d - 1), k, d, mid, x, added)) {
                v[k] = UNREACHED;
                continue;
            }
            int y = x - k;
            while (x < mid.n && y < mid.m && mid.same(x, y)) {
                ++x;
                ++y;
            }
            v[k] = x;
            if (x == mid.n && y == mid.m) {
                steps = d;
                break;
            }
        }
    }
    if (steps < 0)
        return false;
    // Back from the end, one entry removed or added a step.
    int x = mid.n, y = mid.m;
    for (int d = steps; d > 0; --d) {
        const int* prev = row(d - 1);
        int k = x - y, start = 0;
        bool added = false;
        stepInto(prev, k, d, mid, start, added);
        int prevK = added ? k + 1 : k - 1;
        x = prev[prevK];
        y = x - prevK;
        damage.add(added ? mid.newBox(y) : mid.oldBox(x));
    }
    return true;
}

// Past MAX_EDITS (a row of buttons sliding in: each of their entries changed, with a few new
// ones among them): a common run found entry by entry, without searching. Where the entries at
// the next places differ, the old one is looked for a few places on in the new list and the new
// one a few places on in the old; those passed over to the nearer match are damaged, and a pair
// found in neither is damaged both. The matched entries keep their order in both lists, so
// entries that did not change between the changes (a picture's frame under the buttons) are
// still told apart, at a few comparisons an entry.
void addRunEdits(const Middle& mid, DamageRegion& damage) {
    constexpr int AHEAD = 24;
    int x = 0, y = 0;
    while (x < mid.n && y < mid.m) {
        if (mid.same(x, y)) {
            ++x;
            ++y;
            continue;
        }
        int added = 0, removed = 0;
        for (int j = 1; j <= AHEAD && y + j < mid.m && added == 0; ++j) {
            if (mid.same(x, y + j))
                added = j;
        }
        for (int i = 1; i <= AHEAD && x + i < mid.n && removed == 0; ++i) {
            if (mid.same(x + i, y))
                removed = i;
        }
        if (added > 0 && (removed == 0 || added <= removed)) {
            for (int j = 0; j < added; ++j)
                damage.add(mid.newBox(y + j));
            y += added;
        } else if (removed > 0) {
            for (int i = 0; i < removed; ++i)
                damage.add(mid.oldBox(x + i));
            x += removed;
        } else {
            damage.add(mid.oldBox(x++));
            damage.add(mid.newBox(y++));
        }
    }
    for (; x < mid.n; ++x)
        damage.add(mid.oldBox(x));
    for (; y < mid.m; ++y)
        damage.add(mid.newBox(y));
}

}  // namespace

// A pixel outside every unmatched box is written by matched entries only, and matched entries
// draw the same pixels in the same order in both frames, so it keeps its value.
ListChange compareLists(const DisplayList& before, const DisplayList& now, std::size_t known) {
    const auto& old = before.entries;
    const auto& cur = now.entries;
    std::size_t shorter = std::min(old.size(), cur.size());
    std::size_t head = std::min(known, shorter);
    while (head < shorter && sameDrawing(old[head], before, cur[head], now))
        ++head;
    std::size_t tail = 0;
    while (tail < shorter - head &&
           sameDrawing(old[old.size() - 1 - tail], before, cur[cur.size() - 1 - tail], now)) {
        ++tail;
    }
    ListChange change;
    change.head = head;
    Middle mid{before, now, head, int(old.size() - tail - head), int(cur.size() - tail - head)};
    if (addEdits(mid, change.damage))
        return change;
    // Too many changes for the shortest edit: a run of shared entries found on the way.
    change.damage.clear();
    addRunEdits(mid, change.damage);
    return change;
}

}  // namespace engine
