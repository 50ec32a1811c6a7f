#pragma once
// quizgame in a window on a virtual display: started with its own writable folder and a dump
// file, clicked and keyed at the window positions of what it shows, pictured with `import`.
// Header-only so the desktop benchmarks can use it too.
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/desktop/support/DumpTree.h"
#include "tests/desktop/support/XSession.h"

namespace xsession {

class GameWindow {
public:
    static constexpr int kWidth = 576, kHeight = 768;

    GameWindow(const VirtualDisplay& display, std::string folder)
        : mDisplay(display), mFolder(std::move(folder)) {}

    bool start(const std::string& program, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{program,
                                      "--data",
                                      mFolder + "data/",
                                      "--frame",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                      "--dump-on-exit",
                                      dumpPath()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The window's system libraries (D-Bus among them) keep allocations to the end of the
        // process, which a leak check would report as the game's.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string asanOptions =
            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
        std::vector<std::string> env{"DISPLAY=" + mDisplay.name(), asanOptions,
                                     "SDL_AUDIODRIVER=dummy"};
        env.insert(env.end(), mEnvironment.begin(), mEnvironment.end());
        if (!mGame.start(argv, env, logPath())) {
            return false;
        }
        return waitFor(
                   [&] {
                       mWindow = mDisplay.run("xdotool search --onlyvisible --pid " +
                                              std::to_string(mGame.pid()));
                       mWindow.erase(std::remove(mWindow.begin(), mWindow.end(), '\n'),
                                     mWindow.end());
                       return !mWindow.empty() || !mGame.running();
                   },
                   30) &&
               !mWindow.empty();
    }

    // Variables the game starts with besides the display's ("NAME=value"; they win over the
    // test's own).
    void setEnvironment(std::vector<std::string> variables) { mEnvironment = std::move(variables); }
    Process& process() { return mGame; }
    // The game window's X id.
    const std::string& window() const { return mWindow; }
    std::string dumpPath() const { return mFolder + "dump.json"; }
    std::string logPath() const { return mFolder + "game.log"; }
    std::string log() const {
        std::ifstream in(logPath());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The window pixel of a design point, for the 768 x 1024 design area covering the window.
    static void toWindow(double x, double y, int& wx, int& wy) {
        double scale = std::max(kWidth / 768.0, kHeight / 1024.0);
        double visibleW = kWidth / scale, visibleH = kHeight / scale;
        double originX = (768 - visibleW) / 2, originY = (1024 - visibleH) / 2;
        wx = static_cast<int>(std::lround((x - originX) * scale));
        wy = static_cast<int>(std::lround((originY + visibleH - y) * scale));
    }
    void click(double x, double y) const {
        int wx = 0, wy = 0;
        toWindow(x, y, wx, wy);
        mDisplay.run("xdotool mousemove --window " + mWindow + " " + std::to_string(wx) + " " +
                     std::to_string(wy) + " click 1");
    }
    // Typed on the keyboard into the window, which gets the focus first (there is no window
    // manager to give it).
    void key(const std::string& name) const {
        mDisplay.run("xdotool windowfocus --sync " + mWindow + " key " + name);
    }
    bool screenshot(const std::string& path) const {
        int status = -1;
        mDisplay.run("import -window " + mWindow + " " + path, &status);
        return status == 0;
    }

    // Asks the running game for its dump and parses it; false when none came.
    bool dump(rapidjson::Document& out) {
        std::remove(dumpPath().c_str());
        mGame.signal(SIGUSR1);
        if (!waitFor([&] { return ::access(dumpPath().c_str(), F_OK) == 0; }, 10))
            return false;
        return readDump(out);
    }
    bool readDump(rapidjson::Document& out) const {
        std::ifstream in(dumpPath());
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        out.Parse(text.c_str());
        return out.IsObject();
    }
    // Waits until the running scene has the tag.
    bool waitForScene(int tag, rapidjson::Document& out, double seconds = 30) {
        return waitFor([&] { return dump(out) && out["scene"].GetInt() == tag; }, seconds);
    }
    // Waits until a visible node of the running scene shows `text` (or the image) at the same
    // place in two dumps in a row, so a click lands where the dump says. Some nodes never stand
    // still (a pulsing button), so only the one asked for is watched.
    ShownNode waitForStill(const std::string& text, bool image = false,
                           const std::string& type = "", double seconds = 30) {
        ShownNode last, now;
        rapidjson::Document d;
        bool done = waitFor(
            [&] {
                if (!dump(d))
                    return false;
                now = find(d["tree"], text, image, type);
                bool still = now.samePlace(last);
                last = now;
                return still;
            },
            seconds);
        return done ? now : ShownNode{};
    }
    void click(const ShownNode& node) const { click(node.x, node.y); }
    // Clicks the node until the scene of the tag runs, as a player taps again when a tap was
    // taken for the start of a scroll; at most three times.
    bool clickForScene(const ShownNode& node, int tag, rapidjson::Document& out) {
        for (int attempt = 0; attempt < 3 && node.found; ++attempt) {
            click(node);
            if (waitForScene(tag, out, 5))
                return true;
        }
        return false;
    }

    // Waits until the node of the tag stands still (two dumps in a row) somewhere other than
    // `from`, at its full size.
    ShownNode waitForTagStill(int tag, const std::string& type, const ShownNode& from = {},
                              double seconds = 30) {
        ShownNode last, now;
        rapidjson::Document d;
        bool done = waitFor(
            [&] {
                if (!dump(d))
                    return false;
                now = findTag(d["tree"], tag, type);
                bool still = now.samePlace(last) && now.scale == 1 && !now.samePlace(from);
                last = now;
                return still;
            },
            seconds);
        return done ? now : ShownNode{};
    }

private:
    std::vector<std::string> mEnvironment;
    const VirtualDisplay& mDisplay;
    std::string mFolder;
    Process mGame;
    std::string mWindow;
};

}  // namespace xsession
