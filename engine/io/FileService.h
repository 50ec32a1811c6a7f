#pragma once
// The file service: where resources are found and where the game may write.
//
// A relative resource name is looked up in each search path in list order and the first existing
// file wins. Relative search paths are taken relative to the resource root (the packaged assets
// folder); absolute ones stay as given. Every search path is kept as a directory path ending in
// "/", and getSearchPaths() returns them in that resolved form, so a list read, changed and set
// again keeps its meaning. Hits are cached until the list or the files under it change through
// this service. All members are safe to call from the main thread and a worker thread at once.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

class FileService {
public:
    static FileService& getInstance();
    // Tests: forget the root, the search paths, the writable path and the cache.
    static void resetInstance();

    void setResourceRoot(const std::string& root);
    std::string getResourceRoot() const;

    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;
    void addSearchPath(const std::string& path, bool front = false);

    // Always ends in "/"; the folder is created when missing. Only an absolute path is taken.
    // Until one is set, a per-user data folder is used.
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;

    // An existing absolute path as is, a relative name through the search paths, "" when nothing
    // is found.
    std::string fullPathForFilename(const std::string& name) const;

    // A relative name is resolved through the search paths first.
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& path) const;
    bool createDirectory(const std::string& path);  // with every missing parent
    bool removeFile(const std::string& path);
    bool renameFile(const std::string& from, const std::string& to);
    // -1 when the file does not exist or is not a regular file.
    std::int64_t getFileSize(const std::string& name) const;

    // Empty when the file cannot be read.
    std::vector<std::uint8_t> getDataFromFile(const std::string& name) const;
    std::string getStringFromFile(const std::string& name) const;
    // Atomic: the bytes go to a temporary file beside the target, which then replaces it, so a
    // reader sees either the old file or the whole new one.
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& fullPath);
    bool writeStringToFile(const std::string& text, const std::string& fullPath);

    // Property lists. The name goes through fullPathForFilename; a file that is missing, cannot
    // be parsed or whose root is of the other kind gives an empty value.
    ValueMap getValueMapFromFile(const std::string& name) const;
    ValueVector getValueVectorFromFile(const std::string& name) const;
    ValueMap getValueMapFromData(const char* data, std::size_t size) const;
    ValueVector getValueVectorFromData(const char* data, std::size_t size) const;

    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

private:
    FileService() = default;
    std::string resolveSearchPath(const std::string& path) const;
    bool writeBytes(const void* data, std::size_t size, const std::string& fullPath);
    void clearCache();

    mutable std::mutex mMutex;
    std::string mResourceRoot;
    std::vector<std::string> mSearchPaths;
    mutable std::string mWritablePath;
    mutable std::unordered_map<std::string, std::string> mCache;
};

}  // namespace engine
