// The unpack of a downloaded pack: entry by entry into the storage path, recording every folder
// it creates. Nothing is written for an entry before its name has passed PackArchive's rules, so
// no file lands outside the storage path; the catalogue folder is recorded only once the whole
// archive is unpacked and its catalogue reads back.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "state/GameState.h"
#include "state/SettingsKeys.h"
#include "update/PackArchive.h"
#include "update/QZXAssetsManager.h"

using engine::log;

namespace {

enum class PathKind { Missing, Folder, Other };

PathKind kindOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

// Counts the folder as the next installed pack folder.
void recordFolder(const std::string& relative) {
    auto& store = engine::SettingsStore::getInstance();
    int count = GameState::storedPackFolderCount() + 1;
    store.setIntegerForKey(keys::DOWNLOADED_FOLDER_COUNT, count);
    store.setStringForKey(keys::numbered(keys::DOWNLOADED_FOLDER_PREFIX, count), relative);
}

// Creates the folder `relative` (no trailing "/") under root. A real folder already there counts
// as created; anything else there (a file, a link) is a failure.
bool makeFolder(const std::string& root, const std::string& relative) {
    std::string full = root + relative;
    if (mkdir(full.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && kindOf(full) == PathKind::Folder;
}

// Every folder on the way to the entry: those missing are created and recorded.
bool makeParents(const std::string& root, const std::string& name) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        std::string folder = name.substr(0, slash);
        if (folder.empty())
            continue;
        PathKind kind = kindOf(root + folder);
        if (kind == PathKind::Folder)
            continue;
        if (kind == PathKind::Other || !makeFolder(root, folder)) {
            log("can not create directory %s%s", root.c_str(), folder.c_str());
            return false;
        }
        recordFolder(folder);
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Copies the open entry to fullPath; the output never follows a link left in the way. The entry
// must give exactly the size it declares and pass its checksum.
bool copyEntry(unzFile zip, const std::string& fullPath, uLong declaredSize) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log("can not open file %s", fullPath.c_str());
        return false;
    }
    int fd = ::open(fullPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        log("can not open destination file %s", fullPath.c_str());
        unzCloseCurrentFile(zip);
        return false;
    }
    char buffer[PackArchive::kCopyBlockSize];
    bool ok = true;
    uLong written = 0;
    while (true) {
        int read = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (read == 0)
            break;
        written += read > 0 ? static_cast<uLong>(read) : 0;
        if (read < 0 || !writeAll(fd, buffer, static_cast<std::size_t>(read))) {
            log("can not read zip file %s, error code is %d", fullPath.c_str(), read);
            ok = false;
            break;
        }
    }
    ok = (::close(fd) == 0) && ok;
    if (ok && written != declaredSize) {
        log("%s gave %lu bytes of the %lu it declares", fullPath.c_str(), written, declaredSize);
        ok = false;
    }
    // Closing the entry checks its CRC once it was read to the end.
    int closed = unzCloseCurrentFile(zip);
    if (ok && closed != UNZ_OK) {
        log("%s failed its check (error %d)", fullPath.c_str(), closed);
        ok = false;
    }
    // A broken entry leaves no half-written file behind.
    if (!ok)
        ::unlink(fullPath.c_str());
    return ok;
}

// One entry; false stops the unpack.
// An entry naming a catalogue sets `catalogueFolder` and `hasCatalogue`.
bool unpackEntry(unzFile zip, const std::string& root, std::string& catalogueFolder,
                 bool& hasCatalogue) {
    unz_file_info info{};
    char name[PackArchive::kNameBufferSize] = {};
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
        log("can not read file info");
        return false;
    }
    // minizip leaves the buffer unterminated when the name fills it.
    std::string entry(name, strnlen(name, sizeof name));
    PackArchive::NameProblem problem = PackArchive::checkEntryName(entry, info.size_filename);
    if (problem != PackArchive::NameProblem::None) {
        log("refused an entry name %s: %.80s", PackArchive::describe(problem), entry.c_str());
        return false;
    }
    if (PackArchive::isSymlinkEntry(info.version, info.external_fa)) {
        log("refused the symbolic link %s", entry.c_str());
        return false;
    }
    if (PackArchive::catalogueFolderOf(entry, catalogueFolder))
        hasCatalogue = true;
    if (entry.back() == '/') {
        std::string folder = entry.substr(0, entry.size() - 1);
        if (!makeParents(root, folder) || !makeFolder(root, folder)) {
            log("can not create directory %s%s", root.c_str(), entry.c_str());
            return false;
        }
        recordFolder(folder);
        return true;
    }
    return makeParents(root, entry) && copyEntry(zip, root + entry, info.uncompressed_size);
}

}  // namespace

bool QZXAssetsManager::uncompress() {
    const std::string archive = mStoragePath + kTempPackageName;
    unzFile zip = unzOpen(archive.c_str());
    if (!zip) {
        log("can not open downloaded zip file %s", archive.c_str());
        return false;
    }
    unz_global_info global{};
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK) {
        log("can not read file global info of %s", archive.c_str());
        unzClose(zip);
        return false;
    }
    std::string catalogueFolder;
    bool found = false;
    for (uLong i = 0; i < global.number_entry; ++i) {
        if (!unpackEntry(zip, mStoragePath, catalogueFolder, found)) {
            unzClose(zip);
            return false;
        }
        if (i + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK) {
            log("can not read next file");
            unzClose(zip);
            return false;
        }
    }
    unzClose(zip);

    auto& store = engine::SettingsStore::getInstance();
    if (found) {
        // The pack's catalogue replaces the packaged one only when it reads back whole.
        std::string path = mStoragePath + catalogueFolder + "/puzzlelist.plist";
        if (engine::FileService::getInstance().getValueVectorFromFile(path).empty()) {
            log("the pack's catalogue %s cannot be read", path.c_str());
            store.flush();
            return false;
        }
        store.setStringForKey(keys::DOWNLOADED_PLIST_FILE_DIR, catalogueFolder);
    }
    store.flush();
    return true;
}
