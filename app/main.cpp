// quizgame: the game in a desktop window, or with --headless on the headless platform driven by
// an automation script or by the autoplay. The command line is described in app/Options.h.
#include <filesystem>
#include <iostream>

#include "app/Options.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::cerr << "quizgame: " << error << std::endl;
        return kExitUsage;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
#ifdef QUIZ_WITHOUT_DESKTOP
    if (!options.headless) {
        std::cerr << "quizgame: built without the desktop window; run it with --headless"
                  << std::endl;
        return kExitNoDisplay;
    }
#else
    if (!options.headless)
        return runDesktop(options);
#endif
    int status = options.tapStorm > 0   ? runTapStormCommand(options)
                 : options.autoplay > 0 ? runAutoplay(options)
                                        : runHeadless(options);
    if (options.temporaryData) {
        std::error_code ignored;
        std::filesystem::remove_all(options.session.dataDir, ignored);
    }
    return status;
}
