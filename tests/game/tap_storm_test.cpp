// Seeds of the tap storm (tools/tap-storm) that once broke one of its checks, replayed on the
// headless game: each now plays its 200 steps of random taps, back keys and host answers without
// a violation. The storm's runs depend on the game's own timings, so a seed replays the same
// taps only as long as those stay; the symptom says what the seed found when it was recorded.
#include <gtest/gtest.h>

#include "host/automation/TapStorm.h"
#include "support/TempDir.h"

TEST(TapStorm, SeedsThatOnceBrokeACheckHoldEveryCheckNow) {
    struct Seed {
        std::uint64_t seed;
        const char* symptom;
    } const seeds[] = {
        {1, "puzzle 1-2 \"DOG\" could not be solved: no D left in the pool"},
        {8, "balance 1000000740 above 1,000,000,000 after a credit from 999999990"},
        {35, "balance 1000000005 above 1,000,000,000 after a win's reward"},
        {118, "signed overflow: a pack of 2147483647 coins bought with 100 in hand"},
    };
    for (const Seed& s : seeds) {
        SCOPED_TRACE(s.symptom);
        TempDir work;
        StormResult result = runTapStorm(s.seed, {QUIZ_ASSETS_DIR, work.path(), 200});
        EXPECT_GT(result.steps, 0);
        for (const StormViolation& v : result.violations)
            ADD_FAILURE() << "seed " << s.seed << " step " << v.step << ": " << v.what;
    }
}
