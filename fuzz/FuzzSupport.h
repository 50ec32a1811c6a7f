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

// A folder under the system's temporary folder, made once per process and removed with
// everything in it when the process ends normally (a replay, or a fuzz run stopped by its time
// or run limit), so runs leave nothing behind.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name)
        : mPath(std::filesystem::temp_directory_path() /
                (std::string("quiz-fuzz-") + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(mPath);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

inline const std::filesystem::path& scratchFolder(const char* name) {
    static ScratchFolder folder(name);
    return folder.path();
}

}  // namespace fuzz
