// The unpack of a downloaded pack into the staging folder, in two passes over the archive: the
// first reads every entry's name and sizes and refuses the archive before anything is written
// (names, links, the folder count, the unpacked total against its cap and the free space, the
// inflation ratio); the second writes the entries, each held to the size it declares and to its
// checksum. The staged catalogue is then checked. Nothing installed is touched here: the main
// thread moves the staged pack into place (PackInstall).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/FileService.h"
#include "update/PackArchive.h"
#include "update/PackCatalogue.h"
#include "update/PackUnpack.h"
#include "update/QZXAssetsManager.h"

using engine::log;

namespace {

struct Entry {
    std::string name;  // normalised; a folder ends with "/"
    std::uint64_t size = 0;
};

// What the first pass found.
struct Contents {
    std::vector<Entry> entries;
    PackInstall::Plan plan;
    std::uint64_t total = 0;
    bool topLevelCatalogue = false;
};

bool isFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Adds the entry's folders (each prefix ending at a "/") and its top-level name to the plan.
void noteFolders(const std::string& name, PackInstall::Plan& plan, std::set<std::string>& seen) {
    std::string top = name.substr(0, name.find('/'));
    if (seen.insert("/" + top).second)
        plan.topLevel.push_back(top);
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        std::string folder = name.substr(0, slash);
        if (seen.insert(folder).second)
            plan.folders.push_back(folder);
    }
}

// The current entry's name and sizes, refused with a log line when it may not be unpacked.
bool readEntry(unzFile zip, const QZXAssetsManager::Limits& limits, Entry& entry) {
    unz_file_info info{};
    char name[PackArchive::kNameBufferSize] = {};
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
        log("can not read file info");
        return false;
    }
    // minizip leaves the buffer unterminated when the name fills it.
    std::string raw(name, strnlen(name, sizeof name));
    PackArchive::NameProblem problem = PackArchive::checkEntryName(raw, info.size_filename);
    if (problem != PackArchive::NameProblem::None) {
        log("refused an entry name %s: %.80s", PackArchive::describe(problem), raw.c_str());
        return false;
    }
    if (PackArchive::isSymlinkEntry(info.version, info.external_fa)) {
        log("refused the symbolic link %s", raw.c_str());
        return false;
    }
    // A bomb declares an inflated size far above the data it carries.
    if (info.uncompressed_size >
        limits.maxInflateRatio * std::max<uLong>(info.compressed_size, 1)) {
        log("refused %s: it inflates more than %llu times", raw.c_str(),
            static_cast<unsigned long long>(limits.maxInflateRatio));
        return false;
    }
    entry.name = PackArchive::normalise(raw);
    entry.size = info.uncompressed_size;
    return true;
}

// The first pass, `most` entries at a time from entry `from` of `count`: each entry is read and
// checked, and the archive as a whole is bounded. `seen` carries the folders noted so far.
bool scanArchive(unzFile zip, uLong from, uLong most, uLong count,
                 const QZXAssetsManager::Limits& limits, Contents& contents,
                 std::set<std::string>& seen) {
    for (uLong i = from; i < count && i < from + most; ++i) {
        Entry entry;
        if (!readEntry(zip, limits, entry))
            return false;
        contents.total += entry.size;
        if (contents.total > limits.maxUnpackedBytes) {
            log("refused the pack: it unpacks to more than %llu bytes",
                static_cast<unsigned long long>(limits.maxUnpackedBytes));
            return false;
        }
        // "./" names the pack's root itself.
        if (!entry.name.empty()) {
            noteFolders(entry.name, contents.plan, seen);
            if (PackArchive::catalogueFolderOf(entry.name, contents.plan.catalogueFolder))
                contents.plan.hasCatalogue = true;
            contents.topLevelCatalogue |= entry.name == "puzzlelist.plist";
        }
        if (contents.plan.folders.size() > limits.maxPackFolders) {
            log("refused the pack: it holds more than %zu folders", limits.maxPackFolders);
            return false;
        }
        contents.entries.push_back(std::move(entry));
        if (i + 1 < count && unzGoToNextFile(zip) != UNZ_OK) {
            log("can not read next file");
            return false;
        }
    }
    return true;
}

bool enoughSpace(const std::string& folder, std::uint64_t needed, std::uint64_t margin) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return true;  // unknown: the writes themselves will tell
    std::uint64_t available = std::uint64_t{info.f_bavail} * info.f_frsize;
    if (available >= needed + margin)
        return true;
    log("refused the pack: it needs %llu bytes and %llu are free",
        static_cast<unsigned long long>(needed + margin),
        static_cast<unsigned long long>(available));
    return false;
}

bool makeFolders(const std::string& root, const std::string& name) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        std::string folder = root + name.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && isFolder(folder))) {
            log("can not create directory %s", folder.c_str());
            return false;
        }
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

// Copies the current entry to fullPath, never beyond the size it declares, and checks its CRC.
bool copyEntry(unzFile zip, const std::string& fullPath, std::uint64_t declaredSize) {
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
    std::uint64_t written = 0;
    while (ok) {
        int read = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0) {
            log("can not read zip file %s, error code is %d", fullPath.c_str(), read);
            ok = false;
        } else if ((written += static_cast<std::uint64_t>(read)) > declaredSize) {
            log("%s gives more than the %llu bytes it declares", fullPath.c_str(),
                static_cast<unsigned long long>(declaredSize));
            ok = false;
        } else if (!writeAll(fd, buffer, static_cast<std::size_t>(read))) {
            log("can not write %s: %s", fullPath.c_str(), std::strerror(errno));
            ok = false;
        }
    }
    ok = (::close(fd) == 0) && ok;
    if (ok && written != declaredSize) {
        log("%s gave %llu bytes of the %llu it declares", fullPath.c_str(),
            static_cast<unsigned long long>(written),
            static_cast<unsigned long long>(declaredSize));
        ok = false;
    }
    // Closing the entry checks its CRC once it was read to the end.
    int closed = unzCloseCurrentFile(zip);
    if (ok && closed != UNZ_OK) {
        log("%s failed its check (error %d)", fullPath.c_str(), closed);
        ok = false;
    }
    return ok;
}

// The second pass writes the entries in the order of the first, one by one.
bool writeEntry(const Entry& entry, unzFile zip, const std::string& root) {
    const std::string& name = entry.name;
    bool ok = name.empty() || makeFolders(root, name);
    if (ok && !name.empty() && name.back() != '/')
        ok = copyEntry(zip, root + name, entry.size);
    return ok;
}

// The regular files of folders, each folder read once when first asked about: the check looks
// up hundreds of pictures along the search paths, and a look at each file cost a phone's
// browser a call into its file system for every folder and picture.
class FolderListings {
public:
    bool isRegularFile(const std::string& path) {
        std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        auto [listing, added] = mFolders.try_emplace(path.substr(0, slash + 1));
        if (added)
            read(listing->first, listing->second);
        return listing->second.count(path.substr(slash + 1)) > 0;
    }

private:
    static void read(const std::string& folder, std::set<std::string>& files) {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            bool regular = entry->d_type == DT_REG;
            // A link counts as what it points at, as a look at the file would find.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                regular =
                    stat((folder + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
            }
            if (regular)
                files.insert(entry->d_name);
        }
        closedir(dir);
    }
    std::map<std::string, std::set<std::string>> mFolders;
};

// Where the search paths find a file, as FileService::fullPathForFilename would, the folders
// read from their listings.
std::string searchedPath(const std::string& file, FolderListings& listings) {
    auto& files = engine::FileService::getInstance();
    const std::vector<std::string> paths = files.getSearchPaths();
    if (file.empty() || file.front() == '/' || paths.empty())
        return files.fullPathForFilename(file);
    for (const std::string& folder : paths) {
        if (listings.isRegularFile(folder + file))
            return folder + file;
    }
    return {};
}

// A picture counts when the staged pack holds it in one of its folders or at its root, or when
// the search paths find it outside the names the pack replaces. What the pack holds is known from
// its entries, each written as named, so no file is looked at for it.
PackCatalogue::PictureLookup pictureLookup(const std::string& writable, const Contents& contents) {
    std::set<std::string> staged;
    for (const Entry& entry : contents.entries) {
        if (!entry.name.empty() && entry.name.back() != '/')
            staged.insert(entry.name);
    }
    const PackInstall::Plan& plan = contents.plan;
    auto listings = std::make_shared<FolderListings>();
    return [staged = std::move(staged), writable, plan, listings](const std::string& file) {
        if (staged.count(file))
            return true;
        for (const std::string& folder : plan.folders) {
            if (staged.count(folder + "/" + file))
                return true;
        }
        std::string found = searchedPath(file, *listings);
        if (found.empty())
            return false;
        for (const std::string& top : plan.topLevel) {
            if (found.rfind(writable + top + "/", 0) == 0 || found == writable + top)
                return false;
        }
        return true;
    };
}

// The staged catalogue, read once its files are written: the one the pack sets, or else one at
// its top level; empty when it cannot be read.
engine::ValueVector stagedCatalogue(const std::string& writable, const Contents& contents) {
    const PackInstall::Plan& plan = contents.plan;
    std::string path = PackInstall::stagedTreePath(writable) +
                       (plan.hasCatalogue ? plan.catalogueFolder + "/" : "") + "puzzlelist.plist";
    return engine::FileService::getInstance().getValueVectorFromFile(path);
}

bool catalogueRefused(const std::string& problem) {
    if (problem.empty())
        return false;
    log("the pack's catalogue cannot be used: %s", problem.c_str());
    return true;
}

}  // namespace

// --- the steps -----------------------------------------------------------------------------------

// The puzzles of the staged catalogue one step checks: a level of a large pack holds hundreds,
// and each puzzle's pictures are looked up along the search paths (a few milliseconds a puzzle on
// a phone's browser).
constexpr std::size_t kPuzzlesPerStep = 4;
// The entries the first pass reads a step: each is read from the archive's central directory
// with a few calls into the file system, a quarter of a millisecond on a phone's browser.
constexpr uLong kEntriesScannedPerStep = 8;

struct PackUnpack::State {
    std::string storagePath;
    QZXAssetsManager::Limits limits;
    unzFile zip = nullptr;
    Contents contents;
    std::size_t next = 0;  // the entry the next step writes
    // The staged catalogue, checked a few puzzles a step once the entries are written.
    bool catalogueRead = false;
    engine::ValueVector levels;
    PackCatalogue::PictureLookup pictureExists;
    std::size_t nextLevel = 0;
    std::size_t nextPuzzle = 0;
    bool scanned = false;  // the first step ran
    // The first pass: the entries the archive holds, how many were read, the folders noted.
    uLong entryCount = 0, entriesScanned = 0;
    bool entriesChecked = false;
    std::set<std::string> seenFolders;
    bool finished = false;  // Done or Failed
    bool done = false;
};

PackUnpack::PackUnpack(const std::string& storagePath, const QZXAssetsManager::Limits& limits)
    : mState(std::make_unique<State>()) {
    mState->storagePath = storagePath;
    mState->limits = limits;
}

PackUnpack::~PackUnpack() {
    if (mState->zip)
        unzClose(mState->zip);
    // Abandoned half way: nothing stays staged.
    if (mState->scanned && !mState->finished)
        PackInstall::recover(mState->storagePath);
}

PackUnpack::Step PackUnpack::fail() {
    State& s = *mState;
    if (s.zip)
        unzClose(s.zip);
    s.zip = nullptr;
    PackInstall::recover(s.storagePath);
    s.finished = true;
    return Step::Failed;
}

PackUnpack::Step PackUnpack::step() {
    State& s = *mState;
    if (s.finished)
        return s.done ? Step::Done : Step::Failed;
    const std::string root = PackInstall::stagedTreePath(s.storagePath);
    if (!s.scanned) {
        s.scanned = true;
        // A staging folder left by an earlier install is put right first.
        if (!PackInstall::recover(s.storagePath))
            return fail();
        const std::string archive = s.storagePath + QZXAssetsManager::kTempPackageName;
        s.zip = unzOpen(archive.c_str());
        if (!s.zip) {
            log("can not open downloaded zip file %s", archive.c_str());
            return fail();
        }
        unz_global_info global{};
        if (unzGetGlobalInfo(s.zip, &global) != UNZ_OK) {
            log("can not read file global info of %s", archive.c_str());
            return fail();
        }
        s.entryCount = global.number_entry;
        return Step::More;
    }
    if (!s.entriesChecked) {
        bool ok = scanArchive(s.zip, s.entriesScanned, kEntriesScannedPerStep, s.entryCount,
                              s.limits, s.contents, s.seenFolders);
        s.entriesScanned = std::min(s.entryCount, s.entriesScanned + kEntriesScannedPerStep);
        if (ok && s.entriesScanned < s.entryCount)
            return Step::More;
        s.entriesChecked = true;
        ok = ok && enoughSpace(s.storagePath, s.contents.total, s.limits.freeSpaceMargin);
        const std::string staging = PackInstall::stagingPath(s.storagePath);
        if (ok && mkdir(staging.c_str(), 0777) != 0 && !isFolder(staging))
            ok = false;
        ok = ok && (mkdir(root.c_str(), 0777) == 0 || isFolder(root));
        ok = ok && unzGoToFirstFile(s.zip) == UNZ_OK;
        return ok ? Step::More : fail();
    }
    if (s.next < s.contents.entries.size()) {
        if (!writeEntry(s.contents.entries[s.next], s.zip, root))
            return fail();
        ++s.next;
        if (s.next < s.contents.entries.size() && unzGoToNextFile(s.zip) != UNZ_OK) {
            log("can not read next file");
            return fail();
        }
        return Step::More;
    }
    if (s.zip)
        unzClose(s.zip);
    s.zip = nullptr;
    if (s.contents.entries.empty()) {
        log("the pack holds nothing to install");
        return fail();
    }
    // The catalogue the pack sets, or else one at its top level, must be one the game can play:
    // checked a level a step, so that no slice of the unpack holds the frame for the whole check.
    const PackInstall::Plan& plan = s.contents.plan;
    const bool checked = plan.hasCatalogue || s.contents.topLevelCatalogue;
    if (checked && !s.catalogueRead) {
        s.catalogueRead = true;
        s.levels = stagedCatalogue(s.storagePath, s.contents);
        if (catalogueRefused(s.levels.empty() ? "it holds no level" : ""))
            return fail();
        s.pictureExists = pictureLookup(s.storagePath, s.contents);
        return Step::More;
    }
    if (checked && s.nextLevel < s.levels.size()) {
        bool levelDone = false;
        std::string problem = PackCatalogue::problemWithPuzzles(
            s.levels, s.nextLevel, s.nextPuzzle, kPuzzlesPerStep, s.pictureExists, levelDone);
        s.nextPuzzle = levelDone ? 0 : s.nextPuzzle + kPuzzlesPerStep;
        s.nextLevel += levelDone ? 1 : 0;
        return catalogueRefused(problem) ? fail() : Step::More;
    }
    s.finished = s.done = true;
    return Step::Done;
}

PackInstall::Plan PackUnpack::takePlan() {
    return std::move(mState->contents.plan);
}

std::size_t PackUnpack::entriesWritten() const {
    return mState->next;
}

std::size_t PackUnpack::entryCount() const {
    return mState->contents.entries.size();
}

bool QZXAssetsManager::uncompress() {
    mPlan = {};
    PackUnpack unpack(mStoragePath, mLimits);
    PackUnpack::Step step = PackUnpack::Step::More;
    while (step == PackUnpack::Step::More)
        step = unpack.step();
    if (step != PackUnpack::Step::Done)
        return false;
    mPlan = unpack.takePlan();
    return true;
}
