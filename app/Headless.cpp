// The headless platform driven by an automation script.
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Options.h"
#include "host/automation/ScriptRunner.h"

namespace {

// Without a script the game starts headless and walks through its first screen.
const char* kDemoScript = "wait 1\nkey back\nhost exit 1\n";

int runScript(ScriptRunner& runner, const std::string& script) {
    if (script.empty()) {
        std::istringstream demo(kDemoScript);
        return runner.run(demo, std::cout, std::cerr);
    }
    if (script == "-")
        return runner.run(std::cin, std::cout, std::cerr);
    std::ifstream file(script);
    if (!file) {
        std::cerr << "quizgame: cannot read script " << script << std::endl;
        return kExitUsage;
    }
    return runner.run(file, std::cout, std::cerr);
}

}  // namespace

int runHeadless(Options& options) {
    GameSession session(options.session);
    session.start();
    ScriptRunner runner(session);
    int status = runScript(runner, options.script);
    if (!options.dumpOnExit.empty() && !session.dumpToFile(options.dumpOnExit)) {
        std::cerr << "quizgame: cannot write the dump to " << options.dumpOnExit << std::endl;
    }
    return status;
}
