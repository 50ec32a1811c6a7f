/*
 * Turns the command line into a filled Options, or into one message saying what is wrong. A single
 * pass reads the arguments from left to right, so a repeated option keeps its last value; the
 * helpers above it check a number or a frame size before storing it. Combinations are judged only
 * after the pass, so the order of the options does not matter. The data folder is settled last,
 * because that step may create something on disk.
 */
#include "app/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <stdlib.h>

namespace {

// The per-user data folder of the desktop ($XDG_DATA_HOME/quizgame/, else
// ~/.local/share/quizgame/), made when missing; /tmp/quizgame/ without a home.
std::string defaultDataDir() {
    std::string path = "/tmp/quizgame/";
    // An empty variable counts as unset. XDG_DATA_HOME=/x gives /x/quizgame/, and HOME is looked
    // at only without it.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        path = std::string(data) + "/quizgame/";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        path = std::string(home) + "/.local/share/quizgame/";
    }
    // A failure is not reported here; the path is returned either way.
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

// Writes the frame only when the whole text is good, so a refused size leaves the earlier one in
// place.
bool parseFrame(const std::string& text, engine::Size& frame) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed: "576x768" gives 3, "576x" gives 2, and "576x768p"
    // gives 4 because the last %c catches the trailing character. Each side must lie in 16..8192.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
        w < 16 || h < 16 || w > 8192 || h > 8192) {
        return false;
    }
    frame = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

// Accepts a whole decimal number in 1..100000 and leaves count untouched otherwise. Refusing 0
// keeps it free to mean "none" in Options.
bool parseCount(const std::string& text, int& count) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // For an empty text strtol stops at the terminator just as it does after a full number, hence
    // the separate test; "12a" stops at the 'a'. The range check also makes the cast to int
    // lossless.
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 100000)
        return false;
    count = static_cast<int>(value);
    return true;
}

}  // namespace

const char* const kUsage =
    "usage: quizgame [options]                      the game in a desktop window\n"
    "       quizgame --headless [--script FILE|-]   driven by an automation script\n"
    "       quizgame --headless --autoplay N [--shots DIR] [--progress]\n"
    "                                               plays N puzzles and prints a summary\n"
    "       quizgame --headless --tap-storm RUNS [--seed FIRST] [--steps K]\n"
    "                                               seeded runs of random taps and host\n"
    "                                               answers, checking the economy\n"
    "options:\n"
    "  --data DIR            the progress folder (the window: the per-user folder of the game;\n"
    "                        headless: a fresh temporary folder, removed at exit)\n"
    "  --frame WxH           the frame size in pixels (576x768 for the window, 768x1024\n"
    "                        headless)\n"
    "  --server URL          the settings and content server\n"
    "  --assets DIR          the packaged assets folder\n"
    "  --dump-on-exit FILE   the game's state as JSON at exit (the window: also on SIGUSR1)\n"
    "  --host-policy approve|decline\n"
    "                        the answer where no message box can ask (default decline)\n"
    "  --echo-log            copy the log to standard error\n"
    "  --help                this text\n"
    "script commands: wait S, wait-network, tap X Y, drag X1 Y1 X2 Y2 S, tap-text TEXT,\n"
    "  key back, host purchase|bonus|exit|alert N, host background|foreground, resize W H,\n"
    "  dump FILE, screenshot FILE, open-puzzle LEVEL INDEX, tap-letter L, quit\n";

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    // Set before the arguments are read, so that --assets replaces it.
    options.session.assetsDir = QUIZ_ASSETS_DIR;
    // Kept apart from the string, so that an empty --data value is refused below and not taken for
    // a missing option.
    bool dataGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current one and moves i past it, so the loop does not read
        // it as an option. It is taken whatever it looks like, which lets "-" through for
        // --script.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return (error = arg + " needs a value"), false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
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
            if (!parseHostPolicy(text, options.hostPolicy)) {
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
            // Both options share the check; the conditional picks which field receives the number.
            if (!parseCount(text, arg == "--steps" ? options.stormSteps : options.tapStorm))
                return (error = "bad count for " + arg + ": " + text), false;
        } else if (arg == "--seed") {
            if (!value(text))
                return false;
            char* end = nullptr;
            errno = 0;
            options.stormSeed = std::strtoull(text.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps the number, so "-1" would become the largest
            // 64-bit value without an error; the first character is therefore looked at. Unlike a
            // count, a seed may be 0.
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
    // The storm has its own way of driving the game, so neither an autoplay nor a script may be
    // given with it.
    if (options.tapStorm > 0 &&
        (!options.headless || options.autoplay > 0 || !options.script.empty())) {
        return (error = "--tap-storm runs alone on the headless platform: add --headless"), false;
    }
    if (options.autoplay > 0 && !options.script.empty()) {
        return (error = "--autoplay and --script exclude each other"), false;
    }
    // Returns before any data folder is chosen or made, so --help leaves nothing on disk. A wrong
    // argument or combination is still reported first.
    if (options.help)
        return true;
    if (!dataGiven && options.headless) {
        // Scripts and autoplays never touch the player's real progress unless asked to.
        std::string pattern = (std::filesystem::temp_directory_path() / "quizgame-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer, and
        // pattern holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            return (error = "cannot make a temporary data folder in " + pattern), false;
        options.session.dataDir = pattern + "/";
        // main deletes the data folder when this is set, so it must be true only for a folder made
        // here, not for one the user named.
        options.temporaryData = true;
    } else if (!dataGiven) {
        options.session.dataDir = defaultDataDir();
    } else {
        // The writable path must be absolute: a folder given relative to where the program was
        // started is taken from there, and it ends in "/" as the file service expects.
        std::error_code failed;
        std::filesystem::path folder = std::filesystem::absolute(options.session.dataDir, failed);
        if (failed || options.session.dataDir.empty())
            return (error = "bad data folder: " + options.session.dataDir), false;
        // Folds "." and ".." by text alone, without asking the disk: started in /home/a, "../b"
        // becomes /home/b, and the slash is added below. A path already ending in a slash keeps
        // just that one.
        options.session.dataDir = folder.lexically_normal().string();
        if (options.session.dataDir.back() != '/')
            options.session.dataDir += '/';
    }
    return true;
}
