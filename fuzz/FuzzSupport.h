#pragma once
// What every fuzz target shares: a quiet platform log and a scratch folder of its own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"

namespace fuzz {

// Swallows log lines: refusals are expected by the thousand and would only slow the run down.
class QuietLog : public engine::LogSink {
public:
    QuietLog() { engine::setLogSink(this); }
    void write(const std::string&) override {}
};

inline void silenceLog() {
    static QuietLog quiet;
}

// A folder under the system's temporary folder, made once per process.
inline const std::filesystem::path& scratchFolder(const char* name) {
    static std::filesystem::path folder = [name] {
        auto path = std::filesystem::temp_directory_path() /
                    (std::string("quiz-fuzz-") + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

}  // namespace fuzz
