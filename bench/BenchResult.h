#pragma once
// One line per measured figure, which bench/run gathers into its table:
//   RESULT | <what> | <figure> | <peer> | <target> | met|MISSED
// Programs print their own detail above it as they like.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// `peer`: what the figure is measured against in the same run, with the ratio.
inline void reportResult(const std::string& what, const std::string& figure,
                         const std::string& peer, const std::string& target, bool met) {
    std::printf("RESULT | %s | %s | %s | %s | %s\n", what.c_str(), figure.c_str(), peer.c_str(),
                target.c_str(), met ? "met" : "MISSED");
    std::fflush(stdout);
}
inline void reportResult(const std::string& what, const std::string& figure,
                         const std::string& target, bool met) {
    reportResult(what, figure, "-", target, met);
}

inline std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The console table as usual, and each benchmark's adjusted real time per iteration (in its
// own unit) kept by name for the ratios printed after the run.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    double operator[](const std::string& name) const {
        auto found = times.find(name);
        return found == times.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> times;
};

}  // namespace bench
