// quizgame --headless --tap-storm RUNS: the tap storm's seeded runs one after another, a line
// per run and per violation for people, and for tools a RECORD line per run and a last one:
//   RECORD tap-storm-run seed=S steps=N violations=V requests=R wins=W credited=C charged=D
//          rating_requests=X help_requests=Y settled=A paid=P
//   RECORD tap-storm-runs runs=N steps=S violations=V seeds=S1,S2|-
#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Options.h"
#include "host/automation/TapStorm.h"

int runTapStormCommand(Options& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quiz-storm-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "quizgame: cannot make a folder for the tap storm\n");
        return kExitUsage;
    }
    StormOptions storm;
    storm.assetsDir = options.session.assetsDir;
    storm.workDir = pattern;
    storm.steps = options.stormSteps;
    long long steps = 0, violations = 0;
    std::string failing;
    for (int run = 0; run < options.tapStorm; ++run) {
        const std::uint64_t seed = options.stormSeed + static_cast<std::uint64_t>(run);
        // Said before the run, so that a run a sanitizer stops is known by its seed.
        std::printf("tap-storm: run %" PRIu64 "\n", seed);
        std::fflush(stdout);
        StormResult result = runTapStorm(seed, storm);
        steps += result.steps;
        violations += static_cast<long long>(result.violations.size());
        for (const StormViolation& v : result.violations)
            std::printf("tap-storm: violation seed %" PRIu64 " step %d: %s\n", seed, v.step,
                        v.what.c_str());
        if (!result.violations.empty())
            failing += (failing.empty() ? "" : ",") + std::to_string(seed);
        std::printf("tap-storm: done %" PRIu64
                    ", %d steps, %zu violations, %d requests, %d wins, "
                    "%lld coins credited, %lld charged\n",
                    seed, result.steps, result.violations.size(), result.requests, result.wins,
                    result.credited, result.charged);
        std::printf("RECORD tap-storm-run seed=%" PRIu64
                    " steps=%d violations=%zu requests=%d wins=%d credited=%lld charged=%lld "
                    "rating_requests=%d help_requests=%d settled=%d paid=%d\n",
                    seed, result.steps, result.violations.size(), result.requests, result.wins,
                    result.credited, result.charged, result.ratingRequests, result.helpRequests,
                    result.settled, result.paid);
        std::fflush(stdout);
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    std::printf("RECORD tap-storm-runs runs=%d steps=%lld violations=%lld seeds=%s\n",
                options.tapStorm, steps, violations, failing.empty() ? "-" : failing.c_str());
    return violations == 0 ? 0 : 1;
}
