// The level list with a 1,000-level catalogue beside the packaged 12-level one, in one run:
// building the screen (rows cloned from the template and refreshed from the settings store), and
// the frames of a one-second drag through it (input, list, actions and the CPU renderer at
// 768 x 1024), with an idle frame of the same list as the floor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchResult.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ListView.h"
#include "host/automation/GameSession.h"
#include "host/automation/ScreenView.h"
#include "menus/LevelLayer.h"
#include "state/SettingsKeys.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A writable folder whose newest pack carries a catalogue of `levels` levels of ten puzzles;
// levels = 0 keeps the packaged catalogue.
std::string prepareData(int levels) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-level-list-" + std::to_string(levels));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "pack");
    if (levels > 0) {
        std::string command =
            std::string("python3 ") + QUIZ_SOURCE_DIR + "/tools/make-big-catalogue " +
            (dir / "pack/puzzlelist.plist").string() + " " + std::to_string(levels * 10) + " 10";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not make %s\n", command.c_str());
        auto& store = SettingsStore::getInstance();
        store.open((dir / SettingsStore::kFileName).string());
        store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, "pack");
        // Half the levels open and complete, so the list scrolls to the middle.
        store.setIntegerForKey(keys::TOTAL_LEVEL_SOLVED, levels / 2);
        for (int level = 1; level < levels / 2; ++level) {
            store.setBoolForKey(keys::numbered(keys::LEVEL_COMPLETE_PREFIX, level), true);
        }
        store.flush();
        store.close();
    }
    return dir.string() + "/";
}

struct Figures {
    double buildMs = 0;      // best of the construction runs
    double scrollMean = 0;   // mean frame while dragging, ms
    double scrollWorst = 0;  // slowest frame while dragging, ms
    double idleMean = 0;     // mean frame of the resting list, ms
};

Figures measure(int levels) {
    Figures figures;
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = prepareData(levels);
    GameSession session(options);
    session.start();
    session.advance(0.1f);

    // Building: the scene with its rows, then the refresh the screen runs as it enters.
    figures.buildMs = 1e9;
    for (int run = 0; run < 5; ++run) {
        Clock::time_point start = Clock::now();
        Scene* scene = LevelLayer::scene();
        auto* layer = static_cast<LevelLayer*>(scene->getChildByTag(LevelLayer::kLayerTag));
        layer->onUpdateLevelList();
        figures.buildMs = std::min(figures.buildMs, millisSince(start));
    }

    session.tap({384, 512});
    session.advance(1.0f);
    Director* director = Director::getInstance();
    for (int frame = 0; frame < 60; ++frame) {
        // A still frame is drawn only when something changed; mark it so the floor includes a draw.
        Node::markSceneDirty();
        Clock::time_point start = Clock::now();
        session.frame();
        figures.idleMean += millisSince(start) / 60;
    }

    auto* list = [&] {
        auto* layer = static_cast<LevelLayer*>(
            director->getRunningScene()->getChildByTag(LevelLayer::kLayerTag));
        return screenView(layer).levelList();
    }();
    float before = list->getScrolledPercentVertical();
    // One second of dragging upward from the middle of the list, one move per frame.
    Vec2 from(384, 300);
    director->injectTouchBegan(1, director->convertDesignToFramePixel(from));
    session.frame();
    for (int frame = 1; frame <= 60; ++frame) {
        Vec2 at = from + Vec2(0, 8.0f * frame);
        director->injectTouchMoved(1, director->convertDesignToFramePixel(at));
        Clock::time_point start = Clock::now();
        session.frame();
        double ms = millisSince(start);
        figures.scrollMean += ms / 60;
        figures.scrollWorst = std::max(figures.scrollWorst, ms);
    }
    director->injectTouchEnded(1, director->convertDesignToFramePixel(from + Vec2(0, 480)));
    session.frame();
    std::printf("%s: the drag scrolled the list from %.2f%% to %.2f%%\n",
                levels > 0 ? "1,000 levels" : "packaged 12 levels", before,
                list->getScrolledPercentVertical());
    std::filesystem::remove_all(options.dataDir);
    return figures;
}

}  // namespace

int main() {
    Figures packaged = measure(0);
    Figures large = measure(1000);
    std::printf("%-28s %12s %12s\n", "", "12 levels", "1,000 levels");
    std::printf("%-28s %9.2f ms %9.2f ms\n", "build and refresh (best of 5)", packaged.buildMs,
                large.buildMs);
    std::printf("%-28s %9.2f ms %9.2f ms\n", "idle frame (mean)", packaged.idleMean,
                large.idleMean);
    std::printf("%-28s %9.2f ms %9.2f ms\n", "scrolling frame (mean)", packaged.scrollMean,
                large.scrollMean);
    std::printf("%-28s %9.2f ms %9.2f ms\n", "scrolling frame (worst)", packaged.scrollWorst,
                large.scrollWorst);

    bench::reportResult("level list build, 1,000 levels",
                        bench::format("%.1f ms", large.buildMs) +
                            bench::format(" (%.1f x the 12-level list)",
                                          large.buildMs / std::max(packaged.buildMs, 1e-6)),
                        "under 50 ms", large.buildMs < 50);
    bench::reportResult("level list scrolling frame, 1,000 levels",
                        bench::format("%.2f ms mean", large.scrollMean) +
                            bench::format(", %.2f ms worst", large.scrollWorst) +
                            bench::format(" (%.2f x the 12-level list)",
                                          large.scrollMean / std::max(packaged.scrollMean, 1e-6)),
                        "under 8 ms", large.scrollWorst < 8);
    return 0;
}
