#pragma once
// The command line of quizgame.
//
//   quizgame [--data DIR] [--frame WxH] [--server URL] [--assets DIR] [--dump-on-exit FILE]
//            [--host-policy approve|decline] [--echo-log]
//       the game in a desktop window (WxH: the window's size, 576x768 unless given)
//   quizgame --headless [--script FILE|-] [common options]
//       the headless platform driven by an automation script
//   quizgame --headless --autoplay N [--shots DIR] [--progress] [common options]
//       plays N puzzles from the start as a player would and prints a one-line summary
//       (--progress: also a line per solved puzzle with the memory in use, for long runs)
//   quizgame --headless --tap-storm RUNS [--seed FIRST] [--steps K] [--assets DIR]
//       RUNS seeded runs of random taps, back keys and host answers (seeds FIRST, FIRST + 1, ...;
//       K steps each), checking the economy and progress after every step
//   quizgame --help
//       the usage below, on standard output
#include <cstdint>
#include <string>

#include "host/HostPolicy.h"
#include "host/automation/GameSession.h"

struct Options {
    bool headless = false;
    bool frameGiven = false;
    SessionOptions session;
    std::string script;
    std::string dumpOnExit;
    HostPolicy hostPolicy = HostPolicy::Decline;
    int autoplay = 0;  // puzzles to play; 0 for none
    std::string shotsDir;
    bool progress = false;
    bool help = false;
    // The headless platform without --data plays in a fresh folder of its own, removed at exit.
    bool temporaryData = false;
    int tapStorm = 0;  // tap-storm runs; 0 for none
    std::uint64_t stormSeed = 1;
    int stormSteps = 200;
};

// What --help prints.
extern const char* const kUsage;

// Fills options from the arguments; false with the message in `error` when one is wrong.
bool parseArguments(int argc, char** argv, Options& options, std::string& error);

// The process exit codes besides 0 and the script runner's 1.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDisplay = 3;

// The desktop window; returns the process exit code.
int runDesktop(Options& options);
// The automation script, or the autoplay, on the headless platform.
int runHeadless(Options& options);
int runAutoplay(Options& options);
int runTapStormCommand(Options& options);
