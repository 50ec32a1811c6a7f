// quizgame: the game in a desktop window, or with --headless on the headless platform driven by
// an automation script.
//
//   quizgame --headless [--data DIR] [--frame WxH] [--server URL] [--assets DIR]
//            [--script FILE|-] [--echo-log]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/automation/GameSession.h"
#include "host/automation/ScriptRunner.h"

namespace {

struct Options {
    bool headless = false;
    SessionOptions session;
    std::string script;
};

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/quizgame/";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/quizgame/";
    }
    return "/tmp/quizgame/";
}

bool parseFrame(const std::string& text, engine::Size& frame) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
        w < 16 || h < 16 || w > 8192 || h > 8192) {
        return false;
    }
    frame = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    options.session.assetsDir = QUIZ_ASSETS_DIR;
    options.session.dataDir = defaultDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return (error = arg + " needs a value"), false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--data") {
            if (!value(options.session.dataDir)) return false;
        } else if (arg == "--assets") {
            if (!value(options.session.assetsDir)) return false;
        } else if (arg == "--server") {
            if (!value(options.session.serverUrl)) return false;
        } else if (arg == "--script") {
            if (!value(options.script)) return false;
        } else if (arg == "--frame") {
            if (!value(text)) return false;
            if (!parseFrame(text, options.session.frame)) return (error = "bad frame size: " + text), false;
        } else if (arg == "--echo-log") {
            options.session.echoLog = true;
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    return true;
}

// Shown by `./quiz play` until the desktop window exists: the game starts headless and walks
// through its first screen.
const char* kDemoScript = "wait 1\nkey back\nhost exit 1\n";

int runHeadless(Options& options) {
    GameSession session(options.session);
    session.start();
    ScriptRunner runner(session);
    if (options.script.empty()) {
        std::istringstream demo(kDemoScript);
        return runner.run(demo, std::cout, std::cerr);
    }
    if (options.script == "-") return runner.run(std::cin, std::cout, std::cerr);
    std::ifstream file(options.script);
    if (!file) {
        std::cerr << "quizgame: cannot read script " << options.script << std::endl;
        return 2;
    }
    return runner.run(file, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::cerr << "quizgame: " << error << std::endl;
        return 2;
    }
    if (!options.headless) {
        std::cerr << "quizgame: the desktop window is not available in this build; starting the "
                     "headless demo"
                  << std::endl;
    }
    return runHeadless(options);
}
