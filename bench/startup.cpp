// Start-up: from process start to the first composited frame of the main menu, headless, with the
// packaged catalogue and a fresh writable folder, beside the build before (a second program, when
// given: bench_startup [PROGRAM [BEFORE]]), runs of the two alternating. The first frame is drawn
// when the program answers its script's first command (one frame's wait); the time to its exit
// (the store closed, the process torn down) is given beside it. Then where the time goes:
// the start of the process and its shared libraries (the program asked only for its usage),
// settings store, catalogue, pictures and fonts, the first frame, measured in-process.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchResult.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/TextureCache.h"
#include "host/automation/GameSession.h"
#include "state/GameState.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// "median (min-max) ms".
std::string range(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return "-";
    return bench::format("%.1f ms", values[values.size() / 2]) +
           bench::format(" (%.1f", values.front()) + bench::format("-%.1f)", values.back());
}

fs::path freshFolder(const std::string& name) {
    fs::path folder = fs::temp_directory_path() / ("bench-startup-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The program launched and asked for its usage only: the start of a process and its libraries.
double bareRun(const std::string& program) {
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? msSince(start) : -1;
}

// Shared libraries the program loads before main.
int libraryCount(const std::string& program) {
    std::string command = "ldd '" + program + "' 2>/dev/null | grep -c '=>\\|ld-linux'";
    FILE* out = popen(command.c_str(), "r");
    int count = -1;
    if (out) {
        if (std::fscanf(out, "%d", &count) != 1)
            count = -1;
        pclose(out);
    }
    return count;
}

struct ProcessTimes {
    double firstFrame = -1, exit = -1;
};

// The whole program: launched, one frame drawn (its answer to the first command read from its
// standard output), quit.
ProcessTimes processRun(const std::string& program) {
    fs::path folder = freshFolder("process");
    fs::path script = folder / "script.txt";
    std::ofstream(script) << "wait 0.016\nquit\n";
    int answers[2];
    if (pipe(answers) != 0)
        return {};
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(answers[1], STDOUT_FILENO);
        close(answers[0]);
        close(answers[1]);
        std::freopen("/dev/null", "w", stderr);
        std::string data = (folder / "data").string(), file = script.string();
        execl(program.c_str(), program.c_str(), "--headless", "--data", data.c_str(), "--script",
              file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(answers[1]);
    ProcessTimes times;
    char c = 0;
    while (read(answers[0], &c, 1) == 1) {
        if (c == '\n' && times.firstFrame < 0)
            times.firstFrame = msSince(start);
    }
    close(answers[0]);
    int status = 0;
    waitpid(child, &status, 0);
    times.exit = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return times;
}

struct Breakdown {
    double total = 0, launch = 0, firstFrame = 0;
};

// The launch in this process; `coldPictures` empties the picture and font caches first.
Breakdown sessionRun(bool coldPictures) {
    if (coldPictures) {
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::BitmapFont::clearCache();
    }
    fs::path folder = freshFolder("session");
    Breakdown result;
    Clock::time_point start = Clock::now();
    GameSession session(
        SessionOptions{.assetsDir = QUIZ_ASSETS_DIR, .dataDir = folder.string() + "/"});
    session.start();
    result.launch = msSince(start);
    Clock::time_point frame = Clock::now();
    session.frame();
    result.firstFrame = msSince(frame);
    result.total = msSince(start);
    return result;
}

double storeOpen() {
    fs::path folder = freshFolder("store");
    Clock::time_point start = Clock::now();
    auto& store = engine::SettingsStore::getInstance();
    store.open((folder / engine::SettingsStore::kFileName).string());
    store.setIntegerForKey("OPEN_COUNT", 1);
    store.flush();
    double ms = msSince(start);
    store.close();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : std::string(QUIZ_BINARY_DIR) + "/quizgame";
    std::string before = argc > 2 ? argv[2] : "";
    const int runs = 15;
    std::vector<double> process, previous, bare, bareBefore, cold, warm, frame, store, catalogue;
    std::vector<double> exits, exitsBefore;
    for (int i = 0; i < runs; ++i) {
        ProcessTimes ours = processRun(program);
        process.push_back(ours.firstFrame);
        exits.push_back(ours.exit);
        bare.push_back(bareRun(program));
        if (!before.empty()) {
            ProcessTimes theirs = processRun(before);
            previous.push_back(theirs.firstFrame);
            exitsBefore.push_back(theirs.exit);
            bareBefore.push_back(bareRun(before));
        }
        Breakdown c = sessionRun(true);
        cold.push_back(c.total);
        frame.push_back(c.firstFrame);
        warm.push_back(sessionRun(false).total);
        store.push_back(storeOpen());
        Clock::time_point start = Clock::now();
        GameState::loadPuzzleCatalogue();
        catalogue.push_back(msSince(start));
    }
    double processMs = median(process), coldMs = median(cold), warmMs = median(warm);
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("median of %d runs, milliseconds (load average %.1f)\n", runs, load[0]);
    std::printf("  process start to its first frame:          %7.2f  %s\n", processMs,
                range(process).c_str());
    std::printf("  process start to its exit after that frame: %7.2f  %s\n", median(exits),
                range(exits).c_str());
    std::printf("    start of the process, %d libraries:       %7.2f\n", libraryCount(program),
                median(bare));
    std::printf("  in-process launch + first frame (cold):    %7.2f\n", coldMs);
    std::printf("    settings store open + first flush:      %7.2f\n", median(store));
    std::printf("    catalogue load:                          %7.2f\n", median(catalogue));
    std::printf("    pictures and fonts (cold - warm):        %7.2f\n", coldMs - warmMs);
    std::printf("    first composited frame:                  %7.2f\n", median(frame));
    std::printf("  in-process launch + first frame (warm):    %7.2f\n", warmMs);
    std::string peer = "-";
    if (!before.empty()) {
        std::printf(
            "  the build before: %s to its first frame, %s to its exit, its start %.2f ms "
            "with %d libraries\n",
            range(previous).c_str(), range(exitsBefore).c_str(), median(bareBefore),
            libraryCount(before));
        peer = "the build before " + range(previous) + " (to its exit " + range(exitsBefore) +
               bench::format(", start of the process %.1f ms, ", median(bareBefore)) +
               std::to_string(libraryCount(before)) + " libraries)" +
               bench::format(": %.2f x ours", median(previous) / processMs);
    }
    bench::reportResult(
        "process start to the main menu's first frame, headless",
        range(process) + " (process and its " + std::to_string(libraryCount(program)) +
            bench::format(" libraries %.1f", median(bare)) +
            bench::format(", store %.1f", median(store)) +
            bench::format(", catalogue %.1f", median(catalogue)) +
            bench::format(", pictures %.1f", coldMs - warmMs) +
            bench::format(", frame %.1f;", median(frame)) + " to its exit " + range(exits) + ")",
        peer, "under 40 ms", processMs > 0 && processMs < 40);
    return 0;
}
