// Memory: the peak resident memory of `quizgame --headless --autoplay 30` (the kernel's high-water
// mark of the whole process), with the texture cache's share after the last puzzle and the
// resident size after the 15th and the 30th puzzle side by side, so a cache that keeps every
// puzzle's picture shows as growth. (The first puzzles still meet screens and pictures for the
// first time, the hint dialogs and the second level among them; the size settles after those.)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchResult.h"

namespace {

namespace fs = std::filesystem;

struct Progress {
    int solved = 0;
    long residentKb = 0;
    long long textureBytes = 0;
};

// Runs the autoplay; its progress lines come back through a pipe on stderr.
bool runAutoplay(const std::string& program, int puzzles, std::vector<Progress>& lines,
                 long& peakKb) {
    fs::path data = fs::temp_directory_path() / "bench-memory-data";
    fs::remove_all(data);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        std::freopen("/dev/null", "w", stdout);
        std::string count = std::to_string(puzzles), folder = data.string();
        execl(program.c_str(), program.c_str(), "--headless", "--autoplay", count.c_str(),
              "--progress", "--data", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    FILE* in = fdopen(pipeEnds[0], "r");
    char line[512];
    while (in && std::fgets(line, sizeof line, in)) {
        Progress p;
        long long heap = 0;
        if (std::sscanf(line,
                        "RECORD autoplay-progress solved=%d resident_kb=%ld heap_bytes=%lld "
                        "texture_bytes=%lld",
                        &p.solved, &p.residentKb, &heap, &p.textureBytes) == 4) {
            lines.push_back(p);
        }
    }
    if (in)
        std::fclose(in);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    peakKb = usage.ru_maxrss;
    fs::remove_all(data);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : std::string(QUIZ_BINARY_DIR) + "/quizgame";
    const int puzzles = 30;
    std::vector<Progress> lines;
    long peakKb = 0;
    bool ok = runAutoplay(program, puzzles, lines, peakKb);
    if (!ok || lines.size() != std::size_t(puzzles)) {
        std::printf("the autoplay failed (%zu progress lines)\n", lines.size());
        bench::reportResult("peak resident memory, autoplay of 30 puzzles", "the run failed",
                            "under 40 MB", false);
        return 0;
    }
    const Progress &first = lines[lines.size() / 2 - 1], &last = lines.back();
    double peakMb = peakKb / 1024.0, texturesMb = last.textureBytes / 1048576.0;
    std::printf("autoplay of %d puzzles\n", puzzles);
    std::printf("  peak resident:                  %8.1f MB\n", peakMb);
    std::printf("  texture cache after the last:   %8.1f MB (%.0f %% of the peak)\n", texturesMb,
                100.0 * texturesMb / peakMb);
    std::printf("  resident after puzzle 1 / %d / %d: %6.1f / %.1f / %.1f MB\n", first.solved,
                puzzles, lines.front().residentKb / 1024.0, first.residentKb / 1024.0,
                last.residentKb / 1024.0);
    std::printf("  texture cache after 1 / %d / %d:   %6.1f / %.1f / %.1f MB\n", first.solved,
                puzzles, lines.front().textureBytes / 1048576.0, first.textureBytes / 1048576.0,
                texturesMb);
    // The headless frame is 768 x 1024 premultiplied pixels; the rest is the program's code and
    // libraries, the scene, the catalogue and the store.
    double frameMb = 768.0 * 1024 * 4 / 1048576.0;
    std::printf("  the frame:                      %8.1f MB\n", frameMb);
    std::printf("  the rest (code, libraries, scene, catalogue, store): %.1f MB\n",
                peakMb - texturesMb - frameMb);
    bench::reportResult("peak resident memory, autoplay of 30 puzzles",
                        bench::format("%.1f MB", peakMb) +
                            bench::format(" (texture cache %.1f MB", texturesMb) +
                            bench::format(", frame %.1f MB", frameMb) +
                            bench::format(", the rest %.1f MB)", peakMb - texturesMb - frameMb),
                        "-", "under 40 MB", peakMb < 40);
    double growth = last.residentKb / double(first.residentKb);
    bench::reportResult("resident after puzzle 30 / after puzzle 15", bench::format("%.3f", growth),
                        "flat (< 1.05)", growth < 1.05);
    return 0;
}
