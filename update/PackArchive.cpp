#include "update/PackArchive.h"

#include <cctype>
#include <string_view>

#include "engine/io/SettingsStore.h"
#include "update/QZXAssetsManager.h"

namespace PackArchive {

namespace {

bool isReservedTopLevel(std::string_view name) {
    // A pack must never replace the player's progress or the archive being read.
    std::string_view store = engine::SettingsStore::kFileName;
    if (name.substr(0, store.size()) == store)
        return true;
    return name == QZXAssetsManager::kTempPackageName;
}

}  // namespace

NameProblem checkEntryName(const std::string& name, std::size_t storedLength) {
    if (storedLength >= kNameBufferSize || name.size() >= kNameBufferSize) {
        return NameProblem::TooLong;
    }
    if (name.size() != storedLength)
        return NameProblem::EmbeddedZero;
    if (name.empty())
        return NameProblem::Empty;
    if (name[0] == '/')
        return NameProblem::Absolute;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return NameProblem::DriveLetter;
    }
    if (name.find('\\') != std::string::npos)
        return NameProblem::Backslash;
    std::string_view rest = name;
    while (true) {
        std::size_t slash = rest.find('/');
        if (rest.substr(0, slash) == "..")
            return NameProblem::ParentFolder;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (name.find('/') == std::string::npos && isReservedTopLevel(name)) {
        return NameProblem::Reserved;
    }
    return NameProblem::None;
}

const char* describe(NameProblem problem) {
    switch (problem) {
        case NameProblem::None:
            return "usable";
        case NameProblem::Empty:
            return "empty";
        case NameProblem::TooLong:
            return "512 bytes or longer";
        case NameProblem::EmbeddedZero:
            return "holding a zero byte";
        case NameProblem::Absolute:
            return "absolute";
        case NameProblem::DriveLetter:
            return "starting with a drive letter";
        case NameProblem::Backslash:
            return "holding a backslash";
        case NameProblem::ParentFolder:
            return "holding a \"..\" component";
        case NameProblem::Reserved:
            return "naming a file the game keeps for itself";
    }
    return "unusable";
}

bool isSymlinkEntry(unsigned long versionMadeBy, unsigned long externalAttributes) {
    constexpr unsigned long kUnixHost = 3;
    constexpr unsigned long kTypeMask = 0170000;
    constexpr unsigned long kSymlink = 0120000;
    if (((versionMadeBy >> 8) & 0xff) != kUnixHost)
        return false;
    return ((externalAttributes >> 16) & kTypeMask) == kSymlink;
}

bool catalogueFolderOf(const std::string& name, std::string& folder) {
    std::size_t at = name.find("/puzzlelist.plist");
    if (at == std::string::npos)
        return false;
    folder = name.substr(0, at);
    return true;
}

}  // namespace PackArchive
