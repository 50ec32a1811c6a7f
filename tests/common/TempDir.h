#pragma once
// A fresh folder for one test, removed with everything in it when the test ends. Shared by the
// test programs (tests/<folder> puts tests/ on its include path).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quiz-test-XXXXXX").string();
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

    // Writes a file below the folder, creating its parent folders; gives its full path.
    std::string write(const std::string& name, const std::string& content) const {
        std::filesystem::path full = mPath + name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }

private:
    std::string mPath;
};

}  // namespace testing_support
