/*
 * Judges archive entry names and attributes, and reports a verdict without touching any file. The
 * central check tests the raw name first, then normalises it and searches the result for parent
 * components and reserved names. The symlink test and the catalogue folder lookup stand apart from
 * that check, and no state is kept between calls.
 */
#include "update/PackArchive.h"

#include <cctype>
#include <string_view>

#include "engine/io/SettingsStore.h"
#include "update/QZXAssetsManager.h"

namespace PackArchive {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: tolower is undefined for negative char values, which non-ASCII bytes
        // can be.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

}  // namespace

// Drops empty and "." components but keeps a final slash: "a//./b/" becomes "a/b/". A leading
// slash is lost too, so absolute names must be caught on the raw name. Components of ".." are kept
// for the caller to find.
std::string normalise(const std::string& name) {
    std::string out;
    std::string_view rest = name;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out.append(part);
        }
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (!out.empty() && !name.empty() && name.back() == '/')
        out += '/';
    return out;
}

// Expects a normalised name, since a leading "./" would hide the real first component. Only that
// component is compared, so the same name deeper in a folder is not reserved.
bool isReservedName(const std::string& normalised) {
    std::string_view first = std::string_view(normalised).substr(0, normalised.find('/'));
    // The store's file, its -wal, -shm and -journal companions and its moved-aside copies all
    // start with its name; so do the temporary archive and its resume record.
    return startsWithNoCase(first, engine::SettingsStore::kFileName) ||
           startsWithNoCase(first, QZXAssetsManager::kTempPackageName) ||
           equalsNoCase(first, kScreenshotName) || equalsNoCase(first, kStagingFolder);
}

NameProblem checkEntryName(const std::string& name, std::size_t storedLength) {
    // Length comes first: an overlong name cut to fit a buffer would also differ from its stored
    // length and be reported as holding a zero byte.
    if (storedLength >= kNameBufferSize || name.size() >= kNameBufferSize) {
        return NameProblem::TooLong;
    }
    if (name.size() != storedLength)
        return NameProblem::EmbeddedZero;
    if (name.empty())
        return NameProblem::Empty;
    if (name[0] == '/')
        return NameProblem::Absolute;
    // Catches "C:x" as well as "C:/x", since no slash is required after the colon.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return NameProblem::DriveLetter;
    }
    if (name.find('\\') != std::string::npos)
        return NameProblem::Backslash;
    const std::string clean = normalise(name);
    std::string_view rest = clean;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        // Compares whole components, so "a/../b" is refused while "..a" passes this test.
        if (rest.substr(0, slash) == "..")
            return NameProblem::ParentFolder;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (isReservedName(clean))
        return NameProblem::Reserved;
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

// The high byte of the version names the host system, and Unix hosts keep the file mode in the
// upper 16 attribute bits. For example, 0x031E gives host 3, and 0xA1FF0000 gives mode 0120777,
// whose type bits mark a symlink.
bool isSymlinkEntry(unsigned long versionMadeBy, unsigned long externalAttributes) {
    constexpr unsigned long kUnixHost = 3;
    constexpr unsigned long kTypeMask = 0170000;
    constexpr unsigned long kSymlink = 0120000;
    if (((versionMadeBy >> 8) & 0xff) != kUnixHost)
        return false;
    return ((externalAttributes >> 16) & kTypeMask) == kSymlink;
}

// "packs/a/puzzlelist.plist" yields "packs/a". A bare "puzzlelist.plist" has no slash before it
// and fails, leaving the folder argument unchanged.
bool catalogueFolderOf(const std::string& name, std::string& folder) {
    std::size_t at = name.find("/puzzlelist.plist");
    if (at == std::string::npos)
        return false;
    folder = name.substr(0, at);
    return true;
}

}  // namespace PackArchive
