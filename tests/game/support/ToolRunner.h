#pragma once

// Helpers for tests that run the repository's content tools (tools/check-catalogue,
// tools/make-pack) as a developer would: as separate programs on real files in a temporary
// folder, reading their exit status and what they print.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tooltest {

struct RunResult {
    // The program's exit status, or -1 when it did not exit normally.
    int status = -1;
    // Standard output and standard error together, in the order they were written.
    std::string output;
};

// Runs a shell command line and collects everything it prints.
RunResult run(const std::string& command);

// The path quoted for the shell.
std::string quote(const std::filesystem::path& path);

// A tool of the repository, quoted for the shell: tool("check-catalogue").
std::string tool(std::string_view name);

// A fresh folder under the system's temporary path, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(std::string_view name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);

// Writes a real PNG file of the given size (opaque, one colour).
void writePng(const std::filesystem::path& path, int width, int height);

// An XML property list of levels, each level a list of puzzles {answer, picture base name}.
struct PuzzleRow {
    std::string answer;
    std::string picture;
};
std::string catalogueXml(const std::vector<std::vector<PuzzleRow>>& levels);

// The entries of a ZIP archive in archive order, read with minizip as the game reads a pack.
// Empty when the archive cannot be opened.
struct ZipEntry {
    std::string name;
    std::string content;  // empty for a folder entry
};
std::vector<ZipEntry> readZip(const std::filesystem::path& path);

// Writes the file entries of an archive under a folder, keeping their relative paths.
void extractZip(const std::vector<ZipEntry>& entries, const std::filesystem::path& into);

}  // namespace tooltest
