// The cost of one frame of updates with 10,000 nodes, each running an eased move, measured
// through the director's frame (input, scheduler, action manager, queue, release; no drawing)
// and, side by side, the same eased moves applied by a bare loop. Prints the cost per node of
// both and their ratio. The target is at most 100 ns per running action per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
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

void BM_DirectorFrame(benchmark::State& state) {
    HeadlessDriver driver;
    Scene* scene = Scene::create();
    driver.director().runWithScene(scene);
    for (int i = 0; i < kNodes; ++i) {
        Node* node = Node::create();
        scene->addChild(node);
        node->runAction(EasedMove::create(kDuration, {100, 50}));
    }
    driver.step();
    for (auto _ : state) {
        driver.director().tick(HeadlessDriver::kFrameTime);
    }
    perNode(state);
}
BENCHMARK(BM_DirectorFrame)->Unit(benchmark::kMicrosecond);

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

// Prints the usual table, then the ratio of the two.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            perFrame[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> perFrame;  // in the benchmark's unit (microseconds)
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double engineFrame = reporter.perFrame["BM_DirectorFrame"];
    double bareFrame = reporter.perFrame["BM_BareLoop"];
    if (engineFrame > 0 && bareFrame > 0) {
        std::printf("\nper running action and frame: engine %.1f ns, bare loop %.1f ns\n",
                    engineFrame * 1000 / kNodes, bareFrame * 1000 / kNodes);
        std::printf("engine / bare loop: %.2f (target: engine at most 100 ns per action)\n",
                    engineFrame / bareFrame);
    }
    benchmark::Shutdown();
    return 0;
}
