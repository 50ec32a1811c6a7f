// The cost of one frame of updates with 10,000 nodes, each running an eased move, measured
// through the director's frame (input, scheduler, action manager, queue, release; no drawing)
// and, side by side, the same eased moves applied by a bare loop. The engine's frame runs twice:
// with the engine's own move-by inside its sine in-out wrapper, as the game builds them, and with
// a one-class eased move written on the action base, which shows the cost of the wrapper. Prints
// the cost per node of each and their ratios. The target is at most 100 ns per running action
// per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/BenchResult.h"
#include "engine/actions/Actions.h"
#include "engine/platform/headless/HeadlessDriver.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

constexpr int kNodes = 10000;

float sineInOut(float t) {
    return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1);
}

// A move by an offset with sine in-out easing, written on the action base classes.
class EasedMove : public ActionInterval {
public:
    static EasedMove* create(float duration, Vec2 delta) {
        return makeRef<EasedMove>([&](EasedMove& m) {
            m.mDelta = delta;
            return m.initWithDuration(duration);
        });
    }
    EasedMove* clone() const override { return create(mDuration, mDelta); }
    EasedMove* reverse() const override { return create(mDuration, -mDelta); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        mStart = target->getPosition();
    }
    void update(float t) override { mTarget->setPosition(mStart + mDelta * sineInOut(t)); }

private:
    Vec2 mStart, mDelta;
};

// Long enough that no move ends while the benchmark runs.
constexpr float kDuration = 1e7f;

void perNode(benchmark::State& state) {
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// kNodes nodes on stage, each running the action `make` gives, stepped by the director's frame.
template <class Make>
void directorFrame(benchmark::State& state, Make make) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    driver.director().runWithScene(scene);
    for (int i = 0; i < kNodes; ++i) {
        Node* node = Node::create();
        scene->addChild(node);
        node->runAction(make());
    }
    driver.step();
    for (auto _ : state) {
        driver.director().tick(HeadlessDriver::kFrameTime);
    }
    perNode(state);
}

void BM_DirectorFrame(benchmark::State& state) {
    directorFrame(state, [] {
        return EaseSineInOut::create(MoveBy::create(kDuration, {100, 50}));
    });
}
BENCHMARK(BM_DirectorFrame)->Unit(benchmark::kMicrosecond);

void BM_DirectorFrameOneClassMove(benchmark::State& state) {
    directorFrame(state, [] { return EasedMove::create(kDuration, {100, 50}); });
}
BENCHMARK(BM_DirectorFrameOneClassMove)->Unit(benchmark::kMicrosecond);

// The same work without the engine's bookkeeping: elapsed time, easing and setPosition.
void BM_BareLoop(benchmark::State& state) {
    HeadlessDriver driver;
    struct Move {
        Node* node;
        Vec2 start, delta;
        float elapsed;
    };
    std::vector<RefPtr<Node>> nodes;
    std::vector<Move> moves;
    for (int i = 0; i < kNodes; ++i) {
        nodes.emplace_back(Node::create());
        moves.push_back({nodes.back().get(), {}, {100, 50}, 0});
    }
    for (auto _ : state) {
        for (Move& m : moves) {
            m.elapsed += HeadlessDriver::kFrameTime;
            m.node->setPosition(m.start + m.delta * sineInOut(m.elapsed / kDuration));
        }
        benchmark::ClobberMemory();
    }
    perNode(state);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double engineFrame = reporter["BM_DirectorFrame"];
    const double oneClassFrame = reporter["BM_DirectorFrameOneClassMove"];
    const double bareFrame = reporter["BM_BareLoop"];
    if (engineFrame > 0 && oneClassFrame > 0 && bareFrame > 0) {
        const double engineNs = engineFrame * 1000 / kNodes;
        std::printf(
            "\nper running action and frame: engine %.1f ns, one-class move %.1f ns, "
            "bare loop %.1f ns\n",
            engineNs, oneClassFrame * 1000 / kNodes, bareFrame * 1000 / kNodes);
        std::printf("engine / bare loop: %.2f, one-class move / bare loop: %.2f\n",
                    engineFrame / bareFrame, oneClassFrame / bareFrame);
        bench::reportResult("eased move-by per running action and frame",
                            bench::format("%.1f ns", engineNs), "<= 100 ns", engineNs <= 100);
        bench::reportResult("engine frame / bare loop",
                            bench::format("%.2f", engineFrame / bareFrame), "(ratio)", true);
    }
    benchmark::Shutdown();
    return 0;
}
