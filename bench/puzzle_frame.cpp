// One frame of the puzzle screen at 768 x 1024 on the CPU renderer, in one run: the frames
// while a new puzzle comes in (the old picture shrinks, the boxes go and come back one by one,
// the twenty letters pop in, the new picture grows), and idle frames of the same screen with
// nothing on it animating. Each frame is the director's whole frame: input, scheduler, actions
// and drawing. Targets: a changing frame under 8 ms, an idle frame under 0.2 ms; each is judged
// by the time 95% of its frames stay within, since a loaded machine stretches single frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchResult.h"
#include "engine/runtime/Director.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/GameSession.h"
#include "host/automation/ScreenView.h"
#include "host/automation/ScriptRunner.h"
#include "puzzle/Game.h"
#include "ui/Utils.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Frames {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double mean() const {
        double sum = 0;
        for (double v : ms)
            sum += v;
        return ms.empty() ? 0 : sum / ms.size();
    }
    // The time that `fraction` of the frames stay within.
    double percentile(double fraction) const {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * sorted.size()))];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

double timedFrame(GameSession& session) {
    Clock::time_point start = Clock::now();
    session.frame();
    return millisSince(start);
}

}  // namespace

int main() {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "bench-puzzle-frame";
    std::filesystem::remove_all(data);
    SessionOptions options;
    options.assetsDir = QUIZ_ASSETS_DIR;
    options.dataDir = data.string() + "/";
    options.frame = Size(768, 1024);
    GameSession session(options);
    session.start();
    session.advance(0.5f);
    ScriptRunner runner(session);
    std::string error;
    if (runner.runLine("open-puzzle 2 4", error) != ScriptRunner::Outcome::Continue) {
        std::fprintf(stderr, "bench_puzzle_frame: %s\n", error.c_str());
        return 1;
    }
    session.advance(3.0f);
    auto* game = dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag));
    if (!game) {
        std::fprintf(stderr, "bench_puzzle_frame: the puzzle screen did not open\n");
        return 1;
    }

    // Changing frames: the puzzle is set up again ten times, as Continue does, and every frame
    // of the following 1.5 s (the whole change and the pop-ins) is timed.
    Frames changing;
    for (int round = 0; round < 10; ++round) {
        game->onResetLetterBoxForQuestion();
        for (int frame = 0; frame < 90; ++frame)
            changing.add(timedFrame(session));
        session.advance(0.5f);
    }

    // Idle frames: the same screen with nothing moving, in the 2.6 s between two swells of the
    // offer buttons (they swell for 1.4 s of every 4 s): each round waits for a swell to begin
    // and end, then times one second of frames.
    auto swelling = [game] {
        return screenView(game).helpBtn()->getNumberOfRunningActions() +
                   screenView(game).freeBtn()->getNumberOfRunningActions() +
                   screenView(game).skipBtn()->getNumberOfRunningActions() >
               0;
    };
    Frames idle;
    for (int round = 0; round < 5; ++round) {
        for (int waited = 0; !swelling() && waited < 600; ++waited)
            session.frame();
        for (int waited = 0; swelling() && waited < 600; ++waited)
            session.frame();
        for (int frame = 0; frame < 60; ++frame)
            idle.add(timedFrame(session));
    }

    std::printf("%-34s %10s %10s %10s %7s\n", "", "mean", "95%", "worst", "frames");
    for (const auto& [name, frames] :
         {std::pair<const char*, const Frames&>{"changing frame (picture, pop-ins)", changing},
          std::pair<const char*, const Frames&>{"idle frame", idle}}) {
        std::printf("%-34s %7.4f ms %7.4f ms %7.4f ms %7zu\n", name, frames.mean(),
                    frames.percentile(0.95), frames.worst(), frames.ms.size());
    }
    const double ratio = idle.mean() / std::max(changing.mean(), 1e-9);
    std::printf("idle / changing: %.5f\n", ratio);

    // A busy machine stretches single frames; the figure judged is the 95th percentile.
    bench::reportResult("puzzle screen changing frame (pop-ins), 768x1024",
                        bench::format("%.2f ms mean", changing.mean()) +
                            bench::format(", %.2f ms at 95%%", changing.percentile(0.95)) +
                            bench::format(", %.2f ms worst", changing.worst()),
                        "under 8 ms", changing.percentile(0.95) < 8);
    bench::reportResult(
        "puzzle screen idle frame, 768x1024 (nothing changed: the director's "
        "frame and a version check; nothing is recorded or drawn)",
        bench::format("%.4f ms mean", idle.mean()) +
            bench::format(" (%.5f x a changing frame)", ratio),
        "under 0.2 ms", idle.percentile(0.95) < 0.2);
    std::filesystem::remove_all(data);
    return 0;
}
