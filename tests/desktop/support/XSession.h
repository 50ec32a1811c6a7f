#pragma once
// A virtual X display of its own for the desktop tests and benchmarks: Xvfb for the display, with
// xdotool (clicks and keys at window positions) and ImageMagick's `import` (pictures of windows)
// run against it. Header-only so the benchmarks can use it too.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/desktop/support/Process.h"

namespace xsession {

// A virtual X display of its own, on the first free display number from 90.
class VirtualDisplay {
public:
    // Empty when Xvfb, xdotool and import are all there; else what is missing.
    static std::string missingTools() {
        std::string missing;
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (findProgram(tool).empty())
                missing += std::string(missing.empty() ? "" : ", ") + tool;
        }
        return missing;
    }

    // Xvfb picks a free display itself and names it on its standard output, which goes to the
    // log file.
    bool start(const std::string& logFile) {
        // -noreset: a display server resets when its last client leaves, and a client that
        // comes during the reset is refused; the game's window library opens and closes a
        // connection of its own before the window's, and every xdotool run is such a client.
        if (!mServer.start({findProgram("Xvfb"), "-displayfd", "1", "-noreset", "-screen", "0",
                            "800x1000x24", "-nolisten", "tcp"},
                           {}, logFile)) {
            return false;
        }
        waitFor(
            [&] {
                std::ifstream in(logFile);
                for (std::string line; std::getline(in, line);) {
                    if (!line.empty() &&
                        line.find_first_not_of("0123456789") == std::string::npos) {
                        mName = ":" + line;
                        return true;
                    }
                }
                return !mServer.running();
            },
            10);
        return !mName.empty() && mServer.running();
    }
    const std::string& name() const { return mName; }
    // The visible window whose title is exactly `title`; empty when none is shown.
    std::string windowTitled(const std::string& title) const {
        std::stringstream ids(run("xdotool search --onlyvisible ''"));
        for (std::string id; std::getline(ids, id);) {
            std::string name = run("xdotool getwindowname " + id);
            if (name == title + "\n")
                return id;
        }
        return {};
    }
    // A shell command run against this display.
    std::string run(const std::string& command, int* status = nullptr) const {
        return capture("DISPLAY=" + mName + " " + command + " 2>/dev/null", status);
    }

private:
    Process mServer;
    std::string mName;
};

}  // namespace xsession
