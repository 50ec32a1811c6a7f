// The autoplay: the game played headless from the start as a player would.
#include <iostream>

#include "app/Options.h"

int runAutoplay(Options& options) {
    std::cerr << "quizgame: the autoplay needs the puzzle screen, which this build lacks"
              << std::endl;
    return 1;
}
