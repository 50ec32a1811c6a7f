// The game's own screens drawn at phone resolutions (1080 x 1920, 1170 x 2532, 1440 x 3200) by
// the CPU renderer, on one thread and on the threads the renderer uses, each figure the median of
// seven runs with its range: the puzzle screen while a new puzzle comes in (the changing frame),
// the same screen with nothing moving (the scene recorded and compared, nothing composited), the
// level list dragged, and the coin shop zooming in over the puzzle screen (the heaviest changing
// frame). Beside them, at the same sizes and from the same frames: a direct pixman program
// replaying exactly the composites our renderer issued, a naive pixman painter drawing every quad
// of the frame whole, and SDL2's software renderer with linear scaling drawing the same quads.
//
// Sections: measuring - the screens - the peers - the table.
// SDL2 is a peer (through FramePeers.h), so the build links it.
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchResult.h"
#include "bench/FramePeers.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/ControlButton.h"
#include "host/automation/GameSession.h"
#include "host/automation/SceneDump.h"
#include "host/automation/ScreenView.h"
#include "host/automation/ScriptRunner.h"
#include "menus/LevelLayer.h"
#include "puzzle/Game.h"
#include "ui/Utils.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 7;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- measuring ----------------------------------------------------------------------------------

// The game on the headless platform at one frame size, drawn by a renderer of our own so the
// benchmark can change its threads and read its frames.
struct Screen {
    SessionOptions options;
    GameSession session;
    Renderer renderer;
    // Frames recorded for the peers while set.
    std::vector<bench::RecordedFrame>* recording = nullptr;
    // Frames recorded for the peers while `recording` is set.

    static SessionOptions optionsFor(int w, int h, const std::string& name) {
        SessionOptions o;
        o.assetsDir = QUIZ_ASSETS_DIR;
        std::filesystem::path data =
            std::filesystem::temp_directory_path() /
            ("bench-phone-" + name + std::to_string(w) + "x" + std::to_string(h));
        std::filesystem::remove_all(data);
        o.dataDir = data.string() + "/";
        o.frame = Size(float(w), float(h));
        o.render = false;
        return o;
    }
    Screen(int w, int h, const std::string& name)
        : options(optionsFor(w, h, name)), session(options) {
        session.start();
        Director* director = Director::getInstance();
        renderer.setFrameSize(w, h);
        float scale = director->getFrameScale();
        renderer.setDesignMapping(scale, director->getVisibleOrigin() * -scale);
        director->setRenderHook([this](engine::Scene* scene) { draw(scene); });
    }
    ~Screen() {
        Director::getInstance()->setRenderHook(nullptr);
        std::filesystem::remove_all(options.dataDir);
    }
    // A frame the renderer leaves alone is, for the painters without damage regions, the last
    // frame drawn again.
    void draw(engine::Scene* scene) {
        if (!recording) {
            renderer.renderScene(scene);
            return;
        }
        bench::RecordedFrame frame;
        renderer.setCompositeLog(&frame.calls);
        bool drawn = renderer.renderScene(scene);
        renderer.setCompositeLog(nullptr);
        if (drawn || recording->empty()) {
            bench::keepList(renderer, frame);
        } else {
            const bench::RecordedFrame& last = recording->back();
            frame.entries = last.entries;
            frame.squares = last.squares;
            frame.kept = last.kept;
        }
        recording->push_back(std::move(frame));
    }
    double timedFrame() {
        Clock::time_point start = Clock::now();
        session.frame();
        return millisSince(start);
    }
};

// The mean frame of each run, and every frame of all runs.
struct Runs {
    std::vector<double> means, frames;
    void add(const std::vector<double>& run) {
        double sum = 0;
        for (double v : run)
            sum += v;
        means.push_back(run.empty() ? 0 : sum / double(run.size()));
        frames.insert(frames.end(), run.begin(), run.end());
    }
    // The time that 95 % of all frames stay within.
    double p95() const {
        std::vector<double> s = frames;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[std::min(s.size() - 1, s.size() * 95 / 100)];
    }
    double worst() const {
        return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    }
    double median() const {
        std::vector<double> s = means;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double min() const { return means.empty() ? 0 : *std::min_element(means.begin(), means.end()); }
    double max() const { return means.empty() ? 0 : *std::max_element(means.begin(), means.end()); }
    std::string text() const {
        return bench::format("%.2f ms", median()) + bench::format(" (%.2f", min()) +
               bench::format("-%.2f)", max()) + bench::format(" 95%% %.2f", p95()) +
               bench::format(" worst %.2f", worst());
    }
};

// --- the screens --------------------------------------------------------------------------------

Game* openPuzzle(Screen& s) {
    s.session.advance(0.5f);
    ScriptRunner runner(s.session);
    std::string error;
    if (runner.runLine("open-puzzle 2 4", error) != ScriptRunner::Outcome::Continue)
        return nullptr;
    s.session.advance(3.0f);
    return dynamic_cast<Game*>(Utils::layerWithTag(Game::kLayerTag));
}

bool swelling(Game* game) {
    return screenView(game).helpBtn()->getNumberOfRunningActions() +
               screenView(game).freeBtn()->getNumberOfRunningActions() +
               screenView(game).skipBtn()->getNumberOfRunningActions() >
           0;
}

// One run of each scene: the frames timed, their mean returned.
std::vector<double> changingRun(Screen& s, Game* game) {
    game->onResetLetterBoxForQuestion();
    std::vector<double> ms;
    for (int i = 0; i < 90; ++i)
        ms.push_back(s.timedFrame());
    s.session.advance(0.5f);
    return ms;
}

// Nothing moves: the scene is marked changed so the frame records and compares its whole list,
// which is what a frame costs when anything at all is touched without changing the picture.
std::vector<double> idleRun(Screen& s, Game* game) {
    for (int waited = 0; !swelling(game) && waited < 600; ++waited)
        s.session.frame();
    for (int waited = 0; swelling(game) && waited < 600; ++waited)
        s.session.frame();
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i) {
        Node::markSceneDirty();
        ms.push_back(s.timedFrame());
    }
    return ms;
}

std::vector<double> zoomRun(Screen& s, Game* game) {
    Rect box = SceneDump::worldBounds(screenView(game).coinLabel()->getParent());
    s.session.tap(Vec2(box.getMidX(), box.getMidY()));
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i)
        ms.push_back(s.timedFrame());
    s.session.pressBack();
    s.session.advance(1.0f);
    return ms;
}

std::vector<double> scrollRun(Screen& s, float& direction) {
    Director* director = Director::getInstance();
    Vec2 from(384, direction > 0 ? 300 : 780);
    director->injectTouchBegan(1, director->convertDesignToFramePixel(from));
    s.session.frame();
    std::vector<double> ms;
    for (int i = 1; i <= 40; ++i) {
        director->injectTouchMoved(
            1, director->convertDesignToFramePixel(from + Vec2(0, direction * 10.0f * float(i))));
        ms.push_back(s.timedFrame());
    }
    director->injectTouchEnded(
        1, director->convertDesignToFramePixel(from + Vec2(0, direction * 400.0f)));
    s.session.advance(1.5f);
    direction = -direction;
    return ms;
}

// --- the peers ----------------------------------------------------------------------------------

// The peers' runs over the frames of one recorded run of a scene, and how far their pixels are
// from ours on a whole frame of it.
struct Peers {
    Runs replay, naive, sdl;
    int replayDiff = -1, naiveDiff = -1, sdlDiff = -1;
    double sdlShare = 0;  // of the pixels, the share SDL2 puts more than 8 away from ours
    bool premultiplied = false;
};

template <class Paint>
std::vector<double> timeFrames(std::size_t count, Paint&& paint) {
    std::vector<double> ms;
    for (std::size_t i = 0; i < count; ++i) {
        Clock::time_point start = Clock::now();
        paint(i);
        ms.push_back(millisSince(start));
    }
    return ms;
}

// Our whole frame of the scene as it stands, and each peer's from the same list.
void compareWhole(Screen& s, Peers& p) {
    std::vector<bench::RecordedFrame> one;
    s.renderer.invalidate();
    s.recording = &one;
    s.draw(Director::getInstance()->getRunningScene());
    s.recording = nullptr;
    const Texture* ours = s.renderer.getFramebuffer();
    std::size_t pixels = std::size_t(ours->getPixelsWide()) * ours->getPixelsHigh();
    bench::PixmanReplay replay(s.renderer.getFrameWidth(), s.renderer.getFrameHeight(), one);
    replay.draw(0);
    p.replayDiff = bench::largestDifference(ours->pixels(), replay.frame()->pixels(), pixels);
    bench::NaivePixman naive(s.renderer.getFrameWidth(), s.renderer.getFrameHeight(), 0xff000000);
    naive.draw(one[0]);
    p.naiveDiff = bench::largestDifference(ours->pixels(), naive.frame()->pixels(), pixels);
    bench::SdlSoftware sdl(s.renderer.getFrameWidth(), s.renderer.getFrameHeight(), 0xff000000);
    sdl.prepare(one[0]);
    sdl.draw(one[0]);
    p.sdlDiff = bench::largestDifference(ours->pixels(), sdl.pixels(), pixels);
    p.sdlShare = bench::shareDiffering(ours->pixels(), sdl.pixels(), pixels, 8);
    p.premultiplied = sdl.takesPremultiplied();
}

// A scene measured: one run recorded for the peers, then kRuns rounds, each of our renderer on
// one thread, on its threads, and the three peers over the recorded frames.
template <class Run>
void measureScene(Screen& s, int threads, Runs ours[2], Peers& peers, Run&& run) {
    std::vector<bench::RecordedFrame> frames;
    s.recording = &frames;
    run();
    s.recording = nullptr;
    compareWhole(s, peers);
    int w = s.renderer.getFrameWidth(), h = s.renderer.getFrameHeight();
    bench::PixmanReplay replay(w, h, frames);
    bench::NaivePixman naive(w, h, 0xff000000);
    bench::SdlSoftware sdl(w, h, 0xff000000);
    for (const bench::RecordedFrame& f : frames)
        sdl.prepare(f);
    for (int round = 0; round < kRuns; ++round) {
        for (int t = 0; t < 2; ++t) {
            s.renderer.setBatchThreads(t == 0 ? 1 : threads);
            ours[t].add(run());
        }
        peers.replay.add(timeFrames(frames.size(), [&](std::size_t i) { replay.draw(i); }));
        peers.naive.add(timeFrames(frames.size(), [&](std::size_t i) { naive.draw(frames[i]); }));
        peers.sdl.add(timeFrames(frames.size(), [&](std::size_t i) { sdl.draw(frames[i]); }));
    }
    s.renderer.setBatchThreads(threads);
}

// --- the table ----------------------------------------------------------------------------------

struct SceneFigures {
    explicit SceneFigures(const char* n) : name(n) {}
    const char* name;
    Runs ours[2];  // one thread, the renderer's threads
    Peers peers;
    double target = 0;  // ms on one thread at the 95th percentile; 0: none
};

void report(const std::string& at, int threads, const SceneFigures& sc) {
    const Runs &one = sc.ours[0], &many = sc.ours[1];
    const Peers& p = sc.peers;
    std::string figure =
        "one thread " + one.text() + "; " + std::to_string(threads) + " threads " + many.text();
    std::string peer =
        "replay " + p.replay.text() +
        bench::format(" (ours / it %.2f)", one.median() / p.replay.median()) + "; naive pixman " +
        p.naive.text() + bench::format(" (it / ours %.2f)", p.naive.median() / one.median()) +
        "; SDL2 " + p.sdl.text() +
        bench::format(" (it / ours %.2f)", p.sdl.median() / one.median()) +
        bench::format("; largest channel difference replay %.0f", p.replayDiff) +
        bench::format(", naive %.0f", p.naiveDiff) + bench::format(", SDL2 %.0f", p.sdlDiff) +
        bench::format(" (%.1f %% of pixels over 8)", p.sdlShare * 100);
    std::string what = std::string(sc.name) + ", " + at;
    if (sc.target > 0) {
        bench::reportResult(what, figure, peer,
                            bench::format("95 %% under %.0f ms, one thread", sc.target),
                            one.p95() < sc.target);
    } else {
        bench::reportResult(what, figure, peer, "(reference)", true);
    }
}

void measureSize(int w, int h) {
    std::string at = std::to_string(w) + "x" + std::to_string(h);
    SceneFigures changing{"puzzle frame changing (a new puzzle comes in)"};
    SceneFigures idle{"puzzle frame idle (recorded and compared, nothing composited)"};
    SceneFigures zoom{"coin shop zooming in over the puzzle"};
    SceneFigures scroll{"level list dragged"};
    if (at == "1170x2532") {
        changing.target = 8, zoom.target = 12;
    } else if (at == "1440x3200") {
        changing.target = 12;
    }
    int threads = 1;
    {
        Screen s(w, h, "puzzle");
        Game* game = openPuzzle(s);
        if (!game) {
            std::fprintf(stderr, "bench_phone_frames: the puzzle screen did not open\n");
            return;
        }
        threads = s.renderer.getBatchThreads();
        measureScene(s, threads, changing.ours, changing.peers,
                     [&] { return changingRun(s, game); });
        measureScene(s, threads, idle.ours, idle.peers, [&] { return idleRun(s, game); });
        measureScene(s, threads, zoom.ours, zoom.peers, [&] { return zoomRun(s, game); });
    }
    {
        Screen s(w, h, "levels");
        s.session.advance(0.5f);
        s.session.tapText("Play");
        s.session.advance(1.0f);
        float direction = 1;
        measureScene(s, threads, scroll.ours, scroll.peers,
                     [&] { return scrollRun(s, direction); });
    }
    // The main menu, whose Rate button pulses for ever: what a frame of it composites.
    {
        Screen s(w, h, "menu");
        s.session.advance(1.0f);
        std::vector<double> ms;
        double damaged = 0;
        for (int i = 0; i < 120; ++i) {
            ms.push_back(s.timedFrame());
            damaged += double(s.renderer.lastDamage().area()) / (double(w) * h) / 120;
        }
        Runs menu;
        menu.add(ms);
        bench::reportResult("main menu, its Rate button pulsing, " + at,
                            bench::format("%.2f ms a frame", menu.median()) +
                                bench::format(" (95 %% %.2f)", menu.p95()) +
                                bench::format(", %.1f %% of the frame composited", damaged * 100),
                            "-", "(reference)", true);
    }
    for (const SceneFigures* sc : {&changing, &idle, &zoom, &scroll})
        report(at, threads, *sc);
    std::printf("SDL2 blends %s\n", changing.peers.premultiplied
                                        ? "premultiplied pixels (a custom blend mode)"
                                        : "straight-alpha copies (its software renderer refuses "
                                          "custom blend modes)");
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int, int>> sizes = {{1080, 1920}, {1170, 2532}, {1440, 3200}};
    // `bench_phone_frames 1170x2532` measures one size.
    if (argc > 1) {
        int w = 0, h = 0;
        if (std::sscanf(argv[1], "%dx%d", &w, &h) == 2)
            sizes = {{w, h}};
    }
    std::printf("load average at the start: %.2f\n", loadAverage());
    for (const auto& [w, h] : sizes)
        measureSize(w, h);
    std::printf("load average at the end: %.2f\n", loadAverage());
    return 0;
}
