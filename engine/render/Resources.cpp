/*
 * Takes resource names as plain file paths, relative ones from the working directory, and reads
 * files whole into memory.
 */
#include "engine/render/Resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

std::string resolveResourcePath(const std::string& name) {
    std::error_code error;
    // Passing the error code makes a failed lookup count as not found instead of throwing.
    if (!name.empty() && std::filesystem::is_regular_file(name, error)) {
        return std::filesystem::absolute(name, error).string();
    }
    return "";
}

std::vector<std::uint8_t> readResourceFile(const std::string& fullPath) {
    std::ifstream file(fullPath, std::ios::binary);
    // An empty file gives the same result as one that fails to open.
    if (!file) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>());
}

}  // namespace engine
