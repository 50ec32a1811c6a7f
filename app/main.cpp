// quizgame: the game in a desktop window, or with --headless on the headless platform driven by
// an automation script or by the autoplay. The command line is described in app/Options.h.
#include <iostream>

#include "app/Options.h"

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::cerr << "quizgame: " << error << std::endl;
        return kExitUsage;
    }
#ifdef QUIZ_WITHOUT_DESKTOP
    if (!options.headless) {
        std::cerr << "quizgame: built without the desktop window; run it with --headless" << std::endl;
        return kExitNoDisplay;
    }
#else
    if (!options.headless)
        return runDesktop(options);
#endif
    if (options.tapStorm > 0)
        return runTapStormCommand(options);
    if (options.autoplay > 0)
        return runAutoplay(options);
    return runHeadless(options);
}
