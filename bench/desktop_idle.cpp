// Processor time of the game's window under Xvfb over 10 s on three screens, measured in the same
// run on the same display: the level list with nothing moving (the window should sleep between
// events), the puzzle screen, whose Help, Free! and Skip buttons swell in turn for 1.4 s of
// every 4 s, and the main menu, whose Rate button pulses and so draws nearly every frame.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench/BenchResult.h"
#include "tests/desktop/support/GameWindow.h"

using namespace xsession;

namespace {

constexpr double kSeconds = 10;

// The share of one core the game used over kSeconds of real time.
double cpuShare(Process& game) {
    double before = game.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    return (game.cpuSeconds() - before) / kSeconds * 100;
}

std::string programBeside(const char* name) {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / name).string();
}

}  // namespace

int main() {
    const char* what = "level list with nothing moving, processor time over 10 s";
    if (std::string missing = VirtualDisplay::missingTools(); !missing.empty()) {
        std::printf("desktop_idle: needs %s; nothing measured\n", missing.c_str());
        bench::reportResult(what, "not measured (no " + missing + ")", "under 2 % of one core",
                            false);
        return 0;
    }
    char pattern[] = "/tmp/quiz-idle-XXXXXX";
    std::string folder = std::string(mkdtemp(pattern)) + "/";
    VirtualDisplay display;
    GameWindow game(display, folder);
    bool ready = display.start(folder + "xvfb.log") && game.start(programBeside("quizgame"));
    rapidjson::Document dump;
    ShownNode play = ready ? game.waitForStill("Play", false, "ControlButton") : ShownNode{};
    if (!play.found) {
        std::printf("desktop_idle: the game did not come up:\n%s\n", game.log().c_str());
        bench::reportResult(what, "not measured (no window)", "under 2 % of one core", false);
        return 0;
    }
    double menu = cpuShare(game.process());

    ShownNode row =
        game.clickForScene(play, 200, dump) ? game.waitForStill("Level 1") : ShownNode{};
    double levels = row.found ? cpuShare(game.process()) : -1;
    // The last of the twenty letters standing at full size: everything has come in.
    bool puzzle =
        game.clickForScene(row, 300, dump) && game.waitForTagStill(30, "ControlButton").found;
    double swelling = puzzle ? cpuShare(game.process()) : -1;

    std::printf("main menu (pulsing Rate button):         %.2f %% of one core\n", menu);
    std::printf("level list, nothing moving:              %.2f %% of one core\n", levels);
    std::printf("puzzle screen (buttons swell every 4 s): %.2f %% of one core\n", swelling);
    bench::reportResult("main menu with its pulsing button, processor time over 10 s",
                        bench::format("%.2f %% of one core", menu), "(reference)", true);
    bench::reportResult(what, bench::format("%.2f %% of one core", levels), "under 2 % of one core",
                        row.found && levels >= 0 && levels < 2.0);
    bench::reportResult(
        "puzzle screen with its buttons swelling every 4 s, processor time over 10 s",
        bench::format("%.2f %% of one core", swelling), "under 2 % of one core",
        puzzle && swelling < 2.0);
    game.process().signal(SIGTERM);
    game.process().wait(10);
    std::filesystem::remove_all(folder);
    return 0;
}
