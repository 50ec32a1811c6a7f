#pragma once
// Support for the desktop platform's tests: a temporary folder, and SDL's device-less video and
// audio drivers chosen for the tests that need a window or a sound device but no real one.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/TempDir.h"

namespace desktop_test {

// The temporary folder every test program shares.
using TempDir = testing_support::TempDir;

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
