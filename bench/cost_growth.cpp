// Cost growth: the catalogue load and the level list's construction at 1,000, 10,000 and 100,000
// puzzles (twenty a level, as tools/make-big-catalogue writes them), side by side in one run.
// The cost per puzzle should stay flat: the largest size's per-puzzle time over the smallest's is
// the figure (1 is a straight line; a quadratic step would show as about 100).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchResult.h"
#include "engine/io/SettingsStore.h"
#include "engine/scene/Scene.h"
#include "host/automation/GameSession.h"
#include "menus/LevelLayer.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A writable folder whose newest pack carries the catalogue of `puzzles` puzzles.
std::string prepareData(int puzzles) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-cost-growth-" + std::to_string(puzzles));
    // Clears whatever an interrupted run left, so the settings and pack start empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "pack");
    std::string command = std::string("python3 ") + QUIZ_SOURCE_DIR + "/tools/make-big-catalogue " +
                          (dir / "pack/puzzlelist.plist").string() + " " + std::to_string(puzzles);
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not make %s\n", command.c_str());
    // The settings are written through the shared store, then flushed and closed before measure
    // starts a session on this folder.
    auto& store = SettingsStore::getInstance();
    store.open((dir / SettingsStore::kFileName).string());
    // The value is the name of the folder made above, relative to the data folder.
    store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "pack");
    // With twenty puzzles a level, this marks half the levels solved: 1,000 puzzles make 50
    // levels, 25 of them solved.
    store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, puzzles / 40);
    store.flush();
    store.close();
    return dir.string() + "/";
}

struct Figures {
    int puzzles = 0;
    std::size_t levels = 0;
    // The huge starting value lets the first run's time replace it through std::min.
    double loadMs = 1e9;  // best of the runs
    double listMs = 1e9;
};

// The session must be started on the prepared folder before anything is timed. Its own start-up
// stays outside the figures, since the clock starts anew in each run below.
Figures measure(int puzzles) {
    Figures figures;
    figures.puzzles = puzzles;
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = prepareData(puzzles);
    GameSession session(options);
    session.start();
    session.advance(0.1f);
    const int runs = puzzles >= 100000 ? 3 : 5;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        GameState::loadPuzzleCatalogue();
        figures.loadMs = std::min(figures.loadMs, millisSince(start));
    }
    figures.levels = static_cast<std::size_t>(GameState::levelCount());
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        // The RefPtr keeps the scene, and so the layer pointer taken from it, alive through the
        // pass. The time is taken before the scene is released, so tearing it down is not counted.
        RefPtr<Scene> scene = LevelLayer::scene();
        // The cast is unchecked, so the child with this tag must be a LevelLayer.
        auto* layer = static_cast<LevelLayer*>(scene->getChildByTag(LevelLayer::kLayerTag));
        layer->onUpdateLevelList();
        figures.listMs = std::min(figures.listMs, millisSince(start));
    }
    std::filesystem::remove_all(options.dataDir);
    return figures;
}

}  // namespace

int main() {
    std::vector<Figures> sizes;
    // Sizes must stay in ascending order with three entries, because the code below takes the
    // first, second and last as small, middle and large.
    for (int puzzles : {1000, 10000, 100000})
        sizes.push_back(measure(puzzles));
    std::printf("%-10s %8s %14s %14s %14s %14s\n", "puzzles", "levels", "load ms", "load us/pz",
                "list ms", "list us/pz");
    for (const Figures& f : sizes) {
        // Multiplying by 1000 turns milliseconds into microseconds: 50 ms for 10,000 puzzles
        // prints as 5.000 us each.
        std::printf("%-10d %8zu %14.2f %14.3f %14.2f %14.3f\n", f.puzzles, f.levels, f.loadMs,
                    1000 * f.loadMs / f.puzzles, f.listMs, 1000 * f.listMs / f.puzzles);
    }
    const Figures &small = sizes.front(), &mid = sizes[1], &large = sizes.back();
    auto perPuzzle = [](double ms, const Figures& f) { return ms / f.puzzles; };
    // Taking a pointer to member lets one lambda serve both timings. If loading takes 4 ms at
    // 1,000 puzzles, 44 ms at 10,000 and 500 ms at 100,000, the costs are 0.004, 0.0044 and 0.005
    // ms each, giving "1.10 at 10k, 1.25 at 100k".
    auto curve = [&](double Figures::*field) {
        return bench::format("%.2f", perPuzzle(mid.*field, mid) / perPuzzle(small.*field, small)) +
               bench::format(" at 10k, %.2f at 100k",
                             perPuzzle(large.*field, large) / perPuzzle(small.*field, small));
    };
    // Only the ratio at 100,000 puzzles decides the verdict; the one at 10,000 is shown for
    // information.
    double loadRatio = perPuzzle(large.loadMs, large) / perPuzzle(small.loadMs, small);
    double listRatio = perPuzzle(large.listMs, large) / perPuzzle(small.listMs, small);
    bench::reportResult("catalogue load, cost per puzzle against 1,000 puzzles",
                        curve(&Figures::loadMs) + bench::format(" (%.0f ms at 100k)", large.loadMs),
                        "linear (< 2)", loadRatio < 2);
    bench::reportResult("level list build, cost per puzzle against 1,000 puzzles",
                        curve(&Figures::listMs) + bench::format(" (%.0f ms at 100k)", large.listMs),
                        "linear (< 2)", listRatio < 2);
    // A missed target is passed to reportResult as false and does not change the value returned
    // here.
    return 0;
}
