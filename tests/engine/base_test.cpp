/*
 * Checks the engine's basic building blocks: reference counting with a release pool, loosely typed
 * values, flat and projected geometry, logging and random numbers. The tests stand alone, but some
 * touch global state: the pool and the live-object count in the Ref tests, and the shared
 * generator in the last one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/base/Geometry.h"
#include "engine/base/Log.h"
#include "engine/base/Matrix.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

using namespace engine;

namespace {
// The constructor and destructor keep a tally of live objects, so a test sees when one is really
// destroyed. Clearing ok makes init() fail.
struct Counted : Ref {
    static inline int alive = 0;
    bool ok = true;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    bool init() { return ok; }
};
}  // namespace

TEST(Ref, UnownedObjectsAreReleasedAtTheDrainAndRetainedOnesSurvive) {
    // Empties the pool of anything left by earlier tests, so the next drain concerns only the two
    // objects made here.
    AutoreleasePool::drain();
    Counted* loose = makeRef<Counted>();
    Counted* kept = makeRef<Counted>();
    // The pool already holds one reference, so this makes two. The drain takes one away, leaving
    // 1, and the release below ends the object; loose had only the pool's and goes at the drain.
    kept->retain();
    EXPECT_EQ(Counted::alive, 2);
    AutoreleasePool::drain();
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(Counted::alive, 0);
    (void)loose;
}

TEST(Ref, FailedInitYieldsNullAndFreesTheObject) {
    Counted* none = makeRef<Counted>([](Counted& c) {
        c.ok = false;
        return c.init();
    });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Counted::alive, 0);
    // The failed object is already destroyed, so a pool entry for it would make the next drain
    // release freed memory.
    EXPECT_EQ(AutoreleasePool::pendingCount(), 0u);
}

TEST(Value, ScalarConversionsFollowPropertyListHabits) {
    struct Case {
        Value value;
        bool b;
        int i;
        float f;
        std::string s;
    };
    // Text is read as a number: "0" is false though not empty, and a number too large for int
    // stops at 2147483647 while the string stays whole. An empty value and a container give false,
    // zeros and an empty string.
    const Case cases[] = {
        {Value(true), true, 1, 1.0f, "true"},
        {Value(42), true, 42, 42.0f, "42"},
        {Value(2.5f), true, 2, 2.5f, "2.5"},
        {Value("17"), true, 17, 17.0f, "17"},
        {Value("0"), false, 0, 0.0f, "0"},
        {Value("99999999999"), true, 2147483647, 1e11f, "99999999999"},
        {Value(), false, 0, 0.0f, ""},
        {Value(ValueVector{Value(1)}), false, 0, 0.0f, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.asBool(), c.b) << c.s;
        EXPECT_EQ(c.value.asInt(), c.i) << c.s;
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.f) << c.s;
        EXPECT_EQ(c.value.asString(), c.s);
    }
    EXPECT_TRUE(Value(5).asValueMap().empty());
    EXPECT_TRUE(Value("x").asValueVector().empty());
}

TEST(Geometry, AffineTransformsComposeAndInvert) {
    // Each after() adds a step that acts before those already in the chain, so the last one
    // written, the scale, reaches the point first.
    AffineTransform t = AffineTransform::translation(10, 20)
                            .after(AffineTransform::rotation(90))
                            .after(AffineTransform::scale(2, 3));
    Vec2 p = t.apply(Vec2(1, 1));
    // Scale to (2, 3); a clockwise quarter turn to (3, -2); then the translation.
    EXPECT_TRUE(p.equals(Vec2(13, 18))) << p.x << "," << p.y;
    EXPECT_TRUE(t.inverse().apply(p).equals(Vec2(1, 1)));
    // The unit square becomes 2 x 3 and the quarter turn swaps its sides, so the enclosing box is
    // 3 wide and 2 high.
    Rect box = t.apply(Rect(0, 0, 1, 1));
    EXPECT_NEAR(box.size.width, 3, 1e-4);
    EXPECT_NEAR(box.size.height, 2, 1e-4);
}

TEST(Geometry, PlanarProjectionLeavesFlatNodesInPlaceAndForeshortensTurnedOnes) {
    Mat4 flat = Mat4::translation(100, 50) * Mat4::rotationZ(30) * Mat4::scale(2, 2);
    Homography h = Homography::project(flat, Vec2(384, 512), 887);
    EXPECT_TRUE(h.isAffine());
    EXPECT_TRUE(h.apply(Vec2(10, 0)).equals(flat.transformPoint(Vec2(10, 0)), 1e-3f));

    // A 60 degree turn about the vertical axis through the eye's centre narrows the node to half
    // its width at the centre line, with the near edge longer than the far one.
    Mat4 turned = Mat4::translation(384, 512) * Mat4::rotationY(60);
    Homography p = Homography::project(turned, Vec2(384, 512), 887);
    // Starts as true so that the check below proves apply() wrote the flag.
    bool behind = true;
    Vec2 right = p.apply(Vec2(100, 0), &behind);
    EXPECT_FALSE(behind);
    Vec2 left = p.apply(Vec2(-100, 0));
    // Without perspective both sides would measure 100 * cos 60 = 50; distance shrinks the right
    // one and nearness stretches the left.
    EXPECT_LT(right.x - 384, 50.0f);  // moved away from the eye
    EXPECT_GT(384 - left.x, 50.0f);   // came closer
    Homography back;
    ASSERT_TRUE(p.inverse(back));
    EXPECT_TRUE(back.apply(right).equals(Vec2(100, 0), 1e-2f));
}

TEST(Log, FormatsLinesAndCapturesThemFromAnyThread) {
    CapturingLog capture;
    log("Selected mCurrentPuzzleLevel : %d", 3);
    // Joining before the next call fixes the order of the lines and makes sure this one is
    // captured before they are read.
    std::thread([] { log("%s from a worker", "line"); }).join();
    // Long enough to show that a line is not cut to a small fixed buffer.
    std::string longText(2000, 'x');
    log("%s", longText.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Selected mCurrentPuzzleLevel : 3");
    EXPECT_EQ(lines[1], "line from a worker");
    EXPECT_EQ(lines[2].size(), 2000u);
}

TEST(Random, SharedGeneratorIsMt19937AndStaysInRange) {
    seedRandomEngine(5489u);
    EXPECT_EQ(randomEngine()(), 3499211612u);  // the first MT19937 output for the default seed
    for (int i = 0; i < 1000; ++i) {
        // Both bounds can come up here, while random01() may return 0 but not 1.
        int v = randomInt(0, 25);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 25);
        float f = random01();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}
