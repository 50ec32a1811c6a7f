#pragma once
// The tap storm: one seeded run of the headless game in which a random player taps visible
// buttons and pool letters at random frames (during transitions, pop-ins, zooms and flights),
// presses the back key, sends the game to the background, and a random host answers each request
// with a success or a failure, late, twice or never. After every step it checks what a player
// must never lose: the balance stays within 0..1,000,000,000 and equal to the stored one (and to
// the start plus every credit minus every charge), the highest unlocked level never goes down,
// the puzzle screen shows one picture once its pictures stand still, and a puzzle ready for play
// can be solved from its pool letters and boxes. After every answer it checks that a request whose
// reward is on record (a pack, an offer, the rating for coins, a help request) is paid exactly
// once: an answer settles at most one record, the one the bridge routes it to, pays it once with
// the recorded amount when the answer pays, and an answer that settles nothing pays nothing. The
// same seed replays the same run.
#include <cstdint>
#include <string>
#include <vector>

struct StormOptions {
    std::string assetsDir;  // the packaged assets
    std::string workDir;    // a folder the run may write in; its own data folder goes below it
    int steps = 200;
};

struct StormViolation {
    int step = 0;
    std::string what;
};

struct StormResult {
    std::uint64_t seed = 0;
    int steps = 0;  // steps played (fewer when the game ended)
    std::vector<StormViolation> violations;
    // How far the run got: requests the game sent the host, puzzles won (the win overlay shown),
    // and the coins the ledger credited and charged.
    int requests = 0;
    int wins = 0;
    // Of the requests, the ratings for coins (144) and the help requests (388); the answers given
    // that settled a record, and those that paid.
    int ratingRequests = 0;
    int helpRequests = 0;
    int settled = 0;
    int paid = 0;
    long long credited = 0;
    long long charged = 0;
};

StormResult runTapStorm(std::uint64_t seed, const StormOptions& options);
