#pragma once
// How the renderer's resources (pictures, fonts) are found and read: through the file service's
// search paths, so packaged folders and downloaded packs resolve the same way for every loader.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The full path of a resource name, or "" when no search path holds it.
std::string resolveResourcePath(const std::string& name);
// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> readResourceFile(const std::string& fullPath);

}  // namespace engine
