#include "app/Options.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// SDL's per-user preference folder of the app; a folder under the home when SDL has none.
std::string defaultDataDir() {
    if (char* pref = SDL_GetPrefPath(nullptr, "quizgame")) {
        std::string path = pref;
        SDL_free(pref);
        return path;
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

bool parseCount(const std::string& text, int& count) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 100000)
        return false;
    count = static_cast<int>(value);
    return true;
}

}  // namespace

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    options.session.assetsDir = QUIZ_ASSETS_DIR;
    bool dataGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return (error = arg + " needs a value"), false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--data") {
            if (!value(options.session.dataDir))
                return false;
            dataGiven = true;
        } else if (arg == "--assets") {
            if (!value(options.session.assetsDir))
                return false;
        } else if (arg == "--server") {
            if (!value(options.session.serverUrl))
                return false;
        } else if (arg == "--script") {
            if (!value(options.script))
                return false;
        } else if (arg == "--dump-on-exit") {
            if (!value(options.dumpOnExit))
                return false;
        } else if (arg == "--shots") {
            if (!value(options.shotsDir))
                return false;
        } else if (arg == "--frame") {
            if (!value(text))
                return false;
            if (!parseFrame(text, options.session.frame))
                return (error = "bad frame size: " + text), false;
            options.frameGiven = true;
        } else if (arg == "--host-policy") {
            if (!value(text))
                return false;
            if (!DesktopHost::parsePolicy(text, options.hostPolicy)) {
                return (error = "host policy must be approve or decline: " + text), false;
            }
        } else if (arg == "--autoplay") {
            if (!value(text))
                return false;
            if (!parseCount(text, options.autoplay))
                return (error = "bad puzzle count: " + text), false;
        } else if (arg == "--tap-storm" || arg == "--steps") {
            if (!value(text))
                return false;
            if (!parseCount(text, arg == "--steps" ? options.stormSteps : options.tapStorm))
                return (error = "bad count for " + arg + ": " + text), false;
        } else if (arg == "--seed") {
            if (!value(text))
                return false;
            char* end = nullptr;
            errno = 0;
            options.stormSeed = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-')
                return (error = "bad seed: " + text), false;
        } else if (arg == "--progress") {
            options.progress = true;
        } else if (arg == "--echo-log") {
            options.session.echoLog = true;
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    if (options.autoplay > 0 && !options.headless) {
        return (error = "--autoplay runs on the headless platform: add --headless"), false;
    }
    if (options.tapStorm > 0 &&
        (!options.headless || options.autoplay > 0 || !options.script.empty())) {
        return (error = "--tap-storm runs alone on the headless platform: add --headless"), false;
    }
    if (options.autoplay > 0 && !options.script.empty()) {
        return (error = "--autoplay and --script exclude each other"), false;
    }
    if (!dataGiven) {
        options.session.dataDir = defaultDataDir();
    } else {
        // The writable path must be absolute: a folder given relative to where the program was
        // started is taken from there, and it ends in "/" as the file service expects.
        std::error_code failed;
        std::filesystem::path folder = std::filesystem::absolute(options.session.dataDir, failed);
        if (failed || options.session.dataDir.empty())
            return (error = "bad data folder: " + options.session.dataDir), false;
        options.session.dataDir = folder.lexically_normal().string();
        if (options.session.dataDir.back() != '/')
            options.session.dataDir += '/';
    }
    return true;
}
