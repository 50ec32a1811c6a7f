// Loading a large puzzle catalogue: our property-list reader against Python's plistlib on the
// same file, side by side in one run. The file is made by tools/make-big-catalogue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchResult.h"
#include "engine/io/FileService.h"

namespace {

// The puzzle count is part of the file name, so both benchmarks, run with the same count, read the
// same file. A file already there is reused as it stands, so a change to the generator shows only
// after the old file is deleted.
std::string catalogueFile(int puzzles) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("bench-catalogue-" + std::to_string(puzzles) + ".plist"))
                           .string();
    if (!std::filesystem::exists(path)) {
        std::string command = std::string("python3 ") + QUIZ_SOURCE_DIR +
                              "/tools/make-big-catalogue " + path + " " + std::to_string(puzzles);
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not make %s\n", path.c_str());
    }
    return path;
}

void OurReader(benchmark::State& state) {
    std::string path = catalogueFile(static_cast<int>(state.range(0)));
    auto& files = engine::FileService::getInstance();
    size_t levels = 0;
    for (auto _ : state) {
        // The catalogue lives inside the loop body, so freeing it is timed along with loading it.
        auto catalogue = files.getValueVectorFromFile(path);
        levels = catalogue.size();
        benchmark::DoNotOptimize(catalogue);
    }
    state.counters["levels"] = static_cast<double>(levels);
}

// plistlib timed inside Python (best of five), so interpreter start-up is not counted.
void PythonPlistlib(benchmark::State& state) {
    std::string path = catalogueFile(static_cast<int>(state.range(0)));
    // The bytes are read before the timer starts, so the printed figure covers parsing alone.
    std::string command =
        "python3 -c \"import plistlib,timeit;f=open('" + path +
        "','rb').read();print(min(timeit.repeat(lambda: plistlib.loads(f),number=1,repeat=5)))\"";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        // A pipe that fails to open, or output that is not a number, leaves 0, and main reports no
        // ratio unless both times are above 0.
        if (pipe && std::fscanf(pipe, "%lf", &seconds) != 1)
            seconds = 0;
        if (pipe)
            pclose(pipe);
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK(OurReader)->Arg(10000)->Unit(benchmark::kMillisecond);
// One iteration is enough because the Python command already repeats the parse. Manual time makes
// the benchmark take the printed seconds instead of the time spent launching the interpreter.
BENCHMARK(PythonPlistlib)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter times;
    benchmark::RunSpecifiedBenchmarks(&times);
    // These keys are the registered benchmark names, so changing Arg, Iterations or UseManualTime
    // above means changing them too.
    double ours = times["OurReader/10000"];
    double python = times["PythonPlistlib/10000/iterations:1/manual_time"];
    if (ours > 0 && python > 0) {
        bench::reportResult(
            "catalogue load, 10,000 puzzles: plistlib / ours",
            bench::format("%.1f x", python / ours) + bench::format(" (ours %.1f ms)", ours),
            "at least 5 x", python / ours >= 5);
    }
    benchmark::Shutdown();
    return 0;
}
