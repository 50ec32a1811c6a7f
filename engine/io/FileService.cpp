/*
 * Looks up resource files by name, reads them whole and writes files by replacement. Readers that
 * take a name first turn it into a path with fullPathForFilename, then open the file outside the
 * lock; the property list readers hand the bytes on to the parser. One mutex guards the resource
 * root, the search paths, the writable path and the cache of found paths. It is not recursive, so
 * code that holds it must not call a member that locks again. Relative search paths are joined to
 * the root when they are set, so the root has to come first.
 */
#include "engine/io/FileService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/io/PropertyList.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// An empty path becomes "/", which is why setResourceRoot keeps an empty root empty instead of
// passing it through here.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// Follows symbolic links. The contents of info may be used only after a true result.
bool statPath(const std::string& path, struct stat& info) {
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return statPath(path, info) && S_ISREG(info.st_mode);
}

// The per-user data folder used until the platform names a writable path.
std::string defaultWritablePath() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return withSlash(data) + "quizgame/";
    }
    // With HOME set to "/home/u" this gives "/home/u/.local/share/quizgame/". A relative value is
    // passed over, as above, because the result must not depend on the working directory.
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return withSlash(home) + ".local/share/quizgame/";
    }
    return withSlash(fs::temp_directory_path().string()) + "quizgame/";
}

bool makeDirectories(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // create_directories also returns false when the folder was already there, so success is
    // judged by whether a folder exists now.
    if (fs::is_directory(path, error))
        return true;
    log("FileService: cannot create folder %s", path.c_str());
    return false;
}

// Reads a whole file in one go, sized from the file itself; the loop also copes with a file
// that grows or shrinks while it is read.
template <typename Bytes>
bool readWholeFile(const std::string& path, Bytes& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // The size is just a first guess for the buffer; a failed fstat or a reported size of 0 starts
    // the loop with one byte.
    std::size_t expected =
        ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    // The spare byte lets the end of the file be seen without growing the buffer: for 100 bytes
    // the buffer is 101, the first read can take 100 and the next one returns 0.
    bytes.resize(expected + 1);
    std::size_t done = 0;
    bool ok = true;
    for (;;) {
        // A full buffer has to grow first, because a read of zero bytes returns 0 and would look
        // like the end of the file.
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a negative count an error. After an error the bytes read
        // so far stay in the buffer, so callers must check the result.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    return ok;
}

// Gives a null Value on failure, after a log line here or in the parser. Callers rely on that to
// avoid logging the same failure twice.
Value readPropertyList(const FileService& service, const std::string& name) {
    std::string path = service.fullPathForFilename(name);
    std::vector<char> bytes;
    if (path.empty() || !readWholeFile(path, bytes)) {
        log("property list %s: cannot be read", name.c_str());
        return {};
    }
    return parsePropertyList(bytes.data(), bytes.size(), path);
}

// The parser writes into its buffer, so the caller's const bytes are copied first.
Value parseCopy(const char* data, std::size_t size) {
    if (!data || size == 0)
        return {};
    std::vector<char> bytes(data, data + size);
    return parsePropertyList(bytes.data(), bytes.size(), "(memory)");
}

}  // namespace

FileService& FileService::getInstance() {
    static FileService instance;
    return instance;
}

// The object itself stays, so references from getInstance remain valid; just its contents are
// emptied.
void FileService::resetInstance() {
    FileService& service = getInstance();
    std::lock_guard lock(service.mMutex);
    service.mResourceRoot.clear();
    service.mSearchPaths.clear();
    service.mWritablePath.clear();
    service.mCache.clear();
}

// Search paths already in the list keep the root they were resolved against; set them again after
// changing the root.
void FileService::setResourceRoot(const std::string& root) {
    std::lock_guard lock(mMutex);
    mResourceRoot = root.empty() ? std::string() : withSlash(root);
    mCache.clear();
}

std::string FileService::getResourceRoot() const {
    std::lock_guard lock(mMutex);
    return mResourceRoot;
}

// Reads mResourceRoot without locking, so the caller must hold mMutex. With the root
// "/app/assets/", "ui" becomes "/app/assets/ui/" and "/data" becomes "/data/".
std::string FileService::resolveSearchPath(const std::string& path) const {
    if (isAbsolutePath(path))
        return withSlash(path);
    return withSlash(mResourceRoot + path);
}

void FileService::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard lock(mMutex);
    mSearchPaths.clear();
    for (const std::string& path : paths)
        mSearchPaths.push_back(resolveSearchPath(path));
    mCache.clear();
}

std::vector<std::string> FileService::getSearchPaths() const {
    std::lock_guard lock(mMutex);
    return mSearchPaths;
}

// A new folder at the front can hide files found further down the list, so cached hits may no
// longer be the first match and are dropped.
void FileService::addSearchPath(const std::string& path, bool front) {
    std::lock_guard lock(mMutex);
    std::string resolved = resolveSearchPath(path);
    if (front) {
        mSearchPaths.insert(mSearchPaths.begin(), resolved);
    } else {
        mSearchPaths.push_back(resolved);
    }
    mCache.clear();
}

void FileService::setWritablePath(const std::string& path) {
    if (!isAbsolutePath(path)) {
        log("FileService: writable path \"%s\" is not absolute, ignored", path.c_str());
        return;
    }
    std::string resolved = withSlash(path);
    // Runs before the lock is taken, so lookups do not wait for the disk. A folder that cannot be
    // made is logged, but the path is still taken.
    makeDirectories(resolved);
    std::lock_guard lock(mMutex);
    mWritablePath = resolved;
    mCache.clear();
}

std::string FileService::getWritablePath() const {
    std::lock_guard lock(mMutex);
    // The default is worked out on the first call and kept, which is why mWritablePath is mutable.
    // Later calls do not check the folder again.
    if (mWritablePath.empty()) {
        mWritablePath = defaultWritablePath();
        makeDirectories(mWritablePath);
    }
    return mWritablePath;
}

// The lock is held during the search, so the list cannot change under the loop. The resource root
// is tried by itself only when the search list is empty, and such a hit is not cached.
std::string FileService::fullPathForFilename(const std::string& name) const {
    if (name.empty())
        return {};
    if (isAbsolutePath(name))
        return isRegularFile(name) ? name : std::string();
    std::lock_guard lock(mMutex);
    // A cached path is returned without looking at the disk again.
    if (auto hit = mCache.find(name); hit != mCache.end())
        return hit->second;
    for (const std::string& folder : mSearchPaths) {
        std::string candidate = folder + name;
        if (isRegularFile(candidate)) {
            // Misses are not stored, so a file that appears later is found by the next call.
            mCache.emplace(name, candidate);
            return candidate;
        }
    }
    // A name outside every search path may still be relative to the resource root.
    if (mSearchPaths.empty() && isRegularFile(mResourceRoot + name))
        return mResourceRoot + name;
    return {};
}

bool FileService::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

// A relative path is joined to the resource root and the search paths are not consulted.
// getResourceRoot takes the lock itself, so this must not be called with it held.
bool FileService::isDirectoryExist(const std::string& path) const {
    struct stat info;
    std::string resolved = isAbsolutePath(path) ? path : getResourceRoot() + path;
    return statPath(resolved, info) && S_ISDIR(info.st_mode);
}

// The path is used as given, without the resource root. A folder that already exists counts as
// success.
bool FileService::createDirectory(const std::string& path) {
    if (path.empty())
        return false;
    return makeDirectories(path);
}

// The path is not looked up through the search paths. The cache is emptied even when the removal
// then fails.
bool FileService::removeFile(const std::string& path) {
    clearCache();
    if (::unlink(path.c_str()) == 0)
        return true;
    log("FileService: cannot remove %s: %s", path.c_str(), std::strerror(errno));
    return false;
}

// An existing file at the new path is replaced. Both paths must be on the same file system, or
// rename fails.
bool FileService::renameFile(const std::string& from, const std::string& to) {
    clearCache();
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    log("FileService: cannot rename %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
    return false;
}

std::int64_t FileService::getFileSize(const std::string& name) const {
    struct stat info;
    std::string path = fullPathForFilename(name);
    // The file is checked again because a cached path may name a file that has since gone.
    if (!statPath(path, info) || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

// An empty file and an unreadable one give the same result, and a read that fails midway drops the
// part already read.
std::vector<std::uint8_t> FileService::getDataFromFile(const std::string& name) const {
    std::vector<std::uint8_t> bytes;
    std::string path = fullPathForFilename(name);
    if (path.empty() || !readWholeFile(path, bytes))
        return {};
    return bytes;
}

std::string FileService::getStringFromFile(const std::string& name) const {
    std::string text;
    std::string path = fullPathForFilename(name);
    if (path.empty() || !readWholeFile(path, text))
        return {};
    return text;
}

bool FileService::writeDataToFile(const std::vector<std::uint8_t>& data,
                                  const std::string& fullPath) {
    return writeBytes(data.data(), data.size(), fullPath);
}

bool FileService::writeStringToFile(const std::string& text, const std::string& fullPath) {
    return writeBytes(text.data(), text.size(), fullPath);
}

// The temporary file lies in the target's folder because rename cannot cross file systems. For
// "/d/a.bin" it may be "/d/a.bin.tmp-4321-0": the process id separates processes and the atomic
// counter separates threads, so two writers do not share one.
bool FileService::writeBytes(const void* data, std::size_t size, const std::string& fullPath) {
    static std::atomic<unsigned> counter{0};
    if (fullPath.empty() || fullPath.back() == '/')
        return false;
    std::string temp = fullPath + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("FileService: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the rest is offered again. With a size of 0 the
    // loop is skipped and an empty file results.
    while (ok && done < size) {
        ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += static_cast<std::size_t>(wrote);
    }
    // The data reaches the disk before the new name points at it.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released after an earlier
    // failure too.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), fullPath.c_str()) == 0;
    if (!ok) {
        // Logged before the unlink, which could overwrite errno.
        log("FileService: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The new file may come earlier in the search order than a cached one.
    clearCache();
    return true;
}

// Takes the lock, so it must not be called while mMutex is held.
void FileService::clearCache() {
    std::lock_guard lock(mMutex);
    mCache.clear();
}

ValueMap FileService::getValueMapFromFile(const std::string& name) const {
    Value value = readPropertyList(*this, name);
    // A null value was already logged while reading; only a root of the wrong kind needs its own
    // line.
    if (!value.isMap()) {
        if (!value.isNull())
            log("property list %s: the root is not a dict", name.c_str());
        return {};
    }
    // Moved out of the local Value, since returning the reference would copy the whole tree.
    return std::move(value.asValueMap());
}

ValueVector FileService::getValueVectorFromFile(const std::string& name) const {
    Value value = readPropertyList(*this, name);
    if (!value.isVector()) {
        if (!value.isNull())
            log("property list %s: the root is not an array", name.c_str());
        return {};
    }
    return std::move(value.asValueVector());
}

// Unlike the file version, a root of the wrong kind gives an empty map without a log line.
ValueMap FileService::getValueMapFromData(const char* data, std::size_t size) const {
    Value value = parseCopy(data, size);
    if (!value.isMap())
        return {};
    return std::move(value.asValueMap());
}

ValueVector FileService::getValueVectorFromData(const char* data, std::size_t size) const {
    Value value = parseCopy(data, size);
    if (!value.isVector())
        return {};
    return std::move(value.asValueVector());
}

}  // namespace engine
