#pragma once
// Support for the desktop platform's tests: a temporary folder, and SDL's device-less video and
// audio drivers chosen for the tests that need a window or a sound device but no real one.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace desktop_test {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quiz-desk-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        mPath = made ? std::string(made) + "/" : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in "/".
    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + name; }
    // Writes a file below the folder, creating sub-folders, and returns its full path.
    std::string write(const std::string& relative, const std::string& content) const {
        std::filesystem::path full = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }

private:
    std::string mPath;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = ::getenv(name)) {
            mOld = old;
            mHad = true;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (mHad) {
            ::setenv(mName.c_str(), mOld.c_str(), 1);
        } else {
            ::unsetenv(mName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName, mOld;
    bool mHad = false;
};

// A real WAV file of `frames` frames of 16-bit mono PCM at 22050 Hz (a quiet square wave).
std::string wavBytes(int frames);

}  // namespace desktop_test
