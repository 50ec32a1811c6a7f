// Seeds of the tap storm (tools/tap-storm) that once broke one of its checks, replayed on the
// headless game: each now plays its 200 steps of random taps, back keys and host answers without
// a violation. The storm's runs depend on the game's own timings, so a seed replays the same
// taps only as long as those stay; the symptom says what the seed found when it was recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/automation/TapStorm.h"
#include "support/TempDir.h"
#include "support/ToolRunner.h"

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

// The game's own lines for tools: a RECORD line per run, read by key, and one for all the runs
// whose figures are the runs' sums. tools/tap-storm reads nothing else.
TEST(TapStorm, TheGameGivesARecordLinePerRunAndOneForAllThatToolsReadByKey) {
    TempDir work;
    const auto result = tooltest::run(
        "TMPDIR=" + tooltest::quote(work.path()) + " " + std::string(QUIZ_BINARY_DIR) +
        "/quizgame --headless --tap-storm 3 --seed 5 --steps 40 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::map<std::string, std::string>> runs, totals;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string record, what;
        if (!(words >> record >> what) || record != "RECORD")
            continue;
        std::map<std::string, std::string> fields;
        for (std::string pair; words >> pair;) {
            const std::size_t at = pair.find('=');
            ASSERT_NE(at, std::string::npos) << line;
            fields[pair.substr(0, at)] = pair.substr(at + 1);
        }
        (what == "tap-storm-run" ? runs : totals).push_back(fields);
    }
    ASSERT_EQ(runs.size(), 3u) << result.output;
    ASSERT_EQ(totals.size(), 1u) << result.output;
    long long steps = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(runs[i]["seed"], std::to_string(5 + i));
        for (const char* key : {"steps", "violations", "requests", "wins", "credited", "charged",
                                "rating_requests", "help_requests", "settled", "paid"}) {
            EXPECT_FALSE(runs[i][key].empty()) << key;
        }
        EXPECT_EQ(runs[i]["violations"], "0");
        steps += std::stoll(runs[i]["steps"]);
    }
    EXPECT_GT(steps, 0);
    EXPECT_EQ(totals[0]["runs"], "3");
    EXPECT_EQ(totals[0]["steps"], std::to_string(steps));
    EXPECT_EQ(totals[0]["violations"], "0");
    EXPECT_EQ(totals[0]["seeds"], "-");
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "the storm's folders are removed";
}
